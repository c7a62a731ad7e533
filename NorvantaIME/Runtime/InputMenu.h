// The input menu's titles and actions, and the menu actions that need no other subsystem.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "NorvantaIME/Runtime/InputControllerServices.h"
#include "platform/SystemLog.h"

namespace norvanta {

namespace menu_action {
inline constexpr const char* kOpenStats = "openStats:";
inline constexpr const char* kOpenSettings = "openSettings:";
inline constexpr const char* kOpenOnboarding = "openOnboarding:";
inline constexpr const char* kOpenWhatsNew = "openWhatsNew:";
inline constexpr const char* kCheckForUpdates = "checkForUpdates:";
inline constexpr const char* kOpenDataFolder = "openDataFolder:";
inline constexpr const char* kOpenReport = "openReport:";
}  // namespace menu_action

// The menu as it stands now: the statistics lines when there are any, then the fixed items,
// the update item only when updates are on and the report item only with a support address.
platform::Menu buildInputMenu(const InputControllerServices& services);
// Runs a menu action; unknown names do nothing.
void performInputMenuAction(const InputControllerServices& services, std::string_view action);

// Opens folders and web pages with xdg-open (an argument vector, never a shell), the settings and
// statistics windows through the openers the program installs, and the guides.
class DesktopMenuActions final : public InputMenuActions {
 public:
  explicit DesktopMenuActions(platform::SystemLog& log) : log_(log) {}
  // What the settings item does; without one it only logs (a build without windows).
  void setSettingsOpener(std::function<void()> opener) { settingsOpener_ = std::move(opener); }
  // What the statistics lines do; without one they only log.
  void setStatisticsOpener(std::function<void()> opener) { statisticsOpener_ = std::move(opener); }
  void showSettings() override;
  void showOnboarding() override;
  void showWhatsNewTutorial() override;
  void showStatistics() override;
  void checkForUpdates() override;
  void openFolder(const std::string& path) override;
  void openURL(const std::string& url) override;

 private:
  void open(const std::string& target);
  platform::SystemLog& log_;
  std::function<void()> settingsOpener_;
  std::function<void()> statisticsOpener_;
};

// Only absolute paths and web addresses are handed to the desktop.
bool isOpenableFolder(std::string_view path);
bool isOpenableURL(std::string_view url);

}  // namespace norvanta
