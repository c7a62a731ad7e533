// A key-down event as the input-method framework hands it over: macOS key code, texts, flags.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// Modifier flags in the framework's bit positions.
enum ModifierFlag : uint32_t {
  kCapsLockFlag = 1u << 16,
  kShiftFlag = 1u << 17,
  kControlFlag = 1u << 18,
  kOptionFlag = 1u << 19,
  kCommandFlag = 1u << 20,
  kFunctionFlag = 1u << 23,
};

// The four modifiers that count for shortcuts and the core.
inline constexpr uint32_t kShortcutModifierMask = kShiftFlag | kControlFlag | kOptionFlag | kCommandFlag;

struct KeyEvent {
  uint16_t keyCode = 0;
  std::u16string characters;
  std::u16string charactersIgnoringModifiers;
  uint32_t modifierFlags = 0;
};

}  // namespace platform
