/*
 * Checks the menu lines as readable strings, without a running service. One show overload renders
 * a line with its symbol and with brackets around bold parts; the other does so for all lines of a
 * summary, so that a test can compare whole menus at once. Summaries are filled in by hand, mostly
 * starting from withToday, which leaves the other figures at their defaults. The last test calls
 * todayComparison directly to pin the texts that the first line embeds.
 */
#include "NorvantaIME/Statistics/TypingStatsMenu.h"

#include <gtest/gtest.h>

namespace norvanta {
namespace {

// A line as "symbol|text with [bold] parts".
std::string show(const TypingStatsMenu::Line& line) {
  std::string out = line.symbol + "|";
  for (const auto& part : line.parts) out += part.bold ? "[" + part.text + "]" : part.text;
  return out;
}

std::vector<std::string> show(const TypingStatsSummary& s) {
  std::vector<std::string> out;
  for (const auto& line : TypingStatsMenu::lines(s)) out.push_back(show(line));
  return out;
}

TypingStatsSummary withToday(int64_t characters) {
  TypingStatsSummary s;
  s.today.characters = characters;
  return s;
}

TEST(TypingStatsMenuTest, TheWorkedExample) {
  // 1234 against 1100 is a factor of about 1.12, hence +12%. The speed of 42.4 is shown as 42, and
  // 50000 - 48000 leaves 2000. No current speed is set, so the goal line falls through to the
  // milestone.
  TypingStatsSummary s = withToday(1234);
  s.yesterdaySoFar = 1100;
  s.streak = 3;
  s.todaySpeed = 42.4;
  s.today.switchesSaved = 12;
  s.todaySecondsSaved = 18;
  s.totalCharacters = 48000;
  s.nextMilestone = 50000;
  EXPECT_EQ(show(s), (std::vector<std::string>{
                         "character.cursor.ibeam|今日 [1,234] 文字・昨日の同じ時刻より [+12%]",
                         "flame|[3] 日連続・平均 [42] 文字/分",
                         "arrow.left.arrow.right|英数/かなの切り替えを [12] 回省略・約 [18秒] の節約",
                         "flag.checkered|累計 [5 万文字]まであと [2,000] 文字",
                     }));
}

TEST(TypingStatsMenuTest, LinesOfQuietDays) {
  struct Case {
    const char* name;
    TypingStatsSummary summary;
    std::vector<std::string> lines;
  };
  TypingStatsSummary streakUpToYesterday;
  // With nothing typed today the line promises 4 + 1 = 5 days.
  streakUpToYesterday.streak = 4;
  TypingStatsSummary speedOnly = withToday(10);
  speedOnly.todaySpeed = 30;
  // 28 characters against a daily average of 50 give 56%; yesterday's 29 is not the reference used
  // here. Without the average, as in the next summary, the comparison disappears altogether.
  TypingStatsSummary usualDay = withToday(28);
  usualDay.yesterdaySoFar = 29;
  usualDay.recentDailyAverage = 50;
  TypingStatsSummary noReference = withToday(28);
  noReference.yesterdaySoFar = 29;
  TypingStatsSummary fewSwitches = withToday(5);
  fewSwitches.today.switchesSaved = 1;
  fewSwitches.todaySecondsSaved = 0.9;
  const Case cases[] = {
      {"nothing yet", TypingStatsSummary{}, {"character.cursor.ibeam|今日はまだ打っていません"}},
      {"streak to yesterday", streakUpToYesterday,
       {"character.cursor.ibeam|今日はまだ打っていません", "flame|今日打つと [5] 日連続"}},
      {"speed without streak", speedOnly, {"character.cursor.ibeam|今日 [10] 文字", "speedometer|平均 [30] 文字/分"}},
      {"usual day", usualDay, {"character.cursor.ibeam|今日 [28] 文字・いつもの 1 日の [56%]"}},
      {"no reference", noReference, {"character.cursor.ibeam|今日 [28] 文字"}},
      {"under a second saved", fewSwitches,
       {"character.cursor.ibeam|今日 [5] 文字", "arrow.left.arrow.right|英数/かなの切り替えを [1] 回省略"}},
  };
  for (const auto& c : cases) EXPECT_EQ(show(c.summary), c.lines) << c.name;
}

TEST(TypingStatsMenuTest, TheGoalLine) {
  struct Case {
    std::optional<double> current;
    double best;
    int64_t total;
    std::string goal;  // empty: no goal line
  };
  // With a best of 100 the reach is 20, so 85 is close enough and 79 is not. With a best of 30 the
  // reach is 10, which rules out 15. At 29.4 the gap of 0.6 misses the record by a little and is
  // shown as 1. A current speed without a best gives no trophy.
  const Case cases[] = {
      {99.6, 100, 10, "trophy|自己ベスト更新中 [100] 文字/分"},
      {85, 100, 10, "trophy|自己ベストまであと [15] 文字/分"},
      {79, 100, 10, "flag.checkered|累計 [1,000 文字]まであと [990] 文字"},  // too far off the best
      {15, 30, 10, "flag.checkered|累計 [1,000 文字]まであと [990] 文字"},
      {29.4, 30, 10, "trophy|自己ベストまであと [1] 文字/分"},
      {std::nullopt, 30, 999, "flag.checkered|累計 [1,000 文字]まであと [1] 文字"},
      {std::nullopt, 0, 1000000, "flag.checkered|累計 [150 万文字]まであと [500,000] 文字"},
      {std::nullopt, 0, 0, ""},
      {50, 0, 0, ""},
  };
  for (const auto& c : cases) {
    // One character and no streak, average speed or saved switches: only the first line is
    // certain, so a second one must be the goal.
    TypingStatsSummary s = withToday(1);
    s.currentSpeed = c.current;
    s.bestSpeed = c.best;
    s.totalCharacters = c.total;
    s.nextMilestone = TypingStatsSummary::milestone(c.total);
    const auto lines = show(s);
    std::string goal = lines.size() > 1 ? lines.back() : "";
    EXPECT_EQ(goal, c.goal) << c.current.value_or(-1) << " " << c.best;
  }
}

TEST(TypingStatsMenuTest, TodaysComparisonBoundaries) {
  TypingStatsSummary s = withToday(45);
  s.yesterdaySoFar = 30;
  // Stops before the optional is dereferenced below.
  ASSERT_TRUE(s.todayComparison());
  EXPECT_EQ(s.todayComparison()->value, "+50%");
  EXPECT_EQ(s.todayComparison()->delta, 0.5);
  // Twice yesterday's figure switches the text from a percentage to a factor: 60 / 30 is "2.0 倍".
  s.today.characters = 60;
  EXPECT_EQ(s.todayComparison()->value, "2.0 倍");
  // With only 20 characters yesterday the daily average takes over: 100 / 40 is 250%. Once that is
  // 0 too, there is no comparison.
  s.yesterdaySoFar = 20;
  s.today.characters = 100;
  s.recentDailyAverage = 40;
  EXPECT_EQ(s.todayComparison()->label, "いつもの 1 日の");
  EXPECT_EQ(s.todayComparison()->value, "250%");
  s.recentDailyAverage = 0;
  EXPECT_FALSE(s.todayComparison());
}

}  // namespace
}  // namespace norvanta
