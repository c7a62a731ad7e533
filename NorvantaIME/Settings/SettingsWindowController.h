// The settings window without its toolkit: the eight tabs, which one is selected, bringing the
// window to the front, and the activation policy around it. The rendering (a Qt window) is a
// SettingsWindowSurface the controller drives; it reports its own closing back.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "NorvantaIME/Runtime/AutoDictionaryNotifier.h"
#include "platform/WindowList.h"

namespace platform {
class UserDefaults;
}

namespace norvanta {

class SettingsModel;

struct SettingsTab {
  const char* label;
  const char* symbol;     // the symbol name the design uses for the tab's picture
  const char* iconName;   // its freedesktop icon-theme name
  bool built;             // false: a page that says what it will hold
  const char* placeholder;
};

inline constexpr int kSettingsContentWidth = 560;
inline constexpr const char* kSettingsFrameAutosaveName = "NorvantaSettings";

// The tabs in their order.
const std::array<SettingsTab, 8>& settingsTabs();
// The first tab with exactly this label, or -1.
int settingsTabIndex(std::string_view label);

class SettingsWindowSurface {
 public:
  virtual ~SettingsWindowSurface() = default;
  virtual bool isVisible() const = 0;
  virtual void center() = 0;
  virtual void makeKeyAndOrderFront() = 0;
  virtual void orderFrontRegardless() = 0;
  virtual void selectTab(int index) = 0;
  // The window's entry in the window list.
  virtual uint64_t windowId() const = 0;
};

// Also where a registration notice's click leads.
class SettingsWindowController final : public SettingsTabs {
 public:
  struct Services {
    SettingsModel* model = nullptr;
    platform::WindowList* windows = nullptr;
    // Tells the input-source keeper that an own window comes to the front now, so the input
    // source change that follows is not taken for the user's.
    std::function<void()> noteOwnWindowShown;
  };
  explicit SettingsWindowController(Services services) : services_(std::move(services)) {}
  SettingsWindowController(const SettingsWindowController&) = delete;
  SettingsWindowController& operator=(const SettingsWindowController&) = delete;

  // The rendering; none while the toolkit cannot show windows.
  void attach(SettingsWindowSurface* surface) { surface_ = surface; }
  SettingsWindowSurface* surface() const { return surface_; }

  // Re-reads the settings and brings the window to the front on the tab selected last.
  void showSettings();
  void showEnglishWords() override { showTab("英単語"); }
  void showUserDictionary() override { showTab("ユーザー辞書"); }
  void showStatistics() { showTab("記録"); }
  // showSettings(), then the first tab with exactly this label; an unknown label keeps the tab.
  void showTab(std::string_view label);

  // The user (or the rendering) changed the tab.
  void tabSelected(int index);
  int selectedTab() const { return selected_; }

  // The window is about to close: without another visible titled window of ours the
  // application returns to the prohibited policy.
  void windowWillClose();

  // The about tab's what's-new prompt switch as it starts: on unless the user turned it off.
  static bool whatsNewPromptInitially(const platform::UserDefaults& defaults);

 private:
  Services services_;
  SettingsWindowSurface* surface_ = nullptr;
  int selected_ = 0;
};

}  // namespace norvanta
