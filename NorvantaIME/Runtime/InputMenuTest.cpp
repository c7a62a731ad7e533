/*
 * Checks which items the input menu shows, where its actions lead and which targets may be opened.
 * Most tests fill an InputControllerServices by hand and pass it to buildInputMenu or
 * performInputMenuAction, with recorders standing in for the statistics and the actions. The last
 * two use the real DesktopMenuActions with a fake log, but only on paths that start no process.
 */
#include "NorvantaIME/Runtime/InputMenu.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "NorvantaIME/Runtime/InputControllerTestSupport.h"

namespace norvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Notes each call as a word, with the target for folders and addresses, so a test can check both
// which calls were made and their order.
class RecordingActions final : public InputMenuActions {
 public:
  void showSettings() override { done.push_back("settings"); }
  void showOnboarding() override { done.push_back("onboarding"); }
  void showWhatsNewTutorial() override { done.push_back("whatsnew"); }
  void showStatistics() override { done.push_back("stats"); }
  void checkForUpdates() override { done.push_back("updates"); }
  void openFolder(const std::string& path) override { done.push_back("folder " + path); }
  void openURL(const std::string& url) override { done.push_back("url " + url); }
  std::vector<std::string> done;
};

// updatesEnabled is left alone, so the update item in this list also pins down that updates are on
// by default. A separator is expected to have the title "-".
TEST(InputMenuTest, TheFullMenuStartsWithTheStatistics) {
  testing::RecordingStatistics stats;
  stats.lines = {"今日: 120 文字"};
  InputControllerServices services;
  services.statistics = &stats;
  services.supportURL = "https://example.org/report";
  const platform::Menu menu = buildInputMenu(services);
  EXPECT_THAT(menu.titles(), ElementsAre("今日: 120 文字", "-", "Norvanta 設定…", "ようこそ / 使い方…", "新しい機能…",
                                         "アップデートを確認…", "Norvanta のデータフォルダを開く (設定・ユーザー辞書)",
                                         "不具合の報告・提案…"));
  EXPECT_EQ(menu.items[0].action, menu_action::kOpenStats);
  for (const auto& item : menu.items) EXPECT_THAT(item.keyEquivalent, IsEmpty());
}

// What hides the statistics is the empty `lines`, since the recorder's menuItems ignores
// `enabled`. With no lines there must be no separator either; the report item is missing because
// supportURL is unset.
TEST(InputMenuTest, ItemsAppearOnlyWhenTheirConditionHolds) {
  testing::RecordingStatistics off;
  off.enabled = false;  // no lines to show
  InputControllerServices services;
  services.statistics = &off;
  services.updatesEnabled = false;
  EXPECT_THAT(buildInputMenu(services).titles(),
              ElementsAre("Norvanta 設定…", "ようこそ / 使い方…", "新しい機能…",
                          "Norvanta のデータフォルダを開く (設定・ユーザー辞書)"));
}

TEST(InputMenuTest, ActionsReachTheirSubsystems) {
  RecordingActions actions;
  InputControllerServices services;
  services.menuActions = &actions;
  services.supportURL = "https://example.org/report";
  // Seven actions go in and six entries come out, as "unknown:" must leave no trace. The data
  // folder action is left out because it needs a core, which these services lack.
  for (const char* action : {menu_action::kOpenSettings, menu_action::kOpenOnboarding, menu_action::kOpenWhatsNew,
                             menu_action::kOpenStats, menu_action::kCheckForUpdates, menu_action::kOpenReport,
                             "unknown:"}) {
    performInputMenuAction(services, action);
  }
  EXPECT_THAT(actions.done, ElementsAre("settings", "onboarding", "whatsnew", "stats", "updates",
                                        "url https://example.org/report"));
}

TEST(InputMenuTest, WithoutTheCoreOrASupportAddressThoseItemsDoNothing) {
  RecordingActions actions;
  platform::FakeSystemLog log;
  // The library path does not exist, so this core never loads. The services still hold a non-null
  // core, which takes the folder action past the null check to the test on dataDirectory()'s
  // result.
  NativeCore missing("/nonexistent/libVastrelNative.so", log);
  InputControllerServices services;
  services.menuActions = &actions;
  services.core = &missing;
  performInputMenuAction(services, menu_action::kOpenDataFolder);
  // supportURL was never set, so there is no address to pass on.
  performInputMenuAction(services, menu_action::kOpenReport);
  EXPECT_THAT(actions.done, IsEmpty());
}

TEST(InputMenuTest, OnlyAbsolutePathsAndWebAddressesAreOpened) {
  EXPECT_TRUE(isOpenableFolder("/home/u/.local/share/Norvanta"));
  EXPECT_FALSE(isOpenableFolder("relative/path"));
  // Fails for want of a leading slash, which keeps option-like names from xdg-open.
  EXPECT_FALSE(isOpenableFolder("-n"));
  EXPECT_TRUE(isOpenableURL("https://example.org/report?x=1"));
  EXPECT_TRUE(isOpenableURL("http://example.org"));
  // Each entry fails for its own reason: two other schemes, a scheme with nothing after it (8
  // characters, where more than 8 are needed), a space inside, and an option with no scheme at
  // all.
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "https://", "https://a b", "--help"}) {
    EXPECT_FALSE(isOpenableURL(bad)) << bad;
  }
}

}  // namespace
}  // namespace norvanta

namespace norvanta {
namespace {

// The first call has no opener and must log one line. After an opener is installed the count stays
// at 1, which shows that the opener replaces the log line and doesn't add to it.
TEST(InputMenuTest, TheSettingsItemOpensTheWindowWhereTheProgramHasOneAndOnlyLogsElsewhere) {
  platform::FakeSystemLog log;
  DesktopMenuActions actions(log);
  actions.showSettings();
  ASSERT_EQ(log.lines().size(), 1u);
  int opened = 0;
  actions.setSettingsOpener([&opened] { ++opened; });
  actions.showSettings();
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(log.lines().size(), 1u);
}

// Goes through performInputMenuAction, so the action string's route is covered along with the
// opener.
TEST(InputMenuTest, TheStatisticsLinesOpenTheStatisticsWindowWhereTheProgramHasOne) {
  platform::FakeSystemLog log;
  DesktopMenuActions actions(log);
  InputControllerServices services;
  services.menuActions = &actions;
  performInputMenuAction(services, menu_action::kOpenStats);
  ASSERT_EQ(log.lines().size(), 1u);
  // Both openers are installed with separate counters, so a mix-up between the settings and
  // statistics windows would show.
  int statistics = 0, settings = 0;
  actions.setStatisticsOpener([&statistics] { ++statistics; });
  actions.setSettingsOpener([&settings] { ++settings; });
  performInputMenuAction(services, menu_action::kOpenStats);
  EXPECT_EQ(statistics, 1);
  EXPECT_EQ(settings, 0);
  EXPECT_EQ(log.lines().size(), 1u);
}

}  // namespace
}  // namespace norvanta
