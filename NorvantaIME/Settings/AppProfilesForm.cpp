/*
 * Builds the rows and menus of the per-application tab from the overrides in the settings model
 * and the built-in table, and turns the user's choices back into overrides. The rows are plain
 * copies made anew on each call, so they must be fetched again after a change. Ids are compared
 * without regard to case, while the spelling first given is what gets stored and shown. Both ways
 * of adding pass over an id that already has an override, so they never replace the user's choice.
 * The list of running applications comes from matching the user's processes to desktop entries.
 */
#include "NorvantaIME/Settings/AppProfilesForm.h"

#include <unicode/coll.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "NorvantaIME/Runtime/AppProfiles.h"
#include "NorvantaIME/Settings/SettingsModel.h"

namespace norvanta {

namespace fs = std::filesystem;

namespace {

// Counts characters rather than bytes by skipping UTF-8 continuation bytes, whose top two bits are
// 10. "com.jetbrains.*" has length 15, and "あ*" has length 2 although it takes 4 bytes.
size_t patternLength(const std::string& s) {
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Built once, on first use, and kept for the process. The result is null when ICU cannot supply a
// Japanese collator, so callers need a fallback.
const icu::Collator* nameCollator() {
  static const std::unique_ptr<icu::Collator> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getJapanese(), status));
    if (U_FAILURE(status)) return std::unique_ptr<icu::Collator>();
    // Compares runs of digits by value, so "App 2" comes before "App 10".
    c->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    return c;
  }();
  return collator.get();
}

}  // namespace

// The presentations are static, so the returned reference and its strings stay valid for as long
// as the program runs.
const KindPresentation& kindPresentation(AppKind kind) {
  static const KindPresentation general{"一般", "text.alignleft", "format-justify-left",
                                        "日本語が基本。英単語は自動で見分けて英字にします。"};
  static const KindPresentation code{
      "コード", "chevron.left.forwardslash.chevron.right", "text-x-script",
      "英数が基本。コメント・文字列・AI への入力行の中だけ日本語にします。「かな」キーでその行は Enter まで日本語。"};
  static const KindPresentation disabled{"無効", "nosign", "action-unavailable",
                                         "Norvanta は何もしません (キーをすべてそのままアプリに渡します)。"};
  static const KindPresentation ai{
      "AI", "sparkles", "starred",
      "日本語が基本。ファイル名・コマンド・識別子・モデル名は英字のままにします。入力中の Enter は確定だけで、送信しません。"};
  switch (kind) {
    case AppKind::general: return general;
    case AppKind::code: return code;
    case AppKind::disabled: return disabled;
    case AppKind::ai: return ai;
  }
  // Reached only by a value outside the enumeration, which is then shown as general.
  return general;
}

// True only when a comes strictly before b. Names that collate as equal give false both ways, as
// the sorts here require.
bool precedesByName(const std::string& a, const std::string& b) {
  const icu::Collator* c = nameCollator();
  if (c == nullptr) return a < b;
  UErrorCode status = U_ZERO_ERROR;
  const auto order = c->compareUTF8(icu::StringPiece(a.data(), a.size()), icu::StringPiece(b.data(), b.size()), status);
  // If the comparison itself fails, plain byte order decides, as it does without a collator.
  return U_SUCCESS(status) ? order == UCOL_LESS : a < b;
}

std::string AppLabelModel::tooltip() const {
  return info.installed ? identifier : identifier + " (このMacには見つかりません)";
}

std::string OverrideRowModel::removeTooltip() const {
  // An application without a built-in row has no default kind of its own and goes back to general.
  return std::string("設定を消して既定 (") + kindPresentation(defaultKind.value_or(AppKind::general)).label + ") に戻す";
}

std::vector<AppKind> DefaultRowModel::changeChoices() const {
  std::vector<AppKind> choices;
  for (AppKind k : kKindChoiceOrder) {
    // The row's kind is the built-in one even while an override is active, so the menu always has
    // three choices.
    if (k != kind) choices.push_back(k);
  }
  return choices;
}

std::optional<std::string> DefaultRowModel::capsule() const {
  if (!overridden) return std::nullopt;
  return std::string("上の設定で「") + kindPresentation(*overridden).label + "」";
}

// The model, the look-up and the running list are not owned and must outlive the form; the running
// list may be null. The own id is lowered once here because runningAppChoices compares it with
// lowered ids.
AppProfilesForm::AppProfilesForm(SettingsModel& model, AppInfoLookup& info, RunningApplications* running,
                                 std::string ownIdentifier)
    : model_(model), info_(info), running_(running), ownIdentifier_(lowercased(ownIdentifier)) {}

// An exact row wins over any pattern, so the whole table is searched for one first. After that the
// longest matching pattern decides. "com.jetbrains.intellij" has no row and gets the kind of
// "com.jetbrains.*".
std::optional<AppKind> AppProfilesForm::builtInKind(const std::string& identifier) {
  const std::string id = lowercased(identifier);
  const auto& rows = AppProfiles::builtInKinds();
  for (const auto& [key, kind] : rows) {
    if (lowercased(key) == id) return kind;
  }
  std::optional<AppKind> best;
  size_t bestLength = 0;
  for (const auto& [key, kind] : rows) {
    if (key.empty() || key.back() != '*') continue;
    // Only the star is cut off and the dot stays, so "com.jetbrains" does not match the prefix
    // "com.jetbrains.".
    const std::string prefix = lowercased(key.substr(0, key.size() - 1));
    if (!id.starts_with(prefix)) continue;
    // Of equally long patterns the first met wins.
    if (const size_t length = patternLength(key); !best || length > bestLength) {
      best = kind;
      bestLength = length;
    }
  }
  return best;
}

// Scans all keys instead of using the map's own search, which would tell upper and lower case
// apart. A stored pattern matches only its own text, not the applications it covers.
std::optional<AppKind> AppProfilesForm::overrideKind(const std::string& identifier,
                                                     const std::map<std::string, AppKind>& overrides) {
  const std::string id = lowercased(identifier);
  for (const auto& [key, kind] : overrides) {
    if (lowercased(key) == id) return kind;
  }
  return std::nullopt;
}

// Code, AI and disabled defaults turn to general; general or no default turns to code. Adding an
// application therefore always has a visible effect.
AppKind AppProfilesForm::newOverrideKind(const std::string& identifier) {
  const auto builtIn = builtInKind(identifier);
  return !builtIn || *builtIn == AppKind::general ? AppKind::code : AppKind::general;
}

std::string AppProfilesForm::changeTitle(AppKind kind) {
  return std::string("「") + kindPresentation(kind).label + "」にする";
}

AppLabelModel AppProfilesForm::label(const std::string& id, bool dimmed) {
  return AppLabelModel{id, info_.appInfo(id), dimmed};
}

template <typename Pair>
void AppProfilesForm::sortByName(std::vector<Pair>& pairs) {
  // The comparison asks for the same names many times, which is cheap only because the look-up
  // keeps its first answers. The stable sort leaves equal names in their earlier order.
  std::stable_sort(pairs.begin(), pairs.end(), [this](const Pair& a, const Pair& b) {
    return precedesByName(info_.appInfo(a.first).name, info_.appInfo(b.first).name);
  });
}

std::vector<OverrideRowModel> AppProfilesForm::overrideRows() {
  std::vector<std::pair<std::string, AppKind>> pairs(model_.appProfiles->begin(), model_.appProfiles->end());
  sortByName(pairs);
  std::vector<OverrideRowModel> rows;
  for (const auto& [id, kind] : pairs) rows.push_back({label(id, false), kind, builtInKind(id)});
  return rows;
}

std::vector<DefaultRowModel> AppProfilesForm::defaultRows() {
  // A copy on purpose: sorting must not reorder the shared table, whose order settles ties between
  // equally long patterns.
  auto pairs = AppProfiles::builtInKinds();
  sortByName(pairs);
  std::vector<DefaultRowModel> rows;
  for (const auto& [id, kind] : pairs) {
    const auto overridden = overrideKind(id, model_.appProfiles.get());
    // An overridden row is dimmed but keeps its built-in kind. The override travels beside it for
    // the capsule.
    rows.push_back({label(id, overridden.has_value()), kind, overridden});
  }
  return rows;
}

// Leaves out processes without windows or id, this program itself, and applications that already
// have an override. Without a source of running applications the list is empty.
std::vector<RunningAppChoice> AppProfilesForm::runningAppChoices() {
  std::vector<RunningAppChoice> choices;
  if (running_ == nullptr) return choices;
  std::set<std::string> taken;
  for (const auto& app : running_->list()) {
    if (!app.regular || app.id.empty()) continue;
    const std::string lowered = lowercased(app.id);
    if (lowered == ownIdentifier_) continue;
    if (overrideKind(app.id, model_.appProfiles.get())) continue;
    // The first of several processes of one application wins.
    if (!taken.insert(lowered).second) continue;
    const AppInfo& info = info_.appInfo(app.id);
    // What the process reports about itself is preferred; the look-up fills in only an empty name
    // or icon.
    choices.push_back({app.id, app.name.empty() ? info.name : app.name, app.icon.empty() ? info.icon : app.icon});
  }
  std::stable_sort(choices.begin(), choices.end(),
                   [](const RunningAppChoice& a, const RunningAppChoice& b) { return precedesByName(a.name, b.name); });
  return choices;
}

void AppProfilesForm::setKind(const std::string& identifier, AppKind kind) { model_.setAppKind(kind, identifier); }

// Passing no kind is how the model is told to drop the override.
void AppProfilesForm::remove(const std::string& identifier) { model_.setAppKind(std::nullopt, identifier); }

// Each addition reaches the model before the next file is checked, so a file chosen twice, or two
// that differ only in the case of their id, add one override.
void AppProfilesForm::addApplications(const std::vector<std::string>& paths) {
  for (const auto& path : paths) {
    const auto entry = readDesktopEntry(path);
    if (!entry) {
      // Each failure replaces the message before it, so of several unreadable files the last one
      // is named.
      model_.errorMessage = fs::path(path).filename().string() + " の bundle ID を読めませんでした。";
      continue;
    }
    // Already set (also by an earlier file of this choice): kept as it is, without a message.
    if (overrideKind(entry->id, model_.appProfiles.get())) continue;
    model_.setAppKind(newOverrideKind(entry->id), entry->id);
  }
}

void AppProfilesForm::addRunningApp(const std::string& identifier) {
  // Checked again here because the override may have been set after the menu was built.
  if (overrideKind(identifier, model_.appProfiles.get())) return;
  model_.setAppKind(newOverrideKind(identifier), identifier);
}

// The default-built directory supplies its own list of folders, and no model or form object is
// needed.
std::vector<std::string> AppProfilesForm::applicationFolders() {
  std::vector<std::string> folders;
  const XdgApplicationDirectory desktop;
  for (const auto& f : desktop.folders()) folders.push_back(f.string());
  return folders;
}

std::vector<RunningApplication> DesktopRunningApplications::list() {
  std::map<std::string, const DesktopApplication*> byProgram;
  // Must stay alive to the end of the method, since byProgram holds pointers into it.
  const auto apps = directory_.all();
  for (const auto& app : apps) {
    // When two entries start the same program, emplace keeps the first and ignores the later one.
    if (!app.executable.empty()) byProgram.emplace(app.executable, &app);
  }
  std::vector<RunningApplication> running;
  const uid_t me = getuid();
  std::error_code ec;
  // The error_code forms keep a failing /proc walk from throwing. The loop then ends with what was
  // found so far.
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string pid = it->path().filename().string();
    // Only folders named entirely by digits are processes; /proc also holds entries such as "self"
    // and "meminfo".
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::error_code statError;
    struct stat info {};
    // Other users' processes are skipped by the owner of their folder. A process that ended in the
    // meantime fails the stat and is skipped too.
    if (::stat(it->path().c_str(), &info) != 0 || info.st_uid != me) continue;
    const fs::path exe = fs::read_symlink(it->path() / "exe", statError);
    // The link cannot be read for a process that has just ended or that denies access, and one
    // such process must not stop the search.
    if (statError) continue;
    auto found = byProgram.find(exe.filename().string());
    if (found == byProgram.end()) continue;
    // One item for each process, so an application may appear several times; runningAppChoices
    // merges them. Having a desktop entry is what makes it count as regular.
    running.push_back({found->second->id, true, found->second->name, found->second->icon});
  }
  return running;
}

}  // namespace norvanta
