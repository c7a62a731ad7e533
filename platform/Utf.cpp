/*
 * Converts text between UTF-8 and UTF-16 and cuts text into lines. Both converters make one pass
 * from left to right: a broken sequence leaves a replacement character and the pass goes on behind
 * it. The functions share no state. The line splitter returns views into its argument, so the
 * caller's text must outlive them.
 */
#include "platform/Utf.h"

#include <cstdint>

namespace platform {
namespace {

// Expects a code point up to 0x10FFFF and does not check for surrogates; utf16ToUtf8 replaces lone
// ones before the call.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::u16string utf8ToUtf16(std::string_view s) {
  // A byte gives at most one unit (four bytes give two), so the units are written straight
  // into a buffer of the bytes' length, cut to what was written: no capacity test per unit.
  std::u16string out(s.size(), u'\0');
  char16_t* o = out.data();
  const size_t size = s.size();
  size_t i = 0;
  while (i < size) {
    const auto b = static_cast<uint8_t>(s[i]);
    if (b < 0x80) {
      *o++ = static_cast<char16_t>(b);
      ++i;
      continue;
    }
    int length = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    if ((b & 0xE0) == 0xC0) {
      length = 2, c = b & 0x1F, minimum = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      length = 3, c = b & 0x0F, minimum = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      length = 4, c = b & 0x07, minimum = 0x10000;
    }
    int taken = 1;
    // A stray continuation byte, or one from 0xF8 up, leaves length at 0, so just that byte is
    // replaced and skipped.
    bool ok = length > 0;
    for (; ok && taken < length; ++taken) {
      if (i + taken >= size || (static_cast<uint8_t>(s[i + taken]) & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (static_cast<uint8_t>(s[i + taken]) & 0x3F);
    }
    // Too long a form decodes to less than its width's minimum: C0 AF gives 0x2F, below 0x80.
    if (ok && (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
    if (!ok) {
      *o++ = u'\uFFFD';
      i += taken;
    } else if (c < 0x10000) {
      *o++ = static_cast<char16_t>(c);
      i += length;
    } else {
      // U+1F600 leaves 0xF600 here: its upper ten bits, 0x3D, make D83D and its lower ten, 0x200,
      // make DE00.
      c -= 0x10000;
      *o++ = static_cast<char16_t>(0xD800 + (c >> 10));
      *o++ = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
      i += length;
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
  return out;
}

std::string utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    // The bounds test must come before the next unit is read; a half without its partner falls to
    // the next branch.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::vector<std::string_view> nonEmptyLines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  // When start equals the size, the rest is empty and is dropped, so a final LF adds no line.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace platform
