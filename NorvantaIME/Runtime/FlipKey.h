// The shortcut that flips the language of the word before the caret.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace norvanta {

enum class FlipKey { controlSemicolon, controlQuote, controlShiftSpace };

inline constexpr std::array<FlipKey, 3> kAllFlipKeys = {FlipKey::controlSemicolon, FlipKey::controlQuote,
                                                         FlipKey::controlShiftSpace};

std::string_view rawValue(FlipKey key);
// Matched ignoring ASCII case, in the order of the cases.
std::optional<FlipKey> flipKeyFromRawValue(std::string_view raw);
// Whether a key-down with this macOS key code and modifier flags is the shortcut: exactly the
// named ones of Shift, Control, Option and Command are held (Caps Lock and Fn do not count).
bool flipKeyMatches(FlipKey key, uint16_t keyCode, uint32_t modifierFlags);

}  // namespace norvanta
