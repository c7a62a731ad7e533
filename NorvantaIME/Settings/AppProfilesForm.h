// The per-application tab as plain values: the user's overrides, the built-in table with a way
// to override each row, and adding applications from a file chooser or from the running ones.
// Every change goes through SettingsModel::setAppKind, which saves config.json at once.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "NorvantaIME/Runtime/AppKind.h"
#include "NorvantaIME/Settings/AppInformation.h"

namespace norvanta {

class SettingsModel;

struct KindPresentation {
  const char* label;
  const char* symbol;    // the symbol name the design uses
  const char* iconName;  // its freedesktop icon-theme name
  const char* description;
};
const KindPresentation& kindPresentation(AppKind kind);
// The order of the kind picker and of the "変更" menu.
inline constexpr std::array<AppKind, 4> kKindChoiceOrder = {AppKind::code, AppKind::ai, AppKind::general,
                                                            AppKind::disabled};

// A running application that could be added.
struct RunningApplication {
  std::string id;
  bool regular = true;  // has windows of its own (not a background helper)
  std::string name;     // may be empty
  std::string icon;     // may be empty
};

class RunningApplications {
 public:
  virtual ~RunningApplications() = default;
  // In the order the system lists them.
  virtual std::vector<RunningApplication> list() = 0;
};

// The user's processes matched to desktop entries by program name.
class DesktopRunningApplications final : public RunningApplications {
 public:
  explicit DesktopRunningApplications(XdgApplicationDirectory& directory) : directory_(directory) {}
  std::vector<RunningApplication> list() override;

 private:
  XdgApplicationDirectory& directory_;
};

struct AppLabelModel {
  std::string identifier;
  AppInfo info;
  bool dimmed = false;
  bool faded() const { return dimmed || !info.installed; }  // icon at opacity 0.55
  std::string tooltip() const;
};

struct OverrideRowModel {
  AppLabelModel label;
  AppKind kind;
  std::optional<AppKind> defaultKind;
  std::string removeTooltip() const;
};

struct DefaultRowModel {
  AppLabelModel label;
  AppKind kind;
  std::optional<AppKind> overridden;
  // The "変更" menu: every kind but the row's own, in choice order.
  std::vector<AppKind> changeChoices() const;
  // "上の設定で「…」" while overridden.
  std::optional<std::string> capsule() const;
};

struct RunningAppChoice {
  std::string id;
  std::string name;
  std::string icon;
};

class AppProfilesForm final {
 public:
  static constexpr const char* kOverridesHeader = "アプリごとの設定";
  static constexpr const char* kOverridesFooter =
      "ここで決めた種類が既定の一覧より優先されます。変更はすぐ保存され、次のキー入力から効きます。";
  static constexpr const char* kEmptyTitle = "まだ設定したアプリはありません";
  static constexpr const char* kEmptyDetail = "下のボタンでアプリを追加すると、アプリごとに入力のしかたを変えられます。";
  static constexpr const char* kAddButton = "アプリを追加…";
  static constexpr const char* kRunningMenu = "起動中のアプリから追加";
  static constexpr const char* kNoRunningApps = "追加できるアプリはありません";
  static constexpr const char* kDefaultsHeader = "既定の一覧";
  static constexpr const char* kDefaultsFooter =
      "コードエディター・IDE・ターミナルは、はじめから「コード」、Claude・ChatGPT などの AI のチャットアプリは「AI」になっています。ここに無いアプリは「一般」です。変えたいとき (AI の扱いをやめたいときは「一般」に) は「変更」から種類を選びます。";
  static constexpr const char* kChangeMenu = "変更";
  static constexpr const char* kPickerLabel = "種類";
  static constexpr const char* kPanelTitle = "アプリを追加";
  static constexpr const char* kPanelPrompt = "追加";
  static constexpr const char* kPanelMessage = "Norvanta の種類を設定するアプリを選んでください。";

  // `ownIdentifier`: this program's own id, never offered for adding.
  AppProfilesForm(SettingsModel& model, AppInfoLookup& info, RunningApplications* running,
                  std::string ownIdentifier);

  static std::optional<AppKind> builtInKind(const std::string& identifier);
  static std::optional<AppKind> overrideKind(const std::string& identifier,
                                             const std::map<std::string, AppKind>& overrides);
  // An added application always turns away from its default.
  static AppKind newOverrideKind(const std::string& identifier);
  static std::string changeTitle(AppKind kind);

  std::vector<OverrideRowModel> overrideRows();
  std::vector<DefaultRowModel> defaultRows();
  std::vector<RunningAppChoice> runningAppChoices();

  void setKind(const std::string& identifier, AppKind kind);
  void remove(const std::string& identifier);
  // The files chosen in the file chooser, in its order: desktop entries become overrides; a file
  // without an id sets the error line and the others are still added.
  void addApplications(const std::vector<std::string>& paths);
  void addRunningApp(const std::string& identifier);

  // The folders the file chooser starts in.
  static std::vector<std::string> applicationFolders();

 private:
  AppLabelModel label(const std::string& id, bool dimmed);
  // Ascending by display name, in the desktop's order for file names.
  template <typename Pair>
  void sortByName(std::vector<Pair>& pairs);

  SettingsModel& model_;
  AppInfoLookup& info_;
  RunningApplications* running_;
  std::string ownIdentifier_;
};

// Text comparison as a file manager orders names (numbers by value), for Japanese users.
bool precedesByName(const std::string& a, const std::string& b);

}  // namespace norvanta
