#include "NorvantaIME/Setup/TextReplacementsReader.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <string>

#include "platform/Utf.h"

namespace norvanta {

namespace fs = std::filesystem;

namespace {

constexpr const char* kQuery =
    "SELECT ZSHORTCUT, ZPHRASE FROM ZTEXTREPLACEMENTENTRY WHERE ZWASDELETED IS NULL OR ZWASDELETED = 0";

ImportError formatError(std::u16string_view message) { return ImportError::invalidFormat(std::u16string(message)); }

// A folder only this user can enter (mkdtemp makes it 0700), removed with everything in it when
// the read ends, however it ends: the copy holds the user's private text.
class PrivateFolder final {
 public:
  explicit PrivateFolder(const fs::path& root, std::error_code& error) {
    std::string pattern = (root / (std::string(kImportFolderPrefix) + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) {
      error.assign(errno, std::generic_category());
      return;
    }
    path_ = pattern;
  }
  ~PrivateFolder() {
    if (!path_.empty()) removeTemporaryItem(path_);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Virtual-machine steps a read may take, in thousands: far more than half a million rows need,
// and an end to a database whose "table" is a view that never stops (the read runs at start-up).
constexpr int kStepBudgetThousands = 50'000;

struct Connection {
  sqlite3* db = nullptr;
  sqlite3_stmt* statement = nullptr;
  int thousandsLeft = kStepBudgetThousands;
  ~Connection() {
    sqlite3_finalize(statement);
    sqlite3_close_v2(db);
  }
};

std::u16string columnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  const int length = sqlite3_column_bytes(statement, column);
  return platform::utf8ToUtf16(std::string_view(text, static_cast<size_t>(length)));
}

}  // namespace

bool isPermissionError(const std::error_code& error) {
  return error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
}

void removeTemporaryItem(const fs::path& path) {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

fs::path userTemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::error_code error;
  if (tmp != nullptr && *tmp == '/' && fs::is_directory(tmp, error)) return tmp;
  return "/tmp";
}

ReadingWordPairs readTextReplacementsDatabase(const fs::path& copy) {
  Connection connection;
  // Read-only and never created: the copy is ours, but nothing here needs to change it.
  if (sqlite3_open_v2(copy.c_str(), &connection.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    throw formatError(u"macOS のユーザ辞書のデータベースを開けませんでした。");
  }
  // The file is someone else's: its schema may not call functions with side effects, and a
  // query over it runs for a bounded time.
  sqlite3_db_config(connection.db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(connection.db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_progress_handler(
      connection.db, 1000,
      [](void* left) -> int { return --*static_cast<int*>(left) < 0 ? 1 : 0; }, &connection.thousandsLeft);
  if (sqlite3_prepare_v2(connection.db, kQuery, -1, &connection.statement, nullptr) != SQLITE_OK) {
    throw formatError(u"macOS のユーザ辞書の形式が想定と違いました。");
  }
  ReadingWordPairs pairs;
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(connection.statement)) == SQLITE_ROW) {
    if (sqlite3_column_type(connection.statement, 0) == SQLITE_NULL ||
        sqlite3_column_type(connection.statement, 1) == SQLITE_NULL) {
      continue;
    }
    if (pairs.size() >= kMaxImportEntries) {
      step = SQLITE_TOOBIG;
      break;
    }
    pairs.emplace_back(columnText(connection.statement, 0), columnText(connection.statement, 1));
  }
  if (step != SQLITE_DONE) throw formatError(u"macOS のユーザ辞書を読み取れませんでした。");
  return pairs;
}

ReadingWordPairs readMacTextReplacements(const fs::path& database, const fs::path& temporaryRoot) {
  std::error_code error;
  if (!fs::exists(database, error)) {
    // A folder we may not list hides whether the file is there: that is a refusal, not absence.
    std::error_code listing;
    fs::directory_iterator probe(database.parent_path(), listing);
    if (listing && isPermissionError(listing)) throw ImportError::permissionDenied();
    if (error && isPermissionError(error)) throw ImportError::permissionDenied();
    throw ImportError::notFound();
  }
  PrivateFolder folder(temporaryRoot.empty() ? userTemporaryFolder() : temporaryRoot, error);
  const fs::path copy = folder.path() / "TextReplacements.db";
  if (!error) {
    // Side files that would not fit a real database are not copied either.
    for (const char* suffix : {"", "-wal", "-shm"}) {
      const fs::path source = database.string() + suffix;
      std::error_code missing;
      if (*suffix != '\0' && !fs::exists(source, missing)) continue;
      const auto size = fs::file_size(source, error);
      if (error) break;
      if (size > 4 * kMaxImportFileBytes) throw formatError(u"macOS のユーザ辞書を読み取れませんでした。");
      fs::copy_file(source, copy.string() + suffix, fs::copy_options::overwrite_existing, error);
      if (error) break;
    }
  }
  if (error) {
    if (isPermissionError(error)) throw ImportError::permissionDenied();
    throw formatError(u"macOS のユーザ辞書のファイルをコピーできませんでした。");
  }
  return readTextReplacementsDatabase(copy);
}

}  // namespace norvanta
