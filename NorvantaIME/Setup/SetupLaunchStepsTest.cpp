// The whole start-up over a fake server and one fake clock, with the real keeper, updater, import
// coordinator, first-run guide and what's-new check behind the launch steps: which call comes
// when, and what each of them schedules.
#include "NorvantaIME/Setup/SetupLaunchSteps.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "NorvantaIME/Runtime/InputControllerTestSupport.h"
#include "NorvantaIME/Settings/testdata/SettingsTestSupport.h"
#include "NorvantaIME/Setup/testdata/KeeperFakes.h"
#include "platform/BackgroundQueue.h"
#include "platform/SoftwareUpdate.h"
#include "platform/UserDefaults.h"

namespace norvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;
using std::chrono::milliseconds;

// The keeper's services, the fake bundle and the setup context are all given this one identifier,
// so they agree on which input method is the running one.
constexpr const char* kOurs = "org.norvanta.inputmethod.Norvanta";
// What the fake import hands back. Only userWords and conversions are above zero, and the guide's
// import page makes one line of it, the "1 import lines" of the first test.
constexpr const char* kPredecessorSummary =
    R"({"found": true, "source": "x", "userWords": 3, "userWordsDuplicate": 0, "englishWords": 0, "japaneseWords": 0,
        "conversions": 7, "translations": 0, "languages": 0, "modelPrefixes": 0, "configKeys": 0})";

// Every event of the start, with the milliseconds since it began.
struct Timeline {
  // Must be set, along with start, before the first add(); the fixture's constructor does both.
  const platform::Clock* clock = nullptr;
  platform::Clock::TimePoint start;
  std::vector<std::pair<std::string, int64_t>> events;
  void add(std::string what) {
    // The cast drops any fraction of a millisecond. Events keep the order in which they were
    // added, so two with the same time still show which came first.
    events.emplace_back(std::move(what),
                        std::chrono::duration_cast<milliseconds>(clock->now() - start).count());
  }
};

// Notes each launch step as it is called, then runs the real one.
class NotingSteps final : public LaunchSteps {
 public:
  // Holds references only, so the real steps and the timeline must outlive this object.
  NotingSteps(LaunchSteps& real, Timeline& timeline) : real_(real), timeline_(timeline) {}
  void makeNotifierDelegate() override { note("notifier", [&] { real_.makeNotifierDelegate(); }); }
  TypingStatistics* createTypingStatistics() override {
    // Noted by hand because note() discards what the call returns, and this result has to reach
    // the caller.
    timeline_.add("statistics");
    return real_.createTypingStatistics();
  }
  void startInputSourceKeeper() override { note("keeper", [&] { real_.startInputSourceKeeper(); }); }
  void scheduleUpdaterStart() override { note("updater scheduled", [&] { real_.scheduleUpdaterStart(); }); }
  void runAutomaticImport() override { note("import", [&] { real_.runAutomaticImport(); }); }
  void showAutomaticImportNoticeIfNeeded() override {
    note("import notice scheduled", [&] { real_.showAutomaticImportNoticeIfNeeded(); });
  }
  void scheduleOnboardingIfNeeded() override { note("guide scheduled", [&] { real_.scheduleOnboardingIfNeeded(); }); }
  void checkWhatsNewAtLaunch(bool existingUser) override {
    // The flag goes into the event's text, so the expected list also proves which kind of user the
    // start-up took this to be.
    note(existingUser ? "what's-new check (existing user)" : "what's-new check (new user)",
         [&] { real_.checkWhatsNewAtLaunch(existingUser); });
  }
  void checkInputSourcesAtLaunch() override {
    note("input-source repair", [&] { real_.checkInputSourcesAtLaunch(); });
  }
  // Passed on without a note, so calls to it never show in the expected lists.
  InputMenuActions* menuActions() override { return real_.menuActions(); }

 private:
  template <typename F>
  void note(const char* what, F&& call) {
    // Noted before the call, so a step stands ahead of whatever it causes at the same instant.
    timeline_.add(what);
    call();
  }
  LaunchSteps& real_;
  Timeline& timeline_;
};

class OpenedSurface final : public GuideSurface {
 public:
  // True from bringToFront() until closeWindow(), which lets a test ask afterwards whether a guide
  // really opened its window.
  bool isVisible() const override { return visible; }
  void center() override {}
  void bringToFront() override { visible = true; }
  void closeWindow() override { visible = false; }
  uint64_t windowId() const override { return 0; }
  bool visible = false;
};

// Stands in for the notice's window: showing it only adds an event, and the buttons' callback is
// never run.
struct NoticeOnTimeline final : ImportNoticePresenter {
  Timeline* timeline = nullptr;
  bool present(const std::u16string&, const std::u16string&, const std::function<void()>&) override {
    timeline->add("import notice shown");
    return true;
  }
};

// Only id and version differ between entries; the other fields get fixed filler.
WhatsNewEntry newsEntry(const std::string& id, const std::string& version) {
  WhatsNewEntry e;
  e.id = id;
  e.version = version;
  e.title = id;
  e.summary = "s";
  e.steps = {"step"};
  return e;
}

// Holds the fakes and the keeper, while startUp() builds the remaining objects, runs a whole
// launch and plays 61 s of fake time. A test sets defaults and bundle values first, calls
// startUp(), then compares the timeline and the stored values.
class SetupStartupOrderTest : public ::testing::Test, public testing::KeeperFakes, public testing::SettingsBench {
 protected:
  SetupStartupOrderTest() : keeper(services(kOurs)) {
    timeline.clock = &clock;
    timeline.start = clock.now();
    bundle.info["CFBundleIdentifier"] = std::string(kOurs);
    notice.timeline = &timeline;
  }

  void startUp() {
    Updater updater({&keeper, &application, &queue, &log,
                     [this](platform::UpdateDialogDelegate&) {
                       // Added when the updater asks for its controller, so this marks the real
                       // start, apart from the earlier "updater scheduled" step.
                       timeline.add("updater started");
                       return std::make_unique<platform::FakeSoftwareUpdateController>();
                     },
                     [] { return false; }});
    ImportCoordinator::Services importServices;
    importServices.model = &model();
    importServices.defaults = &defaults;
    importServices.mainQueue = &queue;
    importServices.log = &log;
    importServices.home = file("home");
    importServices.temporaryRoot = file("tmp");
    std::filesystem::create_directories(file("tmp"));
    importServices.notice = &notice;
    importServices.core.importVastrelOnce = [this]() -> std::optional<std::string> {
      // Gives the summary to the first caller and empties the member, so a second import in the
      // same start would find nothing.
      return std::exchange(predecessor, std::nullopt);
    };
    ImportCoordinator import(std::move(importServices));
    // Shared by the guide and the what's-new check: either one opening a window tells the keeper
    // that the focus change is the application's own.
    const OwnWindowServices own{&windows, [this] { keeper.markOwnWindow(); }};
    OnboardingGuide guide({&defaults, &queue, &log, own});
    guide.setSurfaceMaker([&](OnboardingGuide&) -> GuideSurface* {
      // The guide's import page reads the summary of this start's import.
      timeline.add("guide shown (" + std::to_string(automaticImportSummary(import).size()) + " import lines)");
      return &guideWindow;
    });
    WhatsNewGuide::Services newsServices;
    newsServices.defaults = &defaults;
    newsServices.mainQueue = &queue;
    newsServices.log = &log;
    newsServices.own = own;
    newsServices.packagedEntries = [] {
      // With 0.1.7 running and 0.1.5 last seen, only "b" and "c" are news, which gives the "2
      // entries" of the second test.
      return std::vector<WhatsNewEntry>{newsEntry("a", "0.1.5"), newsEntry("b", "0.1.6"), newsEntry("c", "0.1.7")};
    };
    newsServices.appVersion = [] { return std::string("0.1.7"); };
    newsServices.today = [] { return std::string("2026-12-19"); };
    WhatsNewGuide news(std::move(newsServices));
    news.setPromptSurfaceMaker([&](WhatsNewGuide& g) -> GuideSurface* {
      timeline.add("what's-new prompt shown (" + std::to_string(g.prompt().entries.size()) + " entries)");
      return &promptWindow;
    });

    NoLaunchSteps others;
    SetupLaunchSteps setup(others, [this] {
      SetupContext context;
      context.bundleIdentifier = kOurs;
      context.runningBundlePath = "/opt/Norvanta.app";
      context.homeFolder = file("home").string();
      context.sources = &sources;
      context.log = &log;
      return context;
    }, {&keeper, &updater, &import, &guide, &news});
    // Calls pass from the start-up through this recorder to the setup steps, and from there to the
    // real objects above.
    NotingSteps steps(setup, timeline);

    StartupEnvironment environment;
    environment.bundle = &bundle;
    environment.defaults = &defaults;
    environment.log = &log;
    environment.mainQueue = &queue;
    environment.backgroundQueue = &background;
    environment.steps = &steps;
    environment.makeServer = [this](const std::string& name, const std::string& id, platform::ControllerFactory)
        -> std::unique_ptr<platform::InputMethodServer> {
      timeline.add("server");
      return std::make_unique<platform::FakeInputMethodServer>(name, id);
    };
    environment.controllerServices.core = &testing::ScriptCore::binding();
    // Declared last and so destroyed first, before the steps and the objects behind them.
    auto running = startInputMethod(std::move(environment));
    ASSERT_TRUE(running);
    EXPECT_TRUE(keeper.started);
    // The repair waits 2 s on the background queue; the main queue's work comes in its time.
    ASSERT_THAT(background.delays(), ElementsAre(milliseconds(2000)));
    // The main queue goes first, which moves the clock to 2000 ms before the repair is run by
    // hand. This is why the import notice, also due at 2000, stands ahead of the repair in the
    // second test.
    queue.runFor(milliseconds(2000));
    background.runAll();
    // Makes 61 s in all, enough for the updater's start at 60 s. It has to run inside startUp(),
    // while the local objects that scheduled the work still exist. The first test's "61.0 - 1.5"
    // rests on this total, so change them together.
    queue.runFor(std::chrono::seconds(59));
  }

  platform::FakeBundle bundle;
  platform::FakeUserDefaults defaults;
  platform::FakeTaskQueue background;
  platform::FakeWindowList windows;
  InputSourceKeeper keeper;
  NoticeOnTimeline notice;
  OpenedSurface guideWindow, promptWindow;
  // Present by default, so both tests import something; startUp() uses it up.
  std::optional<std::string> predecessor = kPredecessorSummary;
  Timeline timeline;
};

TEST_F(SetupStartupOrderTest, AFirstStartImportsThenOpensTheGuideAfterOneAndAHalfSeconds) {
  startUp();
  // The list must match in full, so it also proves absence: a first start shows neither the import
  // notice nor the what's-new prompt, since the guide reports the import instead.
  EXPECT_THAT(timeline.events,
              ElementsAre(Pair("server", 0), Pair("notifier", 0), Pair("statistics", 0), Pair("keeper", 0),
                          Pair("updater scheduled", 0), Pair("import", 0), Pair("guide scheduled", 0),
                          Pair("what's-new check (new user)", 0), Pair("guide shown (1 import lines)", 1500),
                          Pair("input-source repair", 2000), Pair("updater started", 60000)));
  // Both marks are stored during this first start, without any answer from the user.
  EXPECT_TRUE(defaults.boolValue(kOnboardingShownKey));
  EXPECT_TRUE(defaults.boolValue(kAutoImportedOtherIMEsKey));
  // A new user sees no news of the version installed.
  EXPECT_EQ(defaults.values[kWhatsNewLastSeenVersionKey], "0.1.7");
  // The guide's window counts as the application's own: the keeper ignores the focus change.
  EXPECT_NEAR(keeper.now() - keeper.ownWindowAt, 61.0 - 1.5, 1e-6);
}

TEST_F(SetupStartupOrderTest, AnUpdatedExistingUserGetsTheImportNoticeAndTheWhatsNewPromptButNoGuide) {
  // These stored values make the user an existing one, last seen on 0.1.5 while 0.1.7 is running.
  defaults.values[kOnboardingShownKey] = true;
  defaults.values[kWhatsNewLastSeenVersionKey] = "0.1.5";
  // Switches updates off for this bundle, so the list below has no "updater scheduled" and no
  // "updater started", even after 61 s.
  bundle.info["QRLUpdatesEnabled"] = false;
  startUp();
  // "guide scheduled" still appears because the step is called on this start too; that it opens
  // nothing is checked by guideWindow below. The prompt comes at 6 s, well after the import notice
  // at 2 s.
  EXPECT_THAT(timeline.events,
              ElementsAre(Pair("server", 0), Pair("notifier", 0), Pair("statistics", 0), Pair("keeper", 0),
                          Pair("import", 0), Pair("import notice scheduled", 0), Pair("guide scheduled", 0),
                          Pair("what's-new check (existing user)", 0), Pair("import notice shown", 2000),
                          Pair("input-source repair", 2000), Pair("what's-new prompt shown (2 entries)", 6000)));
  EXPECT_FALSE(guideWindow.visible);
  EXPECT_TRUE(promptWindow.visible);
  // Nothing is marked seen before the user answers.
  EXPECT_EQ(defaults.values[kWhatsNewLastSeenVersionKey], "0.1.5");
}

}  // namespace
}  // namespace norvanta
