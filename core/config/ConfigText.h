// Text tests shared by the settings code: Unicode white-space trimming and the
// ordinal comparison that ignores letter case, as process and key names need.
#pragma once

#include <string>
#include <string_view>

namespace vastrel {

std::u16string_view TrimView(std::u16string_view text);
inline std::u16string Trim(std::u16string_view text) { return std::u16string(TrimView(text)); }
bool IsBlank(std::u16string_view text);

// Compares unit by unit after invariant upper-casing, so "CODE.EXE" equals "Code.exe".
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);
bool EqualsIgnoreCase(std::string_view utf8a, std::string_view utf8b);
bool EndsWithIgnoreCase(std::u16string_view text, std::u16string_view suffix);

}  // namespace vastrel
