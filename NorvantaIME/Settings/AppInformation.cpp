/*
 * Turns an application identifier into a display name, an icon and an installed mark.
 * AppInfoLookup tries its cache, then the application directory, which finds and reads a desktop
 * entry, then the table of known names, and last derives a name from the identifier itself. The
 * XDG directory goes through its folders in order, so an entry in an earlier folder hides the same
 * id in later ones. Folders are fixed at construction and cached answers are not refreshed, so an
 * application installed after its first lookup keeps the earlier answer.
 */
#include "NorvantaIME/Settings/AppInformation.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "NorvantaIME/Runtime/AppProfiles.h"

namespace norvanta {

namespace fs = std::filesystem;

namespace {

// Carriage returns go too, so files with CRLF line ends read like others. Text of blanks alone
// becomes empty.
std::string trimmedEntryText(std::string s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

std::vector<fs::path> splitFolders(const char* value, const char* fallback) {
  std::vector<fs::path> out;
  // A variable that is set but empty counts as unset.
  std::stringstream in(value != nullptr && *value != '\0' ? value : fallback);
  std::string part;
  while (std::getline(in, part, ':')) {
    // Empty and relative parts are dropped: "/usr/share::data" gives only
    // "/usr/share/applications".
    if (!part.empty() && part.front() == '/') out.push_back(fs::path(part) / "applications");
  }
  return out;
}

// "code --new-window %F" -> "code"; "/usr/bin/env FOO=1 prog" stays with env's own name.
std::string executableOf(const std::string& exec) {
  std::string program = exec.substr(0, exec.find(' '));
  if (!program.empty() && program.front() == '"') program = program.substr(1, program.find('"', 1) - 1);
  return fs::path(program).filename().string();
}

// The last non-empty part between dots; the whole text when there is none.
std::string lastComponent(const std::string& id) {
  // Works back from the end past empty parts. In "com.foo." the dot at 7 leaves nothing after it,
  // so end becomes 7; the next dot is at 3, and "foo" is returned.
  size_t end = id.size();
  while (end > 0) {
    const size_t dot = id.rfind('.', end - 1);
    const size_t start = dot == std::string::npos ? 0 : dot + 1;
    if (end > start) return id.substr(start, end - start);
    if (dot == std::string::npos) break;
    end = dot;
  }
  // Reached only by an empty text or one made of dots, which comes back unchanged.
  return id;
}

}  // namespace

std::optional<std::string> desktopEntryIdentifier(const fs::path& path) {
  const std::string name = path.filename().string();
  constexpr std::string_view suffix = ".desktop";
  // The length check also refuses a file named just ".desktop", whose id would be empty.
  if (name.size() <= suffix.size() || !name.ends_with(suffix)) return std::nullopt;
  return name.substr(0, name.size() - suffix.size());
}

std::optional<DesktopApplication> readDesktopEntry(const fs::path& path) {
  const auto id = desktopEntryIdentifier(path);
  if (!id) return std::nullopt;
  std::ifstream in(path);
  if (!in) return std::nullopt;
  DesktopApplication app;
  app.id = *id;
  app.path = path;
  std::string line, type, localName;
  bool inEntry = false, seenEntry = false, hidden = false;
  while (std::getline(in, line)) {
    line = trimmedEntryText(line);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      // Any other group header turns reading off, so a Name or Exec in a later group, such as a
      // desktop action, cannot replace the application's own.
      inEntry = line == "[Desktop Entry]";
      seenEntry = seenEntry || inEntry;
      continue;
    }
    if (!inEntry) continue;
    // Only the first "=" splits the line; "Exec=env A=1 prog" keeps "env A=1 prog" as its value.
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = trimmedEntryText(line.substr(0, eq));
    const std::string value = trimmedEntryText(line.substr(eq + 1));
    // When a key is repeated, the last line wins. A Name in another language, such as "Name[de]",
    // matches no branch and is ignored.
    if (key == "Type") type = value;
    else if (key == "Name") app.name = value;
    else if (key == "Name[ja]" || key == "Name[ja_JP]") localName = value;
    else if (key == "Icon") app.icon = value;
    else if (key == "Exec") app.executable = executableOf(value);
    else if ((key == "Hidden" || key == "NoDisplay") && value == "true") hidden = true;
  }
  // Decided only after the whole file, since Type, Hidden and NoDisplay may stand anywhere in the
  // group.
  if (!seenEntry || type != "Application" || hidden) return std::nullopt;
  // Applied after the loop so that the Japanese name wins whichever line came first; an entry
  // without a usable name shows its id.
  if (!localName.empty()) app.name = localName;
  if (app.name.empty()) app.name = app.id;
  return app;
}

XdgApplicationDirectory::XdgApplicationDirectory() {
  const char* home = std::getenv("HOME");
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  // A relative or empty XDG_DATA_HOME is passed over in favour of HOME. If neither is absolute,
  // only the shared folders are searched.
  if (dataHome != nullptr && *dataHome == '/') {
    folders_.push_back(fs::path(dataHome) / "applications");
  } else if (home != nullptr && *home == '/') {
    folders_.push_back(fs::path(home) / ".local/share/applications");
  }
  for (auto& f : splitFolders(std::getenv("XDG_DATA_DIRS"), "/usr/local/share:/usr/share")) folders_.push_back(f);
}

std::optional<DesktopApplication> XdgApplicationDirectory::find(const std::string& identifier) {
  // The identifier becomes a file name inside each folder, so one with a slash, which would point
  // to another place, finds nothing.
  if (identifier.empty() || identifier.find('/') != std::string::npos) return std::nullopt;
  for (const auto& folder : folders_) {
    const fs::path candidate = folder / (identifier + ".desktop");
    // With an error code, a folder that cannot be examined counts as not having the entry instead
    // of throwing.
    std::error_code ec;
    // The first folder that has the entry decides, also when it hides the application.
    if (fs::exists(candidate, ec)) return readDesktopEntry(candidate);
  }
  return std::nullopt;
}

std::vector<DesktopApplication> XdgApplicationDirectory::all() const {
  std::vector<DesktopApplication> apps;
  std::set<std::string> seen;
  for (const auto& folder : folders_) {
    std::error_code ec;
    // A missing or unreadable folder sets ec and ends only its own loop; the next folder is still
    // read.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const auto id = desktopEntryIdentifier(it->path());
      // The id is marked as seen before the entry is read, so a hidden entry in the user's folder
      // also keeps out a visible one further down, just as in find.
      if (!id || !seen.insert(*id).second) continue;
      if (auto app = readDesktopEntry(it->path())) apps.push_back(std::move(*app));
    }
  }
  return apps;
}

// Keys must be lower case, because appInfo lower-cases the identifier before it looks here. A key
// ending in "*" is compared as plain text: it answers for that very pattern, not for the
// identifiers the pattern covers.
const std::map<std::string, std::string>& knownAppNames() {
  static const std::map<std::string, std::string> names = [] {
    const std::pair<const char*, const char*> rows[] = {
        {"com.apple.dt.xcode", "Xcode"},
        {"com.microsoft.vscode", "Visual Studio Code"},
        {"com.microsoft.vscodeinsiders", "Visual Studio Code - Insiders"},
        {"com.vscodium", "VSCodium"},
        {"com.todesktop.230313mzl4w4u92", "Cursor"},
        {"com.exafunction.windsurf", "Windsurf"},
        {"dev.zed.zed", "Zed"},
        {"dev.zed.zed-preview", "Zed Preview"},
        {"com.jetbrains.*", "JetBrains の IDE (すべて)"},
        {"com.google.android.studio", "Android Studio"},
        {"com.sublimetext.4", "Sublime Text 4"},
        {"com.sublimetext.3", "Sublime Text 3"},
        {"com.panic.nova", "Nova"},
        {"com.apple.terminal", "ターミナル"},
        {"com.googlecode.iterm2", "iTerm2"},
        {"com.mitchellh.ghostty", "Ghostty"},
        {"com.github.wez.wezterm", "WezTerm"},
        {"dev.warp.warp-stable", "Warp"},
        {"dev.warp.warp", "Warp"},
        {"org.alacritty", "Alacritty"},
        {"io.alacritty", "Alacritty"},
        {"net.kovidgoyal.kitty", "kitty"},
        {"com.anthropic.claudefordesktop", "Claude"},
        {"com.openai.chat", "ChatGPT"},
        {"com.openai.codex", "Codex"},
        {"ai.perplexity.mac", "Perplexity"},
        // The desktop-entry ids the same editors and terminals have on Linux.
        {"code", "Visual Studio Code"},
        {"code-insiders", "Visual Studio Code - Insiders"},
        {"codium", "VSCodium"},
        {"cursor", "Cursor"},
        {"sublime_text", "Sublime Text"},
        {"org.gnome.terminal", "GNOME 端末"},
        {"org.gnome.console", "コンソール"},
        {"org.kde.konsole", "Konsole"},
        {"org.wezfurlong.wezterm", "WezTerm"},
        {"alacritty", "Alacritty"},
        {"kitty", "kitty"},
        {"foot", "foot"},
        {"xterm", "XTerm"},
        {"emacs", "Emacs"},
    };
    std::map<std::string, std::string> m;
    for (const auto& [id, name] : rows) m.emplace(id, name);
    return m;
  }();
  return names;
}

AppInfoLookup& AppInfoLookup::shared() {
  // Must come before the lookup, which keeps a reference to it; statics are destroyed in reverse
  // order, so the directory also outlives the lookup.
  static XdgApplicationDirectory directory;
  static AppInfoLookup lookup(directory);
  return lookup;
}

// The returned reference stays valid while other identifiers are added, because a std::map does
// not move its elements.
const AppInfo& AppInfoLookup::appInfo(const std::string& identifier) {
  if (auto it = cache_.find(identifier); it != cache_.end()) return it->second;
  AppInfo info;
  const bool pattern = !identifier.empty() && identifier.back() == '*';
  // Patterns never reach the desktop: no one application answers for them.
  std::optional<DesktopApplication> app = pattern ? std::nullopt : directory_.find(identifier);
  if (app) {
    info.name = app->name;
    // Drops the four characters of the ending, so "Foo.app" shows as "Foo".
    if (info.name.ends_with(".app")) info.name.resize(info.name.size() - 4);
    info.icon = app->icon.empty() ? kGenericApplicationIcon : app->icon;
    info.installed = true;
  } else {
    const auto& names = knownAppNames();
    if (auto it = names.find(lowercased(identifier)); it != names.end()) {
      info.name = it->second;
    } else if (pattern) {
      info.name = identifier + " で始まるアプリ";
    } else {
      // An unknown "org.example.Editor" is shown as "Editor".
      info.name = lastComponent(identifier);
    }
    info.icon = kGenericApplicationIcon;
    info.installed = false;
  }
  return cache_.emplace(identifier, std::move(info)).first->second;
}

}  // namespace norvanta
