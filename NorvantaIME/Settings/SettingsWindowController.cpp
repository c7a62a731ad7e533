/*
 * Showing the window reloads the settings model, allows an own window to the front, centres a
 * hidden window, activates the application and selects the tab, in that order. The selected index
 * is kept here and not in the rendering, so it outlasts hiding the window. It changes through
 * showTab() and tabSelected(), both of which keep the former tab when given something that is no
 * tab. Closing leaves the activation policy to the platform helper, which gets the closing
 * window's id so that this window does not count as still open.
 */
#include "NorvantaIME/Settings/SettingsWindowController.h"

#include "NorvantaIME/Settings/SettingsModel.h"
#include "platform/UserDefaults.h"

namespace norvanta {

const std::array<SettingsTab, 8>& settingsTabs() {
  // A row's position is the index passed to selectTab() and kept in selected_, so a moved row
  // renumbers the tabs.
  static const std::array<SettingsTab, 8> tabs = {{
      {"一般", "gearshape", "preferences-system", true, nullptr},
      {"変換", "character.book.closed", "accessories-dictionary", true, nullptr},
      {"英単語", "textformat.abc", "format-text-bold", true, nullptr},
      {"ユーザー辞書", "book", "x-office-address-book", true, nullptr},
      {"定型文", "text.bubble", "insert-text", true, nullptr},
      {"アプリ", "square.grid.2x2", "applications-other", true, nullptr},
      {"記録", "chart.bar", "x-office-spreadsheet", true, nullptr},
      {"このアプリについて", "info.circle", "help-about", true, nullptr},
  }};
  return tabs;
}

int settingsTabIndex(std::string_view label) {
  const auto& tabs = settingsTabs();
  for (size_t i = 0; i < tabs.size(); ++i) {
    if (label == tabs[i].label) return static_cast<int>(i);
  }
  return -1;
}

void SettingsWindowController::showSettings() {
  // Every tab shows what the files hold now, also what the core or a registration changed
  // while the window was hidden.
  if (services_.model != nullptr) services_.model->load();
  platform::allowOwnWindowToFront(services_.windows, services_.noteOwnWindowShown);
  if (surface_ == nullptr) return;
  // A visible window keeps its place.
  if (!surface_->isVisible()) surface_->center();
  if (services_.windows != nullptr) services_.windows->activateIgnoringOtherApps();
  surface_->selectTab(selected_);
  surface_->makeKeyAndOrderFront();
  surface_->orderFrontRegardless();
}

void SettingsWindowController::showTab(std::string_view label) {
  showSettings();
  // The surface hears two selections: from tab 0, "記録" sends 0 inside showSettings() and 6 below.
  const int index = settingsTabIndex(label);
  if (index < 0) return;
  selected_ = index;
  if (surface_ != nullptr) surface_->selectTab(index);
}

void SettingsWindowController::tabSelected(int index) {
  // With eight tabs 0 to 7 pass; showSettings() hands selected_ on unchecked.
  if (index >= 0 && index < static_cast<int>(settingsTabs().size())) selected_ = index;
}

void SettingsWindowController::windowWillClose() {
  if (services_.windows == nullptr) return;
  // Another own window (a guide, the statistics) still open keeps the policy.
  platform::returnToBackgroundUnlessTitledWindowShows(*services_.windows, surface_ != nullptr ? surface_->windowId() : 0);
}

bool SettingsWindowController::whatsNewPromptInitially(const platform::UserDefaults& defaults) {
  // The stored flag is the negative one, so a key that was never written reads false and the
  // prompt starts on.
  return !defaults.boolValue("WhatsNewPromptDisabled");
}

}  // namespace norvanta
