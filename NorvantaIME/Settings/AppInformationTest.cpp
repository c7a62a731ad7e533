// Application names and icons: the desktop's entries first, then the name table, then the
// identifier's last part; patterns never reach the desktop; answers stay for the process.
#include "NorvantaIME/Settings/AppInformation.h"

#include <gtest/gtest.h>

#include "NorvantaIME/Runtime/AppProfiles.h"
#include "NorvantaIME/Runtime/testdata/TestFolder.h"

namespace norvanta {
namespace {

// Stands in for the desktop and logs each id before looking it up, so questions without an answer
// are counted too. Ids are matched with their exact case.
struct CountingDirectory final : ApplicationDirectory {
  std::map<std::string, DesktopApplication> installed;
  std::vector<std::string> asked;
  std::optional<DesktopApplication> find(const std::string& id) override {
    asked.push_back(id);
    if (auto it = installed.find(id); it != installed.end()) return it->second;
    return std::nullopt;
  }
};

// Nothing is installed here, so each name comes from the name table or the id itself.
// "com.example." gives "example" because the empty part after the last dot is passed over, and
// "dev.zed.zed" gives "Zed" because the table ignores case.
TEST(AppInformationTest, NamesOfApplicationsThatAreNotInstalled) {
  CountingDirectory directory;
  AppInfoLookup lookup(directory);
  const std::pair<const char*, const char*> cases[] = {
      {"com.jetbrains.*", "JetBrains の IDE (すべて)"},
      {"org.example.*", "org.example.* で始まるアプリ"},
      {"com.example.editor", "editor"},
      {"standalone", "standalone"},
      {"com.example.", "example"},
      {"dev.zed.Zed", "Zed"},
      {"dev.zed.zed", "Zed"},
      {"COM.APPLE.TERMINAL", "ターミナル"},
      {"org.gnome.Terminal", "GNOME 端末"},
  };
  for (const auto& [id, name] : cases) {
    const AppInfo& info = lookup.appInfo(id);
    EXPECT_EQ(info.name, name) << id;
    EXPECT_EQ(info.icon, kGenericApplicationIcon) << id;
    EXPECT_FALSE(info.installed) << id;
  }
  // Patterns are never asked of the desktop; the two spellings of Zed are two questions.
  EXPECT_EQ(std::count(directory.asked.begin(), directory.asked.end(), "com.jetbrains.*"), 0);
  EXPECT_EQ(std::count(directory.asked.begin(), directory.asked.end(), "org.example.*"), 0);
  EXPECT_EQ(std::count(directory.asked.begin(), directory.asked.end(), "dev.zed.Zed"), 1);
  EXPECT_EQ(std::count(directory.asked.begin(), directory.asked.end(), "dev.zed.zed"), 1);
}

// The table's keys are lower case, so the id is lowered before the look-up. A built-in row missing
// from the table would show only the last part of its id.
TEST(AppInformationTest, TheNameTableCoversEveryBuiltInRow) {
  const auto& names = knownAppNames();
  for (const auto& [id, kind] : AppProfiles::builtInKinds()) {
    EXPECT_TRUE(names.contains(lowercased(id))) << id;
  }
  // Pins the size of the built-in table. A new row changes this number and the 26 rows expected by
  // the form's test.
  EXPECT_EQ(AppProfiles::builtInKinds().size(), 26u);
}

TEST(AppInformationTest, AnInstalledApplicationShowsItsOwnNameAndTheFirstAnswerStays) {
  CountingDirectory directory;
  // The name carries ".app" to show that the look-up drops that ending: "Tool.app" is shown as
  // "Tool".
  directory.installed["com.example.tool"] = {"com.example.tool", "/x/com.example.tool.desktop", "Tool.app", "tool-icon", "tool"};
  // The empty icon has to come back as the generic one, while the application still counts as
  // installed.
  directory.installed["com.example.plain"] = {"com.example.plain", "/x/p.desktop", "Plain", "", "plain"};
  AppInfoLookup lookup(directory);
  EXPECT_EQ(lookup.appInfo("com.example.tool"), (AppInfo{"Tool", "tool-icon", true}));
  EXPECT_EQ(lookup.appInfo("com.example.plain"), (AppInfo{"Plain", kGenericApplicationIcon, true}));
  // Installed or removed later: the process keeps its first answer, without asking again.
  directory.installed.erase("com.example.tool");
  // Installed after the look-up was built but before its first question about this id, so the
  // desktop's answer is still used.
  directory.installed["com.example.editor"] = {"com.example.editor", "/x/e.desktop", "Editor", "e", "e"};
  EXPECT_EQ(lookup.appInfo("com.example.editor").name, "Editor");
  // Taken just before the repeated question, so an unchanged size proves that the answer came from
  // memory.
  const size_t asked = directory.asked.size();
  EXPECT_TRUE(lookup.appInfo("com.example.tool").installed);
  EXPECT_EQ(directory.asked.size(), asked);
}

TEST(AppInformationTest, TheDesktopsApplicationFoldersAnswerThroughTheirEntries) {
  testing::TestFolder folder;
  const auto user = folder.path() / "user";
  const auto system = folder.path() / "system";
  std::filesystem::create_directories(user);
  std::filesystem::create_directories(system);
  // The stream is a temporary that closes at the end of the statement, so each file is complete
  // before the directory reads it.
  auto write = [](const std::filesystem::path& p, const std::string& text) { std::ofstream(p) << text; };
  // The Japanese name has to win over the plain one, and "/usr/bin/edit %F" has to shrink to the
  // program name "edit".
  write(system / "org.example.Edit.desktop",
        "[Desktop Entry]\nType=Application\nName=Edit\nName[ja]=エディット\nIcon=edit\nExec=/usr/bin/edit %F\n");
  // The user's entry hides the system one.
  write(user / "org.example.Hidden.desktop", "[Desktop Entry]\nType=Application\nName=H\nNoDisplay=true\n");
  // Visible on its own. It must stay unfound because the user's file of the same name says
  // NoDisplay, and the search may not fall through to this folder.
  write(system / "org.example.Hidden.desktop", "[Desktop Entry]\nType=Application\nName=Hidden\n");
  write(system / "org.example.Link.desktop", "[Desktop Entry]\nType=Link\nName=L\nURL=https://example.org\n");
  write(system / "notes.txt", "[Desktop Entry]\nType=Application\nName=N\n");

  // The order of the folders is their precedence: the user's comes first and therefore hides the
  // system's.
  XdgApplicationDirectory directory({user, system});
  AppInfoLookup lookup(directory);
  EXPECT_EQ(lookup.appInfo("org.example.Edit"), (AppInfo{"エディット", "edit", true}));
  EXPECT_FALSE(lookup.appInfo("org.example.Hidden").installed);
  EXPECT_FALSE(lookup.appInfo("org.example.Link").installed);
  // Seen from the user folder, this id spells the path of the existing Edit entry. It must still
  // find nothing, since an id is not a path.
  EXPECT_FALSE(lookup.appInfo("../system/org.example.Edit").installed);
  const auto all = directory.all();
  // Only Edit is left: Hidden is switched off by the user's entry, Link is not of type
  // Application, and notes.txt lacks the .desktop ending.
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0].executable, "edit");
  EXPECT_EQ(desktopEntryIdentifier("/a/b/org.example.Edit.desktop"), "org.example.Edit");
  // An entry file needs a name before its ending, otherwise there is no id to give.
  EXPECT_FALSE(desktopEntryIdentifier("/a/b/.desktop"));
  EXPECT_FALSE(desktopEntryIdentifier("/a/b/Edit.app"));
}

}  // namespace
}  // namespace norvanta
