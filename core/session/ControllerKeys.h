// The key classes the composition controller dispatches on.
#pragma once

#include <cstdint>
#include <optional>

#include "core/session/VirtualKeys.h"

namespace vastrel::ControllerKeys {

constexpr bool IsShift(int32_t vk) {
  return vk == VirtualKeys::Shift || vk == VirtualKeys::LShift || vk == VirtualKeys::RShift;
}
constexpr bool IsControl(int32_t vk) {
  return vk == VirtualKeys::Control || vk == VirtualKeys::LControl || vk == VirtualKeys::RControl;
}
// Control, Option and Command: the modifiers that make a key a shortcut.
constexpr bool IsCommandModifier(int32_t vk) { return VirtualKeys::IsModifier(vk) && !IsShift(vk); }
// Digits and ASCII punctuation: characters that start a composition as literal text.
constexpr bool StartsWithSymbol(char16_t c) {
  return c >= 0x21 && c <= 0x7E && !((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'));
}
// The editing keys Control gives while composing, as on the classic Japanese input methods.
constexpr std::optional<int32_t> ControlShortcut(int32_t vk) {
  switch (vk) {
    case 'H': return VirtualKeys::Back;
    case 'I': return VirtualKeys::F7;
    case 'O': return VirtualKeys::F10;
    case 'P': return VirtualKeys::F9;
    case 'U': return VirtualKeys::F6;
    default: return std::nullopt;
  }
}

}  // namespace vastrel::ControllerKeys
