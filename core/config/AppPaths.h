// AppPaths: where the core keeps its files. The data directory is fixed at first
// use: VASTREL_DATA_DIR when set and non-empty, else the per-user application-data
// folder ($XDG_DATA_HOME, else ~/.local/share) plus "Norvanta".
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vastrel {

class AppPaths final {
 public:
  AppPaths() = delete;

  static constexpr std::string_view FolderName = "Norvanta";
  static constexpr std::string_view OldFolderName = "Tessaro";
  static constexpr std::string_view VastrelFolderName = "Vastrel";

  // Chosen once per process; a changed environment takes effect at the next start.
  static const std::filesystem::path& DataDirectory();
  // The former name's folder and the earlier product's folder, under the per-user
  // folder; neither follows VASTREL_DATA_DIR. Computed at each use.
  static std::filesystem::path OldDataDirectory();
  static std::filesystem::path VastrelDataDirectory();

  static std::filesystem::path ConfigFile() { return In("config.json"); }
  static std::filesystem::path ModelFile() { return In("model.json"); }
  static std::filesystem::path ConversionHistoryFile() { return In("conversions.json"); }
  static std::filesystem::path LanguageMemoryFile() { return In("languages.json"); }
  static std::filesystem::path TranslationHistoryFile() { return In("translations.json"); }
  static std::filesystem::path AutoDictionaryFile() { return In("autodict.json"); }
  static std::filesystem::path UserDictionaryFile() { return In("userdict.txt"); }
  static std::filesystem::path SnippetsFile() { return In("snippets.json"); }
  static std::filesystem::path LogFile() { return In("vastrel.log"); }
  static std::filesystem::path UserDictionaryDirectory() { return In("dictionaries"); }
  static std::filesystem::path PhraseHistoryFile() { return In("phrases.txt"); }
  static std::filesystem::path CrashLogFile() { return In("crash.log"); }

  // Creates the data directory (and missing parents) private to the user, and closes an
  // existing one that others may read: the folder loses its group and other permissions,
  // and so do the core's own files in it and everything in its own subfolders
  // ("dictionaries", "pembrix"), with one log line. Files the core does not know, a shared
  // folder (sticky, like /tmp) and the home folder itself are left alone. False with
  // `error` set when the folder cannot be created.
  static bool PrepareDataDirectory(const std::filesystem::path& dataDirectory, std::string* error = nullptr);

  // Removes the core's files' temporaries ("config.json.tmp-XXXXXX") that a write cut off between
  // creating and renaming left directly in `dataDirectory`, when last modified before `cutoff`;
  // anything else, and a temporary a running write may still own, stays. The number removed.
  static int SweepStaleTemporaries(const std::filesystem::path& dataDirectory,
                                   std::filesystem::file_time_type cutoff);

  // The one-time move of the former name's folder; never fails outward.
  static void MigrateFromOldName();

  // What the environment selects now (DataDirectory caches its first answer).
  static std::filesystem::path ChooseDataDirectory();
  // $XDG_DATA_HOME when absolute, else $HOME/.local/share; empty when neither is known.
  static std::filesystem::path UserDataFolder();
  // Whether data may be taken over from `folder` into `dataDirectory`: only from a
  // sibling, so an overridden data directory never swallows the user's real folders.
  static bool MayTakeOverFrom(const std::filesystem::path& folder, const std::filesystem::path& dataDirectory);
  // The move with explicit folders, for callers and tests that pick their own.
  static void MigrateFromOldName(const std::filesystem::path& oldDirectory,
                                 const std::filesystem::path& dataDirectory);

 private:
  static std::filesystem::path In(std::string_view name) { return DataDirectory() / name; }
};

}  // namespace vastrel
