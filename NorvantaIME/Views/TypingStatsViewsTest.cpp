// The statistics tab and the statistics window drawn offscreen over the real statistics service
// holding the 60-day fixture: what they show, their buttons and switches, and pictures of both
// in the build tree's test output (test-output/statistics-window/).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QtCharts/QAbstractBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>

#include <filesystem>

#include "NorvantaIME/Settings/testdata/SettingsTestSupport.h"
#include "NorvantaIME/Statistics/testdata/StatsFixture.h"
#include "NorvantaIME/Views/SettingsWindow.h"
#include "NorvantaIME/Views/StatsWidgets.h"
#include "NorvantaIME/Views/TypingStatsPage.h"
#include "NorvantaIME/Views/TypingStatsWindow.h"
#include "NorvantaIME/Views/testdata/QtTestSupport.h"

namespace norvanta::views {
namespace {

using testing::settleQt;

void savePicture(QWidget* widget, const std::string& name) {
  const std::filesystem::path folder = NORVANTA_STATS_TEST_OUTPUT_DIR;
  std::filesystem::create_directories(folder);
  const QPixmap picture = widget->grab();
  ASSERT_FALSE(picture.isNull());
  const auto path = folder / name;
  EXPECT_TRUE(picture.save(QString::fromStdString(path.string()))) << path;
}

template <typename T>
T* withText(QWidget* root, const char* text) {
  for (T* child : root->findChildren<T*>()) {
    if (child->text() == QString::fromUtf8(text)) return child;
  }
  return nullptr;
}

bool showsText(QWidget* root, const std::string& text) {
  for (QLabel* label : root->findChildren<QLabel*>()) {
    if (label->isVisibleTo(root) && label->text().contains(QString::fromStdString(text))) return true;
  }
  return false;
}

// The values of every bar set of the first chart under `root`, summed per bar.
std::vector<double> barTotals(QWidget* root, int chart = 0) {
  const auto views = root->findChildren<QChartView*>();
  std::vector<double> totals;
  if (chart >= views.size()) return totals;
  for (QAbstractSeries* series : views[chart]->chart()->series()) {
    auto* bars = qobject_cast<QAbstractBarSeries*>(series);
    if (bars == nullptr) continue;
    for (QBarSet* set : bars->barSets()) {
      totals.resize(static_cast<size_t>(set->count()));
      for (int i = 0; i < set->count(); ++i) totals[static_cast<size_t>(i)] += set->at(i);
    }
  }
  return totals;
}

int lineSeriesCount(QWidget* root, int chart) {
  const auto views = root->findChildren<QChartView*>();
  int lines = 0;
  for (QAbstractSeries* series : views[chart]->chart()->series()) lines += qobject_cast<QLineSeries*>(series) != nullptr;
  return lines;
}

struct NoApps final : ApplicationDirectory {
  std::optional<DesktopApplication> find(const std::string& id) override {
    if (id == "org.gnome.TextEditor") return DesktopApplication{id, "/x.desktop", "テキストエディター", "accessories-text-editor", "x"};
    if (id == "firefox-esr") return DesktopApplication{id, "/y.desktop", "Firefox ESR", "firefox-esr", "y"};
    if (id == "code") return DesktopApplication{id, "/z.desktop", "Visual Studio Code", "code", "z"};
    return std::nullopt;
  }
};

class TypingStatsViewsTest : public ::testing::Test, public testing::StatsServiceBench {
 protected:
  void SetUp() override {
    testing::startOffscreenQt();
    loadFixture();
  }
  NoApps directory;
  StatsAppInfoLookup apps{directory};
};

class StatisticsTabTest : public TypingStatsViewsTest, public testing::SettingsBench {
 protected:
  void SetUp() override {
    TypingStatsViewsTest::SetUp();
    SettingsModel* settings = &model();
    SettingsWindowController::Services services;
    services.model = settings;
    services.windows = &windows;
    controller = std::make_unique<SettingsWindowController>(std::move(services));
    SettingsWindow::Parts parts;
    parts.controller = controller.get();
    parts.model = settings;
    parts.resetLearning = [] {};
    parts.appInfo = &lookup;
    parts.windows = &windows;
    parts.statisticsPage = [this] {
      TypingStatsTabModel::Services s;
      s.stats = stats.get();
      s.openStatisticsWindow = [this] { ++windowOpened; };
      page = new TypingStatsPage(std::move(s), apps);
      return page;
    };
    window = std::make_unique<SettingsWindow>(std::move(parts));
    controller->showStatistics();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    settleQt();
  }
  void TearDown() override { window.reset(); }

  platform::ProcessWindowList windows;
  NoApps settingsApps;
  AppInfoLookup lookup{settingsApps};
  std::unique_ptr<SettingsWindowController> controller;
  std::unique_ptr<SettingsWindow> window;
  TypingStatsPage* page = nullptr;
  int windowOpened = 0;
};

TEST_F(StatisticsTabTest, TheTabShowsTheFixtureAndItsPictures) {
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(window->tabs()->currentWidget(), page);
  EXPECT_TRUE(page->model().visible());
  QWidget* content = page->content();
  for (const auto& card : page->model().cards()) {
    EXPECT_TRUE(showsText(content, card.title)) << card.title;
    EXPECT_TRUE(showsText(content, card.value)) << card.title;
    EXPECT_TRUE(showsText(content, card.footnote)) << card.title;
  }
  EXPECT_TRUE(showsText(content, "🔥 13 日連続"));
  EXPECT_TRUE(showsText(content, "今日 3月5日 (水)"));
  EXPECT_TRUE(showsText(content, "この 7 日で 20,535 文字・1 日平均 2,934 文字"));
  EXPECT_TRUE(showsText(content, "テキストエディター"));
  EXPECT_TRUE(showsText(content, "org.example.Retired"));
  EXPECT_FALSE(showsText(content, TypingStatsTabModel::kPausedNotice));
  EXPECT_EQ(barTotals(content), (std::vector<double>{3920, 3960, 1050, 1060, 4080, 4120, 2345}));
  EXPECT_EQ(lineSeriesCount(content, 0), 0);  // the tab's chart has no average rule
  savePicture(window.get(), "tab-week.png");
  savePicture(content, "tab-week-whole-page.png");

  QTest::mouseClick(withText<QPushButton>(content, "30 日"), Qt::LeftButton);
  settleQt();
  EXPECT_EQ(page->model().range(), TypingStatsChartRange::month);
  const auto month = barTotals(page->content());
  ASSERT_EQ(month.size(), 30u);
  EXPECT_EQ(month[15], 0);  // a day off
  savePicture(page->content(), "tab-month-whole-page.png");

  QTest::mouseClick(withText<QPushButton>(page->content(), TypingStatsTabModel::kDetailsButton), Qt::LeftButton);
  EXPECT_EQ(windowOpened, 1);
}

TEST_F(StatisticsTabTest, TheSwitchesAndTheClearingThroughTheWidgets) {
  auto find = [this](const char* name) {
    for (auto* box : page->content()->findChildren<QCheckBox*>()) {
      if (box->accessibleName() == QString::fromUtf8(name)) return box;
    }
    return static_cast<QCheckBox*>(nullptr);
  };
  find(TypingStatsTabModel::kPerAppToggle)->click();
  settleQt();
  EXPECT_FALSE(stats->isPerAppEnabled());
  EXPECT_EQ(page->content()->findChild<QWidget*>("topApps"), nullptr);
  find(TypingStatsTabModel::kRecordToggle)->click();
  settleQt();
  EXPECT_FALSE(stats->isEnabled());
  EXPECT_NE(page->content()->findChild<QWidget*>("pausedNotice"), nullptr);
  EXPECT_FALSE(find(TypingStatsTabModel::kPerAppToggle)->isEnabled());
  savePicture(page->content(), "tab-paused-whole-page.png");

  QTest::mouseClick(withText<QPushButton>(page->content(), TypingStatsTabModel::kClearButton), Qt::LeftButton);
  settleQt();
  QMessageBox* box = page->clearConfirmation();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->text(), QString::fromUtf8(TypingStatsTabModel::kClearMessage));
  QTest::mouseClick(withText<QAbstractButton>(box, TypingStatsTabModel::kClearCancel), Qt::LeftButton);
  settleQt();
  EXPECT_TRUE(showsText(page->content(), "2,345"));
  QTest::mouseClick(withText<QPushButton>(page->content(), TypingStatsTabModel::kClearButton), Qt::LeftButton);
  settleQt();
  QTest::mouseClick(withText<QAbstractButton>(box, TypingStatsTabModel::kClearConfirm), Qt::LeftButton);
  settleQt();
  EXPECT_EQ(page->model().summary().totalCharacters, 0);
  EXPECT_TRUE(showsText(page->content(), kStatsEmptyChartText) ||
              page->content()->findChildren<QChartView*>().size() == 1);
  savePicture(page->content(), "tab-cleared-whole-page.png");

  // Another tab hides the page: its ticks stop refreshing.
  controller->showTab("一般");
  settleQt();
  EXPECT_FALSE(page->model().visible());
}

class StatisticsWindowTest : public TypingStatsViewsTest {
 protected:
  void SetUp() override {
    TypingStatsViewsTest::SetUp();
    TypingStatsWindowController::Services services;
    services.stats = stats.get();
    services.queue = &queue;
    services.windows = &windows;
    services.showSettingsStatistics = [this] { ++settingsOpened; };
    controller = std::make_unique<TypingStatsWindowController>(std::move(services));
    window = std::make_unique<TypingStatsWindow>(*controller, apps, &windows);
  }
  void TearDown() override { window.reset(); }
  void open() {
    controller->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    settleQt();
  }

  platform::ProcessWindowList windows;
  std::unique_ptr<TypingStatsWindowController> controller;
  std::unique_ptr<TypingStatsWindow> window;
  int settingsOpened = 0;
};

TEST_F(StatisticsWindowTest, TheWindowShowsTheFixtureAndItsPictures) {
  open();
  EXPECT_EQ(window->windowTitle(), QString::fromUtf8("タイピングの記録"));
  EXPECT_EQ(window->size(), QSize(680, 720));
  QWidget* content = window->content();
  EXPECT_EQ(content->findChild<QLabel*>("todayCount")->text(), QString("2,345"));
  EXPECT_TRUE(showsText(content, "🔥 13 日連続"));
  EXPECT_TRUE(showsText(content, "今日のタイピング・3月5日 (水)"));
  for (const TileModel& tile : {speedTile(controller->model().summary()), switchTile(controller->model().summary()),
                                mixTile(controller->model().summary())}) {
    EXPECT_TRUE(showsText(content, tile.title)) << tile.title;
    EXPECT_TRUE(showsText(content, tile.footnote)) << tile.title;
  }
  const auto line = weekComparisonLine(controller->model().summary());
  ASSERT_TRUE(line.has_value());
  EXPECT_TRUE(showsText(content, *line));
  EXPECT_TRUE(showsText(content, "この 30 日でいちばん打っているのは 10 時台"));
  EXPECT_TRUE(showsText(content, MilestoneCardModel::make(controller->model().summary()).remaining));
  EXPECT_TRUE(showsText(window.get(), TypingStatsWindowTexts::kPrivacyLabel));
  // The daily chart (with its average rule) and the hour chart (with the usual day's line).
  EXPECT_EQ(barTotals(content, 0), (std::vector<double>{3920, 3960, 1050, 1060, 4080, 4120, 2345}));
  EXPECT_EQ(lineSeriesCount(content, 0), 1);
  const auto hours = barTotals(content, 1);
  ASSERT_EQ(hours.size(), 24u);
  EXPECT_EQ(hours[10], static_cast<double>(controller->model().summary().today.hours[10]));
  EXPECT_EQ(lineSeriesCount(content, 1), 1);
  savePicture(window.get(), "window.png");
  savePicture(content, "window-whole-content.png");

  // The range is the content's own: a refresh keeps it.
  QTest::mouseClick(withText<QPushButton>(content, "30 日"), Qt::LeftButton);
  settleQt();
  controller->model().refresh();
  settleQt();
  EXPECT_EQ(window->range(), TypingStatsChartRange::month);
  EXPECT_EQ(barTotals(window->content(), 0).size(), 30u);
  savePicture(window->content(), "window-month-whole-content.png");
}

TEST_F(StatisticsWindowTest, ReturnClosesTheWindowAndStopsTheRefresh) {
  open();
  EXPECT_TRUE(controller->model().timerRunning());
  EXPECT_EQ(windows.activationPolicy(), platform::ActivationPolicy::accessory);
  for (auto* b : window->findChildren<QPushButton*>()) {
    if (b->text().endsWith(QString::fromUtf8(TypingStatsWindowTexts::kSettingsButton))) b->click();
  }
  EXPECT_EQ(settingsOpened, 1);
  QTest::keyClick(window.get(), Qt::Key_Return);
  settleQt();
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(controller->model().timerRunning());
  EXPECT_EQ(windows.activationPolicy(), platform::ActivationPolicy::prohibited);
}

TEST_F(StatisticsWindowTest, AnEmptyHistoryAndAPause) {
  stats->recorder = TypingStatsRecorder{};
  stats->setEnabled(false);
  open();
  QWidget* content = window->content();
  EXPECT_TRUE(showsText(content, "Norvanta で打つと、ここに記録がたまっていきます。"));
  EXPECT_NE(content->findChild<QWidget*>("pausedNotice"), nullptr);
  EXPECT_EQ(content->findChild<QWidget*>("topApps"), nullptr);
  EXPECT_TRUE(showsText(content, "1,000 文字まであと 1,000 文字"));
  savePicture(window.get(), "window-empty-paused.png");
}

}  // namespace
}  // namespace norvanta::views
