// UTF-8 and UTF-16 conversion for the engine: outside text is never rejected for its encoding.
#pragma once

#include <string>
#include <string_view>

namespace kanakanji {

// Invalid sequences become U+FFFD, one per damaged sequence.
std::u16string toUtf16(std::string_view utf8);
// Lone surrogates become U+FFFD.
std::string toUtf8(std::u16string_view utf16);

}  // namespace kanakanji
