// Backup: packs the settings, learning files, user dictionary, snippets and user
// word lists of a data directory into one JSON document, and restores them.
#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vastrel {

class BackupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct BackupContents {
  std::string Created;
  std::string App;
  std::vector<std::string> Names;
};

class Backup final {
 public:
  Backup() = delete;

  static constexpr std::string_view Format = "vastrel-backup";
  static constexpr int FormatVersion = 1;
  static constexpr std::array<std::string_view, 7> RootFiles = {"config.json",       "model.json",
                                                                "conversions.json",  "translations.json",
                                                                "languages.json",    "userdict.txt",
                                                                "snippets.json"};
  static constexpr std::string_view NotABackupMessage = "Vastrel のバックアップのファイルではありません。";

  // Root files that exist, then "dictionaries/" + each ".txt" file directly in that
  // folder, sorted by name so a backup of the same folder is always the same.
  static std::vector<std::string> TargetFiles(const std::filesystem::path& dataDirectory);

  struct Created {
    std::string Document;
    int Count = 0;
  };
  // Throws when a listed file cannot be read.
  static Created Create(const std::filesystem::path& dataDirectory, std::optional<std::string_view> appVersion,
                        std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
  static BackupContents Inspect(std::string_view content);
  // Writes every restorable file of the document into the directory, each through
  // a temporary file and a rename, keeping the file it replaces as ".before-restore".
  // Returns the count written; stops with an exception at the first bad member.
  static int Restore(std::string_view content, const std::filesystem::path& dataDirectory);
  static bool IsRestorableName(std::string_view name);
};

}  // namespace vastrel
