/*
 * Checks both directions of the year conversion with tables that pair a typed reading with the
 * expected texts and values in offer order. Most readings are typed in hiragana, so the tables
 * also exercise the provider's conversion to katakana before matching.
 */
#include "KanaKanjiEngine/CandidateSources/CalendarSpecialCandidateProvider.h"

#include <gtest/gtest.h>

#include "KanaKanjiEngine/CandidateSources/testdata/ProviderTestSupport.h"

namespace kanakanji {
namespace {

using namespace testing_support;

// The two lists run in parallel, one value per expected text; both are empty for a reading that
// must give no candidate.
struct Case {
  std::u16string reading;
  std::vector<std::string> texts;
  std::vector<float> values;
};

// Many rows sit on the era changes: 1988 is still 昭和63年, 1989 gives both 平成元年 and 昭和64年, and 1867
// lies before the first era, so it gives nothing.
TEST(CalendarSpecialCandidateProviderTest, WesternYearToEra) {
  const std::vector<Case> cases{
      {u"2024ねん", {"令和6年"}, {-18}},
      {u"2019ねん", {"令和元年", "平成31年"}, {-18, -19}},
      {u"1868ねん", {"明治元年", "慶応4年"}, {-18, -19}},
      {u"1912ねん", {"大正元年", "明治45年"}, {-18, -19}},
      {u"1926ねん", {"昭和元年", "大正15年"}, {-18, -19}},
      {u"1989ねん", {"平成元年", "昭和64年"}, {-18, -19}},
      {u"1900ねん", {"明治33年"}, {-18}},
      {u"1925ねん", {"大正14年"}, {-18}},
      {u"1988ねん", {"昭和63年"}, {-18}},
      {u"2018ねん", {"平成30年"}, {-18}},
      {u"2024ネン", {"令和6年"}, {-18}},
      {u"20245ねん", {"令和6年"}, {-18}},  // only the first four characters are the year
      {u"2024がつねん", {"令和6年"}, {-18}},
      {u"1867ねん", {}, {}},
      {u"2024", {}, {}},
      {u"2024ねんど", {}, {}},
      {u"999ねん", {}, {}},
      {u"+999ねん", {}, {}},
      {u"-2024ねん", {}, {}},
      {u"２０２４ねん", {}, {}},  // full-width digits do not parse
      {u"ねん", {}, {}},
      {u"", {}, {}},
  };
  const CalendarSpecialCandidateProvider provider;
  for (const auto& c : cases) {
    const auto result = provide(provider, c.reading);
    EXPECT_EQ(texts(result), c.texts) << utf8(c.reading);
    EXPECT_EQ(values(result), c.values) << utf8(c.reading);
    for (const auto& candidate : result) {
      // These ids follow from kEraShape, which takes its class from 一般名詞 and its meaning from 年.
      EXPECT_EQ(candidate.data.at(0).lcid, 1285);
      EXPECT_EQ(candidate.data.at(0).rcid, 1285);
      EXPECT_EQ(candidate.lastMid, 237);
      EXPECT_TRUE(candidate.isLearningTarget);
    }
  }
}

// The refused rows mark the limits of the number: 100 has three digits where two are the maximum,
// しょうわねん has none, and ご does not parse. けいおう4ねん gives nothing because 慶応 is not in the table of
// eras matched by reading.
TEST(CalendarSpecialCandidateProviderTest, EraYearToWesternYear) {
  const std::vector<Case> cases{
      {u"しょうわ50ねん", {"1975年"}, {-15}},
      {u"へいせいがんねん", {"1989年"}, {-15}},
      {u"めいじがんねん", {"1868年"}, {-15}},
      {u"たいしょうがんねん", {"1912年"}, {-15}},
      {u"しょうわがんねん", {"1926年"}, {-15}},
      {u"れいわがんねん", {"2019年"}, {-15}},
      {u"れいわ7ねん", {"2025年"}, {-15}},
      {u"たいしょう1ねん", {"1912年"}, {-15}},
      {u"めいじ45ねん", {"1912年"}, {-15}},
      {u"へいせい31ねん", {"2019年"}, {-15}},
      {u"ショウワ64ネン", {"1989年"}, {-15}},
      {u"しょうわ100ねん", {}, {}},
      {u"しょうわねん", {}, {}},
      {u"しょうわ5", {}, {}},
      {u"しょうわごねん", {}, {}},
      {u"しょうわ５０ねん", {}, {}},
      {u"けいおう4ねん", {}, {}},
      {u"へいせいがんねんど", {}, {}},
  };
  const CalendarSpecialCandidateProvider provider;
  for (const auto& c : cases) {
    const auto result = provide(provider, c.reading);
    EXPECT_EQ(texts(result), c.texts) << utf8(c.reading);
    EXPECT_EQ(values(result), c.values) << utf8(c.reading);
    for (const auto& candidate : result) {
      // This direction uses kWesternShape, hence other ids than in the test above.
      EXPECT_EQ(candidate.data.at(0).lcid, 1288);
      EXPECT_EQ(candidate.lastMid, 501);
      EXPECT_TRUE(candidate.isLearningTarget);
    }
  }
}

TEST(CalendarSpecialCandidateProviderTest, RubyIsTheKatakanaReadingAndCountTheInputElements) {
  const auto result = provide(CalendarSpecialCandidateProvider(), u"2024ねん");
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(result[0].data.at(0).ruby, u"2024ネン");
  // Six is the length of the typed 2024ねん, not of the resulting text 令和6年.
  EXPECT_EQ(result[0].rubyCount(), 6);
  EXPECT_EQ(result[0].composingCount, ComposingCount::inputCount(6));

  // A decomposed ジ (シ and a combining voiced mark) is the same reading.
  EXPECT_EQ(texts(provide(CalendarSpecialCandidateProvider(), u"めいし\u3099がんねん")),
            std::vector<std::string>{"1868年"});
}

}  // namespace
}  // namespace kanakanji
