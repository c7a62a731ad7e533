/*
 * Tests the file-backed user defaults and the reading of application bundles, using real files in
 * temporary folders. The defaults tests write through one instance and check what reaches the disk
 * or a second instance, how a damaged file is kept, and how the path follows the environment. The
 * bundle tests write an Info.plist by hand, whole or cut short, and the last one opens the bundle
 * that the build names.
 */
#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Bundle.h"
#include "platform/SystemLog.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Owns a fresh folder for one test and deletes it with everything in it when the test's scope
// ends, including after a failed assertion.
class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the X characters in this buffer, so the string must not be const.
    std::string pattern = (fs::temp_directory_path() / "platform-test-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string readAll(const fs::path& p) {
  std::ifstream in(p);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(UserDefaultsTest, ValuesSurviveANewInstanceAndNoTemporaryFileIsLeft) {
  TempDir dir;
  // The "Norvanta" folder does not exist yet, so the first save has to create it.
  const auto path = (dir.path() / "Norvanta" / "defaults.json").string();
  {
    // This instance is gone before the next one is built, so the values checked below can only
    // come from the file.
    FileUserDefaults defaults(path);
    EXPECT_FALSE(defaults.boolValue("OnboardingShown"));
    defaults.setValue("OnboardingShown", true);
    defaults.setValue("WhatsNewLastSeenVersion", "1.2.0");
    // Set and then removed, to show that a removal reaches the file as well.
    defaults.setValue("Gone", 3);
    defaults.removeValue("Gone");
  }
  FileUserDefaults again(path);
  EXPECT_TRUE(again.boolValue("OnboardingShown"));
  EXPECT_EQ(again.stringValue("WhatsNewLastSeenVersion"), "1.2.0");
  EXPECT_FALSE(again.value("Gone").has_value());
  for (const auto& e : fs::directory_iterator(fs::path(path).parent_path()))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

TEST(UserDefaultsTest, AnUnreadableFileIsSetAsideBeforeItIsReplaced) {
  TempDir dir;
  const auto path = (dir.path() / "defaults.json").string();
  // The unnamed stream closes at the end of the statement, so the text is in the file before the
  // constructor reads it.
  std::ofstream(path) << "{ not json";
  FakeSystemLog log;
  setSystemLogForTesting(&log);
  FileUserDefaults defaults(path);
  // Cleared right after the constructor, so the single line counted below comes from setting the
  // file aside and not from the later save.
  setSystemLogForTesting(nullptr);
  EXPECT_FALSE(defaults.boolValue("OnboardingShown"));
  defaults.setValue("OnboardingShown", true);
  EXPECT_EQ(readAll(path + ".broken"), "{ not json");
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST(UserDefaultsTest, TheDefaultPathFollowsXdgConfigHome) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string keep = saved != nullptr ? saved : "";
  setenv("XDG_CONFIG_HOME", "/x/config", 1);
  EXPECT_EQ(defaultUserDefaultsPath(), "/x/config/Norvanta/defaults.json");
  setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored, as the basedir rules say
  // Shows only that the relative value is not used; the actual result depends on HOME.
  EXPECT_NE(defaultUserDefaultsPath(), "relative/Norvanta/defaults.json");
  // A variable that was unset is unset again, not left as an empty string, so later tests in this
  // process see the same environment.
  if (saved != nullptr) setenv("XDG_CONFIG_HOME", keep.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
}

TEST(BundleTest, ReadsTheScalarsOfInfoPlist) {
  TempDir dir;
  const auto app = dir.path() / "Norvanta.app";
  fs::create_directories(app / "Contents");
  std::ofstream(app / "Contents" / "Info.plist") << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
  <key>CFBundleIdentifier</key><string>dev.norvanta.test</string>
  <key>CFBundleShortVersionString</key><string>1.4.2</string>
  <key>QRLUpdatesEnabled</key><false/>
  <key>Count</key><integer>7</integer>
  <key>List</key><array><string>x</string></array>
</dict></plist>)";
  FileBundle bundle(app.string());
  EXPECT_EQ(bundle.identifier(), "dev.norvanta.test");
  EXPECT_EQ(bundle.stringValue("CFBundleShortVersionString"), "1.4.2");
  EXPECT_EQ(bundle.boolValue("QRLUpdatesEnabled"), false);
  EXPECT_FALSE(bundle.stringValue("QRLUpdatesEnabled").has_value());  // a boolean is not a string
  EXPECT_EQ(bundle.infoValue("Count"), InfoValue(int64_t{7}));
  // An array is not a scalar, so its key reads as absent although it is in the file.
  EXPECT_FALSE(bundle.infoValue("List").has_value());
  EXPECT_EQ(bundle.privateFrameworksPath(), app.string() + "/Contents/Frameworks");
}

TEST(BundleTest, AMissingOrBrokenInfoPlistGivesAnEmptyDictionary) {
  TempDir dir;
  FileBundle missing((dir.path() / "None.app").string());
  EXPECT_FALSE(missing.identifier().has_value());
  fs::create_directories(dir.path() / "Bad.app" / "Contents");
  // The text ends inside the key element, so the dictionary never closes and even "A" must not
  // appear.
  std::ofstream(dir.path() / "Bad.app" / "Contents" / "Info.plist") << "<plist><dict><key>A";
  FileBundle bad((dir.path() / "Bad.app").string());
  EXPECT_FALSE(bad.infoValue("A").has_value());
}

TEST(BundleTest, TheBuiltBundleNamesItsVersion) {
  FileBundle bundle(fs::path(NORVANTA_BUNDLE_DIR).parent_path().string());
  EXPECT_EQ(bundle.identifier(), "dev.norvanta.inputmethod.Norvanta");
  // Only the presence of a version is checked, so a new version number does not break the test,
  // while the identifier must match exactly.
  EXPECT_TRUE(bundle.stringValue("CFBundleShortVersionString").has_value());
}

}  // namespace
}  // namespace platform
