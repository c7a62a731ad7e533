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

// Returns void because ASSERT_FALSE needs it; a failed assertion leaves this helper, not the
// calling test. The folder is made on demand.
void savePicture(QWidget* widget, const std::string& name) {
  const std::filesystem::path folder = NORVANTA_STATS_TEST_OUTPUT_DIR;
  std::filesystem::create_directories(folder);
  // grab() renders the widget at its full size, so a scroll view's content comes out whole, while
  // the window shows just the part scrolled into view.
  const QPixmap picture = widget->grab();
  ASSERT_FALSE(picture.isNull());
  const auto path = folder / name;
  EXPECT_TRUE(picture.save(QString::fromStdString(path.string()))) << path;
}

// Matches the whole text, unlike showsText(), and gives the first such child or null. Callers
// click the result, so the text must be on screen in exactly this form.
template <typename T>
T* withText(QWidget* root, const char* text) {
  for (T* child : root->findChildren<T*>()) {
    if (child->text() == QString::fromUtf8(text)) return child;
  }
  return nullptr;
}

// Looks for a substring in labels first, then in buttons. isVisibleTo(root) asks whether a widget
// would show if `root` did, so parts scrolled out of view still count, and hidden ones don't.
bool showsText(QWidget* root, const std::string& text) {
  for (QLabel* label : root->findChildren<QLabel*>()) {
    if (label->isVisibleTo(root) && label->text().contains(QString::fromStdString(text))) return true;
  }
  for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
    if (button->isVisibleTo(root) && button->text().contains(QString::fromStdString(text))) return true;
  }
  return false;
}

// The values of every bar set of the first chart under `root`, summed per bar.
std::vector<double> barTotals(QWidget* root, int chart = 0) {
  const auto views = root->findChildren<QChartView*>();
  std::vector<double> totals;
  // A missing chart gives an empty list, so a comparison fails cleanly instead of indexing past
  // the end.
  if (chart >= views.size()) return totals;
  for (QAbstractSeries* series : views[chart]->chart()->series()) {
    // Line series, such as the average rule, are skipped, so they never add to the totals.
    auto* bars = qobject_cast<QAbstractBarSeries*>(series);
    if (bars == nullptr) continue;
    for (QBarSet* set : bars->barSets()) {
      // resize() keeps the sums so far and adds zeros for new bars: sets {1, 2} and {3, 4} give
      // {4, 6}.
      totals.resize(static_cast<size_t>(set->count()));
      for (int i = 0; i < set->count(); ++i) totals[static_cast<size_t>(i)] += set->at(i);
    }
  }
  return totals;
}

// Counts the QLineSeries of one chart. `chart` must be a valid index, as there is no range check
// here.
int lineSeriesCount(QWidget* root, int chart) {
  const auto views = root->findChildren<QChartView*>();
  int lines = 0;
  for (QAbstractSeries* series : views[chart]->chart()->series()) lines += qobject_cast<QLineSeries*>(series) != nullptr;
  return lines;
}

// A directory that knows three ids and answers nullopt for the rest, so the tests can see both a
// resolved name and an app that is no longer installed.
struct NoApps final : ApplicationDirectory {
  std::optional<DesktopApplication> find(const std::string& id) override {
    if (id == "org.gnome.TextEditor") return DesktopApplication{id, "/x.desktop", "テキストエディター", "accessories-text-editor", "x"};
    if (id == "firefox-esr") return DesktopApplication{id, "/y.desktop", "Firefox ESR", "firefox-esr", "y"};
    if (id == "code") return DesktopApplication{id, "/z.desktop", "Visual Studio Code", "code", "z"};
    return std::nullopt;
  }
};

// Common ground of the tab and window tests: Qt is started offscreen before any widget is made,
// then the bench's service is filled with the fixture.
class TypingStatsViewsTest : public ::testing::Test, public testing::StatsServiceBench {
 protected:
  void SetUp() override {
    testing::startOffscreenQt();
    loadFixture();
  }
  // Declared before `apps`, which is built from it; members are initialised in this order and
  // destroyed in reverse.
  NoApps directory;
  StatsAppInfoLookup apps{directory};
};

// Puts the page inside a real SettingsWindow, so showing, hiding and switching tabs send it the
// events it gets in use.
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
    // The window calls this factory for its statistics tab. The raw pointer is kept for the tests
    // and is valid only while `window` lives.
    parts.statisticsPage = [this] {
      TypingStatsTabModel::Services s;
      s.stats = stats.get();
      // Counts the requests instead of opening a window, so the tab is tested alone.
      s.openStatisticsWindow = [this] { ++windowOpened; };
      page = new TypingStatsPage(std::move(s), apps);
      return page;
    };
    window = std::make_unique<SettingsWindow>(std::move(parts));
    controller->showStatistics();
    // The page tells its model it has appeared from showEvent(), so the tests wait for exposure
    // and then let queued rebuilds finish.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    settleQt();
  }
  // The window goes first, while the controller, the service and the lookups its page refers to
  // are still there.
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
  // Compares the drawn cards with the model's own; the literals below pin the wording and the
  // figures.
  for (const auto& card : page->model().cards()) {
    EXPECT_TRUE(showsText(content, card.title)) << card.title;
    EXPECT_TRUE(showsText(content, card.value)) << card.title;
    EXPECT_TRUE(showsText(content, card.footnote)) << card.title;
  }
  EXPECT_TRUE(showsText(content, "🔥 13 日連続"));
  EXPECT_TRUE(showsText(content, "今日 3月5日 (水)"));
  // The seven bars checked below add up to 20,535, and 20,535 / 7 = 2,933.6, shown rounded as
  // 2,934.
  EXPECT_TRUE(showsText(content, "この 7 日で 20,535 文字・1 日平均 2,934 文字"));
  EXPECT_TRUE(showsText(content, "テキストエディター"));
  // The directory doesn't know this app, so its raw id stands in for a name.
  EXPECT_TRUE(showsText(content, "org.example.Retired"));
  EXPECT_FALSE(showsText(content, TypingStatsTabModel::kPausedNotice));
  EXPECT_EQ(barTotals(content), (std::vector<double>{3920, 3960, 1050, 1060, 4080, 4120, 2345}));
  EXPECT_EQ(lineSeriesCount(content, 0), 0);  // the tab's chart has no average rule
  savePicture(window.get(), "tab-week.png");
  savePicture(content, "tab-week-whole-page.png");

  // The click changes the model's range and schedules a rebuild, which settleQt() lets run. From
  // here on `content` is stale, hence the fresh page->content() calls.
  QTest::mouseClick(withText<QPushButton>(content, "30 日"), Qt::LeftButton);
  settleQt();
  EXPECT_EQ(page->model().range(), TypingStatsChartRange::month);
  const auto month = barTotals(page->content());
  ASSERT_EQ(month.size(), 30u);
  // The last bar is today, so index 15 lies 29 - 15 = 14 days back. The day keeps its place as a
  // zero bar instead of being left out.
  EXPECT_EQ(month[15], 0);  // a day off
  savePicture(page->content(), "tab-month-whole-page.png");

  QTest::mouseClick(withText<QPushButton>(page->content(), TypingStatsTabModel::kDetailsButton), Qt::LeftButton);
  // No settling is needed: the click runs the handler directly, and that just counts.
  EXPECT_EQ(windowOpened, 1);
}

TEST_F(StatisticsTabTest, EveryFixedTextOfThePageAsWritten) {
  // Copied from the page's description, not from the code: a changed word shows here.
  for (const char* text : {"タイピングの記録", "くわしく見る…", "文字数の移り変わり", "7 日", "30 日",
                           "よく使うアプリ (この 30 日)", "タイピングの記録を残す",
                           "打った文字・単語は残しません。残すのは文字数・時間・回数などの数だけで、このコンピューターの中 "
                           "(データフォルダの stats.json) にだけ保存し、どこにも送りません。パスワードの欄と、アプリ別設定で"
                           "「無効」にしたアプリでは数えません。",
                           "アプリごとに数える",
                           "どのアプリで何文字打ったかを数えます (アプリの bundle ID と文字数だけ)。OFF "
                           "にすると、これからはアプリを残しません。",
                           "1 年分 (366 日) の記録を残し、それより古い日は自動で消します。", "記録を消す…"}) {
    EXPECT_TRUE(showsText(page->content(), text)) << text;
  }
  // Goes through the model, whose change callback rebuilds the page with the notice.
  page->model().setEnabled(false);
  settleQt();
  EXPECT_TRUE(showsText(page->content(),
                        "記録は止まっています。下の「タイピングの記録を残す」を ON にすると、また数え始めます。"));
  // settleQt() has to cover two steps here: the scheduled rebuild, and the zero timer it starts to
  // open the box.
  page->model().askClear();
  settleQt();
  ASSERT_NE(page->clearConfirmation(), nullptr);
  EXPECT_EQ(page->clearConfirmation()->windowTitle(), QString::fromUtf8("タイピングの記録を消しますか?"));
  EXPECT_EQ(page->clearConfirmation()->text(),
            QString::fromUtf8("今日までの文字数・スピード・自己ベスト・アプリごとの数をすべて消します。元に戻せません。"));
  EXPECT_TRUE(showsText(page->clearConfirmation(), "消す"));
  EXPECT_TRUE(showsText(page->clearConfirmation(), "キャンセル"));
  // Closes the box without a button press, which must reach the model as a no and end its waiting.
  page->clearConfirmation()->reject();
  settleQt();
  EXPECT_FALSE(page->model().confirmClear());
}

TEST_F(StatisticsTabTest, TheSwitchesAndTheClearingThroughTheWidgets) {
  // Searches the current content on each call, because a click gets the switches replaced.
  auto find = [this](const char* name) {
    for (auto* box : page->content()->findChildren<QCheckBox*>()) {
      if (box->accessibleName() == QString::fromUtf8(name)) return box;
    }
    return static_cast<QCheckBox*>(nullptr);
  };
  // The per-app switch comes first: once recording is off it is disabled, and click() on a
  // disabled box does nothing.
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
  // The page keeps one box and reopens it, so this pointer still serves for the second question
  // below.
  QMessageBox* box = page->clearConfirmation();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->text(), QString::fromUtf8(TypingStatsTabModel::kClearMessage));
  QTest::mouseClick(withText<QAbstractButton>(box, TypingStatsTabModel::kClearCancel), Qt::LeftButton);
  settleQt();
  // Today's count is still there, so cancelling erased nothing.
  EXPECT_TRUE(showsText(page->content(), "2,345"));
  QTest::mouseClick(withText<QPushButton>(page->content(), TypingStatsTabModel::kClearButton), Qt::LeftButton);
  settleQt();
  QTest::mouseClick(withText<QAbstractButton>(box, TypingStatsTabModel::kClearConfirm), Qt::LeftButton);
  settleQt();
  EXPECT_EQ(page->model().summary().totalCharacters, 0);
  // Either form is accepted after clearing: the empty-chart text, or a page with exactly one chart
  // view.
  EXPECT_TRUE(showsText(page->content(), kStatsEmptyChartText) ||
              page->content()->findChildren<QChartView*>().size() == 1);
  savePicture(page->content(), "tab-cleared-whole-page.png");

  // Another tab hides the page: its ticks stop refreshing.
  controller->showTab("一般");
  settleQt();
  EXPECT_FALSE(page->model().visible());
}

// Runs the separate statistics window with its own controller. SetUp() leaves it unshown, so a
// test can change the service before calling open().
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
    // On failure this returns from open() alone; the test itself goes on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    settleQt();
  }

  // Declared first, so destroyed last: the controller and the window both point to it.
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
  // The tiles are made from the same summary the window draws, so this checks that their texts
  // arrive, not how the figures are worked out.
  for (const TileModel& tile : {speedTile(controller->model().summary()), switchTile(controller->model().summary()),
                                mixTile(controller->model().summary())}) {
    EXPECT_TRUE(showsText(content, tile.title)) << tile.title;
    EXPECT_TRUE(showsText(content, tile.footnote)) << tile.title;
  }
  const auto line = weekComparisonLine(controller->model().summary());
  // Stops the test before an empty optional is dereferenced.
  ASSERT_TRUE(line.has_value());
  EXPECT_TRUE(showsText(content, *line));
  EXPECT_TRUE(showsText(content, "この 30 日でいちばん打っているのは 10 時台"));
  EXPECT_TRUE(showsText(content, MilestoneCardModel::make(controller->model().summary()).remaining));
  EXPECT_TRUE(showsText(window.get(), TypingStatsWindowTexts::kPrivacyLabel));
  // The daily chart (with its average rule) and the hour chart (with the usual day's line).
  EXPECT_EQ(barTotals(content, 0), (std::vector<double>{3920, 3960, 1050, 1060, 4080, 4120, 2345}));
  // One line here, the average rule, against none in the tab's chart over the same bars.
  EXPECT_EQ(lineSeriesCount(content, 0), 1);
  const auto hours = barTotals(content, 1);
  // Asserted before hours[10] is read, since barTotals() may return an empty list.
  ASSERT_EQ(hours.size(), 24u);
  // The usual day's line is no bar series, so the bar holds today's figure alone.
  EXPECT_EQ(hours[10], static_cast<double>(controller->model().summary().today.hours[10]));
  EXPECT_EQ(lineSeriesCount(content, 1), 1);
  savePicture(window.get(), "window.png");
  savePicture(content, "window-whole-content.png");

  // The range is the content's own: a refresh keeps it.
  QTest::mouseClick(withText<QPushButton>(content, "30 日"), Qt::LeftButton);
  settleQt();
  controller->model().refresh();
  settleQt();
  // The range is asked of the window, not of the model as in the tab. The content is fetched anew
  // for the next check because the refresh may have replaced it.
  EXPECT_EQ(window->range(), TypingStatsChartRange::month);
  EXPECT_EQ(barTotals(window->content(), 0).size(), 30u);
  savePicture(window->content(), "window-month-whole-content.png");
}

TEST_F(StatisticsWindowTest, EveryFixedTextOfTheWindowAsWritten) {
  open();
  for (const char* text : {"記録の設定…", "打った文字は残さず、数だけをこのコンピューターに記録しています", "閉じる", "文字数の移り変わり",
                           "時間帯", "今日", "いつも (30 日の平均)", "よく使うアプリ (この 30 日)", "これまで", "1 日の最高",
                           "打っていた時間", "全期間の平均", "続けて使った日", "スピード (今日の平均)", "切り替えを省略",
                           "日本語 : 英語", "自己ベスト", "省けた時間", "英字", "混ぜて打っても切り替えはいりません"}) {
    EXPECT_TRUE(showsText(window.get(), text)) << text;
  }
  // The service is changed directly, behind the model's back, so an explicit refresh brings the
  // notice into the window.
  stats->setEnabled(false);
  controller->model().refresh();
  settleQt();
  EXPECT_TRUE(showsText(window->content(), "記録は止まっています。「記録の設定…」で「タイピングの記録を残す」を ON "
                                           "にすると、また数え始めます。"));
}

TEST_F(StatisticsWindowTest, ReturnClosesTheWindowAndStopsTheRefresh) {
  open();
  EXPECT_TRUE(controller->model().timerRunning());
  // The process counts as an accessory app while the window is open and goes back to prohibited
  // once it has closed.
  EXPECT_EQ(windows.activationPolicy(), platform::ActivationPolicy::accessory);
  for (auto* b : window->findChildren<QPushButton*>()) {
    // Matches the end of the text, so anything placed before the label doesn't matter. The count
    // of 1 below shows that exactly one button answered.
    if (b->text().endsWith(QString::fromUtf8(TypingStatsWindowTexts::kSettingsButton))) b->click();
  }
  EXPECT_EQ(settingsOpened, 1);
  // The key goes to the window itself, not to a chosen button, so this covers Return as the user
  // meets it on opening.
  QTest::keyClick(window.get(), Qt::Key_Return);
  settleQt();
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(controller->model().timerRunning());
  EXPECT_EQ(windows.activationPolicy(), platform::ActivationPolicy::prohibited);
}

TEST_F(StatisticsWindowTest, AnEmptyHistoryAndAPause) {
  // An empty recorder and the pause are both in place before open(), so the first content drawn is
  // already the empty, paused one.
  stats->recorder = TypingStatsRecorder{};
  stats->setEnabled(false);
  open();
  QWidget* content = window->content();
  EXPECT_TRUE(showsText(content, "Norvanta で打つと、ここに記録がたまっていきます。"));
  EXPECT_NE(content->findChild<QWidget*>("pausedNotice"), nullptr);
  EXPECT_EQ(content->findChild<QWidget*>("topApps"), nullptr);
  // With nothing typed, the whole first milestone remains: 1,000 - 0 = 1,000.
  EXPECT_TRUE(showsText(content, "1,000 文字まであと 1,000 文字"));
  savePicture(window.get(), "window-empty-paused.png");
}

}  // namespace
}  // namespace norvanta::views
