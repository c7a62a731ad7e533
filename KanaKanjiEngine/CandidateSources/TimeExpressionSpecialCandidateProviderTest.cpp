/*
 * Checks which readings become a clock time and what the candidate then carries. A table pairs
 * each reading with its expected texts, an empty list meaning refusal, and a second test looks
 * into the fields of one candidate.
 */
#include "KanaKanjiEngine/CandidateSources/TimeExpressionSpecialCandidateProvider.h"

#include <gtest/gtest.h>

#include "KanaKanjiEngine/CandidateSources/testdata/ProviderTestSupport.h"

namespace kanakanji {
namespace {

using namespace testing_support;

TEST(TimeExpressionSpecialCandidateProviderTest, ThreeAndFourDigits) {
  // The pairs 959 and 960, 2459 and 2500 sit on both sides of a limit. -930 has four characters,
  // so its sign is what refuses it, not its length.
  const std::vector<std::pair<std::u16string, std::vector<std::string>>> cases{
      {u"930", {"9:30"}},    {u"000", {"0:00"}},    {u"959", {"9:59"}},  {u"960", {}},
      {u"0930", {"09:30"}},  {u"1234", {"12:34"}},  {u"2400", {"24:00"}}, {u"2430", {"24:30"}},
      {u"2459", {"24:59"}},  {u"2500", {}},         {u"1260", {}},       {u"93", {}},
      {u"12345", {}},        {u"12a4", {}},         {u"-930", {}},       {u"９３０", {}},
      {u"", {}},
  };
  const TimeExpressionSpecialCandidateProvider provider;
  for (const auto& [reading, expected] : cases) EXPECT_EQ(texts(provide(provider, reading)), expected) << utf8(reading);
}

TEST(TimeExpressionSpecialCandidateProviderTest, CountsTheReadingsCharacters) {
  // Typed as romaji the digits are still one element each, but the count is taken from the reading.
  const auto result = provide(TimeExpressionSpecialCandidateProvider(), u"0930");
  // Stops the test here on an empty result, before result[0] is read.
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(result[0].composingCount, ComposingCount::surfaceCount(4));
  EXPECT_EQ(result[0].data.at(0).ruby, u"0930");
  EXPECT_EQ(result[0].value, -10);
  EXPECT_EQ(result[0].data.at(0).lcid, 1288);
  EXPECT_TRUE(result[0].isLearningTarget);
}

}  // namespace
}  // namespace kanakanji
