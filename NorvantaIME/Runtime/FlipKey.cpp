/*
 * Converts the flip shortcuts to and from their stored names and tests a key press against one of
 * them. Name lookup goes through rawValue(), so both directions share one spelling.
 */
#include "NorvantaIME/Runtime/FlipKey.h"

#include "platform/KeyEvent.h"

namespace norvanta {

std::string_view rawValue(FlipKey key) {
  switch (key) {
    case FlipKey::controlSemicolon: return "ControlSemicolon";
    case FlipKey::controlQuote: return "ControlQuote";
    case FlipKey::controlShiftSpace: return "ControlShiftSpace";
  }
  // Reached only by a value outside the enum, which gets the name of the first shortcut.
  return "ControlSemicolon";
}

std::optional<FlipKey> flipKeyFromRawValue(std::string_view raw) {
  // Folds only A to Z, independent of the locale.
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  for (FlipKey key : kAllFlipKeys) {
    const std::string_view name = rawValue(key);
    if (name.size() != raw.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) same = lower(name[i]) == lower(raw[i]);
    if (same) return key;
  }
  return std::nullopt;
}

bool flipKeyMatches(FlipKey key, uint16_t keyCode, uint32_t modifierFlags) {
  // Masking first lets the equality tests below reject extra shortcut modifiers: Control with
  // Shift does not match controlSemicolon.
  const uint32_t held = modifierFlags & platform::kShortcutModifierMask;
  switch (key) {
    case FlipKey::controlSemicolon: return keyCode == 41 && held == platform::kControlFlag;
    case FlipKey::controlQuote: return keyCode == 39 && held == platform::kControlFlag;
    case FlipKey::controlShiftSpace:
      return keyCode == 49 && held == (platform::kControlFlag | platform::kShiftFlag);
  }
  return false;
}

}  // namespace norvanta
