#include "platform/Utf.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace platform {
namespace {

// The decoder as it was written first (one checked append per unit): every answer the
// application reads must decode to the same units as before.
std::u16string Utf8ToUtf16ByAppending(std::string_view s) {
  std::u16string out;
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<uint8_t>(s[i]);
    if (b < 0x80) {
      out += static_cast<char16_t>(b);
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
    bool ok = length > 0;
    for (; ok && taken < length; ++taken) {
      if (i + taken >= s.size() || (static_cast<uint8_t>(s[i + taken]) & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (static_cast<uint8_t>(s[i + taken]) & 0x3F);
    }
    if (ok && (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
    if (!ok) {
      out += u'\uFFFD';
      i += taken;
    } else if (c < 0x10000) {
      out += static_cast<char16_t>(c);
      i += length;
    } else {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
      i += length;
    }
  }
  return out;
}

TEST(UtfDecode, EveryWidthAndEveryBadSequence) {
  struct Case {
    std::string bytes;
    std::u16string units;
  };
  const Case cases[] = {
      {"", u""},
      {"abc", u"abc"},
      {"\xC3\xA9", u"é"},
      {"\xE4\xBB\x8A\xE6\x97\xA5", u"今日"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", u"\U0001F600\U0001F600"},  // two units per four bytes, twice
      {"\x80", u"\uFFFD"},                                            // a lone continuation byte
      {"\xE4\xBB", u"\uFFFD"},                                        // cut at the end
      {"\xE4\xBBx", u"\uFFFDx"},                                      // cut by a letter
      {"\xC0\xAF", u"\uFFFD"},                                        // too long a form: one replacement
      {"\xED\xA0\x80", u"\uFFFD"},                                    // an encoded surrogate half
      {"\xF4\x90\x80\x80", u"\uFFFD"},                                // past U+10FFFF
      {"\xFF\xFE", u"\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8ToUtf16(c.bytes), c.units) << c.bytes;
    EXPECT_EQ(utf8ToUtf16(c.bytes), Utf8ToUtf16ByAppending(c.bytes)) << c.bytes;
  }
}

TEST(UtfDecode, RandomBytesDecodeAsByAppendingAndRoundTripWhenWhole) {
  std::mt19937 random(52);
  // Bytes weighted to the lead and continuation ranges, so most texts mix whole and broken
  // sequences of every width.
  const uint8_t pool[] = {'a', ' ', '"', 0x7F, 0x80, 0xBF, 0x9F, 0xC2, 0xC3, 0xDF, 0xE3,
                          0xE4, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0x81, 0xA0, 0x98};
  for (int round = 0; round < 3000; ++round) {
    std::string bytes;
    const size_t length = random() % 24;
    for (size_t k = 0; k < length; ++k) bytes += static_cast<char>(pool[random() % std::size(pool)]);
    const std::u16string units = utf8ToUtf16(bytes);
    ASSERT_EQ(units, Utf8ToUtf16ByAppending(bytes)) << round;
    ASSERT_LE(units.size(), bytes.size());
    if (units.find(u'\uFFFD') == std::u16string::npos) EXPECT_EQ(utf16ToUtf8(units), bytes) << round;
  }
}

}  // namespace
}  // namespace platform
