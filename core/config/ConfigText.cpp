/*
 * Trims and compares text for the settings code, with the UTF-8 comparison converting both sides
 * and handing over to the UTF-16 one.
 */
#include "core/config/ConfigText.h"

#include "core/support/Unicode.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

char16_t UpperUnit(char16_t c) {
  if (c < 0x80) return AsciiToUpper(c);
  // Half a surrogate pair is no character alone, so it stays unchanged.
  if (IsSurrogate(c)) return c;
  const char32_t up = ToUpperInvariant(static_cast<char32_t>(c));
  return up <= 0xFFFF ? static_cast<char16_t>(up) : c;
}

}  // namespace

std::u16string_view TrimView(std::u16string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && !IsSurrogate(text[begin]) && IsWhiteSpace(text[begin])) ++begin;
  while (end > begin && !IsSurrogate(text[end - 1]) && IsWhiteSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

bool IsBlank(std::u16string_view text) { return TrimView(text).empty(); }

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) {
  // Folding maps one unit to one unit, so different lengths cannot match.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i] && UpperUnit(a[i]) != UpperUnit(b[i])) return false;
  }
  return true;
}

bool EqualsIgnoreCase(std::string_view utf8a, std::string_view utf8b) {
  if (utf8a == utf8b) return true;
  return EqualsIgnoreCase(ToUtf16(utf8a), ToUtf16(utf8b));
}

bool EndsWithIgnoreCase(std::u16string_view text, std::u16string_view suffix) {
  // The size test comes first because the subtraction would wrap around for a shorter text.
  return text.size() >= suffix.size() && EqualsIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace vastrel
