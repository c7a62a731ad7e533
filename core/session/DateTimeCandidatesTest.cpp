/*
 * Checks the candidate lists, the typed-date patterns, the clause joining and the choice test
 * against fixed moments instead of the system clock. Most checks run through tables of cases, with
 * expected lists compared in full, so the order of the candidates is part of what is tested. A
 * change to a form or to its position therefore has to be made here as well.
 */
#include "core/session/DateTimeCandidates.h"

#include <gtest/gtest.h>

namespace vastrel {
namespace {

using namespace std::chrono;
using Texts = std::vector<std::u16string>;

// Builds a local time from calendar parts, with no time zone involved, so the results are the same
// on any machine.
LocalTime At(year_month_day date, int hour, int minute) {
  return LocalTime{local_days{date} + hours{hour} + minutes{minute}};
}

// Thursday 2026-03-05 09:05.
const LocalTime Now = At(2026y / 3 / 5, 9, 5);

// The single-digit month and day show which forms pad with zeros (2026/03/05) and which do not
// (3月5日).
TEST(DateTimeCandidatesTest, TodayGivesTheSevenDateForms) {
  EXPECT_EQ(DateTimeCandidates::TimeCandidates(u"きょう", Now),
            (Texts{u"2026年3月5日", u"2026年3月5日(木)", u"3月5日", u"3月5日(木)", u"2026/03/05", u"2026-03-05",
                   u"木曜日"}));
}

// Both readings share one expected list, since they differ in wording and not in result. The
// minute 5 appears padded after a colon and bare before 分.
TEST(DateTimeCandidatesTest, NowReadingsGiveTheSevenTimeForms) {
  const Texts expected{u"09:05",
                       u"9時5分",
                       u"午前9時5分",
                       u"2026年3月5日(木) 9時5分",
                       u"3月5日(木) 9時5分",
                       u"2026年3月5日(木) 09:05",
                       u"2026/03/05 09:05"};
  EXPECT_EQ(DateTimeCandidates::TimeCandidates(u"いま", Now), expected);
  EXPECT_EQ(DateTimeCandidates::TimeCandidates(u"なう", Now), expected);
}

// Covers both sides of the two switches: 11:00 and 12:30 around noon, 23:59 and 0:10 around
// midnight.
TEST(DateTimeCandidatesTest, MorningAndAfternoonUseTheTwelveHourClock) {
  const struct {
    int hour, minute;
    std::u16string third;
  } cases[] = {{12, 30, u"午後0時30分"}, {0, 10, u"午前0時10分"}, {23, 59, u"午後11時59分"}, {11, 0, u"午前11時0分"}};
  for (const auto& c : cases) {
    const Texts forms = DateTimeCandidates::TimeCandidates(u"いま", At(2026y / 3 / 5, c.hour, c.minute));
    // ASSERT rather than EXPECT, because forms[2] below would read out of range on a shorter list.
    ASSERT_EQ(forms.size(), 7u);
    EXPECT_EQ(forms[2], c.third) << c.hour << ":" << c.minute;
  }
}

// An empty Texts{} and nullopt are different expectations: the first is a date or time that cannot
// exist, the second a reading that is neither. 2がつ29にち appears twice, under 2026 where it is
// refused and under the leap year 2028 where it is accepted. For two-digit values such as 12/31
// the plain and padded forms coincide and both stay in the list.
TEST(DateTimeCandidatesTest, TypedDatesAndTimes) {
  const struct {
    std::u16string reading;
    LocalTime now;
    std::optional<Texts> expected;
  } cases[] = {
      {u"3がつ5にち", Now, Texts{u"3/5", u"03/05", u"3/5(木)", u"2026/03/05"}},
      {u"１２がつ３１にち", Now, Texts{u"12/31", u"12/31", u"12/31(木)", u"2026/12/31"}},
      {u"２がつ２９にち", Now, Texts{}},
      {u"２がつ２９にち", At(2028y / 1 / 1, 0, 0), Texts{u"2/29", u"02/29", u"2/29(火)", u"2028/02/29"}},
      {u"13がつ1にち", Now, Texts{}},
      {u"0がつ1にち", Now, Texts{}},
      {u"4がつ0にち", Now, Texts{}},
      {u"4がつ31にち", Now, Texts{}},
      {u"10じ5ふん", Now, Texts{u"10:05", u"10:05"}},
      {u"9じ5ふん", Now, Texts{u"9:05", u"09:05"}},
      {u"0じ10ぷん", Now, Texts{u"0:10", u"00:10"}},
      {u"23じ59ふん", Now, Texts{u"23:59", u"23:59"}},
      {u"25じ00ふん", Now, Texts{}},
      {u"10じ60ふん", Now, Texts{}},
      {u"10じ", Now, std::nullopt},
      {u"3がつ", Now, std::nullopt},
      {u"123がつ1にち", Now, std::nullopt},
      {u"きょう", Now, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateTimeCandidates::TypedDateCandidates(c.reading, c.now), c.expected);
    // Recognition must agree with the candidates: true even for impossible dates, false just where
    // the result is absent.
    EXPECT_EQ(DateTimeCandidates::IsTypedDateOrTime(c.reading), c.expected.has_value());
  }
}

// Impossible, incomplete, unrelated and empty readings all end as the same empty list at this
// level.
TEST(DateTimeCandidatesTest, TimeCandidatesPreferTheTypedFormsAndOtherwiseGiveNothing) {
  EXPECT_EQ(DateTimeCandidates::TimeCandidates(u"9じ5ふん", Now), (Texts{u"9:05", u"09:05"}));
  EXPECT_TRUE(DateTimeCandidates::TimeCandidates(u"25じ00ふん", Now).empty());
  EXPECT_TRUE(DateTimeCandidates::TimeCandidates(u"10じ", Now).empty());
  EXPECT_TRUE(DateTimeCandidates::TimeCandidates(u"あした", Now).empty());
  EXPECT_TRUE(DateTimeCandidates::TimeCandidates(u"", Now).empty());
}

// The cases cover a join of two, three and four clauses, neighbours that must stay untouched, a
// lone clause that already spells a date, and empty input.
TEST(DateTimeCandidatesTest, JoinDateTimeJoinsEngineClausesThatSpellADateOrTime) {
  using C = ConversionClause;
  const struct {
    std::vector<C> parts, expected;
  } cases[] = {
      {{{u"3がつ", u"3月"}, {u"5にち", u"5日"}}, {{u"3がつ5にち", u"3月5日"}}},
      {{{u"きょうは", u"今日は"}, {u"3がつ", u"3月"}, {u"5", u"5"}, {u"にち", u"日"}, {u"です", u"です"}},
       {{u"きょうは", u"今日は"}, {u"3がつ5にち", u"3月5日"}, {u"です", u"です"}}},
      {{{u"10", u"10"}, {u"じ", u"時"}, {u"5", u"5"}, {u"ふん", u"分"}}, {{u"10じ5ふん", u"10時5分"}}},
      // A reading with じ that is no time stays as the engine split it.
      {{{u"じかん", u"時間"}, {u"です", u"です"}}, {{u"じかん", u"時間"}, {u"です", u"です"}}},
      {{{u"3がつ5にち", u"3月5日"}}, {{u"3がつ5にち", u"3月5日"}}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(DateTimeCandidates::JoinDateTime(c.parts), c.expected);
}

// The pairs show that the reading and the text count together: 1/2 looks like a date, yet it is no
// date choice under あした, and 今日 stays true on any day, so it is not one under きょう.
TEST(DateTimeCandidatesTest, DateTimeChoices) {
  const struct {
    std::u16string reading, text;
    bool expected;
  } cases[] = {
      {u"きょう", u"2026/03/05", true}, {u"きょう", u"木曜日", true},   {u"きょう", u"今日", false},
      {u"いま", u"09:05", true},        {u"なう", u"今", false},         {u"3がつ5にち", u"3/5", true},
      {u"3がつ5にち", u"3月5日", false}, {u"9じ5ふん", u"09:05", true}, {u"あした", u"1/2", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DateTimeCandidates::IsDateTimeChoice(c.reading, c.text), c.expected)
        << std::string(c.text.begin(), c.text.end()).size();
}

}  // namespace
}  // namespace vastrel
