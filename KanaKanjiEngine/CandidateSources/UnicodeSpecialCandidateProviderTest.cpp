/*
 * Checks which typed code point forms yield a candidate and what that candidate carries. Each test
 * hands readings to the provider through the shared provide helper and inspects the returned list,
 * which holds one candidate for an accepted reading and is empty for a refused one. Several
 * readings sit at the edges of the accepted ranges, so a shifted bound shows up here.
 */
#include "KanaKanjiEngine/CandidateSources/UnicodeSpecialCandidateProvider.h"

#include <gtest/gtest.h>

#include "KanaKanjiEngine/CandidateSources/testdata/ProviderTestSupport.h"

namespace kanakanji {
namespace {

using namespace testing_support;

TEST(UnicodeSpecialCandidateProviderTest, CharacterByCodePoint) {
  // The u and the hex digits work in either case, plus signs may repeat, and leading zeros set no
  // length limit.
  const std::vector<std::pair<std::u16string, std::u16string>> accepted{
      {u"u3042", u"あ"},         {u"U3042", u"あ"},     {u"u+3042", u"あ"},
      {u"U+3042", u"あ"},        {u"u++3042", u"あ"},   {u"u1F600", u"\U0001F600"},
      {u"u1f600", u"\U0001F600"}, {u"u10FFFF", u"\U0010FFFF"}, {u"u20", u" "},
      {u"u0041", u"A"},          {u"uA0", u"\u00A0"},   {u"u0000000003042", u"あ"},
  };
  const UnicodeSpecialCandidateProvider provider;
  for (const auto& [reading, text] : accepted) {
    const auto result = provide(provider, reading);
    ASSERT_EQ(result.size(), 1u) << utf8(reading);
    EXPECT_EQ(result[0].text, text) << utf8(reading);
  }
  for (const std::u16string reading :
       {u"uD800", u"uDFFF", u"u110000", u"u", u"u+", u"U+", u"ug", u"u-1", u"x3042", u"3042", u"う3042",
        u"u3042 ", u"uFFFFFFFFFFFFFFFFFFFF", u""}) {
    EXPECT_TRUE(provide(provider, reading).empty()) << utf8(reading);
  }
}

TEST(UnicodeSpecialCandidateProviderTest, NeverOffersControlCharacters) {
  // A NUL would cut the C strings the candidates travel in, a line feed the core's reply lines.
  const UnicodeSpecialCandidateProvider provider;
  // uA is U+000A, a line feed. u1F and u9F sit just below u20 and uA0, which the first test
  // accepts.
  for (const std::u16string reading :
       {u"u0", u"u-0", u"u+0", u"U+0000", u"uA", u"u0A", u"u0D", u"u1F", u"u7F", u"u80", u"u9F", u"u-0A"}) {
    EXPECT_TRUE(provide(provider, reading).empty()) << utf8(reading);
  }
}

TEST(UnicodeSpecialCandidateProviderTest, CandidateShape) {
  const auto result = provide(UnicodeSpecialCandidateProvider(), u"u3042");
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(result[0].value, -10);
  EXPECT_EQ(result[0].data.at(0).lcid, 0);
  EXPECT_EQ(result[0].data.at(0).rcid, 0);
  EXPECT_EQ(result[0].lastMid, 501);
  // The ruby stays as typed.
  EXPECT_EQ(result[0].data.at(0).ruby, u"u3042");
  EXPECT_TRUE(result[0].isLearningTarget);
}

}  // namespace
}  // namespace kanakanji
