/*
 * Runs VastrelMigration against real folders in a temporary directory: the fixture copies a
 * predecessor folder and a current data directory there, and the tests import one into the other
 * and compare bytes, counts and log messages. Snapshots taken before and after a call show what
 * was written and what stayed untouched. The user dictionary is replaced by a small file-based
 * fake behind the seam. The expected counts sit in one helper, so the testdata and that helper
 * have to change together. Word splitting and the settings merge are static and are tested on
 * their own, without the fixture folders.
 */
#include "core/learning/VastrelMigration.h"

#include <gtest/gtest.h>

#include <map>

#include "core/learning/LearningTestSupport.h"
#include "core/learning/UserModel.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

namespace fs = std::filesystem;

// Stands in for the user dictionary: reads "reading<TAB>word" lines ('#' lines are
// comments) and appends new pairs, keeping every other line.
class FakeUserDictionaryFiles final : public IUserDictionaryFiles {
 public:
  // The header line that AddRange writes starts with a byte order mark, yet it is skipped either
  // way, because its <Tab> is spelled out and is not a real tab.
  std::vector<UserWordPair> Words(const fs::path& file) override {
    std::vector<UserWordPair> out;
    auto bytes = ReadFileBytes(file);
    if (!bytes) return out;
    const std::u16string text = DecodeText(*bytes);
    ForEachLine(text, [&](std::u16string_view line) {
      const size_t tab = line.find(u'\t');
      if (line.starts_with(u"#") || tab == std::u16string_view::npos) return;
      // The split is at the first tab, so further tabs stay in the word.
      out.push_back({std::u16string(line.substr(0, tab)), std::u16string(line.substr(tab + 1))});
    });
    return out;
  }
  int AddRange(const fs::path& file, std::span<const UserWordPair> words) override {
    auto have = Words(file);
    std::string out = ReadFileBytes(file).value_or("\xEF\xBB\xBF# Vastrel ユーザー辞書: 1 行に「読み<Tab>単語」\n");
    int added = 0;
    for (const auto& w : words) {
      // The list grows with each accepted pair, so a pair repeated within one batch is added and
      // counted once.
      if (std::find(have.begin(), have.end(), w) != have.end()) continue;
      have.push_back(w);
      out += ToUtf8(w.Reading) + "\t" + ToUtf8(w.Word) + "\n";
      ++added;
    }
    // With nothing new the file is not written, nor created, which the snapshot comparisons after
    // a repeated import rely on.
    if (added > 0) {
      EXPECT_TRUE(WriteFileAtomic(file, out));
    }
    return added;
  }
};

// Maps each file's path relative to the folder to its bytes, so two snapshots are equal only when
// names and contents are. Empty folders leave no trace, and a folder that does not exist gives an
// empty map.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  if (!fs::exists(dir)) return files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[fs::relative(e.path(), dir).string()] = ReadFileBytes(e.path()).value_or("");
  return files;
}

class VastrelMigrationTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    source_ = dir_ / "Vastrel";
    target_ = dir_ / "Norvanta";
    const fs::path fixtures = fs::path(NORVANTA_SOURCE_DIR) / "core/learning/testdata";
    fs::copy(fixtures / "predecessor", source_, fs::copy_options::recursive);
    fs::copy(fixtures / "current", target_, fs::copy_options::recursive);
  }
  fs::path source_;
  fs::path target_;
  FakeUserDictionaryFiles userDictionaries_;
  // Declared after the dictionaries because it is constructed with a reference to them; members
  // are built in declaration order.
  VastrelMigration migration_{userDictionaries_};
};

// What importing the untouched fixture must report, used by both the real run and the dry run. One
// new and two duplicate user words make three in all, the number a second import reports as
// duplicates.
VastrelImportResult FixtureCounts(const fs::path& source) {
  VastrelImportResult r;
  r.Found = true;
  r.Source = ToUtf16(source.string());
  r.UserWords = 1;
  r.UserWordsDuplicate = 2;
  r.EnglishWords = 2;
  r.JapaneseWords = 2;
  r.Conversions = 1;
  r.Translations = 2;
  r.Languages = 1;
  r.ModelPrefixes = 1;
  r.ConfigKeys = 3;
  return r;
}

TEST_F(VastrelMigrationTest, EndToEndImportOfAPredecessorFolder) {
  const auto sourceBefore = Snapshot(source_);
  ASSERT_FALSE(sourceBefore.empty());

  const auto result = migration_.RunOnce(source_, target_);
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, FixtureCounts(source_)) << result->ToString();
  EXPECT_TRUE(result->Any());
  const std::string json = Read(target_ / "vastrel-import.json");
  // The marker is compared as exact text, so member order and the absence of spaces are part of
  // the expectation.
  EXPECT_EQ(json, "{\"found\":true,\"source\":\"" + source_.string() +
                      "\",\"userWords\":1,\"userWordsDuplicate\":2,\"englishWords\":2,\"japaneseWords\":2,"
                      "\"conversions\":1,\"translations\":2,\"languages\":1,\"modelPrefixes\":1,\"configKeys\":3}");
  EXPECT_EQ(NewLog().back().Message, "Vastrel のデータを引き継ぎました (ユーザー辞書 1 語・変換の学習 1 件)。");

  // What each file became.
  EXPECT_EQ(Read(target_ / "dictionaries/english.txt"), "pear\n# Vastrel から引き継いだ語\napple\nplum\n");
  // The Japanese list ends up byte for byte like the source's, without the header for taken-over
  // words. In the English list above, the target's own word pear stays in front of that header.
  EXPECT_EQ(Read(target_ / "dictionaries/japanese.txt"), Read(source_ / "dictionaries/japanese.txt"));
  EXPECT_EQ(Read(target_ / "userdict.txt"),
            "\xEF\xBB\xBF# Vastrel ユーザー辞書: 1 行に「読み<Tab>単語」\nきかい\t機械\nへんかん\t変換\n");
  EXPECT_EQ(Read(target_ / "config.json"),
            "{\n  \"SettingsVersion\": 5,\n  \"CorrectTypos\": true,\n  \"AppProfiles\": {\n    \"chat-app\": \"general\",\n"
            "    \"terminal-app\": \"code\"\n  },\n  \"Note\": \"\\u65E5\\u672C\\u8A9E \\u0026 more\",\n"
            "  \"LiveConversion\": false,\n  \"InputStyle\": \"Kana\"\n}");
  ConversionHistory conversions(target_ / "conversions.json");
  EXPECT_EQ(conversions.Get(u"きかい"), u"機会");
  // The offset is dropped, not applied: converting 10:00 at +09:00 would have given 01:00.
  EXPECT_EQ(conversions.Entries().back().Used, Timestamp::FromCivil(2025, 1, 30, 10, 0));  // +09:00 read as UTC
  EXPECT_EQ(TranslationHistory(target_ / "translations.json").Get(u"しゅうり").front().second, 3);
  EXPECT_EQ(LanguageMemory(target_ / "languages.json").Get(u"deploy"), true);
  EXPECT_EQ(UserModel(target_ / "model.json").Get(u"kan")->Japanese, 5);
  EXPECT_EQ(Snapshot(source_), sourceBefore);  // the source is never changed

  // The marker makes the next session creation do nothing at all.
  const auto targetAfter = Snapshot(target_);
  EXPECT_FALSE(migration_.RunOnce(source_, target_));
  // The snapshot includes the marker, so this also shows that the skipped run did not rewrite it.
  EXPECT_EQ(Snapshot(target_), targetAfter);

  // Without the marker the import runs again and finds everything already there.
  fs::remove(target_ / "vastrel-import.json");
  const auto again = migration_.RunOnce(source_, target_);
  ASSERT_TRUE(again);
  VastrelImportResult nothing = VastrelImportResult::NotFound(ToUtf16(source_.string()));
  nothing.Found = true;
  // The word that was new in the first run has joined the two duplicates: 1 + 2 = 3.
  nothing.UserWordsDuplicate = 3;
  EXPECT_EQ(*again, nothing) << again->ToString();
  // Duplicates alone do not count as something taken over.
  EXPECT_FALSE(again->Any());
  // The second run writes a marker with its own counts, so the two markers differ by design and
  // are left out of the comparison.
  auto withoutMarker = [](std::map<std::string, std::string> m) {
    m.erase("vastrel-import.json");
    return m;
  };
  EXPECT_EQ(withoutMarker(Snapshot(target_)), withoutMarker(targetAfter));
}

TEST_F(VastrelMigrationTest, DryRunCountsTheSameAndWritesNothing) {
  // The snapshot is of the common parent, so a write to the source or the target would show.
  const auto before = Snapshot(dir_);
  const auto dry = migration_.Import(source_, target_, false);
  EXPECT_EQ(dry, FixtureCounts(source_)) << dry.ToString();
  EXPECT_EQ(Snapshot(dir_), before);
  // The real import must come after the dry run: once applied, the new entries would be counted as
  // already present and the two results could not match.
  EXPECT_EQ(migration_.Import(source_, target_, true), dry);
}

TEST_F(VastrelMigrationTest, SharedStoresReceiveTheLearning) {
  ManualClock clock;
  ConversionHistory history(target_ / "conversions.json", clock);
  LanguageMemory languages(std::nullopt, clock);
  TranslationHistory translations(std::nullopt);
  // The learning goes to the objects passed in, so the checks below ask these objects and do not
  // reopen the target's files.
  const auto r = migration_.Import(source_, target_, true, &history, &languages, &translations);
  EXPECT_EQ(r.Conversions, 1);
  EXPECT_EQ(history.Get(u"きかい"), u"機会");
  EXPECT_EQ(history.Version(), 1);
  EXPECT_EQ(languages.Get(u"deploy"), true);
  EXPECT_EQ(translations.Get(u"しゅうり").size(), 2u);
}

TEST_F(VastrelMigrationTest, MissingOrSameSourceIsNotFoundAndStillMarked) {
  // Not created here: the marker found below shows that RunOnce makes the target folder itself
  // when there is nothing to import.
  const fs::path fresh = dir_ / "fresh";
  const auto r = migration_.RunOnce(dir_ / "nothing-here", fresh);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->Found);
  EXPECT_EQ(Read(fresh / "vastrel-import.json"),
            "{\"found\":false,\"source\":\"" + (dir_ / "nothing-here").string() +
                "\",\"userWords\":0,\"userWordsDuplicate\":0,\"englishWords\":0,\"japaneseWords\":0,"
                "\"conversions\":0,\"translations\":0,\"languages\":0,\"modelPrefixes\":0,\"configKeys\":0}");
  // The message about data taken over is logged at Info level, so it must not appear when no
  // source was found.
  for (const auto& log : NewLog()) EXPECT_NE(log.Level, LogLevel::Info) << log.Message;

  // Trailing slashes do not make another folder; importing the data directory into itself is
  // reported as not found.
  for (const std::string& spelling : {target_.string(), target_.string() + "/", target_.string() + "//"}) {
    EXPECT_FALSE(migration_.Import(spelling, target_, true).Found) << spelling;
  }
  std::string upper = target_.string();
  // The cast matters because std::toupper is undefined for negative values, which a plain char can
  // hold for bytes of non-ASCII paths.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // On a case-sensitive file system the upper-case path need not exist, so the comparison has to
  // work on the spelling.
  EXPECT_TRUE(VastrelMigration::SamePath(upper, target_));
  EXPECT_FALSE(VastrelMigration::SamePath(source_, target_));
}

TEST_F(VastrelMigrationTest, AFailingImportIsTriedOncePerProcess) {
  // The broken settings file is met after the word lists are merged, which is why the Japanese
  // list exists below although the import failed.
  Write(source_ / "config.json", "{ not json");
  const size_t warnings = NewWarnings().size();
  EXPECT_FALSE(migration_.RunOnce(source_, target_));
  ASSERT_EQ(NewWarnings().size(), warnings + 1);
  EXPECT_TRUE(NewWarnings().back().starts_with("Vastrel のデータを引き継げませんでした: "));
  // Without a marker the failure is not recorded in the data directory, so a later process can try
  // again.
  EXPECT_FALSE(fs::exists(target_ / "vastrel-import.json"));
  // Steps before the failing one keep their effect.
  EXPECT_TRUE(fs::exists(target_ / "dictionaries/japanese.txt"));

  const auto before = Snapshot(dir_);
  EXPECT_FALSE(migration_.RunOnce(source_, target_));
  // An unchanged warning count shows that the second call did not attempt the import; another
  // attempt would have failed and warned again.
  EXPECT_EQ(NewWarnings().size(), warnings + 1);
  EXPECT_EQ(Snapshot(dir_), before);
  // The explicit import still reports the failure to its caller.
  EXPECT_THROW(migration_.Import(source_, target_, false), std::runtime_error);
}

// Unlike a broken settings file, a broken learning store does not stop the import: it contributes
// nothing and the other steps go on. The snapshot is taken after the damage, so moving the broken
// files aside or rewriting them in the source would fail the test.
TEST_F(VastrelMigrationTest, DamagedSourceStoreIsSkippedWithoutTouchingTheSource) {
  Write(source_ / "conversions.json", "{\"a\":");
  Write(source_ / "model.json", "[");
  const auto before = Snapshot(source_);
  const auto r = migration_.Import(source_, target_, true);
  EXPECT_EQ(r.Conversions, 0);
  EXPECT_EQ(r.ModelPrefixes, 0);
  EXPECT_EQ(Snapshot(source_), before);
}

TEST(VastrelMigrationWordsTest, SplitsCommentsAndSeparators) {
  using Strings = std::vector<std::u16string>;
  // The byte order mark is dropped, the second apple is a repeat, # ends a line's content wherever
  // it stands, and the ideographic space U+3000 separates words like a blank.
  EXPECT_EQ(VastrelMigration::Words(u"\uFEFFapple\napple # fruit\n#x\npear\u3000plum\r\n"),
            (Strings{u"apple", u"pear", u"plum"}));
  // Repeats are matched by exact case, so a and A both stay. The double space yields no empty
  // word, and a lone carriage return separates too.
  EXPECT_EQ(VastrelMigration::Words(u"a\tb  c\rd\nA"), (Strings{u"a", u"b", u"c", u"d", u"A"}));
  EXPECT_TRUE(VastrelMigration::Words(u"# only\n\n").empty());
}

class VastrelMigrationConfigTest : public testing::TempDirTest {};

// A key already in the target wins even when its value is null, while a null in the source is not
// taken. " Chat-App " is trimmed and matched to chat-app ignoring case, so general stays and just
// terminal-app is added. Without a target file the source's SettingsVersion is written as well but
// not counted: two members appear, the count is 1, and Other is left behind because it is not
// among the ConfigKeys.
TEST_F(VastrelMigrationConfigTest, MergesKeysAndProfiles) {
  struct Case {
    const char* name;
    const char* source;
    const char* target;  // nullptr: no target file
    int count;
    const char* result;  // nullptr: target unchanged
  } cases[] = {
      {"case-insensitive key", R"({"livecONVERSION": false})", "{}", 1, "{\n  \"LiveConversion\": false\n}"},
      {"null is not taken", R"({"LiveConversion": null})", "{}", 0, nullptr},
      {"present key keeps its value", R"({"LiveConversion": false})", R"({"liveconversion": null})", 0, nullptr},
      {"profiles by trimmed name", R"({"AppProfiles": {"terminal-app": "code", " Chat-App ": "ai"}})",
       R"({"AppProfiles": {"chat-app": "general"}})", 1,
       "{\n  \"AppProfiles\": {\n    \"chat-app\": \"general\",\n    \"terminal-app\": \"code\"\n  }\n}"},
      {"no target: settings version copied", R"({"settingsversion": 4, "CorrectTypos": false, "Other": 1})", nullptr, 1,
       "{\n  \"SettingsVersion\": 4,\n  \"CorrectTypos\": false\n}"},
      {"root not an object", "[1]", "{}", 0, nullptr},
      {"target root not an object", R"({"CorrectTypos": false})", "3", 0, nullptr},
  };
  for (const auto& c : cases) {
    const auto source = dir_ / "source.json";
    const auto target = dir_ / "target.json";
    // The cases share one path, so the previous result has to go, or the case without a target
    // file would find one.
    std::filesystem::remove(target);
    Write(source, c.source);
    if (c.target) Write(target, c.target);
    const std::string before = Read(target);
    // Counting comes before applying, since the merged keys would then be present and no longer
    // count.
    EXPECT_EQ(VastrelMigration::MergeConfig(source, target, false), c.count) << c.name;
    EXPECT_EQ(Read(target), before) << c.name;
    EXPECT_EQ(VastrelMigration::MergeConfig(source, target, true), c.count) << c.name;
    EXPECT_EQ(Read(target), c.result ? std::string(c.result) : before) << c.name;
  }
}

}  // namespace
}  // namespace vastrel
