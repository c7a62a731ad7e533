/*
 * Feeds literal texts to the JSON5 parser and to the UTF-8 and UTF-16 converters and compares the
 * results. A text that is not JSON5 yields an empty optional, while a conversion always gives back
 * a string, with U+FFFD where the input could not be decoded.
 */
#include "platform/Json5.h"

#include <gtest/gtest.h>

#include "platform/Utf.h"

namespace platform {
namespace {

TEST(Json5Test, ReadsHandWrittenSettings) {
  // The byte order mark has its own ordinary literal, since a raw string would keep the escapes as
  // plain text.
  const auto parsed = parseJson5("\xEF\xBB\xBF" R"({
    // the user's choices
    AppProfiles: { 'com.apple.Terminal': "disabled", },  /* trailing comma */
    "FlipKey": 'Control"Quote',
    hex: 0x1F, plus: +3, half: .5, whole: 2., big: Infinity,
    "url": "http://example.com/a", // a comment after a slash in a string
    list: [1, 2, 3,],
  })");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ((*parsed)["AppProfiles"]["com.apple.Terminal"], "disabled");
  EXPECT_EQ((*parsed)["FlipKey"], "Control\"Quote");
  EXPECT_EQ((*parsed)["hex"], 31);
  EXPECT_EQ((*parsed)["plus"], 3);
  EXPECT_EQ((*parsed)["half"], 0.5);
  EXPECT_EQ((*parsed)["whole"], 2.0);
  EXPECT_TRUE((*parsed)["big"].is_null());
  EXPECT_EQ((*parsed)["url"], "http://example.com/a");
  EXPECT_EQ((*parsed)["list"].size(), 3u);
}

TEST(Json5Test, RejectsWhatIsNotJson5) {
  for (const char* text : {"{", "{\"a\": 1,,}", "/* open", "{\"a\": \"open}", "[1 2]", ""}) {
    EXPECT_FALSE(parseJson5(text).has_value()) << text;
  }
}

TEST(UtfTest, RoundTripsAndReplacesBadInput) {
  const std::u16string text = u"かな😀x";
  EXPECT_EQ(utf8ToUtf16(utf16ToUtf8(text)), text);
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // escape.
  EXPECT_EQ(utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
  // Two bytes of an unfinished three-byte sequence give one replacement character, not two.
  EXPECT_EQ(utf8ToUtf16("\xE3\x81"), u"\uFFFD");
  EXPECT_EQ(utf8ToUtf16("\xED\xA0\x80"), u"\uFFFD");  // an encoded surrogate is not UTF-8
  EXPECT_EQ(utf16ToUtf8(std::u16string(1, u'\xD83D')), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace platform
