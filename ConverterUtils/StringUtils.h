// Character-class tests of engine text and the escaping of the template text format.
#pragma once

#include <string>
#include <string_view>

namespace kanakanji {

bool onlyRomanAlphabetOrNumber(std::u16string_view text);
bool onlyRomanAlphabet(std::u16string_view text);
bool containsRomanAlphabet(std::u16string_view text);
bool isEnglishDictionaryPrefix(std::u16string_view text);
bool isEnglishDictionaryWord(std::u16string_view text);
bool isEnglishSentence(std::u16string_view text);
// Every unit is hiragana U+3041...U+3096 or katakana U+30A1...U+30F6 (no prolonged mark).
bool isKana(std::u16string_view text);

// Escapes backslash, NUL, line feed, tab, comma, space and double quote so that the
// result can stand in one field of a comma-separated template line.
std::u16string templateDataSpecificEscaped(std::u16string_view text);
std::u16string templateDataSpecificUnescaped(std::u16string_view text);

}  // namespace kanakanji
