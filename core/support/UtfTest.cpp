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
