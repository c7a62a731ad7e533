/*
 * Checks which typed numbers get separators and what the resulting candidate carries besides its
 * text. An empty list in the table stands for input that must give no candidate.
 */
#include "KanaKanjiEngine/CandidateSources/CommaSeparatedNumberSpecialCandidateProvider.h"

#include <gtest/gtest.h>

#include "KanaKanjiEngine/CandidateSources/testdata/ProviderTestSupport.h"

namespace kanakanji {
namespace {

using namespace testing_support;

// The rows with 1.234 and -123 show that neither fraction digits nor the sign count towards the
// four integer digits needed. Fraction digits are never grouped, as 1234.0000 shows, and a dot
// needs digits on both sides.
TEST(CommaSeparatedNumberSpecialCandidateProviderTest, GroupsTheIntegerPart) {
  const std::vector<std::pair<std::u16string, std::vector<std::string>>> cases{
      {u"1234", {"1,234"}},
      {u"123456", {"123,456"}},
      {u"1234567.89", {"1,234,567.89"}},
      {u"-1234", {"-1,234"}},
      {u"-1234.5", {"-1,234.5"}},
      {u"00001", {"00,001"}},  // leading zeros are grouped like other digits
      {u"1234.0000", {"1,234.0000"}},
      {u"123", {}},
      {u"-123", {}},
      {u"1.234", {}},
      {u"1234.", {}},
      {u".5", {}},
      {u"1.2.3", {}},
      {u"1234.5.6", {}},
      {u"--1234", {}},
      {u"+1234", {}},
      {u"12 34", {}},
      {u"１２３４", {}},
      {u"-", {}},
      {u"", {}},
  };
  const CommaSeparatedNumberSpecialCandidateProvider provider;
  for (const auto& [reading, expected] : cases) EXPECT_EQ(texts(provide(provider, reading)), expected) << utf8(reading);
}

// A negative number is used because the provider strips the sign before grouping: ruby and count
// must still cover five elements, not four.
TEST(CommaSeparatedNumberSpecialCandidateProviderTest, CandidateShape) {
  const auto result = provide(CommaSeparatedNumberSpecialCandidateProvider(), u"-1234");
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(result[0].value, -10);
  EXPECT_EQ(result[0].data.at(0).ruby, u"-1234") << "the sign belongs to the reading";
  EXPECT_EQ(result[0].data.at(0).lcid, 1288);
  EXPECT_EQ(result[0].composingCount, ComposingCount::inputCount(5));
  EXPECT_TRUE(result[0].isLearningTarget);
}

}  // namespace
}  // namespace kanakanji
