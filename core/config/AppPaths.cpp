/*
 * Chooses the data folder from the environment, takes over the folder of the former name, and
 * closes the data folder to other users. Paths flow from UserDataFolder through Joined to the
 * folder choices, and DataDirectory keeps the first choice for the whole process. Migration gives
 * up when the data folder already exists, so it has to run before PrepareDataDirectory, which
 * creates it. Folder comparisons go through Comparable.
 */
#include "core/config/AppPaths.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/session/Log.h"
#include "platform/AtomicReplace.h"

namespace vastrel {
namespace fs = std::filesystem;
namespace {

fs::path Joined(std::string_view name) {
  const fs::path base = AppPaths::UserDataFolder();
  return base.empty() ? fs::path(name) : base / name;
}

// Absolute, normalised, without a trailing separator; symbolic links resolved
// where the folders exist, so two spellings of one place compare equal.
fs::path Comparable(const fs::path& p) {
  std::error_code ec;
  fs::path out = fs::absolute(p, ec);
  if (ec) out = p;
  out = out.lexically_normal();
  // A path such as /base/Tessaro/ has an empty last part after normalising; its parent is the same
  // folder without the slash. The root is left as it is.
  if (!out.has_filename() && out.has_parent_path() && out != out.root_path()) out = out.parent_path();
  // The weak form also accepts a path whose end does not exist yet, as is the case for the data
  // folder at migration.
  fs::path resolved = fs::weakly_canonical(out, ec);
  return ec ? out : resolved;
}

// The files the core keeps in the data directory, and the copies it makes of them.
bool IsOwnFile(std::string_view name) {
  static constexpr std::array<std::string_view, 13> files = {
      "config.json",  "model.json",   "conversions.json", "languages.json", "translations.json",
      "autodict.json", "userdict.txt", "snippets.json",    "vastrel.log",    "vastrel.log.old",
      "phrases.txt",  "crash.log",    "vastrel-import.json"};
  // Copies count as their originals: conversions.json.broken is tested as conversions.json.
  for (std::string_view suffix : {".broken", ".trimmed", ".before-restore"})
    if (name.ends_with(suffix)) name.remove_suffix(suffix.size());
  return std::find(files.begin(), files.end(), name) != files.end();
}

// Takes the group and other permissions away; links are never followed. True when it changed.
bool Narrow(const fs::path& p) {
  struct stat st {};
  // chmod follows links, so a link has to be ruled out first with lstat. Files of another owner
  // are passed over.
  if (::lstat(p.c_str(), &st) != 0 || S_ISLNK(st.st_mode) || st.st_uid != ::geteuid()) return false;
  if ((st.st_mode & 077) == 0) return false;
  // The mask clears the group and other bits and keeps the owner's and the special ones: 0644
  // becomes 0600, 0755 becomes 0700.
  return ::chmod(p.c_str(), st.st_mode & 07700) == 0;
}

int NarrowTree(const fs::path& folder) {
  int changed = Narrow(folder) ? 1 : 0;
  std::error_code ec;
  // An error ends the walk without throwing, and the count so far is returned.
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    changed += Narrow(it->path()) ? 1 : 0;
  return changed;
}

}  // namespace

bool AppPaths::PrepareDataDirectory(const fs::path& dataDirectory, std::string* error) {
  std::error_code ec;
  // Run at every session's creation: the parents are only looked at when they are missing.
  int made = ::mkdir(dataDirectory.c_str(), 0700);
  if (made != 0 && errno == ENOENT && dataDirectory.has_parent_path()) {
    // Parents made here get the usual permissions from the umask; the 0700 applies to the last
    // folder alone.
    fs::create_directories(dataDirectory.parent_path(), ec);
    made = ::mkdir(dataDirectory.c_str(), 0700);
  }
  if (made != 0 && errno != EEXIST) {
    if (error) *error = dataDirectory.string() + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  // EEXIST also comes back for a plain file, so the kind is checked here and reported as ENOTDIR.
  const int err = ::stat(dataDirectory.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
  if (err != 0) {
    if (error) *error = dataDirectory.string() + ": " + std::strerror(err);
    return false;
  }
  // A shared folder or the home folder given as the data directory keeps its permissions.
  const char* home = std::getenv("HOME");
  // A folder already closed needs no scan, so after the first narrowing later calls normally end
  // here.
  if ((st.st_mode & 077) == 0 || (st.st_mode & S_ISVTX) ||
      (home && *home && Comparable(home) == Comparable(dataDirectory)))
    return true;
  int changed = Narrow(dataDirectory) ? 1 : 0;
  for (const auto& entry : fs::directory_iterator(dataDirectory, ec)) {
    const std::string name = entry.path().filename().string();
    if (name == "dictionaries" || name == "pembrix") {
      changed += NarrowTree(entry.path());
    } else if (IsOwnFile(name)) {
      changed += Narrow(entry.path()) ? 1 : 0;
    }
  }
  if (changed > 0)
    Log::Info(fmt::format("データのフォルダー {} を本人だけが読み書きできるようにしました ({} 件)。",
                          dataDirectory.string(), changed));
  return true;
}

int AppPaths::SweepStaleTemporaries(const fs::path& dataDirectory, fs::file_time_type cutoff) {
  const int removed = platform::SweepStaleTemporaries(dataDirectory, IsOwnFile, cutoff);
  if (removed > 0)
    Log::Info(fmt::format("中断された書き込みの一時ファイルを {} 件消しました ({})。", removed, dataDirectory.string()));
  return removed;
}

fs::path AppPaths::UserDataFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && fs::path(xdg).is_absolute()) return xdg;
  if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".local" / "share";
  return {};
}

fs::path AppPaths::ChooseDataDirectory() {
  if (const char* dir = std::getenv("VASTREL_DATA_DIR"); dir && *dir) return fs::path(dir);
  return Joined(FolderName);
}

const fs::path& AppPaths::DataDirectory() {
  static const fs::path directory = ChooseDataDirectory();
  return directory;
}

fs::path AppPaths::OldDataDirectory() { return Joined(OldFolderName); }

fs::path AppPaths::VastrelDataDirectory() { return Joined(VastrelFolderName); }

bool AppPaths::MayTakeOverFrom(const fs::path& folder, const fs::path& dataDirectory) {
  const fs::path a = Comparable(folder);
  const fs::path b = Comparable(dataDirectory);
  // /base/Tessaro and /base/Tessaro/inner have different parents, so a folder is not moved into
  // itself.
  return a != b && a.parent_path() == b.parent_path();
}

void AppPaths::MigrateFromOldName() { MigrateFromOldName(OldDataDirectory(), DataDirectory()); }

void AppPaths::MigrateFromOldName(const fs::path& oldDirectory, const fs::path& dataDirectory) {
  try {
    std::error_code ec;
    // A failed check counts as an existing folder, so nothing is moved on doubt.
    if (fs::exists(dataDirectory, ec) || ec) return;
    if (!fs::is_directory(oldDirectory, ec)) return;
    if (!MayTakeOverFrom(oldDirectory, dataDirectory)) return;
    fs::rename(oldDirectory, dataDirectory);
    const fs::path oldLog = dataDirectory / "tessaro.log";
    // The rename replaces a vastrel.log that came along with the folder. If it throws, the folder
    // stays moved and a warning is logged.
    if (fs::exists(oldLog, ec)) fs::rename(oldLog, dataDirectory / "vastrel.log");
    Log::Info(fmt::format("旧名 (Tessaro) の設定と学習データを {} に移しました。", dataDirectory.string()));
  } catch (const std::exception& e) {
    Log::Warn(fmt::format("旧名 (Tessaro) の設定と学習データを移せませんでした: {}", e.what()));
  }
}

}  // namespace vastrel
