// UTF-8, UTF-16 and UTF-32 conversion and byte-order-mark handling for the core.
#pragma once

#include <string>
#include <string_view>

namespace vastrel {

// Invalid sequences become U+FFFD, so outside bytes can never make text unreadable.
std::u16string ToUtf16(std::string_view utf8);
// Lone surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view utf16);
// The bytes ToUtf8 gives, and the same encoding written at `out` (which has room for
// Utf8Length bytes); returns the end of what it wrote.
size_t Utf8Length(std::u16string_view utf16);
char* WriteUtf8(std::u16string_view utf16, char* out);
std::u16string FromScalar(char32_t scalar);
std::u16string ToUtf16(std::u32string_view utf32);

inline bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
inline bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The scalar at index i (a lone surrogate is returned as itself); `length` gets 1 or 2.
char32_t ScalarAt(std::u16string_view text, size_t i, size_t* length = nullptr);

// Decodes file bytes: a leading UTF-8, UTF-16 (LE/BE) or UTF-32 (LE/BE) byte-order
// mark selects that encoding and is dropped; without one the bytes are UTF-8.
std::u16string DecodeText(std::string_view bytes);
// The same, returning UTF-8.
std::string DecodeTextUtf8(std::string_view bytes);

// ASCII-only helpers: the culture-invariant forms for the letters the core tests.
inline bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
inline bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
inline bool IsAsciiUpper(char16_t c) { return c >= u'A' && c <= u'Z'; }
inline bool IsAsciiLower(char16_t c) { return c >= u'a' && c <= u'z'; }
inline char16_t AsciiToLower(char16_t c) { return IsAsciiUpper(c) ? static_cast<char16_t>(c + 32) : c; }
inline char16_t AsciiToUpper(char16_t c) { return IsAsciiLower(c) ? static_cast<char16_t>(c - 32) : c; }
std::u16string AsciiLower(std::u16string_view text);
// Whether every unit of the text is an ASCII letter (an ASCII lower-case letter); true for no text.
inline bool AllAsciiLetters(std::u16string_view text) {
  for (char16_t c : text)
    if (!IsAsciiLetter(c)) return false;
  return true;
}
inline bool AllLowerAscii(std::u16string_view text) {
  for (char16_t c : text)
    if (!IsAsciiLower(c)) return false;
  return true;
}
inline bool AnyAsciiLetter(std::u16string_view text) {
  for (char16_t c : text)
    if (IsAsciiLetter(c)) return true;
  return false;
}
// A word of ASCII letters only (lower-case ones only): at least one letter, nothing else.
inline bool IsAsciiLetterWord(std::u16string_view text) { return !text.empty() && AllAsciiLetters(text); }
inline bool IsLowerAsciiWord(std::u16string_view text) { return !text.empty() && AllLowerAscii(text); }
// The last word of `text` between spaces, spaces after it skipped ("ls -l  " gives "-l"); the
// whole text when it has no space, empty when it is all spaces.
inline std::u16string_view LastSpacedWord(std::u16string_view text) {
  while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
  const size_t space = text.find_last_of(u' ');
  return space == std::u16string_view::npos ? text : text.substr(space + 1);
}

// Calls `line` with each line of `text`, without its "\n" (a "\r" before it stays, for the
// caller to trim). A final "\n" ends the last line; it does not open an empty one.
template <typename F>
void ForEachLine(std::u16string_view text, F&& line) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos) end = text.size();
    line(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace vastrel
