/*
 * Checks the styled texts, their order and the readings that are refused. Results are compared by
 * position, so reordering the style table, or adding to it, breaks these tests even when each
 * mapping is still right.
 */
#include "KanaKanjiEngine/CandidateSources/TypographySpecialCandidateProvider.h"

#include <gtest/gtest.h>

#include "KanaKanjiEngine/CandidateSources/testdata/ProviderTestSupport.h"

namespace kanakanji {
namespace {

using namespace testing_support;

// The reading has one capital and one small letter, so both runs of each style are exercised; h
// also meets the italic exception, while script h stays in its run at 0x1D4B6 + 7 = 0x1D4BD.
TEST(TypographySpecialCandidateProviderTest, LettersOnlyGetThirteenStyles) {
  const auto result = provide(TypographySpecialCandidateProvider(), u"Ah");
  ASSERT_EQ(result.size(), 13u);
  const std::vector<std::u16string> expected{
      u"\U0001D400\U0001D421",  // bold
      u"\U0001D434\u210E",      // italic, h from Letterlike Symbols
      u"\U0001D468\U0001D489",  // bold italic
      u"\U0001D49C\U0001D4BD",  // script
      u"\U0001D4D0\U0001D4F1",  // bold script
      u"\U0001D504\U0001D525",  // fraktur
      u"\U0001D538\U0001D559",  // double-struck
      u"\U0001D56C\U0001D58D",  // bold fraktur
      u"\U0001D5A0\U0001D5C1",  // sans-serif
      u"\U0001D5D4\U0001D5F5",  // sans-serif bold
      u"\U0001D608\U0001D629",  // sans-serif italic
      u"\U0001D63C\U0001D65D",  // sans-serif bold italic
      u"\U0001D670\U0001D691",  // monospace
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(result[i].text, expected[i]) << i;
    EXPECT_EQ(result[i].value, -15);
    EXPECT_EQ(result[i].data.at(0).ruby, u"Ah");
    EXPECT_EQ(result[i].data.at(0).lcid, 1288);
    EXPECT_TRUE(result[i].isLearningTarget);
  }
}

// Positions shift once a digit is present: index 1 is double-struck here, but italic for letters
// alone.
TEST(TypographySpecialCandidateProviderTest, DigitsLimitTheStyles) {
  const auto result = provide(TypographySpecialCandidateProvider(), u"a1");
  ASSERT_EQ(result.size(), 5u);
  EXPECT_EQ(result[0].text, u"\U0001D41A\U0001D7CF");  // bold
  EXPECT_EQ(result[1].text, u"\U0001D552\U0001D7D9");  // double-struck
  EXPECT_EQ(result[2].text, u"\U0001D5BA\U0001D7E3");  // sans-serif
  EXPECT_EQ(result[3].text, u"\U0001D5EE\U0001D7ED");  // sans-serif bold
  EXPECT_EQ(result[4].text, u"\U0001D68A\U0001D7F7");  // monospace
  EXPECT_EQ(provide(TypographySpecialCandidateProvider(), u"2024").size(), 5u);
}

TEST(TypographySpecialCandidateProviderTest, LetterlikeExceptions) {
  const TypographySpecialCandidateProvider provider;
  // The style number is a position in the result and matches the table row only for letters-only
  // text. An index past the end throws from at() and fails the test.
  const auto styled = [&](std::u16string_view text, size_t style) { return provide(provider, text).at(style).text; };
  EXPECT_EQ(styled(u"CHNPQRZ", 6), u"\u2102\u210D\u2115\u2119\u211A\u211D\u2124");
  EXPECT_EQ(styled(u"BEFHILMReg", 3), u"\u212C\u2130\u2131\u210B\u2110\u2112\u2133\u211B\u212F\u210A");
  EXPECT_EQ(styled(u"o", 3), u"\u2134");
  EXPECT_EQ(styled(u"CHIRZ", 5), u"\u212D\u210C\u2111\u211C\u2128");
  // Last letter of a run: 0x1D41A + 25 = 0x1D433.
  EXPECT_EQ(styled(u"z", 0), u"\U0001D433");
  EXPECT_EQ(styled(u"Z9", 4), u"\U0001D689\U0001D7FF");  // monospace when digits are present
}

TEST(TypographySpecialCandidateProviderTest, RefusedInput) {
  const TypographySpecialCandidateProvider provider;
  // é and the full-width ａ are letters but not ASCII, and the final case shows that a trailing
  // line feed is not trimmed away.
  for (const std::u16string reading : {u"a b", u"é", u"あ", u"a-b", u"", u"ａ", u"a\n"})
    EXPECT_TRUE(provide(provider, reading).empty()) << utf8(reading);
}

}  // namespace
}  // namespace kanakanji
