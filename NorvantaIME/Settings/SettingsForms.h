// The general and conversion tabs as plain values: sections of switches, a picker and buttons,
// each bound to the settings model, which saves every change at once. The rendering draws
// these rows and calls back into them; it holds no settings of its own.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "NorvantaIME/Runtime/FlipKey.h"
#include "NorvantaIME/Settings/Published.h"

namespace norvanta {

class SettingsModel;

// A switch with its title, an optional explanation under it, and when it can be changed.
struct SettingToggle {
  std::string title;
  std::optional<std::string> detail;
  Setting<bool>* value = nullptr;
  std::function<bool()> enabled;  // none: always

  bool isOn() const { return value->get(); }
  void setOn(bool on) const { *value = on; }
  bool isEnabled() const { return !enabled || enabled(); }
};

// The language-flip key picker: one choice per key, in the keys' order.
struct FlipKeyPicker {
  std::string label;
  Setting<FlipKey>* value = nullptr;
  std::function<bool()> enabled;

  static const char* title(FlipKey key);
  int selectedIndex() const;
  void select(int index) const;
  bool isEnabled() const { return !enabled || enabled(); }
};

struct FormButton {
  enum class Role { normal, destructive };
  std::string title;
  Role role = Role::normal;
  bool trailing = false;  // after the row's flexible space, at the right edge
  std::function<void()> action;
};

struct ButtonRow {
  std::vector<FormButton> buttons;
};

using FormItem = std::variant<SettingToggle, FlipKeyPicker, ButtonRow>;

struct FormSection {
  std::optional<std::string> header;
  std::optional<std::string> footer;
  std::vector<FormItem> items;
};

// The orange line under a form: the model's error message, or nothing (no room taken).
std::optional<std::string> errorBannerText(const SettingsModel& model);

std::vector<FormSection> generalSettingsSections(SettingsModel& model);

struct ResetConfirmation {
  static constexpr const char* title = "変換の学習をリセットしますか?";
  static constexpr const char* message =
      "今までに覚えた変換 (選んだ漢字の候補) をすべて忘れます。元に戻せません。英語と日本語の判定で覚えた語・ユーザー辞書は残ります。";
  static constexpr const char* resetButton = "リセット";
  static constexpr const char* cancelButton = "キャンセル";
};

// The conversion tab with its one piece of view state: whether the reset confirmation shows.
class ConversionSettingsForm final {
 public:
  // `resetLearning` forgets the engine's and the core's conversion learning.
  ConversionSettingsForm(SettingsModel& model, std::function<void()> resetLearning);

  std::vector<FormSection> sections();
  bool confirmReset() const { return confirmReset_; }
  // The confirmation closed: with "リセット" the learning is reset, with "キャンセル" nothing.
  void answerReset(bool reset);

 private:
  SettingsModel& model_;
  std::function<void()> resetLearning_;
  bool confirmReset_ = false;
};

}  // namespace norvanta
