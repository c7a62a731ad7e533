/*
 * Builds the input menu from what the services offer and carries out the item a user picks. Each
 * item holds an action string; performInputMenuAction matches that string and calls the
 * InputMenuActions object in the services, and the controller's two methods only forward to these
 * functions. DesktopMenuActions is the desktop side: it runs installed openers, shows the guides,
 * starts the update check, or checks a folder or address before starting xdg-open with it.
 */
#include "NorvantaIME/Runtime/InputMenu.h"

#include <spawn.h>
#include <sys/wait.h>

#include <thread>
#include <vector>

#include "NorvantaIME/Guidance/OnboardingGuide.h"
#include "NorvantaIME/Guidance/WhatsNewGuide.h"
#include "NorvantaIME/Runtime/InputController.h"
#include "NorvantaIME/Setup/Updater.h"

// Handed to xdg-open so that it runs with this process's environment.
extern char** environ;

namespace norvanta {

namespace {

platform::MenuItem item(const char* title, const char* action) {
  platform::MenuItem entry;
  entry.title = title;
  entry.action = action;
  return entry;
}

}  // namespace

platform::Menu buildInputMenu(const InputControllerServices& services) {
  platform::Menu menu;
  if (services.statistics) {
    auto lines = services.statistics->menuItems(menu_action::kOpenStats);
    // The separator is added only along with statistics lines, so a menu without them doesn't
    // start with one.
    if (!lines.empty()) {
      for (auto& line : lines) {
        // Statistics lines carry no keyboard shortcut, whatever menuItems set.
        line.keyEquivalent.clear();
        menu.items.push_back(std::move(line));
      }
      menu.items.push_back(platform::MenuItem::makeSeparator());
    }
  }
  menu.items.push_back(item("Norvanta 設定…", menu_action::kOpenSettings));
  menu.items.push_back(item("ようこそ / 使い方…", menu_action::kOpenOnboarding));
  menu.items.push_back(item("新しい機能…", menu_action::kOpenWhatsNew));
  if (services.updatesEnabled) menu.items.push_back(item("アップデートを確認…", menu_action::kCheckForUpdates));
  menu.items.push_back(item("Norvanta のデータフォルダを開く (設定・ユーザー辞書)", menu_action::kOpenDataFolder));
  if (services.supportURL) menu.items.push_back(item("不具合の報告・提案…", menu_action::kOpenReport));
  return menu;
}

// Compares by content, so an action string from anywhere matches if its text is equal. Without a
// menuActions object every action is ignored.
void performInputMenuAction(const InputControllerServices& services, std::string_view action) {
  InputMenuActions* actions = services.menuActions;
  if (actions == nullptr) return;
  if (action == menu_action::kOpenSettings) {
    actions->showSettings();
  } else if (action == menu_action::kOpenOnboarding) {
    actions->showOnboarding();
  } else if (action == menu_action::kOpenWhatsNew) {
    actions->showWhatsNewTutorial();
  } else if (action == menu_action::kOpenStats) {
    actions->showStatistics();
  } else if (action == menu_action::kCheckForUpdates) {
    actions->checkForUpdates();
  } else if (action == menu_action::kOpenDataFolder) {
    if (!services.core) return;
    // A data directory that is absent or empty opens nothing.
    if (auto folder = services.core->dataDirectory(); folder && !folder->empty()) actions->openFolder(*folder);
  } else if (action == menu_action::kOpenReport) {
    if (services.supportURL) actions->openURL(*services.supportURL);
  }
}

platform::Menu NorvantaInputController::menu() { return buildInputMenu(services_); }

void NorvantaInputController::performMenuAction(const std::string& action) {
  performInputMenuAction(services_, action);
}

// The leading slash also rules out names such as "-n" that xdg-open would read as an option.
// Whether the folder exists is not checked.
bool isOpenableFolder(std::string_view path) {
  return !path.empty() && path.front() == '/' && path.find('\n') == std::string_view::npos;
}

bool isOpenableURL(std::string_view url) {
  // Blanks and line breaks are refused anywhere in the address, not just at its ends.
  if (url.find_first_of(" \t\r\n") != std::string_view::npos) return false;
  return (url.starts_with("https://") && url.size() > 8) || (url.starts_with("http://") && url.size() > 7);
}

void DesktopMenuActions::showSettings() {
  if (settingsOpener_) {
    settingsOpener_();
    return;
  }
  log_.write("設定ウィンドウはこの環境では開けません");
}
// Without a display the guides log why they did not open.
void DesktopMenuActions::showOnboarding() { OnboardingGuide::shared().show(); }
void DesktopMenuActions::showWhatsNewTutorial() { WhatsNewGuide::shared().showAllEntries(); }
void DesktopMenuActions::showStatistics() {
  if (statisticsOpener_) {
    statisticsOpener_();
    return;
  }
  log_.write("入力の記録ウィンドウはこの環境では開けません");
}
void DesktopMenuActions::checkForUpdates() { Updater::shared().checkForUpdates(); }

void DesktopMenuActions::openFolder(const std::string& path) {
  if (!isOpenableFolder(path)) {
    log_.write("開けないフォルダです: " + path);
    return;
  }
  open(path);
}

void DesktopMenuActions::openURL(const std::string& url) {
  if (!isOpenableURL(url)) {
    log_.write("開けないアドレスです: " + url);
    return;
  }
  open(url);
}

void DesktopMenuActions::open(const std::string& target) {
  // Targets are absolute paths or web addresses, so none can be read as an option.
  std::vector<std::string> arguments = {"xdg-open", target};
  std::vector<char*> argv;
  // argv points into the strings of `arguments`, so that vector must not change or go away before
  // the spawn call returns.
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp looks xdg-open up in PATH and returns an error number instead of setting errno.
  // On failure there is no child to wait for.
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv.data(), environ) != 0) {
    log_.write("xdg-open を起動できません: " + target);
    return;
  }
  // Reaped in the background so no zombie stays; the opener's result is not ours to judge.
  std::thread([pid] {
    int status = 0;
    // Works on a copy of pid, because open() has usually returned by the time the child ends.
    waitpid(pid, &status, 0);
  }).detach();
}

}  // namespace norvanta
