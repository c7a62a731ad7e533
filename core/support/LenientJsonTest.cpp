// The key-ordered lenient reader and the size cap of the settings and snippet files.
#include "core/support/LenientJson.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/config/ConfigTestSupport.h"
#include "core/config/Settings.h"
#include "core/learning/SnippetStore.h"

namespace vastrel {
namespace {

using testing::LogWatch;
using testing::TempFolder;
using testing::WriteText;

// The tree the library's own reader builds, with every key in the file's order.
TEST(LenientJson, OrderedTreeIsTheLibrarysTree) {
  const char* cases[] = {
      R"({"b": 1, "a": {"z": [1, {"y": null, "x": true}], "w": "v"}, "c": [[], {}]})",
      R"({"a": 1, "b": 2, "a": 3})",  // a repeated key keeps its first place and its last value
      R"({"a": {"p": 1}, "a": {"q": 2}})",
      R"([{"k": 1}, {"k": 2, "k": 3}, -0.5, 1e3, 18446744073709551615, -9223372036854775808])",
      R"("\u00e9\ud83d\ude00")",
      R"(7)",
      R"({})",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    const auto ours = ParseOrderedJsonLenient(text);
    ASSERT_TRUE(ours);
    const auto theirs = nlohmann::ordered_json::parse(text);
    EXPECT_EQ(ours->dump(), theirs.dump());
  }
}

TEST(LenientJson, BrokenTextGivesTheReadersMessage) {
  for (const char* text : {"{\"a\": ", "{\"a\" 1}", "[1 2]", "{} {}", "{\"a\": [}", ""}) {
    SCOPED_TRACE(text);
    std::string error;
    EXPECT_FALSE(ParseOrderedJsonLenient(text, &error));
    EXPECT_NE(error.find("parse error"), std::string::npos) << error;
  }
}

// A file over the cap: not read, a warning that says why, the file kept aside, defaults used.
std::string OverTheCap(const std::string& firstKey, const std::string& firstValue) {
  return "{\"" + firstKey + "\": " + firstValue + ", \"Padding\": \"" + std::string(MaxSettingsFileBytes, 'x') + "\"}";
}

bool WarnedTooLarge(const LogWatch& log, std::string_view file) {
  for (const auto& m : log.Messages(LogLevel::Warn))
    if (m.find(std::string(file) + " が大きすぎるので読みません") != std::string::npos) return true;
  return false;
}

TEST(SettingsFileSize, ASettingsFileFarBeyondAnyRealOneIsNotReadAndIsKeptAside) {
  TempFolder dir;
  const auto path = dir / "config.json";
  WriteText(path, OverTheCap("FileLog", "true"));
  LogWatch log;
  const Settings loaded = Settings::Load(path);
  EXPECT_EQ(loaded.FileLog, Settings().FileLog) << "the defaults, not the file's values";
  EXPECT_TRUE(WarnedTooLarge(log, "config.json"));
  EXPECT_TRUE(std::filesystem::exists(dir / "config.json.broken")) << "the user's file is kept";
}

TEST(SettingsFileSize, ASnippetFileFarBeyondAnyRealOneIsNotReadAndIsKeptAside) {
  TempFolder dir;
  const auto path = dir / "snippets.json";
  WriteText(path, OverTheCap("sig", "\"Best regards\""));
  LogWatch log;
  SnippetStore store(path);
  EXPECT_EQ(store.Count(), 0);
  EXPECT_TRUE(WarnedTooLarge(log, "snippets.json"));
  EXPECT_TRUE(std::filesystem::exists(dir / "snippets.json.broken"));
}

// Large, but of a size a real file can reach: read whole, the last key included.
TEST(SettingsFileSize, LargeRealFilesStillLoad) {
  TempFolder dir;
  std::string entries;
  constexpr int kEntries = 20000;
  for (int i = 0; i < kEntries; ++i)
    entries += "  \"note" + std::to_string(i) + "\": \"" + std::string(80, 'a' + i % 26) + "\",\n";
  ASSERT_GT(entries.size(), size_t{1} << 20);
  ASSERT_LT(entries.size(), MaxSettingsFileBytes);

  WriteText(dir / "config.json", "{\n  \"SettingsVersion\": 5,\n" + entries + "  \"FileLog\": " +
                                     (Settings().FileLog ? "false" : "true") + "\n}\n");
  LogWatch log;
  EXPECT_NE(Settings::Load(dir / "config.json").FileLog, Settings().FileLog);
  EXPECT_TRUE(log.Messages(LogLevel::Warn).empty());

  WriteText(dir / "snippets.json", "{\n" + entries + "  \"last\": \"the end\"\n}\n");
  SnippetStore store(dir / "snippets.json");
  EXPECT_EQ(store.Count(), kEntries + 1);
  EXPECT_EQ(store.Get(u"last"), u"the end");
}

}  // namespace
}  // namespace vastrel
