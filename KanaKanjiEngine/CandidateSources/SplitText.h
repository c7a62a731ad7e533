// Splitting at one separator the way the candidate sources' file formats need it: every piece,
// empty ones too, as views into the text.
#pragma once

#include <string_view>
#include <vector>

namespace kanakanji {

inline std::vector<std::u16string_view> splitKeepingEmpty(std::u16string_view text, char16_t separator) {
  std::vector<std::u16string_view> out;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    out.push_back(text.substr(start, at == std::u16string_view::npos ? std::u16string_view::npos : at - start));
    if (at == std::u16string_view::npos) return out;
    start = at + 1;
  }
}

}  // namespace kanakanji
