// Small text conversions the dictionary files need (UTF-8 with substitution, grapheme clusters).
// Kept private to the dictionary store until the engine's shared utilities take them over.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kanakanji::detail {

// Invalid sequences become U+FFFD: file text is outside input and is never rejected for its encoding.
std::u16string toUtf16(std::string_view utf8);
// Lone surrogates become U+FFFD.
std::string toUtf8(std::u16string_view utf16);
// Extended grapheme clusters, the "characters" of the character-id table and of readings.
std::vector<std::u16string> graphemeClusters(std::u16string_view text);
// The number of extended grapheme clusters, without making them.
size_t graphemeCount(std::u16string_view text);

}  // namespace kanakanji::detail
