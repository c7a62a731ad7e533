/*
 * Runs the reader against real SQLite files built in a scratch folder and checks the pairs it
 * returns and the traces it leaves. The fixture keeps a source folder, standing for the live one,
 * apart from the temporary folder handed to the reader. Tests build a database through their own
 * connection, then read it. Snapshots of the source folder before and after show that nothing
 * changed there, and an empty temporary folder shows that the private copy is gone.
 */
#include "NorvantaIME/Setup/TextReplacementsReader.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "NorvantaIME/Runtime/testdata/TestFolder.h"

namespace norvanta {
namespace {

namespace fs = std::filesystem;

class TextReplacementsReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "textrepl-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    source_ = root_ / "KeyboardServices";
    temporary_ = root_ / "tmp";
    fs::create_directories(source_);
    fs::create_directories(temporary_);
  }
  void TearDown() override {
    // A test may have set this folder's mode to 0; remove_all needs to list it again to clear the
    // tree.
    chmod(source_.c_str(), 0700);
    fs::remove_all(root_);
  }

  fs::path database() const { return source_ / "TextReplacements.db"; }

  // Runs SQL on a fresh connection to the source database.
  static void run(sqlite3* db, const char* sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  }
  sqlite3* open() const {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(database().c_str(), &db), SQLITE_OK);
    return db;
  }
  void makeTable(sqlite3* db) const {
    run(db,
        "CREATE TABLE ZTEXTREPLACEMENTENTRY (Z_PK INTEGER PRIMARY KEY, ZSHORTCUT VARCHAR, ZPHRASE VARCHAR, "
        "ZWASDELETED INTEGER)");
  }

  // Every file under a folder with its bytes (nothing for a folder that may not be listed).
  static std::map<std::string, std::string> snapshot(const fs::path& folder) {
    std::map<std::string, std::string> files;
    std::error_code refused;
    for (const auto& entry : fs::directory_iterator(folder, refused)) {
      files[entry.path().filename().string()] = testing::readFile(entry.path());
    }
    return files;
  }

  ReadingWordPairs read() const { return readMacTextReplacements(database(), temporary_); }

  void expectFailure(const ImportError& expected) {
    const auto before = snapshot(source_);
    try {
      read();
      ADD_FAILURE() << "read succeeded";
    } catch (const ImportError& error) {
      EXPECT_EQ(error, expected);
    }
    // File names are part of the snapshot, so a side file created next to the source fails this as
    // well.
    EXPECT_EQ(snapshot(source_), before);
    EXPECT_TRUE(fs::is_empty(temporary_));
  }

  fs::path root_, source_, temporary_;
};

// The row flagged 1 is dropped by the query, the two rows with a null text by the read loop. The
// live rows carry NULL and 0, the two flag values the query accepts.
TEST_F(TextReplacementsReaderTest, LiveRowsInOrderWithoutDeletedOrNullOnes) {
  sqlite3* db = open();
  makeTable(db);
  run(db,
      "INSERT INTO ZTEXTREPLACEMENTENTRY (ZSHORTCUT, ZPHRASE, ZWASDELETED) VALUES "
      "('にほん', '日本', NULL), ('けした', '消した', 1), (NULL, '読みなし', 0), ('ことばなし', NULL, 0), "
      "('とうきょう', '東京', 0)");
  sqlite3_close(db);
  const auto before = snapshot(source_);
  EXPECT_EQ(read(), (ReadingWordPairs{{u"にほん", u"日本"}, {u"とうきょう", u"東京"}}));
  EXPECT_EQ(snapshot(source_), before);
  EXPECT_TRUE(fs::is_empty(temporary_));
}

TEST_F(TextReplacementsReaderTest, EmptyTableGivesNothing) {
  sqlite3* db = open();
  makeTable(db);
  sqlite3_close(db);
  EXPECT_EQ(read(), ReadingWordPairs{});
}

// The side files are copied beside the copy: committed rows still in the log are read, a
// transaction still open is not, and the live files stay as they were.
TEST_F(TextReplacementsReaderTest, WriteAheadLogIsCopiedAndUncommittedRowsStayUnseen) {
  sqlite3* writer = open();
  run(writer, "PRAGMA journal_mode=WAL");
  // Keeps committed pages in the log. The table itself lies there too, so a copy without the -wal
  // file would fail on the query.
  run(writer, "PRAGMA wal_autocheckpoint=0");
  makeTable(writer);
  run(writer, "INSERT INTO ZTEXTREPLACEMENTENTRY (ZSHORTCUT, ZPHRASE) VALUES ('こみっと', '確定')");
  // A cache this small makes the open transaction spill pages into the log before it commits; 200
  // rows of about 150 bytes need several pages. Rows held only in the writer's memory would prove
  // nothing about the reader.
  run(writer, "PRAGMA cache_size=1");
  run(writer, "BEGIN");
  for (int i = 0; i < 200; ++i) {
    run(writer, "INSERT INTO ZTEXTREPLACEMENTENTRY (ZSHORTCUT, ZPHRASE) VALUES ('みかくてい', "
                "'未確定の行はまだログにあるだけ未確定の行はまだログにあるだけ未確定の行はまだログにあるだけ')");
  }
  ASSERT_TRUE(fs::exists(database().string() + "-wal"));
  ASSERT_TRUE(fs::exists(database().string() + "-shm"));
  const auto before = snapshot(source_);
  EXPECT_EQ(read(), (ReadingWordPairs{{u"こみっと", u"確定"}}));
  EXPECT_EQ(snapshot(source_), before);
  EXPECT_TRUE(fs::is_empty(temporary_));
  run(writer, "ROLLBACK");
  sqlite3_close(writer);
}

TEST_F(TextReplacementsReaderTest, DamagedDatabasesFailWithTheirMessage) {
  {
    // Opening does not read the header yet, so plain text gets past sqlite3_open_v2 and fails when
    // the query is prepared.
    testing::writeFile(database(), "this is not an SQLite database, only some text");
    expectFailure(ImportError::invalidFormat(u"macOS のユーザ辞書の形式が想定と違いました。"));
  }
  fs::remove(database());
  {
    sqlite3* db = open();
    run(db, "CREATE TABLE OTHER (A TEXT)");
    sqlite3_close(db);
    expectFailure(ImportError::invalidFormat(u"macOS のユーザ辞書の形式が想定と違いました。"));
  }
  fs::remove(database());
  {
    // The "table" is a view that never ends: the read stops with an error instead of hanging.
    sqlite3* db = open();
    // Both texts are NULL, so the rows are skipped and the entry limit cannot end the loop. The
    // progress handler does: it runs once per 1000 steps and stops the query when its count of
    // 50,000 falls below zero, after about 50 million steps.
    run(db,
        "CREATE VIEW ZTEXTREPLACEMENTENTRY AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
        "SELECT NULL AS ZSHORTCUT, NULL AS ZPHRASE, 0 AS ZWASDELETED FROM n");
    sqlite3_close(db);
    expectFailure(ImportError::invalidFormat(u"macOS のユーザ辞書を読み取れませんでした。"));
  }
  fs::remove(database());
  {
    // The schema is intact but the table's leaf pages are garbage: the query starts, the rows break.
    sqlite3* db = open();
    run(db, "PRAGMA page_size=4096");
    makeTable(db);
    for (int i = 0; i < 50; ++i) run(db, "INSERT INTO ZTEXTREPLACEMENTENTRY (ZSHORTCUT, ZPHRASE) VALUES ('ながい', hex(randomblob(200)))");
    sqlite3_close(db);
    std::string bytes = testing::readFile(database());
    // Pages 1 to 3 (bytes 0 to 12287) stay whole, so the schema on page 1 still loads. The 50
    // phrases of 400 hex digits take 20,000 bytes and reach past that point. Rows read before the
    // damage are dropped with the error.
    for (size_t i = 3 * 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(0xA5);
    testing::writeFile(database(), bytes);
    expectFailure(ImportError::invalidFormat(u"macOS のユーザ辞書を読み取れませんでした。"));
  }
}

TEST_F(TextReplacementsReaderTest, ACopyThatCannotBeMadeFailsWithoutReadingInPlace) {
  sqlite3* db = open();
  makeTable(db);
  sqlite3_close(db);
  const auto before = snapshot(source_);
  try {
    // mkdtemp fails under a missing parent, so nothing is copied; that is no permission error and
    // becomes the copy message.
    readMacTextReplacements(database(), root_ / "no-such-folder");
    ADD_FAILURE();
  } catch (const ImportError& error) {
    EXPECT_EQ(error, ImportError::invalidFormat(u"macOS のユーザ辞書のファイルをコピーできませんでした。"));
  }
  EXPECT_EQ(snapshot(source_), before);
}

TEST_F(TextReplacementsReaderTest, MissingFileIsNotFoundUnlessTheFolderRefusesListing) {
  expectFailure(ImportError::notFound());
  if (geteuid() == 0) GTEST_SKIP() << "root lists every folder";
  ASSERT_EQ(chmod(source_.c_str(), 0), 0);
  expectFailure(ImportError::permissionDenied());
}

// The file's size can still be read, so the private folder already exists when the copy is
// refused; its destructor has to clear it while the exception leaves.
TEST_F(TextReplacementsReaderTest, UnreadableDatabaseIsPermissionDeniedAndLeavesNoFolder) {
  sqlite3* db = open();
  makeTable(db);
  sqlite3_close(db);
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  ASSERT_EQ(chmod(database().c_str(), 0), 0);
  expectFailure(ImportError::permissionDenied());
}

}  // namespace
}  // namespace norvanta
