// Spaces between English words and the Japanese next to them, inside a committed text
// and at its edges against the text around the caret.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vastrel {

bool IsJapaneseForSpacing(char16_t c);
std::u16string AddSpacesAroundEnglish(std::u16string_view text, std::optional<std::u16string_view> before,
                                      std::optional<std::u16string_view> after);

}  // namespace vastrel
