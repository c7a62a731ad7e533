// Which model property each switch and picker of the settings window edits, the config.json key
// the change writes, how the value is written there, and when the control is disabled.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <string_view>
#include <vector>

namespace norvanta {

class SettingsModel;

struct SettingBinding {
  const char* tab;
  const char* section;
  const char* label;
  const char* key;
  // The property's current value as config.json holds it.
  std::function<nlohmann::json(const SettingsModel&)> encoded;
  // Moves the property to another value through its binding (a switch flips, a picker takes the
  // next choice), as a click would.
  std::function<void(SettingsModel&)> change;
  // None: always enabled.
  std::function<bool(const SettingsModel&)> enabled;

  bool isEnabled(const SettingsModel& model) const { return !enabled || enabled(model); }
};

// Every bound control of the general, conversion, English words and user dictionary tabs.
const std::vector<SettingBinding>& settingBindings();
// The binding of a config.json key; every key of the table has one.
const SettingBinding& settingBinding(std::string_view key);

}  // namespace norvanta
