// A word typed right after a number is what the number counts. Japanese counters spelled like
// English words ("30 fun" 分, "2 ban" 番, "3 man en" 万) keep their kana, and an English
// unit whose letters read as romaji ("5 min") stays as typed.
#pragma once

#include <string_view>

namespace vastrel::CountAfterNumber {

// Whether `text` ends in a number and a space ("30 ", "やく30 "); a number that ends a name
// ("x86 ", "ext4 ", "ki-10 ") counts nothing.
bool EndsWithNumber(std::u16string_view text);
// Whether `raw`, typed after a number, is an English unit read as romaji.
bool IsUnit(std::u16string_view raw);
// Whether `raw`, typed after a number outside an English sentence, is a Japanese counter
// spelled like an English word.
bool IsCounter(std::u16string_view raw, bool englishSentence);

}  // namespace vastrel::CountAfterNumber
