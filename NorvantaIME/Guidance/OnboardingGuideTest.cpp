/*
 * Drives the first-run guide with a fake clock, fake defaults and a fake window list, so that
 * timing, the stored flag and the activation policy can be checked without a display. The step
 * navigator is tested alone, as one walk through a table of actions. The controller is tested
 * through a fixture whose surface maker hands it a recording window. That window keeps its
 * visibility in the shared fake list and reports its closing back to the controller, after which
 * the tests read the resulting policy from the same list.
 */
#include "NorvantaIME/Guidance/OnboardingGuide.h"

#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/SystemLog.h"
#include "platform/UserDefaults.h"

namespace norvanta {
namespace {

using Step = OnboardingStep;

// Records center, front and close in call order. Its visibility lives in the shared window list
// and not in a field of its own, so asking the surface and scanning the list give the same answer.
class RecordingGuideSurface final : public GuideSurface {
 public:
  explicit RecordingGuideSurface(platform::FakeWindowList& list, uint64_t id) : list_(list), id_(id) {
    // The entry starts hidden, so the first opening finds a hidden window and centres it.
    list_.list.push_back({id, false, true, false});
  }
  bool isVisible() const override { return state().visible; }
  void center() override { calls.push_back("center"); }
  void bringToFront() override {
    calls.push_back("front");
    state().visible = true;
  }
  // Visibility is cleared before onClose runs, so whatever the callback reads from the list
  // already shows this window as hidden.
  void closeWindow() override {
    calls.push_back("close");
    state().visible = false;
    if (onClose) onClose();
  }
  uint64_t windowId() const override { return id_; }
  std::vector<std::string> calls;
  std::function<void()> onClose;

 private:
  // Looked up by id on each call and not kept as a reference, because tests push further windows
  // into the list and that may move the entries.
  platform::WindowState& state() const {
    for (auto& w : list_.list) {
      if (w.id == id_) return w;
    }
    throw std::logic_error("window gone");
  }
  platform::FakeWindowList& list_;
  uint64_t id_;
};

TEST(OnboardingNavigatorTest, ButtonsShortcutsAndDirectionAlongTheSteps) {
  struct Row {
    const char* what;
    std::function<void(OnboardingNavigator&)> act;
    Step step;
    // `forward` is the direction of the last real move. It starts true, and a request that leads
    // nowhere leaves it as it was. `back` tells whether the back button shows, which is on every
    // step but the first.
    bool forward, back;
    const char* primary;
  };
  // One walk through the guide, each row acting on the state the previous one left.
  const std::vector<Row> walk = {
      {"Command+Left on the first step does nothing", [](auto& n) { EXPECT_FALSE(n.key(GuideKey::back)); },
       Step::welcome, true, false, "次へ"},
      {"move back past the first step does nothing", [](auto& n) { n.move(-1); }, Step::welcome, true, false, "次へ"},
      {"Return moves on", [](auto& n) { EXPECT_TRUE(n.key(GuideKey::defaultAction)); }, Step::imported, true, true,
       "次へ"},
      {"the last step's dot slides forward", [](auto& n) { n.go(Step::tryIt); }, Step::tryIt, true, true, "はじめる"},
      {"Return on the last step does not close or move", [](auto& n) { EXPECT_FALSE(n.key(GuideKey::defaultAction)); },
       Step::tryIt, true, true, "はじめる"},
      {"move past the last step does nothing", [](auto& n) { n.move(1); }, Step::tryIt, true, true, "はじめる"},
      {"Command+Left goes back", [](auto& n) { EXPECT_TRUE(n.key(GuideKey::back)); }, Step::codeApps, false, true,
       "次へ"},
      {"the first step's dot slides back", [](auto& n) { n.go(Step::welcome); }, Step::welcome, false, false, "次へ"},
      {"the current step's dot changes nothing", [](auto& n) { n.go(Step::welcome); }, Step::welcome, false, false,
       "次へ"},
  };
  OnboardingNavigator nav;
  EXPECT_EQ(nav.step(), Step::welcome);
  for (const auto& row : walk) {
    SCOPED_TRACE(row.what);
    // Taken before the action so that the last check can tell a real move, which adds exactly one
    // change, from a request that adds none. A jump over several steps, as from imported to tryIt,
    // still counts once.
    const int before = nav.changes();
    const Step was = nav.step();
    row.act(nav);
    EXPECT_EQ(nav.step(), row.step);
    EXPECT_EQ(nav.forward(), row.forward);
    EXPECT_EQ(nav.showsBack(), row.back);
    EXPECT_STREQ(nav.primaryTitle(), row.primary);
    // The primary button is the default one as long as it reads 次へ. On the last step it reads
    // はじめる, and there the walk expects Return to be left unhandled.
    EXPECT_EQ(nav.primaryIsDefault(), std::string(row.primary) == "次へ");
    EXPECT_EQ(nav.changes(), before + (was != nav.step() ? 1 : 0));
  }
}

TEST(OnboardingNavigatorTest, TheDotsAreTheFiveStepsWithTheirTooltips) {
  const std::vector<std::pair<Step, std::string>> expected = {{Step::welcome, "ようこそ"},
                                                              {Step::imported, "引き継ぎ"},
                                                              {Step::inputSource, "入力ソースを追加"},
                                                              {Step::codeApps, "コードを書くとき"},
                                                              {Step::tryIt, "試してみる"}};
  const auto& steps = visibleOnboardingSteps();
  // Has to stop the test on a mismatch: the loop indexes both lists with the same i, and a longer
  // step list would read past the end of `expected`.
  ASSERT_EQ(steps.size(), expected.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(steps[i], expected[i].first);
    EXPECT_EQ(onboardingDotTooltip(steps[i]), expected[i].second);
  }
}

class OnboardingGuideTest : public ::testing::Test {
 protected:
  OnboardingGuideTest() : queue(clock) {}
  // The guide gets plain pointers to the fixture's fakes, so a test can change or read them while
  // the guide is in use.
  OnboardingGuide::Services services() {
    OnboardingGuide::Services s;
    s.defaults = &defaults;
    s.mainQueue = &queue;
    s.log = &log;
    s.own.windows = &windows;
    s.own.noteOwnWindowShown = [this] { ++ownWindowNotes; };
    return s;
  }
  // A guide whose window the test records.
  OnboardingGuide& guide() {
    // A second call destroys the earlier guide, so references to it must not be used afterwards.
    // The defaults and the window list carry over, which is how a later start of the program is
    // played.
    guide_ = std::make_unique<OnboardingGuide>(services());
    // The fixture owns the surface and the guide gets a bare pointer. windowsMade counts the
    // calls, so a test can tell a reused window from a new one.
    guide_->setSurfaceMaker([this](OnboardingGuide& g) -> GuideSurface* {
      surface_ = std::make_unique<RecordingGuideSurface>(windows, 7);
      // Reports the closing as a real rendering has to, so finish() runs the whole closing path.
      surface_->onClose = [&g] { g.windowWillClose(); };
      ++windowsMade;
      return surface_.get();
    });
    return *guide_;
  }

  // The queue reads this clock, and the guide and the surface refer to the fakes. Members are
  // destroyed in reverse order, so being declared first lets these outlive both.
  platform::FakeClock clock;
  platform::MainQueue queue;
  platform::FakeUserDefaults defaults;
  platform::FakeSystemLog log;
  platform::FakeWindowList windows;
  int ownWindowNotes = 0;
  int windowsMade = 0;
  std::unique_ptr<OnboardingGuide> guide_;
  std::unique_ptr<RecordingGuideSurface> surface_;
};

TEST_F(OnboardingGuideTest, AFirstStartOpensTheGuideOneAndAHalfSecondsLaterAndSetsTheFlagAsItOpens) {
  OnboardingGuide& g = guide();
  g.scheduleOnboardingIfNeeded();
  // One millisecond short of the 1500 ms delay there is neither a window nor a flag, so a start
  // that ends this early leaves the flag unset for the next one.
  queue.runFor(std::chrono::milliseconds(1499));
  EXPECT_EQ(windowsMade, 0);
  EXPECT_FALSE(defaults.boolValue(kOnboardingShownKey));
  queue.runFor(std::chrono::milliseconds(1));
  EXPECT_TRUE(defaults.boolValue(kOnboardingShownKey));
  ASSERT_EQ(windowsMade, 1);
  EXPECT_EQ(surface_->calls, (std::vector<std::string>{"center", "front"}));
  EXPECT_EQ(ownWindowNotes, 1);
  EXPECT_EQ(windows.policy, platform::ActivationPolicy::accessory);
  EXPECT_EQ(g.navigator().step(), Step::welcome);

  // A later start (the flag now set) opens nothing by itself.
  OnboardingGuide& later = guide();
  later.scheduleOnboardingIfNeeded();
  // Well past the 1.5 s delay, so an opening that was merely queued would show up here.
  queue.runFor(std::chrono::seconds(10));
  EXPECT_EQ(windowsMade, 1);
}

TEST_F(OnboardingGuideTest, TheMenuItemOpensTheGuideWhereItWasLeftAndLeavesTheFlagAlone) {
  defaults.values[kOnboardingShownKey] = true;
  OnboardingGuide& g = guide();
  g.show();
  // A step other than the first, so that finding it again after reopening proves that the position
  // was kept.
  g.navigator().go(Step::tryIt);
  // "はじめる" closes the window; only panels remain, so the policy returns to prohibited.
  windows.list.push_back({99, true, false, true});
  g.finish();
  EXPECT_EQ(windows.policy, platform::ActivationPolicy::prohibited);
  g.show();
  // The maker is not asked again: the closed window is reused, and since closing hid it, it is
  // centred once more.
  EXPECT_EQ(windowsMade, 1);
  EXPECT_EQ(g.navigator().step(), Step::tryIt);
  EXPECT_EQ(surface_->calls, (std::vector<std::string>{"center", "front", "close", "center", "front"}));
  // A visible window keeps its place.
  g.show();
  EXPECT_EQ(surface_->calls.back(), "front");
  // The calls now end in front, front, with no center between them.
  EXPECT_NE(surface_->calls[surface_->calls.size() - 2], "center");
  // With the settings window open, closing the guide keeps the application in front.
  windows.list.push_back({5, true, true, false});
  // Window 5 is visible, titled and no panel, the combination that holds the accessory policy.
  g.finish();
  EXPECT_EQ(windows.policy, platform::ActivationPolicy::accessory);
  EXPECT_EQ(defaults.values[kOnboardingShownKey], true);
}

TEST_F(OnboardingGuideTest, WithoutADisplayTheGuideSaysWhyAndTheDelayedOpeningOutlivingItDoesNothing) {
  {
    // This guide has no surface maker, so show() can do no more than log. The opening scheduled
    // after it is still queued when the block ends and the guide is destroyed.
    OnboardingGuide g(services());
    g.show();
    EXPECT_NE(log.lines().back().find("ようこそウィンドウを開けません"), std::string::npos);
    g.scheduleOnboardingIfNeeded();
  }
  // Two seconds carry the queue past the 1.5 s delay with the guide already gone; the task must
  // neither reach for it nor set the flag.
  queue.runFor(std::chrono::seconds(2));
  EXPECT_FALSE(defaults.boolValue(kOnboardingShownKey));
}

}  // namespace
}  // namespace norvanta
