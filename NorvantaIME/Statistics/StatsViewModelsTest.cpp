// The statistics views' figures and texts without a toolkit: the tab's nine cards, the daily and
// hour charts, the applications list, the window's headline, tiles, sections and milestone card,
// for an empty history and for the 60-day fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "NorvantaIME/Statistics/StatsCharts.h"
#include "NorvantaIME/Statistics/StatsFormat.h"
#include "NorvantaIME/Statistics/TypingStatsTab.h"
#include "NorvantaIME/Statistics/TypingStatsWindowContent.h"
#include "NorvantaIME/Statistics/testdata/StatsFixture.h"

namespace norvanta {
namespace {

// Stands for a figure that does not exist yet, such as a speed without typing; counts show "0"
// instead.
const std::string kDash = "\u2014";

// zone_ must stay the first member. Members are built in order and destroyed in reverse, so the
// zone is set before the moment and both summaries are computed and is put back after they are
// gone.
class StatsViewModelsTest : public ::testing::Test {
 protected:
  testing::ScopedTimeZone zone_{"Asia/Tokyo"};
  const double now = testing::fixtureNow();
  // A recorder without history, summarised at the same moment as the fixture, so the two differ in
  // their records and not in the date.
  const TypingStatsSummary empty = TypingStatsRecorder{}.summary(now);
  const TypingStatsSummary full = testing::fixtureRecorder().summary(now);
};

TEST_F(StatsViewModelsTest, TheFixtureIsTheHistoryTheViewsAreCheckedAgainst) {
  // Worked out by hand from the fixture's rules, so the texts below rest on known figures.
  EXPECT_EQ(full.today.characters, 2345);
  EXPECT_EQ(full.streak, 13);  // today back to the two days off
  EXPECT_EQ(full.recordedDays, 58);
  // The seven days from oldest to newest add up to 20,535, the total that the week chart's
  // subtitle shows.
  EXPECT_EQ(full.weekCharacters, 3920 + 3960 + 1050 + 1060 + 4080 + 4120 + 2345);
  ASSERT_TRUE(full.currentSpeed.has_value());
  EXPECT_DOUBLE_EQ(*full.currentSpeed, 75.0);
  EXPECT_EQ(full.peakHour, 10);
}

TEST_F(StatsViewModelsTest, TheNineCardsOfAnEmptyHistory) {
  // Ratios and speeds without data show a dash, while counts and the duration show zero. The order
  // matters, because the cards are compared by index.
  const std::array<StatCardModel, 9> expected = {{
      {"今日の文字数", "character.cursor.ibeam", StatsTint::blue, "0", "文字", "これまでで 0 文字", std::nullopt},
      {"平均スピード", "speedometer", StatsTint::green, kDash, "文字/分", "打つと測り始めます", std::nullopt},
      {"打っていた時間", "clock", StatsTint::purple, "0秒", std::nullopt, "5 秒以上止まった間は数えません", std::nullopt},
      {"日本語 : 英語", "globe", StatsTint::pink, kDash, std::nullopt, "日本語 0・英字 0", std::nullopt},
      {"切り替えを省いた回数", "arrow.left.arrow.right", StatsTint::teal, "0", "回",
       "英数・かなキーを押さずに済んだ回数 (合計 0)", std::nullopt},
      {"続けて使った日", "flame", StatsTint::orange, "0", "日", "記録のある日 0 日", std::nullopt},
      {"自己ベスト", "trophy", StatsTint::yellow, kDash, "文字/分", "1 分以上続けて打つと記録します", std::nullopt},
      {"打ち直し", "delete.left", StatsTint::red, kDash, std::nullopt, "Backspace 0 回 / 打鍵 0 回", std::nullopt},
      {"確定した回数", "return", StatsTint::indigo, "0", "回", "変換 0 回", std::nullopt},
  }};
  const auto cards = statCards(empty);
  for (size_t i = 0; i < cards.size(); ++i) EXPECT_EQ(cards[i], expected[i]) << i;
}

TEST_F(StatsViewModelsTest, TheNineCardsOfTheFixture) {
  // Today: 2,345 characters in 2,164.6 s (65 a minute); 1,641 Japanese and 704 English; 3,048 key
  // presses with 243 backspaces; 195 commits, 136 conversions, 15 switches saved.
  const auto cards = statCards(full);
  EXPECT_EQ(cards[0].value, "2,345");
  EXPECT_EQ(cards[0].footnote, "これまでで " + formatCount(full.totalCharacters) + " 文字");
  // 2,345 characters in 2,164.6 seconds come to 65.0 a minute; the footnote carries the current
  // burst of 75 instead.
  EXPECT_EQ(cards[1].value, "65");
  EXPECT_EQ(cards[1].footnote, "今は 75 文字/分");
  // 2,164.6 rounds to 2,165 seconds, which is 36 minutes and 5 seconds; the seconds are dropped.
  // The 84 below is 3,048 presses over the same time, 84.5 rounded down from just under the half.
  EXPECT_EQ(cards[2].value, "36分");
  EXPECT_EQ(cards[2].footnote, "84 打鍵/分");
  // 1,641 of 2,345 is 69.98 percent, shown as 70 with the remainder 30. The share itself stays
  // unrounded, as the tolerance below checks.
  EXPECT_EQ(cards[3].value, "70 : 30");
  EXPECT_EQ(cards[3].footnote, "日本語 1,641・英字 704");
  ASSERT_TRUE(cards[3].share.has_value());
  EXPECT_NEAR(*cards[3].share, 1641.0 / 2345.0, 1e-12);
  EXPECT_EQ(cards[4].value, "15");
  EXPECT_EQ(cards[4].footnote, "英数・かなキーを押さずに済んだ回数 (合計 " + formatCount(full.totalSwitchesSaved) + ")");
  EXPECT_EQ(cards[5].value, "13");
  EXPECT_EQ(cards[5].footnote, "記録のある日 58 日");
  EXPECT_EQ(cards[6].value, "92");
  EXPECT_EQ(cards[6].footnote, "2月14日 (金)");
  // 243 of 3,048 is 7.97 percent.
  EXPECT_EQ(cards[7].value, "8%");
  EXPECT_EQ(cards[7].footnote, "Backspace 243 回 / 打鍵 3,048 回");
  EXPECT_EQ(cards[8].value, "195");
  EXPECT_EQ(cards[8].footnote, "変換 136 回");
  // The Japanese and English card is the one with a share to draw; a value on another card would
  // be an error.
  for (size_t i = 0; i < cards.size(); ++i) EXPECT_EQ(cards[i].share.has_value(), i == 3) << i;

  // Without a burst the speed card falls back to the whole history; a best day that is no date
  // leaves the best card's fallback.
  TypingStatsSummary s = full;
  s.currentSpeed.reset();
  s.bestSpeedDay = "2025-13-40x";
  EXPECT_EQ(statCards(s)[1].footnote, "全期間 " + formatRounded(s.overallSpeed) + " 文字/分");
  // The best speed itself is still present here. The key holds no number, so dayLabel gives
  // nothing and the footnote falls back to the text of a history without a best.
  s.bestSpeedDay = "today";
  EXPECT_EQ(statCards(s)[6].footnote, "1 分以上続けて打つと記録します");
}

TEST_F(StatsViewModelsTest, TheDailyChartOfTheFixtureWeekAndMonth) {
  const auto week = DailyChartModel::make(full, TypingStatsChartRange::week, false);
  ASSERT_EQ(week.bars.size(), 7u);
  // Oldest first, the order in which the bars are drawn, with today at index 6.
  const int64_t days[] = {3920, 3960, 1050, 1060, 4080, 4120, 2345};
  for (size_t i = 0; i < 7; ++i) {
    EXPECT_EQ(week.bars[i].characters, days[i]) << i;
    EXPECT_EQ(week.bars[i].latest, i == 6) << i;
    EXPECT_DOUBLE_EQ(week.bars[i].opacity(), i == 6 ? 1.0 : 0.45) << i;
  }
  EXPECT_EQ(week.bars[6].key, "2025-03-05");
  // 20,535 over 7 days is 2,933.57, which rounds up to 2,934.
  EXPECT_EQ(week.subtitle, "この 7 日で 20,535 文字・1 日平均 2,934 文字");
  // The average is still computed for the subtitle; passing false for showsAverage leaves out just
  // the rule.
  EXPECT_FALSE(week.averageRule.has_value());
  EXPECT_FALSE(week.showsEmptyText);
  std::vector<std::string> labels;
  for (const auto& m : week.xMarks) {
    labels.push_back(m.label);
    EXPECT_FALSE(m.gridLine);
  }
  // The week ends on Wednesday 5 March 2025, so its first bar is a Thursday. The labels follow the
  // dates of the bars and not a fixed start of the week.
  EXPECT_EQ(labels, (std::vector<std::string>{"木", "金", "土", "日", "月", "火", "水"}));
  EXPECT_GE(week.yAxis.top, 4120);
  EXPECT_EQ(week.yAxis.marks.front().label, "0");

  const auto month = DailyChartModel::make(full, TypingStatsChartRange::month, true);
  ASSERT_EQ(month.bars.size(), 30u);
  // 25 days from 4 to 28 February and 5 days in March make the 30, today included.
  EXPECT_EQ(month.bars.front().key, "2025-02-04");
  EXPECT_EQ(month.bars[15].characters, 0);  // 14 days ago, a day off
  EXPECT_TRUE(month.bars[29].latest);
  // Both lengths are in bytes of the same UTF-8 text, so the cut cannot fall inside a character.
  EXPECT_EQ(month.subtitle.substr(0, std::string("この 30 日で ").size()), "この 30 日で ");
  ASSERT_TRUE(month.averageRule.has_value());
  // The divisor is the number of days in the range, days off included, and not the number of
  // recorded days.
  EXPECT_DOUBLE_EQ(month.averageRule->value, static_cast<double>(month.total) / 30);
  EXPECT_STREQ(month.averageRule->label, "1 日平均");
  EXPECT_STREQ(month.averageRule->annotation, "平均");
  std::vector<std::pair<double, std::string>> marks;
  for (const auto& m : month.xMarks) {
    marks.emplace_back(m.position, m.label);
    EXPECT_TRUE(m.gridLine);
  }
  // Positions are bar indexes. February 2025 has 28 days, so index 24 is 28 February and index 25
  // is 1 March, which checks the step over the month's end.
  EXPECT_EQ(marks, (std::vector<std::pair<double, std::string>>{
                       {0, "2/4"}, {5, "2/9"}, {10, "2/14"}, {15, "2/19"}, {20, "2/24"}, {25, "3/1"}}));
}

TEST_F(StatsViewModelsTest, ADailyChartWithNothingToShow) {
  // No points at all, and points that are all zero, alike: the overlay and no rule.
  TypingStatsSummary none = empty;
  // Without points the average would be 0 divided by 0, so this covers the branch that sets it to
  // 0. The unchanged empty summary covers the ordinary division.
  none.last7.clear();
  for (const TypingStatsSummary* s : std::initializer_list<const TypingStatsSummary*>{&none, &empty}) {
    const auto chart = DailyChartModel::make(*s, TypingStatsChartRange::week, true);
    EXPECT_EQ(chart.subtitle, "この 7 日で 0 文字・1 日平均 0 文字");
    EXPECT_TRUE(chart.showsEmptyText);
    EXPECT_FALSE(chart.averageRule.has_value());
    EXPECT_EQ(chart.total, 0);
    EXPECT_EQ(chart.average, 0);
  }
  EXPECT_TRUE(DailyChartModel::make(none, TypingStatsChartRange::week, true).bars.empty());
  EXPECT_EQ(DailyChartModel::make(empty, TypingStatsChartRange::month, false).subtitle,
            "この 30 日で 0 文字・1 日平均 0 文字");
  // The labels are const char pointers; the std::string makes the comparison look at the text and
  // not at the addresses.
  EXPECT_EQ(chartRangeInfo(TypingStatsChartRange::week).segmentLabel, std::string("7 日"));
  EXPECT_EQ(chartRangeInfo(TypingStatsChartRange::month).rawValue, std::string("month"));
}

TEST_F(StatsViewModelsTest, TheValueAxisEndsOnARoundValueAboveTheLargest) {
  // The marks include both ends, so their number is the intervals plus one.
  struct Case {
    double largest, top;
    size_t marks;
  };
  // 100 gives a step of 20 and five intervals. 101 has a raw step of 20.2, moves on to 50 and
  // needs three intervals, ending at 150. Zero and NaN are both replaced by 1, whose step of 0.2
  // is raised to 1, leaving the marks 0 and 1.
  for (const Case& c : {Case{0, 1, 2}, Case{4120, 5000, 6}, Case{3, 3, 4}, Case{100, 100, 6}, Case{101, 150, 4},
                        Case{std::numeric_limits<double>::quiet_NaN(), 1, 2}}) {
    const auto axis = ValueAxis::fitting(c.largest);
    EXPECT_EQ(axis.top, c.top) << c.largest;
    EXPECT_EQ(axis.marks.size(), c.marks) << c.largest;
    EXPECT_EQ(axis.marks.back().position, c.top) << c.largest;
  }
  // The second mark shows the step itself, with the grouping of formatRounded.
  EXPECT_EQ(ValueAxis::fitting(4120).marks[1].label, "1,000");
}

TEST_F(StatsViewModelsTest, TheHourChart) {
  const auto none = HourlyChartModel::make(empty);
  EXPECT_EQ(none.subtitle, "何時ごろに打っているか");
  EXPECT_TRUE(none.showsEmptyText);
  EXPECT_TRUE(none.line.empty());
  // Hours stay numbered without any typing, so the last point is hour 23 with zero counts and not
  // a default point with hour 0.
  EXPECT_EQ(none.points[23], (HourlyChartModel::Point{23, 0, 0}));

  const auto chart = HourlyChartModel::make(full);
  EXPECT_EQ(chart.subtitle, "この 30 日でいちばん打っているのは 10 時台");
  EXPECT_FALSE(chart.showsEmptyText);
  // Stops the test here if the line is missing, since a recorded history must give it one point
  // for each hour.
  ASSERT_EQ(chart.line.size(), 24u);
  for (int h = 0; h < 24; ++h) {
    EXPECT_EQ(chart.points[static_cast<size_t>(h)].hour, h);
    EXPECT_EQ(chart.points[static_cast<size_t>(h)].today, full.today.hours[static_cast<size_t>(h)]) << h;
    EXPECT_EQ(chart.points[static_cast<size_t>(h)].usual, full.hourlyAverage[static_cast<size_t>(h)]) << h;
  }
  // Today stops at 15:30; the usual day goes on into the evening.
  EXPECT_EQ(chart.points[20].today, 0);
  EXPECT_GT(chart.points[20].usual, 0);
  EXPECT_GT(chart.points[10].today, chart.points[8].today);
  std::vector<std::string> labels;
  for (const auto& m : chart.xMarks) labels.push_back(m.label);
  EXPECT_EQ(labels, (std::vector<std::string>{"0時", "6時", "12時", "18時"}));
  // The position is the hour itself and not the index of the mark: the third mark stands at 12.
  EXPECT_EQ(chart.xMarks[2].position, 12);
  EXPECT_EQ(HourlyChartModel::kXMin, -0.5);
  EXPECT_EQ(HourlyChartModel::kXMax, 23.5);

  // Only today typed: the average is today's own hours.
  TypingStatsRecorder r;
  // One recorded day, written straight into the history under the key of the day of now. The
  // average expected below is 40, not 40 / 30, so days without a record do not pull it down.
  r.history["2025-03-05"].characters = 40;
  r.history["2025-03-05"].hours[9] = 40;
  r.rollOver(now);
  const auto one = HourlyChartModel::make(r.summary(now));
  EXPECT_EQ(one.subtitle, "この 30 日でいちばん打っているのは 9 時台");
  EXPECT_EQ(one.points[9], (HourlyChartModel::Point{9, 40, 40.0}));
}

TEST_F(StatsViewModelsTest, TheMilestoneCard) {
  // Progress runs from the milestone last reached to the next one, not from zero. For 29,999 that
  // is from 10,000 to 30,000, so 19,999 of 20,000; for 1,750,000 it is halfway between 1.5 and 2
  // million.
  struct Case {
    int64_t total;
    std::string remaining;
    double progress;
  };
  for (const Case& c : {Case{0, "1,000 文字まであと 1,000 文字", 0.0}, Case{1000, "5,000 文字まであと 4,000 文字", 0.0},
                        Case{29999, "3 万文字まであと 1 文字", 19999.0 / 20000.0},
                        Case{999999, "100 万文字まであと 1 文字", 499999.0 / 500000.0},
                        Case{1000000, "150 万文字まであと 500,000 文字", 0.0},
                        Case{1750000, "200 万文字まであと 250,000 文字", 0.5}}) {
    TypingStatsSummary s = empty;
    s.totalCharacters = c.total;
    // nextMilestone is a stored figure that does not follow totalCharacters, so it has to be set
    // together with the total.
    s.nextMilestone = TypingStatsSummary::milestone(c.total);
    const auto card = MilestoneCardModel::make(s);
    EXPECT_EQ(card.remaining, c.remaining) << c.total;
    EXPECT_DOUBLE_EQ(card.progress, c.progress) << c.total;
    EXPECT_EQ(card.total, formatCount(c.total));
  }
  EXPECT_EQ(MilestoneCardModel::progressTowards(5, 0), 0);

  const auto none = MilestoneCardModel::make(empty);
  EXPECT_EQ(none.recordedDays, "記録のある日 0 日");
  // Here too the duration reads "0秒", while the best day, the average and the streak have no value
  // to show and become dashes.
  EXPECT_EQ(none.records, (std::array<MilestoneCardModel::Record, 4>{
                              {{"1 日の最高", kDash}, {"打っていた時間", "0秒"}, {"全期間の平均", kDash}, {"続けて使った日", kDash}}}));

  const auto card = MilestoneCardModel::make(full);
  EXPECT_EQ(card.recordedDays, "記録のある日 58 日");
  // The best day is yesterday (4,120), the busiest weekday of the rising weeks.
  EXPECT_EQ(card.records[0].value, "4,120 文字 (3月4日 (火))");
  EXPECT_EQ(card.records[3].value, "13 日連続");
  EXPECT_EQ(card.records[2].value, formatRounded(full.overallSpeed) + " 文字/分");
  TypingStatsSummary badKey = full;
  // The key has a year and a month but no day, so dayLabel returns nothing. The count must remain
  // and just the date in brackets disappear.
  badKey.bestDayKey = "2025-03";
  EXPECT_EQ(MilestoneCardModel::make(badKey).records[0].value, "4,120 文字");
}

TEST_F(StatsViewModelsTest, TheTilesOfAnEmptyHistory) {
  const auto speed = speedTile(empty);
  EXPECT_EQ(speed.title, "スピード (今日の平均)");
  EXPECT_EQ(speed.value, kDash);
  // Without a best speed there is nothing to measure against, so the tile has no meter at all. The
  // mix tile further down keeps its meter, at 0 and with a faint remainder.
  EXPECT_FALSE(speed.meter.has_value());
  EXPECT_EQ(speed.facts, (std::array<FactRowModel, 2>{{{"今", kDash}, {"自己ベスト", kDash}}}));
  EXPECT_EQ(speed.footnote, "1 分以上続けて打つと、自己ベストを記録します");

  const auto switches = switchTile(empty);
  EXPECT_EQ(switches.value, "0");
  EXPECT_EQ(switches.unit, "回");
  EXPECT_EQ(switches.footnote, "英数・かなキーを押さずに済んだ回数");
  EXPECT_EQ(switches.facts, (std::array<FactRowModel, 2>{{{"これまで", "0 回"}, {"省けた時間", kDash}}}));
  EXPECT_TRUE(switches.footnoteFirst);

  const auto mix = mixTile(empty);
  EXPECT_EQ(mix.value, kDash);
  ASSERT_TRUE(mix.meter.has_value());
  EXPECT_EQ(mix.meter->value, 0);
  EXPECT_EQ(mix.meter->rest, StatsTint::primary);
  EXPECT_DOUBLE_EQ(mix.meter->restOpacity, 0.08);
  EXPECT_EQ(mix.facts, (std::array<FactRowModel, 2>{{{"日本語", "0 文字"}, {"英字", "0 文字"}}}));
  EXPECT_EQ(mix.footnote, "混ぜて打っても切り替えはいりません");
}

TEST_F(StatsViewModelsTest, TheSpeedTileFootnoteAndMeter) {
  // The footnote compares rounded speeds: 89.6 counts as 90 and so reaches the best, while 89.4
  // counts as 89 and lacks 1. The meter uses the unrounded ratio, capped at 1 for a speed of 120.
  // Without a current speed it falls back to today's average, 45 of 90.
  struct Case {
    std::optional<double> current;
    std::optional<std::string> bestDay;
    std::string footnote;
    double meter;
  };
  // Best 90, today's average 45.
  for (const Case& c : {Case{89.6, std::nullopt, "今、自己ベストを更新中です", 89.6 / 90},
                        Case{89.4, std::nullopt, "自己ベストまであと 1 文字/分", 89.4 / 90},
                        Case{60, std::nullopt, "自己ベストまであと 30 文字/分", 60.0 / 90},
                        Case{120, std::nullopt, "今、自己ベストを更新中です", 1.0},
                        Case{std::nullopt, "2025-03-05", "自己ベストは 3月5日 (水)", 0.5},
                        Case{std::nullopt, "2025-03", "打ち始めると今のスピードを出します", 0.5}}) {
    TypingStatsSummary s = empty;
    s.bestSpeed = 90;
    s.todaySpeed = 45;
    s.currentSpeed = c.current;
    s.bestSpeedDay = c.bestDay;
    const auto tile = speedTile(s);
    EXPECT_EQ(tile.footnote, c.footnote);
    // The assertion comes before the meter is dereferenced, which would be undefined on an empty
    // optional.
    ASSERT_TRUE(tile.meter.has_value());
    EXPECT_DOUBLE_EQ(tile.meter->value, c.meter);
    EXPECT_EQ(tile.value, "45");
    EXPECT_EQ(tile.facts[1].value, "90 文字/分");
  }
  // NaN needs care because it fails every ordered comparison, so an ordinary clamp would pass it
  // on to the drawing code; the expected result is 0. Infinity ends at the upper limit.
  for (auto [in, out] : std::initializer_list<std::pair<double, double>>{
           {-0.3, 0}, {std::nan(""), 0}, {0.25, 0.25}, {1, 1}, {7, 1}, {std::numeric_limits<double>::infinity(), 1}}) {
    EXPECT_EQ(MeterModel::clamped(in), out) << in;
  }
}

TEST_F(StatsViewModelsTest, TheSwitchAndMixTilesGroupCountsButNotTheShare) {
  TypingStatsSummary s = empty;
  s.today.switchesSaved = 12345;
  s.totalSwitchesSaved = 23456;
  // The half second rounds up, giving "約 2秒".
  s.todaySecondsSaved = 1.5;
  // 35,184 seconds are 9 hours, 46 minutes and 24 seconds; the seconds are dropped.
  s.totalSecondsSaved = 35184;
  // 99.5 percent rounds to 100, and the other side becomes 0 because it is the remainder.
  s.japaneseShare = 0.995;
  s.today.japanese = 12345;
  const auto switches = switchTile(s);
  EXPECT_EQ(switches.value, "12,345");
  EXPECT_EQ(switches.footnote, "英数・かなキーを押さずに済み、約 2秒 の節約");
  EXPECT_EQ(switches.facts[0].value, "23,456 回");
  EXPECT_EQ(switches.facts[1].value, "約 9時間 46分");
  const auto mix = mixTile(s);
  EXPECT_EQ(mix.value, "100 : 0");
  EXPECT_EQ(mix.facts[0].value, "12,345 文字");
  // With a known share the rest of the meter stands for the English part and takes its colour at
  // half strength, unlike the faint neutral rest of an empty history.
  EXPECT_EQ(mix.meter->rest, StatsTint::blue);
  EXPECT_DOUBLE_EQ(mix.meter->restOpacity, 0.5);
  s.japaneseShare = 0.5;
  EXPECT_EQ(mixTile(s).value, "50 : 50");
}

TEST_F(StatsViewModelsTest, TheHeadlineAndItsPills) {
  const auto first = StatsHeroModel::make(empty, now);
  EXPECT_EQ(first.dateLine, "今日のタイピング・3月5日 (水)");
  EXPECT_EQ(first.todayCount, "0");
  // The expression is false just when both pills are absent.
  EXPECT_FALSE(first.comparison || first.streak);
  EXPECT_EQ(first.hint, "Norvanta で打つと、ここに記録がたまっていきます。");

  // Earlier typing without any today: the hint no longer introduces the program but invites the
  // user to start.
  TypingStatsSummary idle = empty;
  idle.totalCharacters = 500;
  EXPECT_EQ(StatsHeroModel::make(idle, now).hint, "打ち始めると、ここで数が増えていきます。");

  TypingStatsSummary waiting = empty;
  // Five days up to yesterday and nothing typed today, so the pill offers the sixth day. A pill to
  // show also means that no hint appears.
  waiting.streak = 5;
  const auto w = StatsHeroModel::make(waiting, now);
  EXPECT_EQ(w.streak, (PillModel{"🔥 今日打つと 6 日連続", std::nullopt, StatsTint::orange}));
  EXPECT_FALSE(w.hint.has_value());

  // Equal to the reference: up and green; twice the reference: "倍".
  TypingStatsSummary same = empty;
  same.today.characters = 100;
  same.yesterdaySoFar = 100;
  same.streak = 6;
  const auto s = StatsHeroModel::make(same, now);
  EXPECT_EQ(s.comparison, (PillModel{"昨日の同じ時刻より 0%", "arrow.up.right", StatsTint::green}));
  EXPECT_EQ(s.streak->text, "🔥 6 日連続");
  // 100 against 50 is a change of 1, the point at which the text turns from a percentage into a
  // multiple.
  same.yesterdaySoFar = 50;
  EXPECT_EQ(StatsHeroModel::make(same, now).comparison->text, "昨日の同じ時刻より 2.0 倍");
  // 100 against 200 is a change of -0.5. A lower count points down in the secondary colour, not in
  // a warning colour.
  same.yesterdaySoFar = 200;
  EXPECT_EQ(StatsHeroModel::make(same, now).comparison,
            (PillModel{"昨日の同じ時刻より -50%", "arrow.down.right", StatsTint::secondary}));

  const auto hero = StatsHeroModel::make(full, now);
  EXPECT_EQ(hero.todayCount, "2,345");
  EXPECT_EQ(hero.streak->text, "🔥 13 日連続");
  ASSERT_TRUE(hero.comparison.has_value());
  EXPECT_EQ(hero.comparison->text.substr(0, std::string("昨日の同じ時刻より ").size()), "昨日の同じ時刻より ");
}

// Day counts read like every other count: 1,000 days, not 1000.
TEST_F(StatsViewModelsTest, StreakDaysAreGroupedLikeOtherCounts) {
  TypingStatsSummary s = empty;
  // today.characters is still 0 here, so the headline counts one day ahead and shows 1,001, while
  // the card and the badge show the streak as it is.
  s.streak = 1000;
  s.recordedDays = 1200;
  const auto cards = statCards(s);
  // Looked up by title, so this test does not depend on the position of the card. The assertion
  // below must come before the iterator is used.
  const auto card = std::find_if(cards.begin(), cards.end(), [](const StatCardModel& c) { return c.title == "続けて使った日"; });
  ASSERT_NE(card, cards.end());
  EXPECT_EQ(card->value, "1,000");
  EXPECT_EQ(card->footnote, "記録のある日 1,200 日");
  EXPECT_EQ(streakBadge(s), "🔥 1,000 日連続");
  EXPECT_EQ(StatsHeroModel::make(s, now).streak->text, "🔥 今日打つと 1,001 日連続");
  // Any typing today puts the day into the streak, so the headline goes back from 1,001 to 1,000.
  s.today.characters = 10;
  EXPECT_EQ(StatsHeroModel::make(s, now).streak->text, "🔥 1,000 日連続");
}

TEST_F(StatsViewModelsTest, TheWindowSectionsAndTheWeekLine) {
  using S = WindowSection;
  // The calls change one input at a time: false as the second argument puts the paused notice in
  // front, and false as the third removes the applications. An empty history removes the
  // applications even when the third argument is true.
  EXPECT_EQ(windowSections(full, true, true),
            (std::vector<S>{S::tiles, S::dailyChart, S::hourlyChart, S::topApps, S::milestone}));
  EXPECT_EQ(windowSections(full, false, true),
            (std::vector<S>{S::pausedNotice, S::tiles, S::dailyChart, S::hourlyChart, S::topApps, S::milestone}));
  EXPECT_EQ(windowSections(full, true, false), (std::vector<S>{S::tiles, S::dailyChart, S::hourlyChart, S::milestone}));
  EXPECT_EQ(windowSections(empty, true, true), (std::vector<S>{S::tiles, S::dailyChart, S::hourlyChart, S::milestone}));

  TypingStatsSummary s = empty;
  // With no characters in the previous week there is no base for a relative change, so there is no
  // line.
  EXPECT_FALSE(weekComparisonLine(s).has_value());
  s.previousWeekCharacters = 1000;
  // 200 more than 1,000 is a change of 0.2; the 2,500 below is a change of 1.5 and reads as 2.5
  // times.
  s.weekCharacters = 1200;
  EXPECT_EQ(weekComparisonLine(s), "この 7 日は、その前の 7 日 (1,000 文字) より +20%");
  s.weekCharacters = 2500;
  EXPECT_EQ(weekComparisonLine(s), "この 7 日は、その前の 7 日 (1,000 文字) より 2.5 倍");
}

// Counts each request before answering, so identifiers that are not found are counted as well. The
// known entries cover a plain name, a lower-case suffix with no icon, and an upper-case suffix
// with an icon path.
struct StatsCountingDirectory final : ApplicationDirectory {
  std::optional<DesktopApplication> find(const std::string& id) override {
    ++lookups[id];
    if (id == "org.gnome.TextEditor") return DesktopApplication{id, "/a/x.desktop", "テキストエディター", "text-editor", "x"};
    if (id == "firefox-esr") return DesktopApplication{id, "/a/y.desktop", "Firefox.app", "", "y"};
    if (id == "code") return DesktopApplication{id, "/a/z.desktop", "Code.APP", "/icons/code.png", "z"};
    return std::nullopt;
  }
  std::map<std::string, int> lookups;
};

TEST_F(StatsViewModelsTest, TheTopAppsRowsAndTheirLookUp) {
  StatsCountingDirectory directory;
  StatsAppInfoLookup lookup(directory);
  const auto rows = topAppRows(full.topApps, lookup);
  // The rows keep the order of topApps, and the checks below rely on it: the fourth application is
  // one the directory does not know.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].info, (StatsAppInfo{"テキストエディター", "text-editor", true}));
  EXPECT_EQ(rows[1].info, (StatsAppInfo{"Firefox", "", true}));               // ".app" goes
  EXPECT_EQ(rows[2].info, (StatsAppInfo{"Code.APP", "/icons/code.png", true}));  // ".APP" stays
  EXPECT_EQ(rows[3].info, (StatsAppInfo{"org.example.Retired", "", false}));
  EXPECT_EQ(rows[0].countText, formatCount(rows[0].characters) + " 文字");
  // The first fills the bar area; a far smaller one keeps 4 points.
  EXPECT_DOUBLE_EQ(rows[0].barWidth(300), 300);
  EXPECT_DOUBLE_EQ(rows[1].barWidth(300), 300.0 * static_cast<double>(rows[1].characters) / rows[0].characters);
  // The proportional width would be 1 * 300 / 100,000, or 0.003, too thin to see.
  TopAppRow tiny{"x", {}, 1, 100000, ""};
  EXPECT_DOUBLE_EQ(tiny.barWidth(300), 4);

  // Every later refresh is served from the cache, misses included.
  topAppRows(full.topApps, lookup);
  // topAppRows has now run twice over the same applications, so a count of 2 would mean that a
  // result, or a miss, was not kept.
  for (const auto& [id, count] : directory.lookups) EXPECT_EQ(count, 1) << id;
  EXPECT_TRUE(topAppRows({}, lookup).empty());
  const auto zero = topAppRows({{"code", 0}}, lookup);
  // A leading count of 0 is raised to 1, so the width is 0 / 1 before the minimum applies, and not
  // NaN.
  EXPECT_EQ(zero[0].maxCount, 1);
  EXPECT_DOUBLE_EQ(zero[0].barWidth(300), 4);
}

TEST_F(StatsViewModelsTest, TheLookUpThroughTheDesktopsApplicationFolders) {
  // The real directory over a folder of desktop entries, as the running program reads them.
  const testing::TestFolder temporary;
  const std::filesystem::path& folder = temporary.path();
  testing::writeFile(folder / "org.example.Notes.desktop",
                     "[Desktop Entry]\nType=Application\nName=Notes.app\nName[ja]=メモ.app\nIcon=notes\nExec=notes %F\n");
  XdgApplicationDirectory directory({folder});
  // The look-up holds a reference to the directory, so the directory has to be declared first and
  // outlive it.
  StatsAppInfoLookup lookup(directory);
  // The Japanese name wins over the plain one, and the suffix is taken off after that choice.
  EXPECT_EQ(lookup.appInfo("org.example.Notes"), (StatsAppInfo{"メモ", "notes", true}));
  // This call also stores the miss that the last check depends on.
  EXPECT_EQ(lookup.appInfo("org.example.Absent"), (StatsAppInfo{"org.example.Absent", "", false}));
  // Installed after the first look-up: the miss stays until the process restarts.
  testing::writeFile(folder / "org.example.Absent.desktop", "[Desktop Entry]\nType=Application\nName=Late\nExec=late\n");
  EXPECT_FALSE(lookup.appInfo("org.example.Absent").found);
}

}  // namespace
}  // namespace norvanta
