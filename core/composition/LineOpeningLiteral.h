// A word first on its line, typed alone before a Japanese description, that stands for
// itself: a command whose name reads as a Japanese word ("man" まん, "su" す), or a key
// letter whose kana is no word on its own ("n" ん, "u" う).
#pragma once

#include <string_view>

namespace vastrel::LineOpeningLiteral {

// Whether `raw` may be such a word; never English by itself, only where the line shows it.
bool MayBe(std::u16string_view raw);
// Whether `raw`, first on its line and rendered as kana, is the command or key itself given
// the Japanese part typed after it: a description, not a lone particle or a short ending
// ("su wo nomu" keeps す).
bool Is(std::u16string_view raw, std::u16string_view next);

}  // namespace vastrel::LineOpeningLiteral
