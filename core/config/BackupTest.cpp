/*
 * Exercises the backup code through its public calls: a document is made from a temporary folder
 * or written by hand, then inspected or restored, and the files on disk are compared byte for
 * byte. The tests fix the document's exact text, which names a restore accepts, and where a
 * failing restore stops. Each test has its own folder, so the only state shared between them is
 * the process time zone, which the first test sets and puts back.
 */
#include "core/config/Backup.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/config/ConfigTestSupport.h"

namespace vastrel {
namespace {

using testing::ReadText;
using testing::ScopedEnv;
using testing::TempFolder;
using testing::WriteText;

// Builds a document around raw JSON for the files member; format is raw JSON too, so it carries
// its own quotes and a test can pass a number instead.
std::string Document(const std::string& files, const std::string& format = "\"vastrel-backup\"") {
  return "{\"format\": " + format + ", \"version\": 1, \"app\": null, \"created\": \"x\", \"files\": " + files + "}";
}

// Re-reads the zone when the test's TZ is put back, so later tests see the real one.
struct ZoneReset {
  ~ZoneReset() { tzset(); }
};

TEST(Backup, CreateAndInspect) {
  // Must be declared before tz: destructors run in reverse order, so the variable is put back
  // first and tzset then reads the restored value.
  ZoneReset reset;
  ScopedEnv tz("TZ", "UTC");
  tzset();
  TempFolder dir;
  WriteText(dir / "config.json", "{\"a\": \"+\"}");
  WriteText(dir / "dictionaries" / "english.txt", "word\n");
  WriteText(dir / "dictionaries" / "notes.md", "skip");
  WriteText(dir / "autodict.json", "{}");
  // Two of the four files count: notes.md has the wrong extension and autodict.json is not among
  // the root files. The time prints as local time without a zone suffix, hence the fixed UTC.
  const auto created = Backup::Create(dir.path(), "1.0", std::chrono::system_clock::from_time_t(1700000000));
  EXPECT_EQ(created.Count, 2);
  EXPECT_EQ(created.Document,
            "{\n  \"format\": \"vastrel-backup\",\n  \"version\": 1,\n  \"app\": \"1.0\",\n"
            "  \"created\": \"2023-11-14T22:13:20\",\n  \"files\": {\n"
            "    \"config.json\": \"eyJhIjogIisifQ==\",\n    \"dictionaries/english.txt\": \"d29yZAo=\"\n  }\n}");
  const auto contents = Backup::Inspect(created.Document);
  EXPECT_EQ(contents.Created, "2023-11-14T22:13:20");
  EXPECT_EQ(contents.App, "1.0");
  EXPECT_EQ(contents.Names, (std::vector<std::string>{"config.json", "dictionaries/english.txt"}));

  // Base64 "+" leaves the writer escaped, as every core JSON file escapes it.
  WriteText(dir / "model.json", "\xFB\xEF");
  const auto withPlus = Backup::Create(dir.path(), std::nullopt);
  EXPECT_NE(withPlus.Document.find("\"model.json\": \"\\u002B\\u002B8=\""), std::string::npos);
  EXPECT_NE(withPlus.Document.find("\"app\": null"), std::string::npos);
}

TEST(Backup, RoundTripRestoresBytesAndKeepsReplacedFiles) {
  TempFolder from, to;
  // All 256 byte values, including NUL and line ends, show that no text conversion touches the
  // content.
  std::string binary;
  for (int i = 0; i < 256; ++i) binary.push_back(static_cast<char>(i));
  WriteText(from / "userdict.txt", binary);
  WriteText(from / "dictionaries" / "japanese.txt", "ja");
  WriteText(to / "userdict.txt", "previous");
  const auto created = Backup::Create(from.path(), "2.0");
  EXPECT_EQ(Backup::Restore(created.Document, to.path()), 2);
  EXPECT_EQ(ReadText(to / "userdict.txt"), binary);
  EXPECT_EQ(ReadText(to / "userdict.txt.before-restore"), "previous");
  EXPECT_EQ(ReadText(to / "dictionaries" / "japanese.txt"), "ja");
  EXPECT_FALSE(testing::HasTemporary(to.path()));
}

TEST(Backup, RestoreRefusesUnsafeNames) {
  TempFolder dir;
  // Refused names are skipped without an exception, so the count is 0. The empty folder also shows
  // that no dictionaries subfolder was created on the way.
  const std::string doc = Document(R"({"../notes.txt": "eA==", "dictionaries/sub/a.txt": "eA==",
      "dictionaries/.hidden.txt": "eA==", "dictionaries/nul.txt": "eA==", "Config.json": "eA==",
      "autodict.json": "eA==", "dictionaries/../../x.txt": "eA==", "dictionaries/COM1.backup.txt": "eA==",
      "dictionaries/a.TXT": "eA==", "/etc/passwd": "eA=="})");
  EXPECT_EQ(Backup::Restore(doc, dir.path()), 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(Backup, RestorableNames) {
  // Device names match in any case but only as a whole: "con" is refused and "console" passes, and
  // "lpt" needs its digit. The part before ".txt" may hold 1 to 100 letters here.
  const std::pair<std::string, bool> cases[] = {
      {"config.json", true},          {"snippets.json", true},           {"autodict.json", false},
      {"dictionaries/console.txt", true}, {"dictionaries/con.txt", false}, {"dictionaries/Lpt9.txt", false},
      {"dictionaries/lpt.txt", true}, {"dictionaries/a.txt.txt", true},  {"dictionaries/.txt", false},
      {"dictionaries/" + std::string(100, 'a') + ".txt", true},
      {"dictionaries/" + std::string(101, 'a') + ".txt", false},
      {"dictionaries/a:b.txt", false}, {"dictionaries/a\tb.txt", false}, {"dictionaries/日本.txt", true},
      {"dictionaries/a.txt.bak", false}, {"Dictionaries/a.txt", false}};
  for (const auto& [name, expected] : cases) EXPECT_EQ(Backup::IsRestorableName(name), expected) << name;
}

TEST(Backup, DocumentFailures) {
  TempFolder dir;
  try {
    Backup::Restore(Document(R"({"config.json": "eA=="})", "\"other\""), dir.path());
    FAIL();
  } catch (const BackupError& e) {
    EXPECT_STREQ(e.what(), "Vastrel のバックアップのファイルではありません。");
  }
  // The format is checked before the first write, so a foreign document leaves the folder
  // untouched.
  EXPECT_FALSE(std::filesystem::exists(dir / "config.json"));
  EXPECT_THROW(Backup::Inspect("{\"format\": \"vastrel-backup\", // no\n \"files\": {}}"), BackupError);  // strict
  EXPECT_THROW(Backup::Inspect(Document("{}", "5")), BackupError);
  EXPECT_THROW(Backup::Inspect("[]"), BackupError);
  // The format matches here, yet a document without a files member is still refused.
  EXPECT_THROW(Backup::Inspect(R"({"format": "vastrel-backup", "created": "x", "app": null})"), BackupError);

  // A bad member stops the restore there; earlier members stay restored.
  const std::string doc = Document(R"({"config.json": "eA==", "model.json": "not base64!", "userdict.txt": "eA=="})");
  // "eA==" decodes to "x", so config.json is written, model.json throws and userdict.txt is never
  // reached.
  EXPECT_THROW(Backup::Restore(doc, dir.path()), BackupError);
  EXPECT_EQ(ReadText(dir / "config.json"), "x");
  EXPECT_FALSE(std::filesystem::exists(dir / "userdict.txt"));
  EXPECT_THROW(Backup::Restore(Document(R"({"config.json": 5})"), dir.path()), BackupError);

  // A null member counts as an empty file and is written, unlike the number above, which throws.
  EXPECT_EQ(Backup::Restore(Document(R"({"snippets.json": null})"), dir.path()), 1);
  EXPECT_EQ(ReadText(dir / "snippets.json"), "");
}

}  // namespace
}  // namespace vastrel
