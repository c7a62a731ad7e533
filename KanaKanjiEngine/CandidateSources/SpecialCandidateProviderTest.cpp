/*
 * Exercises the default provider list, the joined output of several providers, the shape their
 * candidates share and the strict integer parser. Most cases build a composing text from a
 * reading, run a list of providers over it with a null converter and compare the resulting texts.
 * The default list is state shared by the whole process, so the test that replaces it has to put
 * the original back before it ends.
 */
#include "KanaKanjiEngine/CandidateSources/SpecialCandidateProvider.h"

#include <gtest/gtest.h>

#include <limits>
#include <typeinfo>

#include "ConverterUtils/CharacterUtils.h"
#include "KanaKanjiEngine/CandidateSources/CalendarSpecialCandidateProvider.h"
#include "KanaKanjiEngine/CandidateSources/CommaSeparatedNumberSpecialCandidateProvider.h"
#include "KanaKanjiEngine/CandidateSources/EmailAddressSpecialCandidateProvider.h"
#include "KanaKanjiEngine/CandidateSources/TimeExpressionSpecialCandidateProvider.h"
#include "KanaKanjiEngine/CandidateSources/TypographySpecialCandidateProvider.h"
#include "KanaKanjiEngine/CandidateSources/UnicodeSpecialCandidateProvider.h"
#include "KanaKanjiEngine/CandidateSources/VersionSpecialCandidateProvider.h"
#include "KanaKanjiEngine/CandidateSources/testdata/ProviderTestSupport.h"

namespace kanakanji {
namespace {

using namespace testing_support;
using P = SpecialCandidateProvider;

// The dynamic type of a provider (bound first, so that typeid has no call to evaluate).
const std::type_info& kindOf(const SpecialCandidateProvider& provider) { return typeid(provider); }

// Gives the version provider something to offer; cases that pass {} instead run without any
// version text.
const SpecialCandidateOptions kWithVersion{SpecialCandidateOptions::Metadata{u"Norvanta 1.0"}};

// Includes typography, which the default list lacks, so the shape and empty-reading tests cover it
// as well.
SpecialCandidateProviderList allProviders() {
  return {P::calendar(), P::emailAddress(), P::typography(), P::unicode(), P::version(), P::timeExpression(),
          P::commaSeparatedNumber()};
}

TEST(SpecialCandidateProviderTest, DefaultListOrderWithoutTypography) {
  const auto list = defaultSpecialCandidateProviders();
  // Must stop the test on failure, because the lines below index up to element 5.
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(kindOf(*list[0]), typeid(CalendarSpecialCandidateProvider));
  EXPECT_EQ(kindOf(*list[1]), typeid(EmailAddressSpecialCandidateProvider));
  EXPECT_EQ(kindOf(*list[2]), typeid(UnicodeSpecialCandidateProvider));
  EXPECT_EQ(kindOf(*list[3]), typeid(VersionSpecialCandidateProvider));
  EXPECT_EQ(kindOf(*list[4]), typeid(TimeExpressionSpecialCandidateProvider));
  EXPECT_EQ(kindOf(*list[5]), typeid(CommaSeparatedNumberSpecialCandidateProvider));
  // Shared pointers compare by address, so this proves the same instances come back, not merely
  // providers of the same types.
  EXPECT_EQ(list, defaultSpecialCandidateProviders()) << "built once, the same providers every time";

  EXPECT_TRUE(provideSpecialCandidates(list, nullptr, typed(u"Ah"), kWithVersion).empty())
      << "typography only when listed";
  EXPECT_EQ(provideSpecialCandidates({P::typography()}, nullptr, typed(u"Ah"), kWithVersion).size(), 13u);
}

TEST(SpecialCandidateProviderTest, TheSetterReplacesTheDefaultList) {
  const auto original = defaultSpecialCandidateProviders();
  setDefaultSpecialCandidateProviders({P::typography()});
  // A non-fatal check on purpose of order: a fatal one would return before the original list is
  // restored, and later tests in the process would see typography alone.
  EXPECT_EQ(provideSpecialCandidates(defaultSpecialCandidateProviders(), nullptr, typed(u"a"), {}).size(), 13u);
  setDefaultSpecialCandidateProviders(original);
  EXPECT_EQ(defaultSpecialCandidateProviders(), original);
}

// The year rows follow from the era offsets: 2024 - 2018 = 6, 2019 - 2018 = 1 (written 元) and 2019
// - 1988 = 31, and 1925 + 50 = 1975. The number rows mark the limits of two rules: 930 has too few
// digits for a comma but reads as a time, 12345 is too long for a time, and 2400 is still accepted
// as 24:00.
TEST(SpecialCandidateProviderTest, DefaultListCaseTable) {
  // What the default list offers for a reading, providers in list order.
  const std::vector<std::pair<std::u16string, std::vector<std::string>>> cases{
      {u"2024ねん", {"令和6年"}},
      {u"2019ねん", {"令和元年", "平成31年"}},
      {u"しょうわ50ねん", {"1975年"}},
      {u"1234", {"12:34", "1,234"}},
      {u"2400", {"24:00", "2,400"}},
      {u"930", {"9:30"}},
      {u"12345", {"12,345"}},
      {u"u3042", {"あ"}},
      {u"ばーじょん", {"Norvanta 1.0"}},
      {u"taro@gm", {"taro@gmail.com"}},
      {u"かんじ", {}},
      {u"", {}},
  };
  const auto list = defaultSpecialCandidateProviders();
  for (const auto& [reading, expected] : cases)
    EXPECT_EQ(texts(provideSpecialCandidates(list, nullptr, typed(reading), kWithVersion)), expected) << utf8(reading);
}

TEST(SpecialCandidateProviderTest, RomajiTypedYearListsTheEraYear) {
  // Typed as romaji, the digits stay ASCII and the whole input is consumed.
  const ComposingText text = typed(u"2024nenn", InputStyle::roman2kana());
  // The doubled n is needed to finish ん. If the reading were different, the checks below would say
  // nothing about the year rule, so the test stops here.
  ASSERT_EQ(text.convertTarget(), u"2024ねん");
  const auto result = provideSpecialCandidates(defaultSpecialCandidateProviders(), nullptr, text, {});
  ASSERT_EQ(texts(result), std::vector<std::string>{"令和6年"});
  // The count refers to the typed input elements, not to the six characters of the reading.
  EXPECT_EQ(result[0].composingCount, ComposingCount::inputCount(static_cast<int>(text.input().size())));
  // Only the kana change in the ruby; the ASCII digits stay as they are.
  EXPECT_EQ(result[0].data.at(0).ruby, u"2024ネン");
}

// The readings are picked to reach different rules: years in both directions, times, a negative
// number with a fraction, a code point beyond 16 bits, the version, an unfinished address and
// letters for typography.
TEST(SpecialCandidateProviderTest, EveryCandidateHasTheSharedShape) {
  const std::vector<std::u16string> readings{u"2024ねん", u"2019ねん", u"へいせいがんねん", u"1234", u"-1234567.5",
                                             u"u1F600", u"ばーじょん", u"abc@", u"Ah", u"a1"};
  // Guards against an empty pass: if the providers returned nothing, the inner loop would check
  // nothing, so more than ten candidates must have been seen by the end.
  size_t seen = 0;
  for (const auto& reading : readings) {
    const ComposingText text = typed(reading);
    for (const auto& c : provideSpecialCandidates(allProviders(), nullptr, text, kWithVersion)) {
      ++seen;
      // Fatal because the next line reads the first element.
      ASSERT_EQ(c.data.size(), 1u) << utf8(reading);
      const auto& e = c.data[0];
      EXPECT_EQ(e.word, c.text);
      EXPECT_EQ(e.baseValue, c.value);
      EXPECT_EQ(e.adjust, 0);
      EXPECT_EQ(e.lcid, e.rcid);
      EXPECT_EQ(e.mid, c.lastMid);
      EXPECT_TRUE(e.metadata.isEmpty());
      EXPECT_LT(c.value, 0);
      EXPECT_TRUE(c.actions.empty());
      EXPECT_TRUE(c.inputable());
      EXPECT_EQ(c.rubyCount(), static_cast<int>(characterCount(e.ruby)));
      EXPECT_EQ(e.ruby, toKatakana(reading));
    }
  }
  EXPECT_GT(seen, readings.size());
}

// Each provider is called directly, so a failure names the type of the one that answered.
TEST(SpecialCandidateProviderTest, EmptyReadingGivesNothingFromAnyProvider) {
  for (const auto& provider : allProviders())
    EXPECT_TRUE(provider->provideCandidates(nullptr, ComposingText(), kWithVersion).empty())
        << kindOf(*provider).name();
}

TEST(SpecialCandidateProviderTest, IntegerParse) {
  using special_candidate::parseDecimal;
  using special_candidate::parseHexadecimal;
  EXPECT_EQ(parseDecimal(u"2024"), 2024);
  EXPECT_EQ(parseDecimal(u"+12"), 12);
  EXPECT_EQ(parseDecimal(u"-12"), -12);
  // Leading zeros are plain decimal digits here and do not switch to octal.
  EXPECT_EQ(parseDecimal(u"007"), 7);
  // This value and the next are the two ends of the range, which the parser must reach without
  // overflowing.
  EXPECT_EQ(parseDecimal(u"9223372036854775807"), std::numeric_limits<long long>::max());
  EXPECT_EQ(parseDecimal(u"-9223372036854775808"), std::numeric_limits<long long>::min());
  // Spaces are not skipped, the full-width １ is not an ASCII digit, and the last text is one above
  // the largest value.
  for (const std::u16string bad : {u"", u"+", u"-", u"1a", u" 1", u"1 ", u"+-1", u"１", u"9223372036854775808"})
    EXPECT_EQ(parseDecimal(bad), std::nullopt) << utf8(bad);
  EXPECT_EQ(parseHexadecimal(u"1F600"), 0x1F600);
  EXPECT_EQ(parseHexadecimal(u"+ff"), 0xFF);
  EXPECT_EQ(parseHexadecimal(u"7FFFFFFFFFFFFFFF"), std::numeric_limits<long long>::max());
  // This is 2 to the power of 63, one more than the line above; it must be absent, not wrap round
  // to the lowest value.
  EXPECT_EQ(parseHexadecimal(u"8000000000000000"), std::nullopt);
  EXPECT_EQ(parseHexadecimal(u"g"), std::nullopt);
}

}  // namespace
}  // namespace kanakanji
