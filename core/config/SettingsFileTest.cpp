/*
 * Runs the loading, migrating, saving and merging of the settings file against temporary folders
 * and compares both the resulting record and the bytes left on disk. A table of file contents
 * drives most loading cases: each row names the outcome it expects, and one loop writes the file,
 * calls Settings::Load and checks the file, the log and the optional extra expectations.
 * Enumeration and key merging tests call SettingsJson directly on parsed trees. Tests that
 * simulate file errors install a hook around the call to Load and must clear it afterwards, or
 * later file access would keep failing.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/config/ConfigTestSupport.h"
#include "core/config/Settings.h"
#include "core/config/SettingsJson.h"
#include "core/support/FileIo.h"
#include "core/support/LenientJson.h"

namespace vastrel {
namespace {

using testing::LogWatch;
using testing::ReadText;
using testing::TempFolder;
using testing::WriteText;

// Must match the start of the message that Settings::Load logs. The exception's text follows it
// there, so the tests compare this part as a prefix.
constexpr std::string_view kWarning = "config.json を読み込めなかったため既定値を使います: ";

// Loaded means the file's bytes stay as they were, Rewritten means a migration replaced them, and
// Broken means the defaults were returned and a copy was left in "config.json.broken".
enum class Outcome { Loaded, Rewritten, Broken };

// One row of the table in LoadOutcomes. The name goes into the trace, so a failure inside the
// shared loop can be told apart from the other rows.
struct LoadCase {
  const char* name;
  std::string content;
  Outcome outcome;
  // May be null when the outcome says enough. It is called for Loaded and Rewritten rows, so one
  // given to a Broken row would not run; `written` is the parsed new file for Rewritten and a null
  // JSON value for Loaded.
  std::function<void(const Settings&, const nlohmann::ordered_json& written)> check;
};

// The result is dereferenced without a check, so the text must be parsable: literals from the
// tests, or a file that Load has just written.
nlohmann::ordered_json Parse(const std::string& text) { return *ParseOrderedJsonLenient(text); }

// ordered_json iterates in insertion order, so comparing this list checks where keys stand in the
// file and not just that they exist.
std::vector<std::string> Keys(const nlohmann::ordered_json& o) {
  std::vector<std::string> keys;
  for (auto it = o.begin(); it != o.end(); ++it) keys.push_back(it.key());
  return keys;
}

// Load returns before Normalize when there is no file. That shows in the empty Profiles list,
// where a loaded file would have at least the standard profile. A missing file is a normal first
// start, so nothing is logged.
TEST(SettingsFile, MissingFileGivesUnnormalisedDefaultsAndCreatesNothing) {
  TempFolder dir;
  LogWatch log;
  Settings s = Settings::Load(dir / "config.json");
  EXPECT_EQ(s, Settings());
  EXPECT_TRUE(s.Profiles.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "config.json"));
  EXPECT_TRUE(log.Entries().empty());
}

TEST(SettingsFile, LoadOutcomes) {
  // Depth counts the root object: 64 brackets inside it make 65 levels and are refused, while 63
  // make exactly 64 and load. Rows that give SettingsVersion 5 avoid the migration, so their
  // outcome depends on the tested value alone; 3000000000, for example, fails because it exceeds
  // 2147483647.
  const std::vector<LoadCase> cases = {
      {"empty file", "", Outcome::Broken, nullptr},
      {"white space only", " \n", Outcome::Broken, nullptr},
      {"unparsable", "{\"Enabled\": ", Outcome::Broken, nullptr},
      {"array root", "[]", Outcome::Broken, nullptr},
      {"bool given as 1", R"({"SettingsVersion": 5, "Enabled": 1})", Outcome::Broken, nullptr},
      {"bool given as null", R"({"SettingsVersion": 5, "Enabled": null})", Outcome::Broken, nullptr},
      {"int given as 4.0", R"({"SettingsVersion": 5, "JapaneseThreshold": 4.0})", Outcome::Broken, nullptr},
      {"int beyond 32 bits", R"({"SettingsVersion": 5, "MaxHoldMs": 3000000000})", Outcome::Broken, nullptr},
      {"int as a string", R"({"SettingsVersion": 5, "MaxHoldMs": "300"})", Outcome::Broken, nullptr},
      {"unknown enum name", R"({"SettingsVersion": 5, "DetectionLevel": "Strong"})", Outcome::Broken, nullptr},
      {"enum given as null", R"({"SettingsVersion": 5, "Mode": null})", Outcome::Broken, nullptr},
      {"string given as a number", R"({"SettingsVersion": 5, "SnippetMark": 1})", Outcome::Broken, nullptr},
      {"list given as an object", R"({"SettingsVersion": 5, "AppRules": {}})", Outcome::Broken, nullptr},
      {"rule member of the wrong type", R"({"SettingsVersion": 5, "AppRules": [{"Enabled": "yes"}]})",
       Outcome::Broken, nullptr},
      {"profile values as an array", R"({"SettingsVersion": 5, "Profiles": [{"Name": "a", "Values": []}]})",
       Outcome::Broken, nullptr},
      {"nesting deeper than 64", "{\"SettingsVersion\": 5, \"x\": " + std::string(64, '[') + std::string(64, ']') + "}",
       Outcome::Broken, nullptr},
      {"nesting of exactly 64", "{\"SettingsVersion\": 5, \"x\": " + std::string(63, '[') + std::string(63, ']') + "}",
       Outcome::Loaded, nullptr},
      {"comments and trailing commas",
       "\xEF\xBB\xBF// written by hand\n{\n  \"SettingsVersion\": 5, /* current */\n  \"LiveConversion\": false,\n"
       "  \"AppRules\": [{\"Process\": \"a.exe\", \"Enabled\": false,},],\n}\n",
       Outcome::Loaded,
       [](const Settings& s, const auto&) {
         EXPECT_FALSE(s.LiveConversion);
         ASSERT_EQ(s.AppRules.size(), 1u);
         // Profile and Kind were not in the file, so they hold the defaults of AppRule.
         EXPECT_EQ(s.AppRules[0], (AppRule{u"a.exe", false, AppProfile::General, {}}));
       }},
      {"application's own file at version 5",
       R"({"FlipKey": "Shift+Space", "FlipLanguage": true, "SettingsVersion": 5, "SpaceAroundEnglish": true})",
       Outcome::Loaded,
       [](const Settings& s, const auto&) {
         EXPECT_TRUE(s.SpaceAroundEnglish);
         EXPECT_EQ(s.AppRules.size(), 32u);  // a missing list keeps the built-in rules
         // The file names no profiles; Normalize supplies the standard one.
         EXPECT_EQ(s.ProfileNames(), std::vector<std::u16string>{u"標準"});
       }},
      {"differently cased key is ignored", R"({"SettingsVersion": 5, "enabled": false})", Outcome::Loaded,
       [](const Settings& s, const auto&) { EXPECT_TRUE(s.Enabled); }},
      {"version named only in a comment", "// SettingsVersion\n{\"IdleFlushMs\": 400}", Outcome::Loaded,
       [](const Settings& s, const auto&) {
         // Load searches the raw text for the key's name, and the comment contains it. The version
         // is therefore not set to 1, the default 5 stands, and Migrate leaves 400 alone.
         EXPECT_EQ(s.SettingsVersion, 5);
         EXPECT_EQ(s.IdleFlushMs, 400);
       }},
      {"null lists are emptied", R"({"SettingsVersion": 5, "AppRules": null, "AppKinds": [null], "Profiles": null})",
       Outcome::Loaded,
       [](const Settings& s, const auto&) {
         // An explicit null differs from a missing key: it empties the list instead of keeping the
         // built-in rules. A null entry inside a list is dropped, and Normalize then adds the one
         // profile.
         EXPECT_TRUE(s.AppRules.empty());
         EXPECT_TRUE(s.AppKinds.empty());
         EXPECT_EQ(s.Profiles.size(), 1u);
       }},
      {"empty object", "{}", Outcome::Rewritten,
       [](const Settings& s, const nlohmann::ordered_json& written) {
         // The 72 stored members plus the derived ProfileNames make 73 keys. The text has no
         // version, so it counts as version 1 and the whole record is written out.
         EXPECT_EQ(written.size(), 73u);
         EXPECT_EQ(written["SettingsVersion"], 5);
         EXPECT_EQ(written["Profiles"], nlohmann::ordered_json::array());  // saved before normalising
         EXPECT_EQ(s.ProfileNames(), std::vector<std::u16string>{u"標準"});
       }},
      {"literal null", "null", Outcome::Rewritten,
       [](const Settings& s, const nlohmann::ordered_json& written) { EXPECT_EQ(written.size(), 73u); }},
      {"version 1 with foreign keys",
       R"({"FlipLanguage": true, "IdleFlushMs": 400, "MaxHoldMs": 1200, "SettingsVersion": 1,
           "AppRules": [{"Process": "Code.exe", "Enabled": false, "Profile": "General"}], "FlipKey": "Shift+Space"})",
       Outcome::Rewritten,
       [](const Settings& s, const nlohmann::ordered_json& written) {
         // Both values are exactly the ones Migrate replaces for files older than version 2.
         EXPECT_EQ(s.IdleFlushMs, 700);
         EXPECT_EQ(s.MaxHoldMs, 2500);
         // CodeApps has 26 names. Code.exe already has a rule, so 25 are appended to it, and
         // maya.exe is among them, so the last migration step adds nothing.
         ASSERT_EQ(s.AppRules.size(), 26u);
         // The rule stays first and stays disabled; migration changes its profile from General to
         // Code.
         EXPECT_EQ(s.AppRules[0], (AppRule{u"Code.exe", false, AppProfile::Code, {}}));
         for (const auto& r : s.AppRules) EXPECT_EQ(r.Profile, AppProfile::Code);
         // The application's keys survive where they stood; the record's keys follow.
         const auto keys = Keys(written);
         // The 73 keys of the record plus FlipLanguage and FlipKey.
         ASSERT_EQ(keys.size(), 75u);
         EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 6),
                   (std::vector<std::string>{"FlipLanguage", "IdleFlushMs", "MaxHoldMs", "SettingsVersion", "AppRules",
                                             "FlipKey"}));
         EXPECT_EQ(written["FlipLanguage"], true);
         EXPECT_EQ(written["FlipKey"], "Shift+Space");
         EXPECT_EQ(written["IdleFlushMs"], 700);
         EXPECT_EQ(written["SettingsVersion"], 5);
         // An empty path does not exist, so this takes the early return in Load.
         EXPECT_EQ(Settings::Load(std::filesystem::path()), Settings());  // sanity: no stray state
       }},
      {"version 4 without maya.exe", R"({"SettingsVersion": 4, "AppRules": [{"Process": "x.exe"}]})",
       Outcome::Rewritten,
       [](const Settings& s, const nlohmann::ordered_json& written) {
         // Version 4 skips the loop over CodeApps, so maya.exe is the one rule added, after the
         // file's own.
         ASSERT_EQ(s.AppRules.size(), 2u);
         EXPECT_EQ(s.AppRules[1], (AppRule{u"maya.exe", true, AppProfile::Code, {}}));
         EXPECT_EQ(written["AppRules"].size(), 2u);
       }},
      {"version 4 with maya.exe",
       R"({"SettingsVersion": 4, "AppRules": [{"Process": "MAYA.exe", "Enabled": false, "Profile": "Game"}]})",
       Outcome::Rewritten,
       [](const Settings& s, const nlohmann::ordered_json& written) {
         // FindRule ignores letter case, so "MAYA.exe" counts as present and keeps its Game
         // profile and disabled state. The file is still rewritten, because the version number has
         // to change.
         ASSERT_EQ(s.AppRules.size(), 1u);
         EXPECT_EQ(s.AppRules[0], (AppRule{u"MAYA.exe", false, AppProfile::Game, {}}));
         EXPECT_EQ(written["SettingsVersion"], 5);
       }},
      {"version 2 with null lists", R"({"SettingsVersion": 2, "AppRules": null, "Profiles": null})", Outcome::Rewritten,
       [](const Settings& s, const nlohmann::ordered_json& written) {
         // The null empties the list first, so the 26 code rules are added to nothing and the
         // built-in rules do not return.
         EXPECT_EQ(s.AppRules.size(), 26u);
         // ProfileNames is derived but written too. It is empty here because the save happens
         // before Normalize adds a profile.
         EXPECT_EQ(written["ProfileNames"], nlohmann::ordered_json::array());
       }},
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each row keeps a "config.json.broken" from one row out of the checks of the
    // next.
    TempFolder dir;
    const auto path = dir / "config.json";
    WriteText(path, c.content);
    // Has to exist before Load runs, since the warning is logged during that call.
    LogWatch log;
    Settings s = Settings::Load(path);
    const std::string after = ReadText(path);
    const auto warnings = log.Messages(LogLevel::Warn);
    switch (c.outcome) {
      case Outcome::Broken:
        EXPECT_EQ(s, Settings());
        // The damaged file is copied aside, not moved, so the original must still be there with
        // the same bytes.
        EXPECT_EQ(after, c.content);
        EXPECT_EQ(ReadText(dir / "config.json.broken"), c.content);
        ASSERT_EQ(warnings.size(), 1u);
        // rfind with position 0 can match only at the start, which makes this a prefix test. The
        // next check demands that a reason follows the prefix.
        EXPECT_EQ(warnings[0].rfind(kWarning, 0), 0u) << warnings[0];
        EXPECT_GT(warnings[0].size(), kWarning.size());
        break;
      case Outcome::Loaded:
        EXPECT_EQ(after, c.content);
        EXPECT_TRUE(warnings.empty());
        EXPECT_FALSE(std::filesystem::exists(dir / "config.json.broken"));
        // Nothing was rewritten, so there is no new tree to hand over.
        if (c.check) c.check(s, {});
        break;
      case Outcome::Rewritten: {
        EXPECT_TRUE(warnings.empty());
        EXPECT_NE(after, c.content);
        // The atomic write must not leave its temporary file in the folder.
        EXPECT_FALSE(testing::HasTemporary(dir.path()));
        auto written = Parse(after);
        if (c.check) c.check(s, written);
        EXPECT_EQ(ReadText(path), after);
        Settings::Load(path);  // a migrated file is not migrated again
        // The first rewrite stored version 5, so the second Load finds nothing to migrate and the
        // bytes stay equal.
        EXPECT_EQ(ReadText(path), after);
        break;
      }
    }
  }
}

TEST(SettingsFile, EnumerationsAcceptNamesNumbersAndNumericText) {
  // Five spellings of the value 2: the name in other letter case, the name with spaces around it,
  // digits as text, a plain number, and digits with a plus sign.
  for (const char* value : {"\"conservative\"", "\" Conservative \"", "\"2\"", "2", "\"+2\""}) {
    auto s = SettingsJson::FromTree(Parse(std::string("{\"DetectionLevel\": ") + value + "}"));
    EXPECT_EQ(s.DetectionLevel, DetectionLevel::Conservative) << value;
  }
  // Neither 42 nor -1 names a member. Both are kept, whether given as a number or as text, so that
  // a save does not lose them.
  auto s = SettingsJson::FromTree(Parse(R"({"DetectionLevel": 42, "Mode": "-1"})"));
  EXPECT_EQ(static_cast<int>(s.DetectionLevel), 42);  // kept even without a name
  EXPECT_EQ(static_cast<int>(s.Mode), -1);
  // A value without a name goes back as a JSON number, not as the text "42".
  EXPECT_EQ(SettingsJson::ToTree(s)["DetectionLevel"], 42);
  // Empty text matches no name and holds no digits, so it is an error and not the default value.
  EXPECT_THROW(SettingsJson::FromTree(Parse(R"({"DetectionLevel": ""})")), SettingsFormatError);
  EXPECT_THROW(SettingsJson::FromTree(Parse(R"({"DetectionLevel": 2.5})")), SettingsFormatError);
}

// Fills a record with awkward values and compares the output with a stored file, so a change in
// key order, indentation or escaping fails here. The record is saved without normalising.
TEST(SettingsFile, KnownRecordIsWrittenByteForByte) {
  Settings s;
  s.AppRules = {{u"mstsc.exe", false, AppProfile::General, {}}, {u"Code.exe", true, AppProfile::Code, u"エディタ"}};
  // The second kind leaves its name and both optional members empty, to cover how absent values
  // are written.
  s.AppKinds = {{u"エディタ", AppProfile::Code, DetectionLevel::Conservative, false, true},
                {std::nullopt, AppProfile::Game, {}, {}, false}};
  s.AppProfiles = {{u"com.example.chat", u"ai"}, {u"com.example.term", std::nullopt}};
  s.Profiles = {{u"標準", std::nullopt}, {u"Work", nlohmann::ordered_json{{"LiveConversion", false}}}};
  s.ActiveProfile = u"Work";
  s.SnippetMark = std::nullopt;
  // Covers quotes, a backslash, a line feed, characters that some JSON writers escape, and a
  // character outside the basic plane, which takes two UTF-16 units.
  s.CompositionFont = u"A \"B\" <c> & 'd' + `e` \\ \n😀";
  // The names of CompositionSize end at 5, so 9 has to be written as a number.
  s.CompositionSize = static_cast<CompositionSize>(9);
  s.DetectionLevel = DetectionLevel::Aggressive;
  s.JapaneseThreshold = -3;

  TempFolder dir;
  // The folder "sub" does not exist yet, so Save also has to create it.
  const auto path = dir / "sub" / "config.json";
  s.Save(path);
  const std::string written = ReadText(path);
  const std::string expected = ReadText(std::filesystem::path(NORVANTA_SOURCE_DIR) / "core/config/testdata/config-known.json");
  EXPECT_EQ(written, expected);
  EXPECT_EQ(written, s.ToJson());
  // Line feeds are the only control characters allowed, and anything beyond ASCII must appear as
  // an escape.
  for (unsigned char c : written) ASSERT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
  // The file ends with the closing brace, without a final line break.
  EXPECT_EQ(written.back(), '}');
  EXPECT_FALSE(testing::HasTemporary(dir / "sub"));

  // What is written reads back as the same record.
  EXPECT_EQ(Settings::Load(path), Settings(s).Normalize());
}

// The content is valid, but version 3 forces a rewrite, and that rewrite is made to fail.
TEST(SettingsFile, FailedMigrationSaveFallsBackToDefaults) {
  TempFolder dir;
  const auto path = dir / "config.json";
  const std::string content = R"({"SettingsVersion": 3, "LiveConversion": false})";
  WriteText(path, content);
  // The temporary cannot be created, whoever runs the test.
  SetFileFaultHookForTesting([](std::string_view call, bool after) { return call == "open" && !after ? EACCES : 0; });
  LogWatch log;
  Settings s = Settings::Load(path);
  // Cleared right after Load, so that later writes work again.
  SetFileFaultHookForTesting(nullptr);
  // LiveConversion was read as false, yet the defaults have it true: a failed save discards the
  // whole loaded record.
  EXPECT_EQ(s, Settings());
  EXPECT_EQ(ReadText(path), content);
  // The copy was made while the hook was still refusing "open", so SetAside must not depend on the
  // hooked call.
  EXPECT_EQ(ReadText(dir / "config.json.broken"), content);
  EXPECT_EQ(log.Messages(LogLevel::Warn).size(), 1u);
}

TEST(SettingsMerge, AddsMissingKeysAndApplications) {
  const std::string_view keys[] = {"LiveConversion", "CorrectTypos", "DetectionLevel", "AppProfiles"};
  // The source covers a key in odd letter case, a null, a key the target already has, and an
  // application name that differs from the target's in case and spaces.
  auto source = Parse(R"({"livecONVERSION": false, "CorrectTypos": null, "DetectionLevel": "Manual",
                          "AppProfiles": {"terminal-app": "code", " Chat-App ": "ai"}})");
  auto target = Parse(R"({"Zed": 1, "DetectionLevel": null, "AppProfiles": {"chat-app": "general"}})");
  // LiveConversion counts as one and AppProfiles as the other, for its new terminal-app entry. The
  // null CorrectTypos is skipped.
  EXPECT_EQ(SettingsJson::MergeKeys(source, target, keys), 2);
  // Keys of the target keep their places and new ones go to the end, in the spelling of `keys` and
  // not that of the source.
  EXPECT_EQ(Keys(target), (std::vector<std::string>{"Zed", "DetectionLevel", "AppProfiles", "LiveConversion"}));
  EXPECT_EQ(target["LiveConversion"], false);
  EXPECT_TRUE(target["DetectionLevel"].is_null());  // a present value stays, null included
  // " Chat-App " matches the existing chat-app, whose value "general" wins over "ai".
  EXPECT_EQ(target["AppProfiles"], Parse(R"({"chat-app": "general", "terminal-app": "code"})"));
}

TEST(SettingsMerge, FilesDryRunCountsTheSameAndWritesNothing) {
  TempFolder dir;
  const std::string_view keys[] = {"LiveConversion", "InputStyle"};
  WriteText(dir / "from" / "config.json", "// old\n{\"SettingsVersion\": 3, \"LiveConversion\": false,}");
  const auto target = dir / "to" / "config.json";
  // The last argument decides whether the file is written. With false the count is the same, but
  // the target is not created.
  EXPECT_EQ(SettingsJson::MergeFiles(dir / "from" / "config.json", target, keys, false), 1);
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_EQ(SettingsJson::MergeFiles(dir / "from" / "config.json", target, keys, true), 1);
  // The new file also takes SettingsVersion, which is neither in `keys` nor counted. Keeping the 3
  // matters, because a later Load then still migrates the file. The comment and the trailing comma
  // are lost, since the parsed tree is what gets written.
  EXPECT_EQ(ReadText(target), "{\n  \"SettingsVersion\": 3,\n  \"LiveConversion\": false\n}");
  // LiveConversion is now present, so running the merge again adds nothing.
  EXPECT_EQ(SettingsJson::MergeFiles(dir / "from" / "config.json", target, keys, true), 0);
  // A missing source counts as nothing to merge, not as an error.
  EXPECT_EQ(SettingsJson::MergeFiles(dir / "missing.json", target, keys, true), 0);

  // The three bytes are U+3042 in UTF-8. The merge writes the character back as an escape, so the
  // bytes change but the value does not.
  WriteText(dir / "to" / "config.json", "{\"FlipKey\": \"\xE3\x81\x82\", \"InputStyle\": \"Kana\"}");
  WriteText(dir / "from" / "config.json", "{\"LiveConversion\": true}");
  // The source has no InputStyle, so the target's Kana stays and LiveConversion is the one key
  // added.
  EXPECT_EQ(SettingsJson::MergeFiles(dir / "from" / "config.json", target, keys, true), 1);
  EXPECT_EQ(ReadText(target), "{\n  \"FlipKey\": \"\\u3042\",\n  \"InputStyle\": \"Kana\",\n  \"LiveConversion\": true\n}");
}

}  // namespace
}  // namespace vastrel

namespace vastrel {
namespace {

TEST(SettingsFile, HostileNestingIsRefusedWithoutCrashing) {
  TempFolder dir;
  const auto path = dir / "config.json";
  // At 200000 levels, far past the limit of 64, a parser that recursed to the end before checking
  // depth could exhaust the stack. The limit has to stop it on the way down.
  WriteText(path, "{\"SettingsVersion\": 5, \"x\": " + std::string(200000, '[') + std::string(200000, ']') + "}");
  LogWatch log;
  EXPECT_EQ(Settings::Load(path), Settings());
  EXPECT_EQ(log.Messages(LogLevel::Warn).size(), 1u);
}

}  // namespace
}  // namespace vastrel

namespace vastrel {
namespace {

// A settings file that cannot be read at all (a folder in its place, or no permission) is
// reported and gives the defaults, like a damaged one; nothing is written over it.
TEST(SettingsFile, UnreadableFileGivesDefaultsWithAWarning) {
  // Both variants pass the existence check in Load and fail at reading the bytes, so they reach
  // the catch block and not the early return for a missing file.
  for (bool folder : {true, false}) {
    SCOPED_TRACE(folder ? "a folder" : "permission denied");
    TempFolder dir;
    const auto path = dir / "config.json";
    const std::string content = R"({"SettingsVersion": 3, "LiveConversion": false})";
    if (folder) {
      std::filesystem::create_directories(path);
    } else {
      WriteText(path, content);
      // The hook makes reading fail even for an account that file permissions would not stop.
      SetReadFaultHookForTesting([](std::string_view, bool) { return EACCES; });
    }
    LogWatch log;
    const Settings s = Settings::Load(path);
    // Cleared before the checks, so that later reads are not refused as well.
    SetReadFaultHookForTesting(nullptr);
    EXPECT_EQ(s, Settings());
    const auto warnings = log.Messages(LogLevel::Warn);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind("config.json を読み込めなかったため既定値を使います: ", 0), 0u) << warnings[0];
    if (folder) {
      EXPECT_TRUE(std::filesystem::is_directory(path));
    } else {
      // Version 3 would normally be rewritten; unchanged bytes show that neither a migration nor
      // the defaults reached the file.
      EXPECT_EQ(ReadText(path), content);
    }
  }
}

}  // namespace
}  // namespace vastrel
