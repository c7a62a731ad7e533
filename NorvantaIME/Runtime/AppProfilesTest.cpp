/*
 * Checks how application kinds and the flip shortcut follow from a settings file, the built-in
 * table and the secure input state. The fixture gives a test its own temporary folder, writes
 * config.json there and builds an AppProfiles whose provider names that folder. Queries such as
 * kind() re-read the file by themselves when its date has changed, so a test can write, ask,
 * rewrite and ask again on one object. The last test needs no folder and checks the modifier
 * matching alone.
 */
#include "NorvantaIME/Runtime/AppProfiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "NorvantaIME/Runtime/AutoDictionaryNotifier.h"
#include "platform/KeyEvent.h"
#include "platform/SystemLog.h"

namespace norvanta {
namespace {

namespace fs = std::filesystem;
using platform::kCapsLockFlag;
using platform::kCommandFlag;
using platform::kControlFlag;
using platform::kFunctionFlag;
using platform::kOptionFlag;
using platform::kShiftFlag;

class AppProfilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place and creates the folder, so the pattern has to
    // be a writable string.
    std::string pattern = (fs::temp_directory_path() / "appprofiles-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(dir_); }

  void writeConfig(const std::string& text) {
    // The temporary stream closes at the end of this statement. The date has to be set after that,
    // because a later flush would overwrite it with the current time.
    std::ofstream(dir_ / "config.json") << text;
    // Each write gets a new modification date even within one clock tick.
    fs::last_write_time(dir_ / "config.json", fs::file_time_type::clock::now() + std::chrono::seconds(++writes_));
  }
  // The object is built directly in the caller's variable, since AppProfiles cannot be copied. Its
  // provider captures the fixture, so it must not outlive the test.
  AppProfiles make() {
    return AppProfiles([this] { return std::optional<std::string>(dir_.string()); });
  }

  fs::path dir_;
  int writes_ = 0;
};

// No settings file is written here, so the answers come from the table alone. The mixed-case
// identifiers show that case is ignored, while "com.jetbrains" without a further part stays
// general.
TEST_F(AppProfilesTest, BuiltInTableAndPatterns) {
  AppProfiles profiles = make();
  // Adding or removing a built-in row means changing this count too.
  EXPECT_EQ(AppProfiles::builtInKinds().size(), 26u);
  struct Case {
    std::optional<std::string> id;
    AppKind kind;
  };
  for (const Case& c : {Case{"com.jetbrains.intellij", AppKind::code}, Case{"COM.JetBrains.pycharm", AppKind::code},
                        Case{"com.jetbrains", AppKind::general}, Case{"com.apple.dt.xcode", AppKind::code},
                        Case{"com.openai.chat", AppKind::ai}, Case{"com.apple.TextEdit", AppKind::general},
                        Case{"", AppKind::general}, Case{std::nullopt, AppKind::general}}) {
    EXPECT_EQ(profiles.kind(c.id), c.kind) << c.id.value_or("(none)");
  }
}

TEST_F(AppProfilesTest, UserChoicesWinOverTheBuiltInTable) {
  // In the raw string, \t reaches the parser as a JSON escape, so the first key really ends in a
  // tab. It must still match, which needs keys to be trimmed and lower-cased.
  writeConfig(R"({
    // comments and trailing commas are fine
    "AppProfiles": {
      " Com.Apple.Terminal\t": "Disabled",
      "com.apple.*": "general",
      "com.panic.nova": "editor",
      "com.example.*": "ai",
      "com.example.tool.*": "code",
      "org.bad": 3,
    },
  })");
  AppProfiles profiles = make();
  EXPECT_EQ(profiles.kind("com.apple.Terminal"), AppKind::disabled);   // exact beats pattern
  EXPECT_EQ(profiles.kind("com.apple.dt.Xcode"), AppKind::general);    // a user pattern beats a built-in row
  EXPECT_EQ(profiles.kind("com.panic.Nova"), AppKind::code);           // no such kind: built-in applies
  EXPECT_EQ(profiles.kind("com.example.tool.x"), AppKind::code);       // the longest pattern
  EXPECT_EQ(profiles.kind("com.example.other"), AppKind::ai);
  // Six entries are written and two are dropped: "editor" names no kind and 3 is not a string.
  // That leaves four.
  EXPECT_EQ(profiles.overrides().size(), 4u);
}

// A lone "*" is a pattern with an empty prefix: it matches any identifier but loses to an exact
// key. User entries are consulted before the built-in table, so even VSCode, which the table calls
// code, becomes disabled.
TEST_F(AppProfilesTest, StarAloneDisablesEverythingWithoutABetterUserEntry) {
  writeConfig(R"({"appProfiles": {"*": "disabled", "com.apple.terminal": "code"}})");
  AppProfiles profiles = make();
  EXPECT_EQ(profiles.kind("com.microsoft.VSCode"), AppKind::disabled);
  EXPECT_EQ(profiles.kind("anything"), AppKind::disabled);
  EXPECT_EQ(profiles.kind("com.apple.Terminal"), AppKind::code);
}

// FlipLanguage set to false or 0 turns the shortcut off whatever FlipKey says. An unknown name, a
// wrong type or a file that does not parse falls back to controlSemicolon instead of off.
TEST_F(AppProfilesTest, FlipShortcutFromSettings) {
  struct Case {
    const char* config;
    std::optional<FlipKey> flip;
  };
  for (const Case& c : {Case{"{}", FlipKey::controlSemicolon},
                        Case{R"({"FlipLanguage": false, "FlipKey": "ControlQuote"})", std::nullopt},
                        Case{R"({"FlipLanguage": 0})", std::nullopt},
                        Case{R"({"FlipLanguage": true, "FlipKey": "controlshiftspace"})", FlipKey::controlShiftSpace},
                        Case{R"({"FlipKey": "F5"})", FlipKey::controlSemicolon},
                        Case{R"({"FlipKey": 2})", FlipKey::controlSemicolon},
                        Case{"not json at all", FlipKey::controlSemicolon}}) {
    writeConfig(c.config);
    AppProfiles profiles = make();
    // flip() returns the last value read and does not look at the file. Without this call the
    // object would still hold its initial controlSemicolon, and the cases expecting that value
    // would pass without testing the parser.
    profiles.reloadIfNeeded();
    EXPECT_EQ(profiles.flip(), c.flip) << c.config;
  }
}

TEST_F(AppProfilesTest, RereadsOnlyWhenTheFileChanges) {
  writeConfig(R"({"AppProfiles": {"a.b": "code"}, "FlipKey": "ControlQuote"})");
  AppProfiles profiles = make();
  EXPECT_EQ(profiles.kind("a.b"), AppKind::code);
  EXPECT_EQ(profiles.kind("a.b"), AppKind::code);
  // The result is ignored on purpose: the call is here because it also checks the file's date, and
  // with the date unchanged the count must stay at 1.
  profiles.isFlipKey(39, kControlFlag);
  EXPECT_EQ(profiles.readCount(), 1);

  writeConfig(R"({"AppProfiles": {"a.b": "ai"}})");
  EXPECT_EQ(profiles.kind("a.b"), AppKind::ai);
  EXPECT_EQ(profiles.readCount(), 2);

  fs::remove(dir_ / "config.json");  // a deleted file counts as a change back to defaults
  EXPECT_EQ(profiles.kind("a.b"), AppKind::general);
  EXPECT_EQ(profiles.flip(), FlipKey::controlSemicolon);
  EXPECT_EQ(profiles.readCount(), 3);
}

// A folder named "config.json" cannot be read: reported once per change, the defaults apply,
// and the first key of the first client does not take the server down.
TEST_F(AppProfilesTest, AnUnreadableSettingsFileGivesTheDefaults) {
  // The fake log is installed before the first query, because that query is what reports the
  // unreadable file.
  platform::FakeSystemLog log;
  platform::setSystemLogForTesting(&log);
  fs::create_directories(dir_ / "config.json");
  AppProfiles profiles = make();
  EXPECT_EQ(profiles.kind("com.apple.Terminal"), AppKind::code);
  EXPECT_EQ(profiles.flip(), FlipKey::controlSemicolon);
  // The notifier's setting comes from the same path and falls back to on. It must add no log line
  // of its own, as exactly one is expected below.
  EXPECT_TRUE(notifySettingOf(dir_.string()));
  // The fake is a local object, so the global pointer is cleared before ASSERT_EQ, which can leave
  // the test early.
  platform::setSystemLogForTesting(nullptr);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_NE(log.lines()[0].find("config.json"), std::string::npos) << log.lines()[0];
}

TEST_F(AppProfilesTest, WithoutTheCoreOnlyTheBuiltInsAnswerAndTheNextCallTriesAgain) {
  bool coreAnswers = false;
  AppProfiles profiles([&]() -> std::optional<std::string> {
    if (!coreAnswers) return std::nullopt;
    return dir_.string();
  });
  // The file is in place before the first query, so the built-in answer below shows that the
  // settings could not be located. The second query must then find them although the file has not
  // changed in between: a provider without an answer must not be remembered as a finished read.
  writeConfig(R"({"AppProfiles": {"com.apple.terminal": "disabled"}})");
  EXPECT_EQ(profiles.kind("com.apple.Terminal"), AppKind::code);
  coreAnswers = true;
  EXPECT_EQ(profiles.kind("com.apple.Terminal"), AppKind::disabled);
}

// Secure input overrides the table for known, general and empty identifiers alike. It acts through
// clientKind() alone and leaves kind() as it was.
TEST_F(AppProfilesTest, APasswordFieldMakesAnyClientDisabled) {
  AppProfiles profiles = make();
  platform::SecureInputFlag secure;
  EXPECT_EQ(profiles.clientKind("com.microsoft.VSCode", secure), AppKind::code);
  secure.setEnabled(true);
  for (const char* id : {"com.microsoft.VSCode", "com.openai.chat", "com.apple.TextEdit", ""}) {
    EXPECT_EQ(profiles.clientKind(id, secure), AppKind::disabled) << id;
  }
  EXPECT_EQ(profiles.kind("com.microsoft.VSCode"), AppKind::code);  // the settings view still sees the real kind
}

TEST(FlipKeyTest, ExactlyTheNamedModifiers) {
  struct Case {
    FlipKey key;
    uint16_t code;
    uint32_t flags;
    bool matches;
  };
  // Caps Lock and Function are ignored, but an extra Option, Shift or Command breaks the match,
  // and so does a missing Control. For controlShiftSpace, Shift is required instead of forbidden.
  for (const Case& c : {Case{FlipKey::controlSemicolon, 41, kControlFlag, true},
                        Case{FlipKey::controlSemicolon, 41, kControlFlag | kCapsLockFlag | kFunctionFlag, true},
                        Case{FlipKey::controlSemicolon, 41, kControlFlag | kOptionFlag, false},
                        Case{FlipKey::controlSemicolon, 41, kControlFlag | kShiftFlag, false},
                        Case{FlipKey::controlSemicolon, 41, 0, false},
                        Case{FlipKey::controlSemicolon, 39, kControlFlag, false},
                        Case{FlipKey::controlQuote, 39, kControlFlag, true},
                        Case{FlipKey::controlQuote, 39, kControlFlag | kCommandFlag, false},
                        Case{FlipKey::controlShiftSpace, 49, kControlFlag | kShiftFlag, true},
                        Case{FlipKey::controlShiftSpace, 49, kControlFlag, false},
                        Case{FlipKey::controlShiftSpace, 49, kControlFlag | kShiftFlag | kOptionFlag, false}}) {
    EXPECT_EQ(flipKeyMatches(c.key, c.code, c.flags), c.matches) << rawValue(c.key) << " " << c.code;
  }
  EXPECT_EQ(flipKeyFromRawValue("CONTROLQUOTE"), FlipKey::controlQuote);
  // A mere beginning of a name is not accepted; the whole name must match, though its case may
  // differ.
  EXPECT_EQ(flipKeyFromRawValue("Control"), std::nullopt);
}

}  // namespace
}  // namespace norvanta
