#include "core/support/Utf.h"

#include <gtest/gtest.h>

#include <vector>

namespace vastrel {
namespace {

TEST(Utf, RoundTripsEveryPlane) {
  const std::u16string text = u"aé日本\U0001F600";
  EXPECT_EQ(ToUtf16(ToUtf8(text)), text);
  EXPECT_EQ(ToUtf8(text), "a\xC3\xA9\xE6\x97\xA5\xE6\x9C\xAC\xF0\x9F\x98\x80");
}

TEST(Utf, BadInputBecomesReplacementCharacters) {
  struct Case {
    std::string bytes;
    std::u16string expected;
  } cases[] = {
      {"\xFF", u"\uFFFD"},
      {"a\xE6\x97", u"a\uFFFD"},            // truncated sequence
      {"\xC0\xAF", u"\uFFFD\uFFFD"},        // overlong form
      {"\xED\xA0\x80", u"\uFFFD"},          // encoded surrogate
      {"\xE6\x97" "a", u"\uFFFDa"},         // the byte after a broken sequence is kept
  };
  for (const auto& c : cases) EXPECT_EQ(ToUtf16(c.bytes), c.expected) << c.bytes;
  EXPECT_EQ(ToUtf8(std::u16string(1, u'\xD800')), "\xEF\xBF\xBD");
}

// The measured length must match what is written byte for byte: a short count overruns the
// host's buffer, a long one leaves garbage before the terminator.
TEST(Utf, EncodesEveryWidthAndLoneHalfInTheMeasuredLength) {
  struct Case {
    std::u16string text;
    std::string bytes;
  } cases[] = {
      {u"", ""},
      {u"\x7F", "\x7F"},
      {u"\x80", "\xC2\x80"},
      {u"\x7FF", "\xDF\xBF"},
      {u"\x800", "\xE0\xA0\x80"},
      {u"\xFFFF", "\xEF\xBF\xBF"},
      {u"\U00010000", "\xF0\x90\x80\x80"},
      {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {std::u16string(u"a\xD83D", 2), "a\xEF\xBF\xBD"},                 // high half at the end
      {std::u16string(u"\xDE00" "b", 2), "\xEF\xBF\xBD" "b"},            // low half alone
      {std::u16string(u"\xD83D" "c", 2), "\xEF\xBF\xBD" "c"},            // high half before a letter
      {std::u16string(u"\xD83D\xD83D\xDE00", 3), "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {std::u16string(u"\xDE00\xD83D", 2), "\xEF\xBF\xBD\xEF\xBF\xBD"},  // halves in the wrong order
      {u"\u304b\u306a{\"x\"}", "\xE3\x81\x8B\xE3\x81\xAA{\"x\"}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToUtf8(c.text), c.bytes);
    ASSERT_EQ(Utf8Length(c.text), c.bytes.size()) << c.bytes;
    std::string buffer(c.bytes.size() + 1, '#');
    EXPECT_EQ(WriteUtf8(c.text, buffer.data()), buffer.data() + c.bytes.size()) << c.bytes;
    EXPECT_EQ(buffer, c.bytes + "#");
  }
}

TEST(Utf, DecodesByByteOrderMark) {
  EXPECT_EQ(DecodeText("\xEF\xBB\xBFhi"), u"hi");
  EXPECT_EQ(DecodeText(std::string("\xFF\xFEh\0i\0", 6)), u"hi");
  EXPECT_EQ(DecodeText(std::string("\xFE\xFF\0h\0i", 6)), u"hi");
  EXPECT_EQ(DecodeText(std::string("\xFF\xFE\0\0h\0\0\0", 8)), u"h");
  EXPECT_EQ(DecodeText("plain"), u"plain");
}

TEST(Utf, ScalarAtReadsSurrogatePairs) {
  std::u16string s = u"x\U0001F600";
  size_t len = 0;
  EXPECT_EQ(ScalarAt(s, 1, &len), U'\U0001F600');
  EXPECT_EQ(len, 2u);
}

TEST(Utf, ForEachLineKeepsInnerEmptyLinesButOpensNoneAfterTheLastNewline) {
  struct Case {
    std::u16string_view text;
    std::vector<std::u16string> lines;
  };
  const Case cases[] = {
      {u"", {}},
      {u"\n", {u""}},
      {u"a", {u"a"}},
      {u"a\n", {u"a"}},
      {u"a\n\nb", {u"a", u"", u"b"}},
      {u"a\r\nb\r\n", {u"a\r", u"b\r"}},  // "\r" is the caller's to trim
  };
  for (const Case& c : cases) {
    std::vector<std::u16string> seen;
    ForEachLine(c.text, [&](std::u16string_view line) { seen.emplace_back(line); });
    EXPECT_EQ(seen, c.lines) << ToUtf8(c.text);
  }
}

}  // namespace
}  // namespace vastrel
