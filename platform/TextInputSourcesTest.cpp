/*
 * Runs the file-backed registry against a temporary folder that holds a minimal application
 * bundle. The tests go through the public operations and then compare either their answers or the
 * JSON on disk. They cover the path from registering through enabling to selecting, the survival
 * of foreign entries and keys, and the refusal to rewrite a registry that cannot be read. The
 * fixture captures the system log during each test.
 */
#include "platform/TextInputSources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/SystemLog.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class TextInputSourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the six X characters in place, so it needs a writable string.
    std::string pattern = (fs::temp_directory_path() / "input-sources-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    setSystemLogForTesting(&log);
    fs::create_directories(dir / "Norvanta.app/Contents");
    std::ofstream(dir / "Norvanta.app/Contents/Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>dev.test.Norvanta</string></dict></plist>\n";
  }
  void TearDown() override {
    // The fake log is a member of the fixture, so the global pointer has to be cleared before the
    // fixture is destroyed.
    setSystemLogForTesting(nullptr);
    fs::remove_all(dir);
  }
  // SetUp does not create the "config" folder, so in a test that does not either, the first store
  // has to make it.
  std::string registry() const { return (dir / "config/text-input-sources.json").string(); }
  json onDisk() const {
    std::ifstream in(registry());
    return json::parse(in);
  }

  fs::path dir;
  FakeSystemLog log;
};

const InputSource kMethod{"dev.test.Norvanta", std::nullopt, kInputMethodKind};
const InputSource kMode{"dev.test.Norvanta", "dev.test.Norvanta.Japanese", kInputModeKind};

TEST_F(TextInputSourcesTest, RegisteredSourcesCountAsEnabledOnceEnabled) {
  FileTextInputSources sources(registry());
  EXPECT_TRUE(sources.sources("dev.test.Norvanta", true).empty());  // no file yet
  EXPECT_EQ(sources.enabledList(), json::array());
  ASSERT_EQ(sources.registerBundle((dir / "Norvanta.app").string()), 0);
  EXPECT_EQ(sources.sources("dev.test.Norvanta", true), (std::vector<InputSource>{kMethod, kMode}));
  EXPECT_TRUE(sources.sources("dev.test.Norvanta", false).empty());
  ASSERT_EQ(sources.enable(kMode), 0);
  // The second call also answers 0; the size check on the file below shows that it added no second
  // entry.
  ASSERT_EQ(sources.enable(kMode), 0);  // once only
  EXPECT_EQ(sources.sources("dev.test.Norvanta", false), std::vector<InputSource>{kMode});
  EXPECT_EQ(onDisk()["AppleEnabledInputSources"].size(), 1u);
  ASSERT_EQ(sources.select(kMode), 0);
  EXPECT_EQ(sources.current(), kMode);
  // A folder without a bundle identifier is no input method.
  EXPECT_EQ(sources.registerBundle((dir / "config").string()), TextInputSources::kNotAnInputMethod);
}

TEST_F(TextInputSourcesTest, OtherInputMethodsAndKeysAreCarriedThrough) {
  fs::create_directories(dir / "config");
  const json other = {{"Bundle ID", "org.other.im"}, {"InputSourceKind", "Keyboard Input Method"}};
  // The string and the number are not sources. They have to pass through the duplicate check in
  // enable() without matching and keep their places in the list.
  std::ofstream(registry()) << json{{"AppleEnabledInputSources", {other, "a string", 7}},
                                    {"InstalledInputSources", {other}},
                                    {"SomethingElse", {{"x", 1}}}}
                                   .dump();
  FileTextInputSources sources(registry());
  ASSERT_EQ(sources.registerBundle((dir / "Norvanta.app").string()), 0);
  ASSERT_EQ(sources.enable(kMethod), 0);
  const json document = onDisk();
  EXPECT_EQ(document["SomethingElse"], (json{{"x", 1}}));
  // Registered sources are appended, so the foreign entry keeps index 0.
  EXPECT_EQ(document["InstalledInputSources"][0], other);
  EXPECT_EQ(document["AppleEnabledInputSources"],
            (json{other, "a string", 7, {{"Bundle ID", "dev.test.Norvanta"}, {"InputSourceKind", kInputMethodKind}}}));
}

TEST_F(TextInputSourcesTest, AnUnreadableRegistryIsNeverRewritten) {
  fs::create_directories(dir / "config");
  // Three kinds of damage: text that is not JSON, JSON that is not an object, and an object whose
  // enabled list is not an array.
  for (const std::string bytes : {"{not json", "[1, 2]", R"({"AppleEnabledInputSources": {"not": "a list"}})"}) {
    std::ofstream(registry()) << bytes;
    FileTextInputSources sources(registry());
    EXPECT_EQ(sources.enabledList(), std::nullopt) << bytes;
    // True for the first two contents: "{not json" has 'n' as its second character and "[1, 2]"
    // does not start with a brace. The third loads as an object, so only enabledList() is checked
    // for it.
    if (bytes.front() != '{' || bytes[1] == 'n') {
      EXPECT_EQ(sources.registerBundle((dir / "Norvanta.app").string()), TextInputSources::kStoreUnavailable);
      EXPECT_FALSE(sources.setEnabledList(json::array()));
      EXPECT_EQ(sources.enable(kMode), TextInputSources::kStoreUnavailable);
      std::ifstream in(registry());
      EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), bytes);
    }
  }
}

}  // namespace
}  // namespace platform
