// The settings window drawn offscreen over a settings model on a temporary folder: clicks reach
// config.json and the core, the learning reset asks first, and every tab is photographed into the
// build tree's test output (test-output/settings-window/).
#include "NorvantaIME/Views/SettingsWindow.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <filesystem>

#include "NorvantaIME/Settings/SettingsModel.h"
#include "NorvantaIME/Settings/testdata/SettingsTestSupport.h"
#include "NorvantaIME/Views/testdata/QtTestSupport.h"

namespace norvanta::views {
namespace {

void startQt() { testing::startOffscreenQt(); }
void settle() { testing::settleQt(); }

// Every lookup comes back empty, so what the tabs show cannot depend on which applications the
// machine running the tests has installed.
struct NoApplications final : ApplicationDirectory {
  std::optional<DesktopApplication> find(const std::string&) override { return std::nullopt; }
};

// Searches all descendants for an exact text() match and returns the first in findChildren order,
// or null. A shortened or reworded title therefore shows up as a null pointer, not as a wrong
// widget.
template <typename T>
T* childWithText(QWidget* root, const QString& text) {
  for (T* child : root->findChildren<T*>()) {
    if (child->text() == text) return child;
  }
  return nullptr;
}

class SettingsWindowTest : public ::testing::Test, public testing::SettingsBench {
 protected:
  void SetUp() override {
    // Must come first, because no QWidget can be constructed before the application object exists.
    startQt();
    m = &model();
    SettingsWindowController::Services services;
    services.model = m;
    services.windows = &windows;
    controller = std::make_unique<SettingsWindowController>(std::move(services));
    SettingsWindow::Parts parts;
    parts.controller = controller.get();
    parts.model = m;
    // Only counts the calls, so a test can tell whether the confirmation was really passed before
    // the reset ran.
    parts.resetLearning = [this] { ++resets; };
    parts.appInfo = &lookup;
    parts.ownIdentifier = "org.norvanta.Norvanta";
    parts.windows = &windows;
    window = std::make_unique<SettingsWindow>(std::move(parts));
    controller->showSettings();
    // A fatal failure in SetUp skips the test body, so no test clicks on a window that never
    // appeared.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  // The window goes first because it was given raw pointers to the controller, the lookup, the
  // window list and the model, which are all still alive at this point.
  void TearDown() override { window.reset(); }

  SettingsModel* m = nullptr;
  platform::ProcessWindowList windows;
  NoApplications directory;
  // Built from `directory`, so it has to stay declared after it: members are initialized in
  // declaration order.
  AppInfoLookup lookup{directory};
  std::unique_ptr<SettingsWindowController> controller;
  std::unique_ptr<SettingsWindow> window;
  int resets = 0;
};

TEST_F(SettingsWindowTest, ClickingASwitchWritesItsKeyAndHasTheCoreReload) {
  auto* live = childWithText<QCheckBox>(window->tabs()->widget(0), QString::fromUtf8("ライブ変換"));
  ASSERT_NE(live, nullptr);
  EXPECT_TRUE(live->isChecked());
  // On the box itself: the row is wider than the switch and its title.
  QTest::mouseClick(live, Qt::LeftButton, {}, QPoint(6, live->height() / 2));
  // The switch starts checked, so one click must store false, and the count of one reload shows
  // that the click is not reported twice.
  EXPECT_EQ(config()["LiveConversion"], false);
  EXPECT_EQ(core.reloads, 1);
  EXPECT_FALSE(m->liveConversion.get());

  // A change the model publishes redraws the switches and what depends on them.
  auto* logText = childWithText<QCheckBox>(window->tabs()->widget(0), QString::fromUtf8("ログに入力した文字を残す"));
  // This switch depends on file logging: it stays disabled until the model's fileLog turns true,
  // with no click involved.
  ASSERT_NE(logText, nullptr);
  EXPECT_FALSE(logText->isEnabled());
  m->fileLog = true;
  EXPECT_TRUE(logText->isEnabled());
  // Puts the first switch back to checked purely through the model, which proves that the page
  // listens to it and does not just remember its own clicks.
  m->resetToDefaults();
  EXPECT_TRUE(live->isChecked());
}

TEST_F(SettingsWindowTest, TheLearningResetAsksFirstAndResetsOnlyAfterConfirmation) {
  controller->showTab("変換");
  auto* button = childWithText<QPushButton>(window->tabs()->widget(1), QString::fromUtf8("学習をリセット…"));
  ASSERT_NE(button, nullptr);
  // The click has to return with the box already on screen. A confirmation run as a blocking
  // dialog would hold the test on this line.
  QTest::mouseClick(button, Qt::LeftButton);
  QMessageBox* box = window->resetConfirmation();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->text(), QString::fromUtf8(ResetConfirmation::message));
  EXPECT_EQ(resets, 0);
  QTest::mouseClick(childWithText<QAbstractButton>(box, QString::fromUtf8("キャンセル")), Qt::LeftButton);
  // Cancelling only hides the box; the same pointer is read here and again after the next click,
  // so the object has to outlive its first use.
  EXPECT_FALSE(box->isVisible());
  EXPECT_EQ(resets, 0);

  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_TRUE(box->isVisible());
  QTest::mouseClick(childWithText<QAbstractButton>(box, QString::fromUtf8("リセット")), Qt::LeftButton);
  EXPECT_EQ(resets, 1);
}

TEST_F(SettingsWindowTest, TheAppsTabFollowsTheModelAndClosingReturnsThePolicy) {
  m->setAppKind(AppKind::general, "com.microsoft.VSCode");
  settle();
  // The number is the tab's position in the stack, so moving tabs around means changing the
  // indexes in these tests.
  QWidget* apps = window->tabs()->widget(5);
  EXPECT_NE(childWithText<QLabel>(apps, QString::fromUtf8("上の設定で「一般」")), nullptr);
  EXPECT_EQ(childWithText<QLabel>(apps, QString::fromUtf8(AppProfilesForm::kEmptyTitle)), nullptr);

  EXPECT_EQ(windows.activationPolicy(), platform::ActivationPolicy::accessory);
  ASSERT_EQ(windows.windows().size(), 1u);
  EXPECT_TRUE(windows.windows()[0].visible);
  // Closing hides the window without removing it from the list: entry 0 is still there afterwards,
  // marked as not visible, and the policy drops from accessory to prohibited.
  window->close();
  EXPECT_FALSE(windows.windows()[0].visible);
  EXPECT_EQ(windows.activationPolicy(), platform::ActivationPolicy::prohibited);
}

TEST_F(SettingsWindowTest, TheChangeMenuAndTheRemoveButtonWriteThroughTheModel) {
  controller->showTab("アプリ");
  QWidget* apps = window->tabs()->widget(5);
  // The first built-in row (Alacritty, a terminal): its menu offers the other kinds.
  auto* change = childWithText<QToolButton>(apps, QString::fromUtf8(AppProfilesForm::kChangeMenu));
  ASSERT_NE(change, nullptr);
  QStringList offered;
  for (QAction* a : change->menu()->actions()) offered << a->text();
  // The row's current kind is left out, so three choices remain, and their order matters because
  // the next step picks by position.
  EXPECT_EQ(offered, (QStringList{QString::fromUtf8("「AI」にする"), QString::fromUtf8("「一般」にする"),
                                  QString::fromUtf8("「無効」にする")}));
  // Position 1 is the 「一般」 entry, which is why "general" is expected in config.json below.
  change->menu()->actions().at(1)->trigger();
  settle();
  ASSERT_EQ(m->appProfiles->size(), 1u);
  const std::string id = m->appProfiles->begin()->first;
  EXPECT_EQ(config()["AppProfiles"][id], "general");
  EXPECT_NE(childWithText<QLabel>(apps, QString::fromUtf8("上の設定で「一般」")), nullptr);

  QToolButton* remove = nullptr;
  // Searched afresh after settle(), since the rows may have been rebuilt by then. The tooltip also
  // names the kind the row falls back to, here コード.
  for (auto* b : apps->findChildren<QToolButton*>()) {
    if (b->toolTip() == QString::fromUtf8("設定を消して既定 (コード) に戻す")) remove = b;
  }
  ASSERT_NE(remove, nullptr);
  QTest::mouseClick(remove, Qt::LeftButton);
  settle();
  // Removing erases the stored entry instead of writing the default kind into it, so the
  // empty-state title comes back.
  EXPECT_TRUE(m->appProfiles->empty());
  EXPECT_NE(childWithText<QLabel>(apps, QString::fromUtf8(AppProfilesForm::kEmptyTitle)), nullptr);
}

TEST_F(SettingsWindowTest, EveryTabRendersIntoAPicture) {
  // Two stored profiles give the apps tab rows of its own to draw in the picture.
  m->setAppKind(AppKind::general, "com.microsoft.VSCode");
  m->setAppKind(AppKind::code, "org.example.Writer");
  settle();
  const std::filesystem::path folder = NORVANTA_TEST_OUTPUT_DIR;
  std::filesystem::create_directories(folder);
  for (int i = 0; i < window->tabs()->count(); ++i) {
    // One index serves both the stack and settingsTabs(), so the two must list the tabs in the
    // same order. The files count from one: index 0 becomes tab-1.png.
    controller->showTab(settingsTabs()[static_cast<size_t>(i)].label);
    settle();
    EXPECT_EQ(window->tabs()->currentIndex(), i);
    EXPECT_GE(window->width(), kSettingsContentWidth);
    const QPixmap picture = window->grab();
    ASSERT_FALSE(picture.isNull());
    const auto path = folder / ("tab-" + std::to_string(i + 1) + ".png");
    EXPECT_TRUE(picture.save(QString::fromStdString(path.string()))) << path;
  }
}

}  // namespace
}  // namespace norvanta::views
