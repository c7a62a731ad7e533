/*
 * Looks a key up by its key code first and turns to its characters only when that table has no
 * entry, so Return, the arrows and the listed function keys give the same code whatever characters
 * the event carries.
 */
#include "NorvantaIME/Runtime/VirtualKeys.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace norvanta {
namespace {

std::optional<int> byKeyCode(uint16_t keyCode) {
  switch (keyCode) {
    case 36: case 76: return 13;  // Return, keypad Enter
    case 48: return 9;
    case 49: return 32;
    case 51: return 8;
    case 53: return 27;
    case 97: return 117;   // F6
    case 98: return 118;   // F7
    case 100: return 119;  // F8
    case 101: return 120;  // F9
    case 109: return 121;  // F10
    case 115: return 36;   // Home
    case 116: return 33;   // Page Up
    case 117: return 46;   // Forward Delete
    case 119: return 35;   // End
    case 121: return 34;   // Page Down
    case 123: return 37;
    case 124: return 39;
    case 125: return 40;
    case 126: return 38;
    default: return std::nullopt;
  }
}

}  // namespace

std::optional<int> windowsVirtualKey(const platform::KeyEvent& event) {
  if (auto vk = byKeyCode(event.keyCode)) return vk;
  const auto& chars = event.charactersIgnoringModifiers;
  if (chars.empty()) return std::nullopt;
  icu::UnicodeString lower(chars.data(), static_cast<int32_t>(chars.size()));
  lower.toLower(icu::Locale::getRoot());
  if (lower.isEmpty()) return std::nullopt;
  const char32_t c = static_cast<char32_t>(lower.char32At(0));
  switch (c) {
    case U',': return 188;
    case U'-': return 189;
    case U'.': return 190;
    case U'/': return 191;
    case U'[': return 219;
    case U']': return 221;
    default: break;
  }
  if (c >= U'0' && c <= U'9') return static_cast<int>(c);
  // Letters take their upper-case ASCII value: a is 97, giving 65.
  if (c >= U'a' && c <= U'z') return static_cast<int>(c) - 32;
  if (c < 0x20) return std::nullopt;
  // Other characters, such as ; or é, share this one code instead of yielding nothing.
  return 7;
}

}  // namespace norvanta
