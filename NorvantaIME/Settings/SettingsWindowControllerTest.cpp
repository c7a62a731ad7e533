// The settings window's tabs, bringing it forward and the activation policy, with a surface that
// records what the controller asks of the rendering.
#include "NorvantaIME/Settings/SettingsWindowController.h"

#include <gtest/gtest.h>

#include "NorvantaIME/Settings/SettingsModel.h"
#include "NorvantaIME/Settings/testdata/SettingsTestSupport.h"
#include "platform/UserDefaults.h"

namespace norvanta {
namespace {

using platform::ActivationPolicy;

// Starts hidden and turns visible once it is fronted, so a second show takes the path of a window
// that keeps its place. The initial selected of -1 is no tab index, which lets a test tell that a
// selection was really made.
struct RecordingSurface final : SettingsWindowSurface {
  bool visible = false;
  int centred = 0;
  int fronted = 0;
  int selected = -1;
  // Differs from the ids 20 to 23 of the other windows in the policy test, so leaving out this id
  // never drops one of those.
  uint64_t id = 7;
  bool isVisible() const override { return visible; }
  void center() override { ++centred; }
  void makeKeyAndOrderFront() override {
    ++fronted;
    visible = true;
  }
  void orderFrontRegardless() override {}
  void selectTab(int index) override { selected = index; }
  uint64_t windowId() const override { return id; }
};

class SettingsWindowControllerTest : public ::testing::Test, public testing::SettingsBench {
 protected:
  // Each call replaces controller_, so a reference from an earlier call dangles afterwards. The
  // surface is shared by all of them and carries its visibility and counters over.
  SettingsWindowController& controller(platform::WindowList& windows) {
    SettingsWindowController::Services services;
    m = &model();
    services.model = m;
    services.windows = &windows;
    services.noteOwnWindowShown = [this] { ++ownWindowNotes; };
    controller_ = std::make_unique<SettingsWindowController>(std::move(services));
    controller_->attach(&surface);
    return *controller_;
  }
  // Declared before controller_, so it is destroyed after the controller that holds a plain
  // pointer to it.
  RecordingSurface surface;
  SettingsModel* m = nullptr;
  int ownWindowNotes = 0;
  std::unique_ptr<SettingsWindowController> controller_;
};

TEST(SettingsTabsTest, TheEightTabsInTheirOrderWithTheirSymbols) {
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"一般", "gearshape"}, {"変換", "character.book.closed"}, {"英単語", "textformat.abc"},
      {"ユーザー辞書", "book"}, {"定型文", "text.bubble"},      {"アプリ", "square.grid.2x2"},
      {"記録", "chart.bar"},  {"このアプリについて", "info.circle"}};
  const auto& tabs = settingsTabs();
  ASSERT_EQ(tabs.size(), expected.size());
  for (size_t i = 0; i < tabs.size(); ++i) {
    EXPECT_EQ(tabs[i].label, expected[i].first);
    EXPECT_EQ(tabs[i].symbol, expected[i].second);
    EXPECT_NE(std::string(tabs[i].iconName), "");
    // Every tab is built.
    EXPECT_TRUE(tabs[i].built) << i;
    // A built tab must have no placeholder, and a tab that is not built must have one.
    EXPECT_EQ(tabs[i].placeholder == nullptr, tabs[i].built) << i;
  }
  EXPECT_EQ(settingsTabIndex("ユーザー辞書"), 3);
  EXPECT_EQ(settingsTabIndex("ユーザー"), -1);  // exact labels only
  // The trailing space makes this a different label, as the lookup does not trim.
  EXPECT_EQ(settingsTabIndex("記録 "), -1);
}

TEST_F(SettingsWindowControllerTest, ShowingCentresOnlyAHiddenWindowAndReloadsTheSettingsEachTime) {
  platform::FakeWindowList windows;
  auto& c = controller(windows);
  c.showSettings();
  EXPECT_EQ(surface.centred, 1);
  EXPECT_EQ(surface.fronted, 1);
  EXPECT_EQ(windows.activations, 1);
  EXPECT_EQ(ownWindowNotes, 1);
  EXPECT_EQ(surface.selected, 0);

  // A change made by someone else while the window is open shows at the next show.
  write("config.json", R"({"LiveConversion": false})");
  c.showSettings();
  EXPECT_EQ(surface.centred, 1);  // visible: keeps its place
  // The file was written behind the model's back, so false can only come from the reload inside
  // the second showSettings().
  EXPECT_FALSE(m->liveConversion.get());

  surface.visible = false;  // closed (only hidden)
  c.showSettings();
  EXPECT_EQ(surface.centred, 2);
}

TEST_F(SettingsWindowControllerTest, OpeningAtATabSwitchesItAndLoadsOnceAndAnUnknownLabelKeepsIt) {
  platform::FakeWindowList windows;
  auto& c = controller(windows);
  c.showSettings();
  // Counting begins after the first show, so its load is not included.
  int loads = 0;
  // load() republishes the error message, which tells us how often the files were read.
  m->errorMessage.observe([&loads](const auto&) { ++loads; });
  c.showUserDictionary();
  EXPECT_EQ(c.selectedTab(), 3);
  EXPECT_EQ(surface.selected, 3);
  // showTab() reads the files only through showSettings(); switching the tab afterwards reads
  // nothing.
  EXPECT_EQ(loads, 1);
  // The window is shown for this label too, but the lookup gives -1 and index 3 stays.
  c.showTab("英単語ではない");
  EXPECT_EQ(c.selectedTab(), 3);
  c.showStatistics();
  EXPECT_EQ(c.selectedTab(), 6);
  c.showEnglishWords();
  EXPECT_EQ(c.selectedTab(), 2);
  // A plain show stays on the tab chosen last.
  c.tabSelected(5);
  c.showSettings();
  // tabSelected(5) did not call the surface; the 5 reaches it through showSettings().
  EXPECT_EQ(surface.selected, 5);
}

TEST_F(SettingsWindowControllerTest, ThePolicyBecomesAccessoryOnShowAndProhibitedAfterTheLastTitledWindow) {
  // others lists the windows besides the settings window, and after is the policy once that one
  // closes. Only the statistics row is both visible and titled, so it alone keeps the accessory
  // policy.
  struct Case {
    const char* what;
    std::vector<platform::WindowState> others;
    ActivationPolicy after;
  };
  const Case cases[] = {
      {"alone", {}, ActivationPolicy::prohibited},
      {"statistics window open", {{20, true, true, false}}, ActivationPolicy::accessory},
      {"a hidden guide", {{21, false, true, false}}, ActivationPolicy::prohibited},
      {"only the candidate panel", {{22, true, false, true}}, ActivationPolicy::prohibited},
      {"an untitled popup", {{23, true, false, false}}, ActivationPolicy::prohibited},
  };
  for (const auto& test : cases) {
    platform::FakeWindowList windows;
    windows.list = test.others;
    // It stays in the list as visible and titled during the close. The "alone" case reaches
    // prohibited only because windowWillClose() passes this id to be left out.
    windows.list.push_back({surface.id, true, true, false});  // the settings window itself
    auto& c = controller(windows);
    c.showSettings();
    EXPECT_EQ(windows.policy, ActivationPolicy::accessory) << test.what;
    c.windowWillClose();
    EXPECT_EQ(windows.policy, test.after) << test.what;
  }
  // A regular application is left as it is by a show.
  platform::FakeWindowList regular;
  regular.policy = ActivationPolicy::regular;
  controller(regular).showSettings();
  // Not even a change to the same policy may be recorded.
  EXPECT_TRUE(regular.policyChanges.empty());
}

TEST_F(SettingsWindowControllerTest, TheProcessWindowListKeepsThePolicyWhileAnotherOwnWindowShows) {
  platform::ProcessWindowList windows;
  // The list hands out the id, and the surface takes it over so that windowWillClose() names the
  // right entry.
  surface.id = windows.add(true, false);
  const uint64_t statistics = windows.add(true, false);
  const uint64_t panel = windows.add(false, true);
  windows.setVisible(panel, true);
  auto& c = controller(windows);
  // The visible panel has not raised the policy.
  EXPECT_EQ(windows.activationPolicy(), ActivationPolicy::prohibited);
  c.showSettings();
  // The recording surface does not report to this list, so the test marks the window visible by
  // hand.
  windows.setVisible(surface.id, true);
  windows.setVisible(statistics, true);
  EXPECT_EQ(windows.activationPolicy(), ActivationPolicy::accessory);
  EXPECT_EQ(windows.activations(), 1);
  c.windowWillClose();
  EXPECT_EQ(windows.activationPolicy(), ActivationPolicy::accessory);
  windows.setVisible(statistics, false);
  windows.remove(statistics);
  // The settings window is still listed as visible here; with the statistics window gone its own
  // id is the only one left to ignore, and the policy drops.
  c.windowWillClose();
  EXPECT_EQ(windows.activationPolicy(), ActivationPolicy::prohibited);
}

TEST(SettingsWindowAboutTest, TheWhatsNewPromptStartsOnUnlessTurnedOff) {
  platform::FakeUserDefaults defaults;
  EXPECT_TRUE(SettingsWindowController::whatsNewPromptInitially(defaults));
  defaults.setValue("WhatsNewPromptDisabled", true);
  EXPECT_FALSE(SettingsWindowController::whatsNewPromptInitially(defaults));
  // A stored false has to behave like the missing key checked first.
  defaults.setValue("WhatsNewPromptDisabled", false);
  EXPECT_TRUE(SettingsWindowController::whatsNewPromptInitially(defaults));
}

}  // namespace
}  // namespace norvanta
