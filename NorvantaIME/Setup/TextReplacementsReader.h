// The macOS text-replacement database ("TextReplacements.db", SQLite). It is never opened where it
// lies: the database and its side files are copied into a private temporary folder, the copy is
// read with one fixed query, and the folder is removed again on every path.
#pragma once

#include <filesystem>
#include <system_error>

#include "NorvantaIME/Setup/ImportFileReader.h"

namespace norvanta {

// (shortcut, phrase) of the entries not marked deleted, in row order. Throws ImportError.
// `temporaryRoot` is where the private folder is made (the user's temporary folder by default).
ReadingWordPairs readMacTextReplacements(const std::filesystem::path& database,
                                         const std::filesystem::path& temporaryRoot = {});
// Reads an already copied database. Throws ImportError (invalidFormat).
ReadingWordPairs readTextReplacementsDatabase(const std::filesystem::path& copy);
// Access refused (EACCES or EPERM).
bool isPermissionError(const std::error_code& error);
// Removes a file or folder; failures are ignored.
void removeTemporaryItem(const std::filesystem::path& path);
// $TMPDIR when it names a folder, else /tmp.
std::filesystem::path userTemporaryFolder();

// The prefix of the private folders, so a test can tell that none is left behind.
inline constexpr const char* kImportFolderPrefix = "Norvanta-import-";

}  // namespace norvanta
