/*
 * Runs startInputMethod against fake platform objects and checks which launch steps ran, in what
 * order, and what the returned object holds. A test fills in the bundle and defaults entries
 * first, because start-up reads them during the call, then inspects the traces left in the
 * fixture. Step names collect in one vector, delayed work waits in the fake background queue until
 * a test runs it, and the server maker keeps its arguments and the controller factory. Failed
 * starts are told apart by a null result, a log line and the absence of any step.
 */
#include "NorvantaIME/Runtime/InputControllerStartup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "NorvantaIME/Runtime/InputControllerTestSupport.h"
#include "platform/BackgroundQueue.h"

namespace norvanta {
namespace {

using ::testing::ElementsAre;

// All steps append to the same vector, so a test checks their order as well as their presence.
// menuActions leaves no entry, so a call to it does not show in the expected lists.
class RecordingSteps final : public LaunchSteps {
 public:
  void makeNotifierDelegate() override { done.push_back("notifier"); }
  TypingStatistics* createTypingStatistics() override {
    done.push_back("stats");
    return &stats;
  }
  void startInputSourceKeeper() override { done.push_back("keeper"); }
  void scheduleUpdaterStart() override { done.push_back("updater"); }
  void runAutomaticImport() override { done.push_back("import"); }
  void showAutomaticImportNoticeIfNeeded() override { done.push_back("import notice"); }
  void scheduleOnboardingIfNeeded() override { done.push_back("onboarding"); }
  // The flag becomes part of the recorded name, so one ElementsAre checks the argument and the
  // position together.
  void checkWhatsNewAtLaunch(bool existingUser) override {
    done.push_back(existingUser ? "whatsnew existing" : "whatsnew new");
  }
  void checkInputSourcesAtLaunch() override { done.push_back("input sources"); }
  InputMenuActions* menuActions() override { return nullptr; }
  std::vector<std::string> done;
  testing::RecordingStatistics stats;
};

class StartupTest : public ::testing::Test {
 protected:
  // The result points into the fixture and its lambda captures this, so whatever start-up builds
  // from it must go before the fixture does.
  StartupEnvironment environment() {
    StartupEnvironment e;
    e.bundle = &bundle;
    e.defaults = &defaults;
    e.log = &log;
    e.mainQueue = &mainQueue;
    e.backgroundQueue = &background;
    e.steps = &steps;
    e.makeServer = [this](const std::string& name, const std::string& id, platform::ControllerFactory factory)
        -> std::unique_ptr<platform::InputMethodServer> {
      madeWith = name + " " + id;
      // The parameter hides the member of the same name, hence this->. Both records are made
      // before the failure check, so a refused attempt leaves them too.
      this->factory = std::move(factory);
      if (serverFails) return nullptr;
      return std::make_unique<platform::FakeInputMethodServer>(name, id);
    };
    e.controllerServices.core = &testing::ScriptCore::binding();
    return e;
  }

  platform::FakeBundle bundle;
  platform::FakeUserDefaults defaults;
  platform::FakeSystemLog log;
  platform::FakeTaskQueue mainQueue;
  platform::FakeTaskQueue background;
  RecordingSteps steps;
  bool serverFails = false;
  std::string madeWith;
  platform::ControllerFactory factory;
};

TEST_F(StartupTest, TheServerComesFirstThenTheOtherSubsystemsInOrder) {
  bundle.info["CFBundleIdentifier"] = std::string("org.norvanta.inputmethod.Norvanta");
  bundle.info["InputMethodConnectionName"] = std::string("Custom_Connection");
  bundle.info["QRLSupportURL"] = std::string("https://example.org/report");
  // With this value set the import notice and "whatsnew existing" are expected; the next test
  // leaves it out and gets neither.
  defaults.values["OnboardingShown"] = true;
  auto running = startInputMethod(environment());
  ASSERT_TRUE(running);
  EXPECT_EQ(madeWith, "Custom_Connection org.norvanta.inputmethod.Norvanta");
  // "input sources" is absent here because that step is still waiting in the background queue.
  EXPECT_THAT(steps.done, ElementsAre("notifier", "stats", "keeper", "updater", "import", "import notice",
                                      "onboarding", "whatsnew existing"));
  EXPECT_NE(running->candidatePanel(), nullptr);
  EXPECT_EQ(running->controllerServices().candidatePanel, running->candidatePanel());
  EXPECT_EQ(running->controllerServices().statistics, &steps.stats);
  EXPECT_EQ(running->controllerServices().supportURL, "https://example.org/report");
  // The input-source repair runs on the background queue two seconds on.
  EXPECT_THAT(background.delays(), ElementsAre(std::chrono::milliseconds(2000)));
  background.runAll();
  EXPECT_EQ(steps.done.back(), "input sources");
}

TEST_F(StartupTest, ANewUserGetsNoImportNoticeAndUpdatesCanBeOff) {
  bundle.info["CFBundleIdentifier"] = std::string("org.norvanta.inputmethod.Norvanta");
  bundle.info["QRLUpdatesEnabled"] = false;
  auto running = startInputMethod(environment());
  ASSERT_TRUE(running);
  // The bundle names no connection, so the default name is used; the updates flag set to false
  // removes "updater" from the steps.
  EXPECT_EQ(madeWith, "Norvanta_Connection org.norvanta.inputmethod.Norvanta");
  EXPECT_THAT(steps.done, ElementsAre("notifier", "stats", "keeper", "import", "onboarding", "whatsnew new"));
  EXPECT_FALSE(running->controllerServices().updatesEnabled);
}

TEST_F(StartupTest, TheControllersTheServerMakesShareThePanel) {
  bundle.info["CFBundleIdentifier"] = std::string("org.norvanta.inputmethod.Norvanta");
  auto running = startInputMethod(environment());
  ASSERT_TRUE(running);
  platform::FakeTextInputClient client;
  // The factory was captured by makeServer during start-up; the test calls it in the server's
  // place.
  auto controller = factory(running->server(), &client);
  ASSERT_TRUE(controller);
  EXPECT_NE(dynamic_cast<NorvantaInputController*>(controller.get()), nullptr);
}

TEST_F(StartupTest, WithoutABundleIdentifierOrAServerStartUpFailsWithALogLine) {
  // Each round has a single cause of failure: first no identifier with a willing server, then an
  // identifier with a refusing one. The order matters, as the identifier stays in the bundle once
  // set.
  for (bool withIdentifier : {false, true}) {
    SCOPED_TRACE(withIdentifier);
    if (withIdentifier) bundle.info["CFBundleIdentifier"] = std::string("org.norvanta.inputmethod.Norvanta");
    serverFails = withIdentifier;
    steps.done.clear();
    EXPECT_EQ(startInputMethod(environment()), nullptr);
    // Only the last line is compared, which leaves room for the line giving the reason before it.
    EXPECT_EQ(log.lines().back(), std::string("Norvanta: ") + kServerStartFailure);
    EXPECT_TRUE(steps.done.empty());
    EXPECT_EQ(background.size(), 0u);
  }
}

}  // namespace
}  // namespace norvanta
