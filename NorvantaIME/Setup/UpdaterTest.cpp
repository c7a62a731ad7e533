/*
 * Drives the updater with fakes for the queue, clock, log, application and controller, so that 60
 * seconds pass without waiting. The fixture's maker counts the controllers made and remembers the
 * latest one, through which the tests read starts and checks. The last tests use the offline
 * controller instead, first in a local updater and then in the process-wide one behind the input
 * menu.
 */
#include "NorvantaIME/Setup/Updater.h"

#include <gtest/gtest.h>

#include "NorvantaIME/Runtime/InputMenu.h"
#include "NorvantaIME/Setup/testdata/KeeperFakes.h"

namespace norvanta {
namespace {

using platform::ActivationPolicy;

class UpdaterTest : public ::testing::Test, public testing::KeeperFakes {
 protected:
  UpdaterTest() : keeper(services("id")) {}
  std::unique_ptr<Updater> makeUpdater() {
    Updater::Services services{&keeper, &application, &queue, &log, {}, [this] { return settingsVisible; }};
    services.makeController = [this](platform::UpdateDialogDelegate&) {
      ++made;
      auto controller = std::make_unique<platform::FakeSoftwareUpdateController>();
      // Copied when the controller is made, so a test sets startError before the updater first
      // needs its controller.
      controller->startError = startError;
      // The updater owns the controller; this pointer is good only while that updater lives, and a
      // second updater's controller replaces it.
      fake = controller.get();
      return controller;
    };
    return std::make_unique<Updater>(std::move(services));
  }

  InputSourceKeeper keeper;
  bool settingsVisible = false;
  std::string startError;
  int made = 0;
  platform::FakeSoftwareUpdateController* fake = nullptr;
};

TEST_F(UpdaterTest, StartsOnce60SecondsAfterLaunchOrAtTheFirstCheck) {
  auto updater = makeUpdater();
  updater->scheduleStart();
  queue.runFor(std::chrono::seconds(59));
  EXPECT_EQ(made, 0);  // nothing of the framework exists yet
  queue.runFor(std::chrono::seconds(1));
  ASSERT_EQ(made, 1);
  EXPECT_EQ(fake->starts, 1);

  auto early = makeUpdater();
  early->scheduleStart();
  queue.runFor(std::chrono::seconds(10));
  early->checkForUpdates();
  EXPECT_EQ(fake->starts, 1);
  EXPECT_EQ(fake->checks, 1);
  // Moves past the second updater's due time, 60 seconds after its scheduleStart, although the
  // check at 10 seconds has already started it.
  queue.runFor(std::chrono::seconds(60));
  EXPECT_EQ(fake->starts, 1);  // the scheduled start finds it started
  EXPECT_EQ(made, 2);

  // An updater gone before its start is due is not started.
  makeUpdater()->scheduleStart();
  // The temporary updater died at the end of the statement above. Its task still comes due, but
  // the weak pointer has expired, so no third controller is made.
  queue.runFor(std::chrono::seconds(61));
  EXPECT_EQ(made, 2);
}

// The attempt is recorded before its result is known. The second check therefore skips the start,
// logs nothing more and still reaches the controller.
TEST_F(UpdaterTest, AFailedStartIsLoggedAndNotRetried) {
  startError = "no feed";
  auto updater = makeUpdater();
  updater->checkForUpdates();
  updater->checkForUpdates();
  EXPECT_EQ(fake->starts, 1);
  EXPECT_EQ(fake->checks, 2);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Norvanta: アップデートの確認を始められませんでした: no feed"});
}

TEST_F(UpdaterTest, ComesToTheFrontForDialogsAndGoesBackAfterwards) {
  auto updater = makeUpdater();
  clock.advanceSeconds(5);
  updater->willHandleShowingUpdate(false);
  EXPECT_EQ(application.policy, ActivationPolicy::prohibited);
  EXPECT_EQ(application.activations, 0);
  updater->willHandleShowingUpdate(true);
  EXPECT_EQ(application.policy, ActivationPolicy::accessory);
  EXPECT_EQ(application.activations, 1);
  EXPECT_EQ(keeper.ownWindowAt, keeper.now());
  // With the settings window open, the end of a session must not take the application away from
  // it.
  settingsVisible = true;
  updater->willFinishUpdateSession();
  EXPECT_EQ(application.policy, ActivationPolicy::accessory);
  settingsVisible = false;
  updater->willFinishUpdateSession();
  EXPECT_EQ(application.policy, ActivationPolicy::prohibited);
}

// The controller of this platform: a check says no updates are offered here and ends the session.
TEST_F(UpdaterTest, TheOfflineControllerReportsThatUpdatesAreNotAvailable) {
  Updater::Services services{&keeper, &application, &queue, &log, {}, [] { return false; }};
  services.makeController = [this](platform::UpdateDialogDelegate& delegate) {
    return std::make_unique<platform::OfflineUpdateController>(delegate, log);
  };
  Updater updater(std::move(services));
  updater.checkForUpdates();
  EXPECT_EQ(log.lines(), std::vector<std::string>{std::string("Norvanta: ") +
                                                  platform::OfflineUpdateController::kNotAvailable});
  EXPECT_EQ(application.activations, 1);
  EXPECT_EQ(application.policy, ActivationPolicy::prohibited);  // the session ended
}

// The input menu's item reaches the process's updater.
TEST(UpdaterMenuTest, TheMenuItemReportsThatUpdatesAreNotAvailable) {
  // Static because the process-wide updater takes the log's address when it is first built and
  // outlives this test. The fake has to be installed before that first use.
  static platform::FakeSystemLog log;
  platform::setSystemLogForTesting(&log);
  DesktopMenuActions actions(log);
  InputControllerServices services;
  services.menuActions = &actions;
  services.updatesEnabled = true;
  performInputMenuAction(services, menu_action::kCheckForUpdates);
  platform::setSystemLogForTesting(nullptr);
  EXPECT_EQ(log.lines(), std::vector<std::string>{std::string("Norvanta: ") +
                                                  platform::OfflineUpdateController::kNotAvailable});
  EXPECT_TRUE(Updater::shared().started);
}

}  // namespace
}  // namespace norvanta
