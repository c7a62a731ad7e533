// Kana conversions of single characters: small and large kana, voicing marks, the
// change key's cycle, and hiragana/katakana script conversion.
#pragma once

#include <string>
#include <string_view>

#include "ConverterUtils/Character.h"

namespace kanakanji {

struct CharacterUtils final {
  static Character kogaki(const Character& c);
  static Character ogaki(const Character& c);
  static Character dakuten(const Character& c);
  static Character mudakuten(const Character& c);
  static Character handakuten(const Character& c);
  static Character muhandakuten(const Character& c);
  static bool isDakuten(const Character& c);
  static bool isHandakuten(const Character& c);
  // The next form of the character in its cycle (case flip for letters).
  static std::u16string requestChange(const Character& c);
};

// Hiragana U+3041...U+3096 to katakana (+0x60); any other character is unchanged.
Character toKatakana(const Character& c);
// Katakana U+30A1...U+30F6 to hiragana (-0x60); any other character is unchanged.
Character toHiragana(const Character& c);
// Per UTF-16 unit, so the length never changes.
std::u16string toKatakana(std::u16string_view text);
std::u16string toHiragana(std::u16string_view text);

}  // namespace kanakanji
