// The statistics tab's and window's state over the real statistics service (fake defaults, a main
// queue on a fake clock): the switches, the clearing, the tab's ticks while it shows, and the
// window's 2-second refresh that runs only while the window is open.
#include "NorvantaIME/Statistics/TypingStatsWindowController.h"

#include <gtest/gtest.h>

#include "NorvantaIME/Statistics/TypingStatsTab.h"
#include "NorvantaIME/Statistics/testdata/StatsFixture.h"

namespace norvanta {
namespace {

using namespace std::chrono_literals;

struct FakeStatsWindowSurface final : TypingStatsWindowSurface {
  bool isVisible() const override { return visible; }
  void center() override { actions.push_back("center"); }
  void makeKeyAndOrderFront() override {
    visible = true;
    actions.push_back("front");
  }
  void orderFrontRegardless() override {}
  void close() override {
    visible = false;
    if (controller != nullptr) controller->windowWillClose();
  }
  uint64_t windowId() const override { return 1; }

  TypingStatsWindowController* controller = nullptr;
  bool visible = false;
  std::vector<std::string> actions;
};

class TypingStatsWindowControllerTest : public ::testing::Test, public testing::StatsServiceBench {
 protected:
  void SetUp() override {
    loadFixture();
    TypingStatsWindowController::Services services;
    services.stats = stats.get();
    services.queue = &queue;
    services.windows = &windows;
    services.noteOwnWindowShown = [this] { ++ownWindowNotes; };
    services.showSettingsStatistics = [this] { ++settingsOpened; };
    controller = std::make_unique<TypingStatsWindowController>(std::move(services));
    surface.controller = controller.get();
    controller->attach(&surface);
    windows.list = {{1, false, true, false}};
  }
  // The window list as the rendering keeps it: the statistics window is entry 1.
  void syncVisibility() { windows.list[0].visible = surface.visible; }
  void type(int letters) {
    for (int i = 0; i < letters; ++i) {
      stats->recordKey(TypingStatistics::plainKey);
      stats->recordCharacter(U'a', std::nullopt);
    }
  }

  platform::FakeWindowList windows;
  FakeStatsWindowSurface surface;
  std::unique_ptr<TypingStatsWindowController> controller;
  int ownWindowNotes = 0;
  int settingsOpened = 0;
};

TEST_F(TypingStatsWindowControllerTest, TheRefreshRunsEveryTwoSecondsOnlyWhileTheWindowIsOpen) {
  TypingStatsWindowModel& model = controller->model();
  // Made but not shown: no timer, however long the queue runs.
  queue.runFor(10s);
  EXPECT_FALSE(model.timerRunning());
  EXPECT_EQ(model.refreshCount(), 0);

  controller->show();
  EXPECT_TRUE(model.timerRunning());
  EXPECT_EQ(model.refreshCount(), 1);  // at once, not at the first tick
  EXPECT_EQ(surface.actions, (std::vector<std::string>{"center", "front"}));
  controller->show();  // a second show: one refresh more, still one timer, no move
  EXPECT_EQ(model.refreshCount(), 2);
  EXPECT_EQ(surface.actions, (std::vector<std::string>{"center", "front", "front"}));
  queue.runFor(10s);
  EXPECT_EQ(model.refreshCount(), 2 + 5);

  // Typing shows within one tick.
  type(7);
  const int64_t before = model.summary().today.characters;
  queue.runFor(2s);
  EXPECT_EQ(model.summary().today.characters, before + 7);

  controller->close();
  EXPECT_FALSE(model.timerRunning());
  const int closedAt = model.refreshCount();
  queue.runFor(20s);
  EXPECT_EQ(model.refreshCount(), closedAt);

  // Reopened within a tick of closing: figures at once, and the old tick does not come back.
  type(3);
  controller->show();
  EXPECT_EQ(model.refreshCount(), closedAt + 1);
  EXPECT_EQ(model.summary().today.characters, before + 10);
  queue.runFor(1s);
  controller->close();
  controller->show();
  queue.runFor(4s);
  EXPECT_EQ(model.refreshCount(), closedAt + 2 + 2);
}

TEST_F(TypingStatsWindowControllerTest, ShowingAndClosingMoveTheActivationPolicy) {
  controller->show();
  syncVisibility();
  EXPECT_EQ(windows.policy, platform::ActivationPolicy::accessory);
  EXPECT_EQ(ownWindowNotes, 1);
  EXPECT_EQ(windows.activations, 1);

  // A visible panel does not keep the policy; the settings window does.
  windows.list.push_back({2, true, false, true});
  controller->close();
  EXPECT_EQ(windows.policy, platform::ActivationPolicy::prohibited);
  controller->show();
  windows.list.push_back({3, true, true, false});
  controller->close();
  EXPECT_EQ(windows.policy, platform::ActivationPolicy::accessory);

  controller->showSettingsStatistics();
  EXPECT_EQ(settingsOpened, 1);
}

TEST_F(TypingStatsWindowControllerTest, WithRecordingOffTheModelStillCarriesTheSummary) {
  stats->setEnabled(false);
  stats->setPerAppEnabled(false);
  controller->show();
  const TypingStatsWindowModel& model = controller->model();
  EXPECT_FALSE(model.enabled());
  EXPECT_FALSE(model.perApp());
  EXPECT_EQ(model.summary().today.characters, 2345);
  EXPECT_FALSE(model.summary().topApps.empty());
}

class TypingStatsTabModelTest : public ::testing::Test, public testing::StatsServiceBench {
 protected:
  void SetUp() override { loadFixture(); }
  std::unique_ptr<TypingStatsTabModel> make() {
    TypingStatsTabModel::Services services;
    services.stats = stats.get();
    services.openStatisticsWindow = [this] { ++windowOpened; };
    auto tab = std::make_unique<TypingStatsTabModel>(std::move(services));
    tab->onChange([this] { ++rebuilds; });
    return tab;
  }
  int windowOpened = 0;
  int rebuilds = 0;
};

TEST_F(TypingStatsTabModelTest, TheHeaderAndWhatShows) {
  auto tab = make();
  EXPECT_EQ(tab->dateLine(), "今日 3月5日 (水)");
  EXPECT_EQ(tab->streakBadge(), "🔥 13 日連続");
  EXPECT_FALSE(tab->showsPausedNotice());
  EXPECT_TRUE(tab->showsTopApps());
  EXPECT_EQ(tab->chart().subtitle, "この 7 日で 20,535 文字・1 日平均 2,934 文字");
  tab->setRange(TypingStatsChartRange::month);
  EXPECT_EQ(tab->chart().bars.size(), 30u);
  EXPECT_FALSE(tab->chart().averageRule.has_value());
  tab->openStatisticsWindow();
  EXPECT_EQ(windowOpened, 1);
}

TEST_F(TypingStatsTabModelTest, TheSwitchesWriteTheServiceAndTheDefaults) {
  auto tab = make();
  stats->recorder.lastScript = TypingScript::japanese;
  tab->setEnabled(false);
  EXPECT_FALSE(stats->isEnabled());
  EXPECT_EQ(defaults.values["TypingStatsEnabled"], false);
  EXPECT_EQ(stats->recorder.lastScript, TypingScript::none);
  EXPECT_TRUE(tab->showsPausedNotice());
  EXPECT_FALSE(tab->perAppToggleEnabled());
  // The figures stay, and keep refreshing while the page shows.
  EXPECT_EQ(tab->cards()[0].value, "2,345");

  tab->setPerApp(false);
  EXPECT_FALSE(stats->isPerAppEnabled());
  EXPECT_EQ(defaults.values["TypingStatsPerApp"], false);
  EXPECT_FALSE(tab->showsTopApps());  // at once, though the summary still lists them
  EXPECT_FALSE(tab->summary().topApps.empty());

  // A change made elsewhere does not move this page's switches.
  stats->setEnabled(true);
  tab->refresh();
  EXPECT_FALSE(tab->enabled());
}

TEST_F(TypingStatsTabModelTest, ClearingAsksAndEmptiesOnlyAfterConfirmation) {
  auto tab = make();
  tab->askClear();
  EXPECT_TRUE(tab->confirmClear());
  tab->answerClear(false);
  EXPECT_FALSE(tab->confirmClear());
  EXPECT_EQ(tab->cards()[0].value, "2,345");
  EXPECT_EQ(files.size(), 0u);

  tab->askClear();
  tab->answerClear(true);
  EXPECT_FALSE(tab->confirmClear());
  EXPECT_EQ(tab->cards()[0].value, "0");
  EXPECT_EQ(tab->cards()[1].value, "\u2014");
  EXPECT_FALSE(tab->streakBadge().has_value());
  EXPECT_TRUE(tab->chart().showsEmptyText);
  EXPECT_FALSE(tab->showsTopApps());
  // The file goes on the file queue.
  EXPECT_EQ(files.size(), 1u);
}

TEST_F(TypingStatsTabModelTest, TheTimerRefreshesOnlyWhileThePageShows) {
  auto tab = make();
  tab->appeared();
  stats->recordKey(TypingStatistics::plainKey);
  stats->recordCharacter(U'a', std::nullopt);
  tab->timerTick();
  EXPECT_EQ(tab->cards()[0].value, "2,346");
  tab->disappeared();
  stats->recordCharacter(U'b', std::nullopt);
  const int before = rebuilds;
  tab->timerTick();
  EXPECT_EQ(rebuilds, before);
  EXPECT_EQ(tab->cards()[0].value, "2,346");
  tab->appeared();  // showing again refreshes at once
  EXPECT_EQ(tab->cards()[0].value, "2,347");
}

}  // namespace
}  // namespace norvanta
