#include "NorvantaIME/Setup/InputSourceKeeper.h"

#include <gtest/gtest.h>

#include "NorvantaIME/Setup/testdata/KeeperFakes.h"

namespace norvanta {
namespace {

using platform::InputSource;
constexpr const char* kID = "dev.test.Norvanta";
const InputSource kJapanese{kID, std::string(kID) + ".Japanese", platform::kInputModeKind};
const InputSource kRoman{kID, std::string(kID) + ".Roman", platform::kInputModeKind};
const InputSource kOther{"org.other.im", std::string("org.other.im.Hangul"), platform::kInputModeKind};

// The keeper on a fake clock: the desktop, the source list and the change notices are fakes.
class InputSourceKeeperTest : public ::testing::Test, public testing::KeeperFakes {
 protected:
  void SetUp() override {
    select(kJapanese);
    keeper = std::make_unique<InputSourceKeeper>(services(kID));
    keeper->start();
  }
  // What the system does when the selected source changes, by the user or by the keeper.
  void select(const InputSource& source) {
    sources.select(source);
    bus.post(platform::kSelectedInputSourceChanged);
    queue.runDue();
  }
  void advance(double seconds) { queue.runFor(std::chrono::duration_cast<platform::Clock::Duration>(std::chrono::duration<double>(seconds))); }
  std::optional<InputSource> current() { return sources.current(); }

  std::unique_ptr<InputSourceKeeper> keeper;
};

TEST_F(InputSourceKeeperTest, ReselectsOurSourceAfterOurWindowTookTheFocus) {
  EXPECT_EQ(keeper->saved, kJapanese);
  platform::FakeAppWindow settings(false, true, false);
  bringOwnWindowToFront(*keeper, settings);
  application.becomeActive();
  select(kOther);  // the system switched while our window was in front
  EXPECT_EQ(keeper->saved, kJapanese);
  application.resignActive();
  advance(0.149);
  EXPECT_EQ(current(), kOther);
  advance(0.001);
  EXPECT_EQ(current(), kJapanese);
  EXPECT_TRUE(keeper->restoring);
  // The change notice of our own selection does not count as the user's choice.
  sources.select(kOther);
  bus.post(platform::kSelectedInputSourceChanged);
  queue.runDue();
  EXPECT_EQ(keeper->saved, kJapanese);
  advance(0.5);
  EXPECT_FALSE(keeper->restoring);
}

TEST_F(InputSourceKeeperTest, TheUsersChoiceInOtherApplicationsIsRespected) {
  advance(10);
  select(kOther);  // right after start: ownWindowAt is the distant past, so this is recorded
  EXPECT_EQ(keeper->saved, std::nullopt);
  application.becomeActive();
  application.resignActive();
  advance(1);
  EXPECT_EQ(current(), kOther);  // nothing to re-select
  advance(5);
  select(kRoman);
  EXPECT_EQ(keeper->saved, kRoman);
}

TEST_F(InputSourceKeeperTest, ChangesSoonAfterAnOwnWindowAreNotRecorded) {
  keeper->markOwnWindow();
  advance(1.9);
  select(kOther);
  EXPECT_EQ(keeper->saved, kJapanese);
  advance(0.1);  // exactly 2.0 s
  select(kOther);
  EXPECT_EQ(keeper->saved, std::nullopt);
}

TEST_F(InputSourceKeeperTest, NothingIsReselectedWhenNotDue) {
  advance(5);
  // Active again within 0.15 s: the re-selection is called off.
  sources.select(kOther);
  application.resignActive();
  advance(0.1);
  application.becomeActive();
  advance(1);
  EXPECT_EQ(current(), kOther);
  // Another mode of ours is current: left as it is.
  application.active = false;
  sources.select(kRoman);
  application.resignActive();
  advance(1);
  EXPECT_EQ(current(), kRoman);
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(InputSourceKeeperTest, AFailedReselectionIsLoggedAndTriedAgainLater) {
  advance(5);
  sources.select(kOther);
  sources.unreadable = true;
  application.resignActive();
  advance(1);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Norvanta: 入力ソースを Norvanta に戻せませんでした (OSStatus -1)"});
  EXPECT_EQ(keeper->saved, kJapanese);
  sources.unreadable = false;
  application.resignActive();
  advance(1);
  EXPECT_EQ(current(), kJapanese);
}

TEST_F(InputSourceKeeperTest, DelayedWorkOutlivingTheKeeperDoesNothing) {
  sources.select(kOther);
  application.resignActive();
  keeper.reset();
  advance(1);
  select(kRoman);
  EXPECT_EQ(current(), kRoman);
}

TEST_F(InputSourceKeeperTest, OwnWindowsAndTheActivationPolicy) {
  platform::FakeAppWindow hidden(false, true, false);
  advance(3);
  bringOwnWindowToFront(*keeper, hidden);
  EXPECT_EQ(keeper->ownWindowAt, keeper->now());
  EXPECT_EQ(application.policy, platform::ActivationPolicy::accessory);
  EXPECT_EQ(application.activations, 1);
  EXPECT_EQ(hidden.actions, (std::vector<std::string>{"center", "makeKeyAndOrderFront", "orderFrontRegardless"}));
  platform::FakeAppWindow shown(true, true, false);
  application.policy = platform::ActivationPolicy::regular;
  bringOwnWindowToFront(*keeper, shown);
  EXPECT_EQ(shown.actions, (std::vector<std::string>{"makeKeyAndOrderFront", "orderFrontRegardless"}));
  EXPECT_EQ(application.policy, platform::ActivationPolicy::regular);  // only prohibited is raised

  platform::FakeAppWindow closing(true, true, false), settings(true, true, false), panel(true, false, true),
      titledPanel(true, true, true), hiddenTitled(false, true, false), untitled(true, false, false);
  struct Case {
    std::vector<platform::AppWindow*> windows;
    platform::ActivationPolicy after;
  };
  const std::vector<Case> cases = {
      {{&closing, &settings}, platform::ActivationPolicy::accessory},
      {{&closing, &panel, &titledPanel, &hiddenTitled, &untitled}, platform::ActivationPolicy::prohibited},
      {{&closing}, platform::ActivationPolicy::prohibited},
  };
  for (const auto& c : cases) {
    application.policy = platform::ActivationPolicy::accessory;
    application.windowList = c.windows;
    returnToBackgroundIfNoWindows(application, &closing);
    EXPECT_EQ(application.policy, c.after);
  }
}

// The application as it is without a window toolkit: never active, no windows, so closing a
// window always goes back to the background.
TEST(HeadlessApplicationTest, KeepsThePolicyAndHasNoWindows) {
  platform::HeadlessApplicationWindows application;
  EXPECT_EQ(application.activationPolicy(), platform::ActivationPolicy::prohibited);
  application.setActivationPolicy(platform::ActivationPolicy::accessory);
  EXPECT_FALSE(application.isActive());
  returnToBackgroundIfNoWindows(application, nullptr);
  EXPECT_EQ(application.activationPolicy(), platform::ActivationPolicy::prohibited);
}

}  // namespace
}  // namespace norvanta
