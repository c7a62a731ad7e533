// Display name, icon and "installed" mark of an application identifier (or of a pattern ending
// in "*"), for the per-application tab; answers are kept for the life of the process.
// On Linux an application's identifier is its desktop-entry id (the file name of its
// ".desktop" entry without the suffix), which is also what Wayland and X11 clients report.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace norvanta {

struct AppInfo {
  std::string name;
  std::string icon;  // an icon-theme name or an absolute image path
  bool installed = false;
  bool operator==(const AppInfo&) const = default;
};

// The icon-theme name of the generic application icon.
inline constexpr const char* kGenericApplicationIcon = "application-x-executable";

// An application entry as the desktop knows it.
struct DesktopApplication {
  std::string id;           // desktop-entry id
  std::filesystem::path path;
  std::string name;         // Name (the Japanese one when there is one)
  std::string icon;         // Icon, may be empty
  std::string executable;   // the program name of Exec, without folder and arguments
};

// Reads one desktop entry; nothing when the file is not a readable, shown application entry.
std::optional<DesktopApplication> readDesktopEntry(const std::filesystem::path& path);
// The desktop-entry id of a file: its name without ".desktop"; nothing for other files.
std::optional<std::string> desktopEntryIdentifier(const std::filesystem::path& path);

class ApplicationDirectory {
 public:
  virtual ~ApplicationDirectory() = default;
  // The installed application with this identifier, if any.
  virtual std::optional<DesktopApplication> find(const std::string& identifier) = 0;
};

// The "applications" folders of $XDG_DATA_HOME and $XDG_DATA_DIRS, the user's first.
class XdgApplicationDirectory final : public ApplicationDirectory {
 public:
  XdgApplicationDirectory();
  explicit XdgApplicationDirectory(std::vector<std::filesystem::path> folders) : folders_(std::move(folders)) {}
  std::optional<DesktopApplication> find(const std::string& identifier) override;
  const std::vector<std::filesystem::path>& folders() const { return folders_; }
  // Every shown application entry, the first of each id.
  std::vector<DesktopApplication> all() const;

 private:
  std::vector<std::filesystem::path> folders_;
};

// The names of applications that are not installed here: the 26 identifiers of the built-in
// kinds, lower-cased, then the ids Linux desktops give the same kinds of application.
const std::map<std::string, std::string>& knownAppNames();

class AppInfoLookup final {
 public:
  explicit AppInfoLookup(ApplicationDirectory& directory) : directory_(directory) {}
  // Over the desktop's application folders; main thread only.
  static AppInfoLookup& shared();

  // Cached by the identifier exactly as given: two spellings are two entries.
  const AppInfo& appInfo(const std::string& identifier);

 private:
  ApplicationDirectory& directory_;
  std::map<std::string, AppInfo> cache_;
};

}  // namespace norvanta
