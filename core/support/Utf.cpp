/*
 * Converts between UTF-8, UTF-16 and UTF-32 and decodes file bytes by their byte-order mark. Code
 * points built from multi-byte UTF-8 sequences or UTF-32 values pass through one appender, which
 * splits large ones into surrogate pairs and swaps invalid ones for U+FFFD. Going to UTF-8 takes
 * two passes, measuring and then writing, and these must agree on the width of each character.
 * Broken input is replaced, not reported.
 */
#include "core/support/Utf.h"

namespace vastrel {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf16(std::u16string& out, char32_t c) {
  if (c >= 0xD800 && c <= 0xDFFF) c = kReplacement;
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else if (c <= 0x10FFFF) {
    // U+1F600 leaves 0xF600: its top bits, 0x3D, give 0xD83D and its low ten, 0x200, give 0xDE00.
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(kReplacement));
  }
}

std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    auto a = static_cast<unsigned char>(bytes[i]);
    auto b = static_cast<unsigned char>(bytes[i + 1]);
    units.push_back(static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a)));
  }
  if (bytes.size() % 2) units.push_back(static_cast<char16_t>(kReplacement));
  // Re-encode so lone surrogates in the file become U+FFFD like other bad input.
  return ToUtf16(ToUtf8(units));
}

std::u16string DecodeUtf32(std::string_view bytes, bool bigEndian) {
  std::u16string out;
  out.reserve(bytes.size() / 4);
  for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
    // Widening to char32_t before the shifts keeps a byte moved up by 24 out of the sign bit of an
    // int.
    auto b = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(bytes[i + k])); };
    char32_t c = bigEndian ? (b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3)) : (b(3) << 24 | b(2) << 16 | b(1) << 8 | b(0));
    AppendUtf16(out, c);
  }
  if (bytes.size() % 4) out.push_back(static_cast<char16_t>(kReplacement));
  return out;
}

}  // namespace

std::u16string ToUtf16(std::string_view s) {
  std::u16string out;
  // Never too small: a sequence of up to three bytes gives one unit, and four bytes give two.
  out.reserve(s.size());
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    auto c0 = static_cast<unsigned char>(s[i]);
    if (c0 < 0x80) {
      out.push_back(c0);
      ++i;
      continue;
    }
    size_t len = 0;
    char32_t c = 0;
    // The smallest value this length may encode; E0 80 AF decodes to 0x2F, below 0x800, and is
    // refused as overlong.
    char32_t min = 0;
    if (c0 >= 0xC2 && c0 <= 0xDF) { len = 2; c = c0 & 0x1F; min = 0x80; }
    else if (c0 >= 0xE0 && c0 <= 0xEF) { len = 3; c = c0 & 0x0F; min = 0x800; }
    else if (c0 >= 0xF0 && c0 <= 0xF4) { len = 4; c = c0 & 0x07; min = 0x10000; }
    if (len == 0) {
      out.push_back(static_cast<char16_t>(kReplacement));
      ++i;
      continue;
    }
    size_t k = 1;
    for (; k < len && i + k < n; ++k) {
      auto ck = static_cast<unsigned char>(s[i + k]);
      if ((ck & 0xC0) != 0x80) break;
      c = (c << 6) | (ck & 0x3F);
    }
    if (k < len || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      // A broken sequence replaces only what was consumed; the next byte is read anew.
      out.push_back(static_cast<char16_t>(kReplacement));
      // k is at least 1, so the loop moves on: E6 97 61 stops at k = 2, gives one U+FFFD and then
      // reads the "a".
      i += (k < len) ? k : len;
      continue;
    }
    AppendUtf16(out, c);
    i += len;
  }
  return out;
}

size_t Utf8Length(std::u16string_view s) {
  // Starts at one byte per unit and adds the rest: "é" adds one, "日" two, and a surrogate pair two
  // on top of its own two units.
  size_t bytes = s.size();
  for (size_t i = 0; i < s.size(); ++i) {
    const char16_t c = s[i];
    if (c < 0x80) continue;
    if (c < 0x800) {
      bytes += 1;
    } else if (IsHighSurrogate(c) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
      bytes += 2;  // two units, four bytes
      ++i;
    } else {
      bytes += 2;  // three bytes, a lone surrogate's U+FFFD included
    }
  }
  return bytes;
}

// Checks no bounds and writes no terminator, so `out` needs room for all that Utf8Length counts.
char* WriteUtf8(std::u16string_view s, char* out) {
  auto put = [&out](unsigned value) { *out++ = static_cast<char>(value); };
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c < 0x80) {
      put(c);
      continue;
    }
    if (IsHighSurrogate(s[i]) && i + 1 < s.size() && IsLowSurrogate(s[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (IsSurrogate(s[i])) {
      c = kReplacement;
    }
    if (c < 0x800) {
      put(0xC0 | (c >> 6));
    } else if (c < 0x10000) {
      put(0xE0 | (c >> 12));
      put(0x80 | ((c >> 6) & 0x3F));
    } else {
      put(0xF0 | (c >> 18));
      put(0x80 | ((c >> 12) & 0x3F));
      put(0x80 | ((c >> 6) & 0x3F));
    }
    put(0x80 | (c & 0x3F));
  }
  return out;
}

std::string ToUtf8(std::u16string_view s) {
  // Measured first and written in place: every key's answer crosses the interface this way.
  std::string out(Utf8Length(s), '\0');
  WriteUtf8(s, out.data());
  return out;
}

std::u16string FromScalar(char32_t scalar) {
  std::u16string out;
  AppendUtf16(out, scalar);
  return out;
}

std::u16string ToUtf16(std::u32string_view utf32) {
  std::u16string out;
  out.reserve(utf32.size());
  for (char32_t c : utf32) AppendUtf16(out, c);
  return out;
}

char32_t ScalarAt(std::u16string_view text, size_t i, size_t* length) {
  // Set even past the end, so a caller stepping by the length still moves on.
  if (length) *length = 1;
  if (i >= text.size()) return 0;
  char16_t c = text[i];
  if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
    if (length) *length = 2;
    return 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
  }
  return c;
}

std::u16string DecodeText(std::string_view b) {
  auto starts = [&](std::string_view bom) { return b.substr(0, bom.size()) == bom; };
  using namespace std::string_view_literals;
  if (starts("\xEF\xBB\xBF"sv)) return ToUtf16(b.substr(3));
  // Must come before the UTF-16 test, since FF FE also begins this mark; the sv suffix keeps the
  // zero bytes in the literal.
  if (starts("\xFF\xFE\x00\x00"sv)) return DecodeUtf32(b.substr(4), false);
  if (starts("\x00\x00\xFE\xFF"sv)) return DecodeUtf32(b.substr(4), true);
  if (starts("\xFF\xFE"sv)) return DecodeUtf16(b.substr(2), false);
  if (starts("\xFE\xFF"sv)) return DecodeUtf16(b.substr(2), true);
  return ToUtf16(b);
}

std::string DecodeTextUtf8(std::string_view bytes) {
  if (bytes.substr(0, 3) == std::string_view("\xEF\xBB\xBF", 3)) bytes.remove_prefix(3);
  // The other marks start with one of these bytes; unmarked text starting with a zero gives the
  // same result by either path.
  if (!bytes.empty() && (static_cast<unsigned char>(bytes[0]) == 0xFF || static_cast<unsigned char>(bytes[0]) == 0xFE ||
                         bytes[0] == '\0')) {
    return ToUtf8(DecodeText(bytes));
  }
  // The trip through UTF-16 turns malformed sequences into U+FFFD, so the result is valid UTF-8.
  return ToUtf8(ToUtf16(bytes));
}

std::u16string AsciiLower(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out) c = AsciiToLower(c);
  return out;
}

}  // namespace vastrel
