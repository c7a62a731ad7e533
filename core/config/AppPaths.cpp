#include "core/config/AppPaths.h"

#include <fmt/format.h>

#include <cstdlib>

#include "core/session/Log.h"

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
  if (!out.has_filename() && out.has_parent_path() && out != out.root_path()) out = out.parent_path();
  fs::path resolved = fs::weakly_canonical(out, ec);
  return ec ? out : resolved;
}

}  // namespace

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
  return a != b && a.parent_path() == b.parent_path();
}

void AppPaths::MigrateFromOldName() { MigrateFromOldName(OldDataDirectory(), DataDirectory()); }

void AppPaths::MigrateFromOldName(const fs::path& oldDirectory, const fs::path& dataDirectory) {
  try {
    std::error_code ec;
    if (fs::exists(dataDirectory, ec) || ec) return;
    if (!fs::is_directory(oldDirectory, ec)) return;
    if (!MayTakeOverFrom(oldDirectory, dataDirectory)) return;
    fs::rename(oldDirectory, dataDirectory);
    const fs::path oldLog = dataDirectory / "tessaro.log";
    if (fs::exists(oldLog, ec)) fs::rename(oldLog, dataDirectory / "vastrel.log");
    Log::Info(fmt::format("旧名 (Tessaro) の設定と学習データを {} に移しました。", dataDirectory.string()));
  } catch (const std::exception& e) {
    Log::Warn(fmt::format("旧名 (Tessaro) の設定と学習データを移せませんでした: {}", e.what()));
  }
}

}  // namespace vastrel
