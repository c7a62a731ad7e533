/*
 * Checks the summary's figures by building recorders with known days and asking for the summary at
 * a fixed local time. The parameterized tests run once for each test zone, since day keys,
 * midnights and hours all depend on the local calendar. Most of them build the recorder through
 * the fixture's at(), which starts an empty current day; others fill the history directly or leave
 * an older day current. A separate test at the end covers a daylight saving change.
 */
#include "NorvantaIME/Statistics/TypingStatsSummary.h"

#include <gtest/gtest.h>

#include "NorvantaIME/Statistics/StatsTestSupport.h"
#include "NorvantaIME/Statistics/TypingStatsRecorder.h"

namespace norvanta {
namespace {

using testing::localTime;

class TypingStatsSummaryTest : public ::testing::TestWithParam<const char*> {
 protected:
  // Has to stay above `now`: members are initialized in order of declaration, and localTime()
  // needs the zone to be set already.
  testing::ScopedTimeZone zone_{GetParam()};
  const double now = localTime(2024, 5, 10, 10, 30);

  // Noon is far from midnight and from clock changes, so the key names the intended day in each
  // zone.
  static std::string key(int month, int day) { return TypingStatsRecorder::dayKey(localTime(2024, month, day, 12)); }
  static TypingDayStats chars(int64_t n) {
    TypingDayStats d;
    d.characters = n;
    return d;
  }
  // A recorder whose current day is the day of `now`, as after a start-up.
  TypingStatsRecorder at(std::map<std::string, TypingDayStats> history) const {
    TypingStatsRecorder r;
    r.history = std::move(history);
    // The history is set first, then the day is rolled over, so `today` starts empty and the tests
    // can fill it by hand.
    r.rollOver(now);
    return r;
  }
};

TEST_P(TypingStatsSummaryTest, AnEmptyRecorder) {
  const TypingStatsSummary s = TypingStatsRecorder{}.summary(now);
  EXPECT_EQ(s.today, TypingDayStats{});
  EXPECT_EQ(s.totalCharacters, 0);
  EXPECT_EQ(s.currentSpeed, std::nullopt);
  EXPECT_EQ(s.japaneseShare, std::nullopt);
  EXPECT_EQ(s.backspaceRate, std::nullopt);
  EXPECT_EQ(s.peakHour, std::nullopt);
  EXPECT_EQ(s.bestDayKey, std::nullopt);
  ASSERT_EQ(s.last30.size(), 30u);
  EXPECT_EQ(s.last7.size(), 7u);
  EXPECT_EQ(s.last30.back().key, "2024-05-10");
  EXPECT_EQ(s.last30.back().date, localTime(2024, 5, 10));
  // 29 days before May 10, as the 30 points include today.
  EXPECT_EQ(s.last30.front().key, "2024-04-11");
  EXPECT_EQ(s.streak, 0);
  EXPECT_EQ(s.recordedDays, 0);
  EXPECT_EQ(s.hourlyAverage, (std::array<double, 24>{}));
  EXPECT_EQ(s.nextMilestone, 1000);
  // The summary made without computing anything.
  EXPECT_EQ(TypingStatsSummary{}.nextMilestone, 0);
  EXPECT_TRUE(TypingStatsSummary{}.last30.empty());
}

TEST_P(TypingStatsSummaryTest, SpeedsNeedTenActiveSeconds) {
  // One value on each side of the limit. At 10 s, 50 characters make 300 a minute and 80
  // keystrokes make 480; at 9.9 s both speeds stay 0.
  for (double active : {9.9, 10.0}) {
    TypingStatsRecorder r = at({});
    r.today.characters = 50;
    r.today.keystrokes = 80;
    r.today.activeSeconds = active;
    const auto s = r.summary(now);
    EXPECT_EQ(s.todaySpeed, active == 10 ? 300 : 0);
    EXPECT_EQ(s.todayKeystrokeSpeed, active == 10 ? 480 : 0);
  }
}

TEST_P(TypingStatsSummaryTest, TheCurrentSpeedLastsThirtySecondsAfterTheLastKey) {
  // The negative age puts the last key 5 seconds after `now`, as when the clock is set back; the
  // speed is still shown. 20 characters in 10 s make 120 a minute.
  for (double ago : {29.0, 30.0, -5.0}) {
    TypingStatsRecorder r = at({});
    r.lastKeyTime = now - ago;
    r.burstActive = 10;
    r.burstCharacters = 20;
    const auto s = r.summary(now);
    if (ago < 30) {
      EXPECT_EQ(s.currentSpeed, 120) << ago;
    } else {
      EXPECT_EQ(s.currentSpeed, std::nullopt) << ago;
    }
  }
}

TEST_P(TypingStatsSummaryTest, StreaksCountBackFromTodayOrYesterday) {
  // May 6 is missing, so May 5 must not count. With today empty the streak runs over May 9, 8 and
  // 7; one character today makes it 4.
  std::map<std::string, TypingDayStats> history = {
      {key(5, 7), chars(5)}, {key(5, 8), chars(5)}, {key(5, 9), chars(5)}, {key(5, 5), chars(5)}};
  TypingStatsRecorder r = at(history);
  EXPECT_EQ(r.summary(now).streak, 3);
  r.today.characters = 1;
  EXPECT_EQ(r.summary(now).streak, 4);
  // A whole year of typing stops at the day 367 days back.
  std::map<std::string, TypingDayStats> year;
  for (int back = 0; back <= 400; ++back) {
    // The day number falls to zero and below here, which relies on localTime() carrying it into
    // earlier months and years.
    year[TypingStatsRecorder::dayKey(localTime(2024, 5, 10 - back, 12))] = chars(1);
  }
  TypingStatsRecorder full;
  full.history = year;  // the recorder's pruning would keep 365 days; the summary reads what it has
  // Today plus the 367 days before it, although the history reaches 400 days back.
  EXPECT_EQ(full.summary(now).streak, 368);
}

TEST_P(TypingStatsSummaryTest, TheBestDayTieGoesToTheLaterDay) {
  const auto s = at({{key(5, 3), chars(500)}, {key(5, 1), chars(500)}, {key(5, 2), chars(20)}}).summary(now);
  EXPECT_EQ(s.bestDayCharacters, 500);
  EXPECT_EQ(s.bestDayKey, "2024-05-03");
  EXPECT_EQ(s.recordedDays, 3);
  EXPECT_EQ(s.totalCharacters, 1020);
}

TEST_P(TypingStatsSummaryTest, YesterdaySoFar) {
  struct Case {
    int hour, minute;
    std::vector<std::pair<int, int64_t>> hours;
    int64_t expected;
  };
  // In the first case the hour from 11:00 must be left out, however large. At 0:20, 3 characters
  // give 3 * 20 / 60 = 1; at 0:00 nothing has passed yet; at 23:59 the last hour gives 59 of its
  // 60.
  const Case cases[] = {
      {10, 30, {{0, 100}, {5, 100}, {9, 200}, {10, 90}, {11, 1000}}, 445},
      {0, 20, {{0, 3}}, 1},
      {0, 0, {{0, 3}}, 0},
      {23, 59, {{23, 60}}, 59},
  };
  for (const auto& c : cases) {
    // The day's total is 1 whatever its hours add up to, which shows that yesterdayCharacters
    // comes from the total and yesterdaySoFar from the hours.
    TypingDayStats yesterday = chars(1);
    for (const auto& [h, n] : c.hours) yesterday.hours[static_cast<size_t>(h)] = n;
    TypingStatsRecorder r;
    r.history = {{key(5, 9), yesterday}};
    const auto s = r.summary(localTime(2024, 5, 10, c.hour, c.minute));
    EXPECT_EQ(s.yesterdaySoFar, c.expected) << c.hour << ":" << c.minute;
    EXPECT_EQ(s.yesterdayCharacters, 1);
  }
}

TEST_P(TypingStatsSummaryTest, TopApplicationsOverThirtyDays) {
  TypingDayStats day = chars(190);
  // "b" and "c" tie and must come out by id. "f" is sixth and is cut off, and "zero" is dropped
  // for having no characters.
  day.apps = {{"f", 10}, {"e", 20}, {"d", 30}, {"c", 40}, {"b", 40}, {"a", 50}, {"zero", 0}};
  TypingDayStats old = chars(5);
  // March 1 lies before the 30-day window, so even this large count must not reach the list.
  old.apps = {{"z", 1000}};
  const auto s = at({{key(5, 9), day}, {key(3, 1), old}}).summary(now);
  const std::vector<TypingStatsSummary::AppCount> expected = {{"a", 50}, {"b", 40}, {"c", 40}, {"d", 30}, {"e", 20}};
  EXPECT_EQ(s.topApps, expected);
  // The old day counts in the totals, but not in the last 30 days.
  EXPECT_EQ(s.totalCharacters, 195);
  EXPECT_EQ(s.recordedDays, 2);
  EXPECT_EQ(s.bestDayKey, key(5, 9));
  EXPECT_EQ(s.hourlyAverage[0], 0);
}

TEST_P(TypingStatsSummaryTest, HoursWeeksAndAverages) {
  TypingDayStats a = chars(40), b = chars(20);
  a.hours[9] = 30;
  a.hours[14] = 10;
  b.hours[14] = 20;
  a.switchesSaved = 2;
  a.activeSeconds = 30;
  // All four days are within the 30 days, so the hourly averages divide by 4. The last week holds
  // 40 + 20, the week before it the 7 of May 1. The daily average covers the two days with typing
  // among the seven before today: 60 / 2 = 30.
  const auto s = at({{key(5, 9), a}, {key(5, 8), b}, {key(5, 1), chars(7)}, {key(4, 20), chars(100)}}).summary(now);
  EXPECT_EQ(s.hourlyAverage[9], 30.0 / 4);
  EXPECT_EQ(s.hourlyAverage[14], 30.0 / 4);
  EXPECT_EQ(s.peakHour, 9);  // the first of the equal largest hours
  EXPECT_EQ(s.weekCharacters, 60);
  EXPECT_EQ(s.previousWeekCharacters, 7);
  EXPECT_EQ(s.recentDailyAverage, 30);
  EXPECT_EQ(s.totalSecondsSaved, 3);
  EXPECT_EQ(s.todaySecondsSaved, 0);
  EXPECT_EQ(s.overallSpeed, 167.0 / 30 * 60);
  // Index 28 is yesterday, with 30 active seconds.
  EXPECT_EQ(s.last30[29 - 1].activeMinutes, 0.5);
}

TEST_P(TypingStatsSummaryTest, TodayIsEmptyBeforeTheFirstEventOfTheDay) {
  // The recorder still holds yesterday as its current day: it counts as yesterday.
  TypingStatsRecorder r;
  // The recorder is not rolled over to May 10 afterwards, so its current day stays May 9.
  r.recordCharacter(U'a', std::nullopt, localTime(2024, 5, 9, 22));
  const auto s = r.summary(now);
  EXPECT_EQ(s.today.characters, 0);
  EXPECT_EQ(s.yesterdayCharacters, 1);
  EXPECT_EQ(s.streak, 1);
  EXPECT_EQ(r.todayKey, "2024-05-09");  // the summary only reads
}

TEST_P(TypingStatsSummaryTest, TodaysShares) {
  TypingStatsRecorder r = at({});
  r.today.japanese = 3;
  r.today.english = 1;
  r.today.keystrokes = 20;
  r.today.backspaces = 1;
  const auto s = r.summary(now);
  // 3 of 4 characters are Japanese, and 1 of 20 keystrokes is a Backspace.
  EXPECT_EQ(s.japaneseShare, 0.75);
  EXPECT_EQ(s.backspaceRate, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Zones, TypingStatsSummaryTest, ::testing::ValuesIn(testing::kTestZones),
                         testing::zoneTestName);

// Thirty days across the spring change: each point starts at its own local midnight.
TEST(TypingStatsSummaryDaylightTest, PointsStartAtLocalMidnightAcrossTheChange) {
  testing::ScopedTimeZone zone("America/New_York");
  const auto s = TypingStatsRecorder{}.summary(localTime(2024, 3, 20, 12));
  ASSERT_EQ(s.last30.size(), 30u);
  for (size_t i = 0; i + 1 < s.last30.size(); ++i) {
    const double length = s.last30[i + 1].date - s.last30[i].date;
    // Clocks go forward on March 10, so that day has 23 hours. Stepping by a fixed 24 hours would
    // put the later points off midnight.
    EXPECT_EQ(length, s.last30[i].key == "2024-03-10" ? 23 * 3600 : 24 * 3600) << s.last30[i].key;
  }
  // 2024 is a leap year: 29 days before March 20 is February 20.
  EXPECT_EQ(s.last30.front().key, "2024-02-20");
}

}  // namespace
}  // namespace norvanta
