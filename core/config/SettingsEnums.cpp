/*
 * Turns enumeration values into file names and back through a name table indexed by the value,
 * with plain integers standing in where no name fits.
 */
#include "core/config/SettingsEnums.h"

#include <charconv>

#include "core/config/ConfigText.h"
#include "core/support/Utf.h"

namespace vastrel {

std::string EnumNameOf(std::span<const std::string_view> names, int32_t value) {
  if (value >= 0 && static_cast<size_t>(value) < names.size()) return std::string(names[static_cast<size_t>(value)]);
  return std::to_string(value);
}

std::optional<int32_t> ParseEnumText(std::span<const std::string_view> names, std::string_view text) {
  const std::u16string trimmed = Trim(ToUtf16(text));
  if (trimmed.empty()) return std::nullopt;
  for (size_t i = 0; i < names.size(); ++i) {
    if (EqualsIgnoreCase(trimmed, ToUtf16(names[i]))) return static_cast<int32_t>(i);
  }
  std::string digits = ToUtf8(trimmed);
  const char* begin = digits.data();
  const char* end = begin + digits.size();
  // from_chars rejects a leading plus, so it is skipped here and "+2" gives 2.
  if (begin < end && *begin == '+') ++begin;
  int32_t value = 0;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  // Leftover characters or a value beyond 32 bits refuse the whole text, so "2.5" gives nothing
  // rather than 2.
  if (ec != std::errc() || ptr != end || begin == end) return std::nullopt;
  return value;
}

}  // namespace vastrel
