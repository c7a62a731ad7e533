// The per-application tab over a settings model on a temporary folder: the built-in and override
// look-ups, the kinds new overrides get, the two lists and the two ways of adding.
#include "NorvantaIME/Settings/AppProfilesForm.h"

#include <gtest/gtest.h>

#include <fstream>

#include "NorvantaIME/Runtime/AppProfiles.h"
#include "NorvantaIME/Settings/SettingsModel.h"
#include "NorvantaIME/Settings/testdata/SettingsTestSupport.h"

namespace norvanta {
namespace {

// With no desktop applications, names come from the name table or the id's last part, and nothing
// counts as installed. The tests then do not depend on the machine they run on.
struct NoApplications final : ApplicationDirectory {
  std::optional<DesktopApplication> find(const std::string&) override { return std::nullopt; }
};

// Hands out whatever the test put in apps at the time of the call, in that order.
struct ListedApplications final : RunningApplications {
  std::vector<RunningApplication> apps;
  std::vector<RunningApplication> list() override { return apps; }
};

class AppProfilesFormTest : public ::testing::Test, public testing::SettingsBench {
 protected:
  // Builds a new form over the bench's model. Tests that start from saved settings write
  // config.json before calling this.
  AppProfilesForm& form() {
    m = &model();
    // The form gets the address of the running list, so a test can change the list afterwards and
    // see the effect.
    form_ = std::make_unique<AppProfilesForm>(*m, lookup, &running, "org.norvanta.Norvanta");
    return *form_;
  }
  // Names the file after the id, because that is where the id of an entry comes from. The stream
  // closes within its statement, so the file can be read at once.
  std::string desktopEntry(const std::string& id) {
    const auto path = file(id + ".desktop");
    std::ofstream(path) << "[Desktop Entry]\nType=Application\nName=" << id << "\n";
    return path.string();
  }
  NoApplications directory;
  // Refers to the directory and must be declared after it. The form comes last, so it is destroyed
  // before the objects it points to.
  AppInfoLookup lookup{directory};
  ListedApplications running;
  SettingsModel* m = nullptr;
  std::unique_ptr<AppProfilesForm> form_;
};

TEST(AppProfilesKindsTest, BuiltInAndOverrideLookUpsAndTheKindOfANewOverride) {
  struct Case {
    const char* id;
    std::optional<AppKind> builtIn;
    AppKind added;
  };
  const Case cases[] = {
      {"com.microsoft.vscode", AppKind::code, AppKind::general},     // case ignored
      {"com.jetbrains.intellij", AppKind::code, AppKind::general},   // by the pattern
      {"COM.JETBRAINS.PyCharm", AppKind::code, AppKind::general},
      {"com.jetbrains", std::nullopt, AppKind::code},                // the prefix is "com.jetbrains."
      {"com.openai.chat", AppKind::ai, AppKind::general},
      {"com.apple.Terminal", AppKind::code, AppKind::general},
      {"org.example.writer", std::nullopt, AppKind::code},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AppProfilesForm::builtInKind(c.id), c.builtIn) << c.id;
    // With a default of code or AI the new kind is general, and without a default it is code.
    EXPECT_EQ(AppProfilesForm::newOverrideKind(c.id), c.added) << c.id;
  }
  const std::map<std::string, AppKind> overrides = {{"com.apple.terminal", AppKind::general},
                                                    {"com.jetbrains.*", AppKind::ai}};
  // The stored key is lower case and the question is not, so this passes only if case is ignored
  // on both sides.
  EXPECT_EQ(AppProfilesForm::overrideKind("com.apple.Terminal", overrides), AppKind::general);
  // Patterns are not expanded: one JetBrains application is not the pattern's row.
  EXPECT_EQ(AppProfilesForm::overrideKind("com.jetbrains.intellij", overrides), std::nullopt);
  // Asked for by its own text, a pattern is an ordinary key.
  EXPECT_EQ(AppProfilesForm::overrideKind("com.jetbrains.*", overrides), AppKind::ai);
}

// Fixes the order of the picker and of the change menu, which both follow kKindChoiceOrder.
TEST(AppProfilesKindsTest, LabelsAndTheChoiceOrder) {
  std::vector<std::string> labels;
  for (AppKind k : kKindChoiceOrder) labels.push_back(kindPresentation(k).label);
  EXPECT_EQ(labels, (std::vector<std::string>{"コード", "AI", "一般", "無効"}));
  EXPECT_STREQ(kindPresentation(AppKind::disabled).symbol, "nosign");
  EXPECT_EQ(AppProfilesForm::changeTitle(AppKind::general), "「一般」にする");
}

TEST_F(AppProfilesFormTest, WithoutOverridesAllBuiltInRowsShowWithoutCapsules) {
  auto& f = form();
  EXPECT_TRUE(f.overrideRows().empty());
  const auto rows = f.defaultRows();
  ASSERT_EQ(rows.size(), 26u);
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_FALSE(rows[i].capsule()) << rows[i].label.identifier;
    if (i > 0) {
      // Asks that no row comes before its predecessor, rather than that each comes after it, so
      // equal names are allowed.
      EXPECT_FALSE(precedesByName(rows[i].label.info.name, rows[i - 1].label.info.name));
    }
  }
  const auto jetbrains = std::find_if(rows.begin(), rows.end(), [](auto& r) { return r.label.identifier == "com.jetbrains.*"; });
  ASSERT_NE(jetbrains, rows.end());
  EXPECT_EQ(jetbrains->label.info.name, "JetBrains の IDE (すべて)");
  // Not dimmed, as there is no override, but faded all the same because a pattern is never an
  // installed application.
  EXPECT_TRUE(jetbrains->label.faded());
  EXPECT_EQ(jetbrains->label.tooltip(), "com.jetbrains.* (このMacには見つかりません)");
  // Any AI row will do: its menu has to leave out AI and keep the other three in choice order.
  const auto chat = std::find_if(rows.begin(), rows.end(), [](auto& r) { return r.kind == AppKind::ai; });
  std::vector<std::string> menu;
  for (AppKind k : chat->changeChoices()) menu.push_back(AppProfilesForm::changeTitle(k));
  EXPECT_EQ(menu, (std::vector<std::string>{"「コード」にする", "「一般」にする", "「無効」にする"}));
}

TEST_F(AppProfilesFormTest, OverridingARowMarksItAndRemovingTheOverrideUnmarksIt) {
  auto& f = form();
  f.setKind("com.microsoft.VSCode", AppKind::general);
  // Read back from the saved file, which shows that one change is written without a separate save,
  // under the spelling that was given.
  EXPECT_EQ(config()["AppProfiles"]["com.microsoft.VSCode"], "general");
  // One change makes one reload.
  EXPECT_EQ(core.reloads, 1);
  const auto overrides = f.overrideRows();
  ASSERT_EQ(overrides.size(), 1u);
  // The override says general while the default stays code, so the tooltip can name what removal
  // brings back.
  EXPECT_EQ(overrides[0].defaultKind, AppKind::code);
  EXPECT_EQ(overrides[0].removeTooltip(), "設定を消して既定 (コード) に戻す");
  auto isVSCode = [](const DefaultRowModel& r) { return r.label.identifier == "com.microsoft.VSCode"; };
  auto rows = f.defaultRows();
  auto row = std::find_if(rows.begin(), rows.end(), isVSCode);
  // The built-in row stays in its list and only gains the mark that points to the override above.
  EXPECT_EQ(row->capsule(), "上の設定で「一般」");
  EXPECT_TRUE(row->label.dimmed);

  f.remove("com.microsoft.VSCode");
  EXPECT_TRUE(f.overrideRows().empty());
  // Rows are snapshots, so they are fetched again after the removal; the earlier ones would still
  // show the capsule.
  rows = f.defaultRows();
  EXPECT_FALSE(std::find_if(rows.begin(), rows.end(), isVSCode)->capsule());
  // A lower-case override marks the built-in row of the other spelling.
  f.setKind("com.apple.terminal", AppKind::general);
  rows = f.defaultRows();
  // The row is found under the table's spelling "com.apple.Terminal", not under that of the
  // override.
  auto terminal = std::find_if(rows.begin(), rows.end(), [](auto& r) { return r.label.identifier == "com.apple.Terminal"; });
  EXPECT_TRUE(terminal->capsule());
  // An unknown application's override falls back to general.
  f.setKind("org.example.Writer", AppKind::code);
  const auto all = f.overrideRows();
  auto writer = std::find_if(all.begin(), all.end(), [](auto& r) { return r.label.identifier == "org.example.Writer"; });
  EXPECT_EQ(writer->removeTooltip(), "設定を消して既定 (一般) に戻す");
  // Neither installed nor in the name table, so the last part of the id serves as the name, with
  // its case kept.
  EXPECT_EQ(writer->label.info.name, "Writer");
}

TEST_F(AppProfilesFormTest, AddingFromTheChooserSkipsKnownOnesAndNamesUnreadableFiles) {
  // Written before the form is made, so the override is already there when the files are added.
  write("config.json", R"({"AppProfiles": {"org.example.Set": "disabled"}})");
  auto& f = form();
  const std::string unknown = desktopEntry("org.example.New");
  const std::string terminal = desktopEntry("com.apple.Terminal");
  // Differs from the stored "org.example.Set" only in case, so it must count as already set.
  const std::string alreadySet = desktopEntry("org.example.set");
  const std::string notAnEntry = file("Thing.app").string();
  std::ofstream(notAnEntry) << "binary";
  // New gets code, Thing.app sets the message, Terminal turns from code to general, and
  // org.example.set and the second New are skipped. With the override from the file that makes
  // three.
  f.addApplications({unknown, notAnEntry, terminal, alreadySet, unknown});
  const auto saved = config()["AppProfiles"];
  EXPECT_EQ(saved["org.example.New"], "code");
  EXPECT_EQ(saved["com.apple.Terminal"], "general");
  // Adding an application again leaves its kind alone; otherwise it would have turned from
  // disabled to code.
  EXPECT_EQ(saved["org.example.Set"], "disabled");
  EXPECT_EQ(saved.size(), 3u);
  // The message of the unreadable file was cleared by the next good save.
  EXPECT_FALSE(m->errorMessage.get());
  f.addApplications({notAnEntry, file("missing.desktop").string()});
  // Both files fail and nothing is saved after them, so the message stays and names the later one.
  EXPECT_EQ(m->errorMessage.get(), "missing.desktop の bundle ID を読めませんでした。");
}

TEST_F(AppProfilesFormTest, TheRunningMenuOffersEachAddableApplicationOnce) {
  write("config.json", R"({"AppProfiles": {"org.example.Set": "code"}})");
  // Eight would be too many to offer: five of these entries each meet a different reason to be
  // left out, and only Zeta and alpha remain.
  running.apps = {
      {"org.example.Zeta", true, "Zeta", "z"},
      {"org.norvanta.NORVANTA", true, "Norvanta", ""},  // ourselves
      {"org.example.helper", false, "Helper", ""},      // no windows of its own
      {"org.example.set", true, "Set", ""},             // already set, other case
      {"org.example.zeta", true, "Zeta 2", ""},         // a second process of Zeta
      {"", true, "Nameless", ""},
      {"org.example.alpha", true, "", ""},              // no name: the look-up's
  };
  auto& f = form();
  const auto choices = f.runningAppChoices();
  ASSERT_EQ(choices.size(), 2u);
  // Listed last but sorted first. Its empty name was filled in before the sort, from the last part
  // of its id.
  EXPECT_EQ(choices[0].name, "alpha");
  EXPECT_EQ(choices[0].icon, kGenericApplicationIcon);
  // The first process of Zeta supplies spelling, name and icon; "Zeta 2" is dropped.
  EXPECT_EQ(choices[1].id, "org.example.Zeta");
  f.addRunningApp("org.example.Zeta");
  f.addRunningApp("org.example.ZETA");  // set meanwhile: nothing
  EXPECT_EQ(config()["AppProfiles"]["org.example.Zeta"], "code");
  // The override from the file plus Zeta. The call with "ZETA" must not add a second key.
  EXPECT_EQ(config()["AppProfiles"].size(), 2u);
  // Zeta has an override now and leaves the menu, so only alpha is still offered.
  ASSERT_EQ(f.runningAppChoices().size(), 1u);
  running.apps.clear();
  EXPECT_TRUE(f.runningAppChoices().empty());
}

TEST(AppProfilesRunningTest, TheRealListFindsOnlyProcessesWithDesktopEntries) {
  testing::TestFolder folder;
  // This test program itself, as an application.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").filename().string();
  std::ofstream(folder.path() / "org.example.Self.desktop")
      << "[Desktop Entry]\nType=Application\nName=Self\nExec=" << self << " --flag\n";
  // An entry whose program is not running, to show that entries alone do not put an application in
  // the list.
  std::ofstream(folder.path() / "org.example.None.desktop")
      << "[Desktop Entry]\nType=Application\nName=None\nExec=no-such-program-norvanta\n";
  XdgApplicationDirectory directory({folder.path()});
  DesktopRunningApplications running(directory);
  const auto apps = running.list();
  // Not an exact count, because several copies of this test program may run at once and each gives
  // an item.
  ASSERT_FALSE(apps.empty());
  for (const auto& app : apps) EXPECT_EQ(app.id, "org.example.Self");
}

}  // namespace
}  // namespace norvanta
