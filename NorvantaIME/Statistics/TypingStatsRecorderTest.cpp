/*
 * Drives the recorder with explicit times and checks its public fields directly, often planting
 * values in them first to reach a state without long key sequences. The parameterized tests run
 * once per test zone and take their moments from localTime, so the same local dates and hours are
 * expected in each. They cover bursts, scripts, commits, change of day, pruning, snapshot and
 * reset. The daylight tests at the end set their own zones, because they depend on particular
 * clock changes and offsets.
 */
#include "NorvantaIME/Statistics/TypingStatsRecorder.h"

#include <gtest/gtest.h>

#include <cmath>

#include "NorvantaIME/Statistics/StatsTestSupport.h"

namespace norvanta {
namespace {

using testing::localTime;

class TypingStatsRecorderTest : public ::testing::TestWithParam<const char*> {
 protected:
  testing::ScopedTimeZone zone_{GetParam()};
  TypingStatsRecorder r;
  // Has to stay below zone_: members are initialized in order of declaration, and localTime must
  // already see the test's zone.
  const double noon = localTime(2024, 5, 1, 12);
};

TEST_P(TypingStatsRecorderTest, ANewRecorderStartsFromEmptyIntervalsAndTheDistantPast) {
  EXPECT_EQ(r.dayStart, INFINITY);
  EXPECT_EQ(r.dayEnd, -INFINITY);
  EXPECT_EQ(r.hourStart, INFINITY);
  EXPECT_EQ(r.hourEnd, -INFINITY);
  EXPECT_EQ(r.lastKeyTime, -INFINITY);
  // The first key rolls over and, with an infinite gap, resets the burst and adds no time.
  r.burstCharacters = 7;
  // Leftovers of a burst are planted so that their reset by the first key can be seen.
  r.burstActive = 3;
  r.lastScript = TypingScript::english;
  r.recordKey(TypingKeyKind::plainKey, noon);
  EXPECT_EQ(r.todayKey, "2024-05-01");
  EXPECT_EQ(r.dayStart, localTime(2024, 5, 1));
  EXPECT_EQ(r.dayEnd, localTime(2024, 5, 2));
  EXPECT_EQ(r.hourStart, noon);
  EXPECT_EQ(r.hourEnd, noon + 3600);
  EXPECT_EQ(r.hour, 12);
  EXPECT_EQ(r.today.activeSeconds, 0);
  EXPECT_EQ(r.burstCharacters, 0);
  EXPECT_EQ(r.burstActive, 0);
  EXPECT_EQ(r.lastScript, TypingScript::none);
  EXPECT_EQ(r.today.keystrokes, 1);
  EXPECT_TRUE(r.dirty);
}

TEST_P(TypingStatsRecorderTest, GapsBetweenKeys) {
  struct Case {
    double gap;
    double active;      // added to the day and the burst
    bool burstReset;
  };
  // The limits are exact: 4.99 s still counts as typing, 5 s does not, 29.9 s keeps the burst and
  // 30 s ends it. A clock going back by one second ends it too.
  const Case cases[] = {{3, 3, false}, {4.99, 4.99, false}, {5, 0, false}, {10, 0, false},
                        {29.9, 0, false}, {30, 0, true}, {40, 0, true}, {-1, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gap);
    TypingStatsRecorder rec;
    rec.recordKey(TypingKeyKind::plainKey, noon);
    rec.recordKey(TypingKeyKind::plainKey, noon + 2);
    // Gives the burst one character and a script, which the checks below expect to survive or
    // vanish together.
    rec.recordCharacter(U'a', std::nullopt, noon + 2);
    // 2 s at this point, from the first two keys.
    const double dayBefore = rec.today.activeSeconds;
    rec.recordKey(TypingKeyKind::backspaceKey, noon + 2 + c.gap);
    // Differences between large absolute times carry rounding errors, hence the tolerance.
    EXPECT_NEAR(rec.today.activeSeconds - dayBefore, c.active, 1e-6);
    EXPECT_NEAR(rec.burstActive, c.burstReset ? 0 : 2 + c.active, 1e-6);
    EXPECT_EQ(rec.burstCharacters, c.burstReset ? 0 : 1);
    EXPECT_EQ(rec.lastScript, c.burstReset ? TypingScript::none : TypingScript::english);
    EXPECT_EQ(rec.today.keystrokes, 3);
    EXPECT_EQ(rec.today.backspaces, 1);
  }
}

TEST_P(TypingStatsRecorderTest, CharactersTypedStraightIntoTheApplication) {
  struct Case {
    std::u32string typed;
    int64_t characters, japanese, english, switches;
    TypingScript last;
  };
  const Case cases[] = {
      {U"あa", 2, 1, 1, 1, TypingScript::english},
      {U"5", 1, 0, 0, 0, TypingScript::none},
      {U"a5あ", 3, 1, 1, 1, TypingScript::japanese},  // a digit keeps the last script
      {U"Ａｚ", 2, 0, 2, 0, TypingScript::english},     // full-width Latin
      {U"ｱ々〇𠀋", 4, 4, 0, 0, TypingScript::japanese},
      {U"\u3000 \t\u200B\uFEFF\uF700\uFE0F\u00A0", 0, 0, 0, 0, TypingScript::none},
      {U"😀", 1, 0, 0, 0, TypingScript::none},
  };
  for (const auto& c : cases) {
    TypingStatsRecorder rec;
    // No key is recorded, so nothing resets the burst and the script carries over from one
    // character to the next.
    for (char32_t ch : c.typed) rec.recordCharacter(ch, "com.example.Editor", noon);
    EXPECT_EQ(rec.today.characters, c.characters);
    EXPECT_EQ(rec.today.japanese, c.japanese);
    EXPECT_EQ(rec.today.english, c.english);
    EXPECT_EQ(rec.today.switchesSaved, c.switches);
    EXPECT_EQ(rec.lastScript, c.last);
    // In these rows the noon slot has to match the day's total.
    EXPECT_EQ(rec.today.hours[12], c.characters);
  }
  // An ignored character changes nothing at all, not even the day.
  TypingStatsRecorder rec;
  // The full-width space returns before the day is even determined, so the key stays empty.
  rec.recordCharacter(U'\u3000', std::nullopt, noon);
  EXPECT_EQ(rec.todayKey, "");
  EXPECT_FALSE(rec.dirty);
}

TEST_P(TypingStatsRecorderTest, ASavedSwitchNeedsNoPauseInBetween) {
  r.recordKey(TypingKeyKind::plainKey, noon);
  r.recordCharacter(U'あ', std::nullopt, noon);
  // Exactly 30 s later: this key clears the last script, so the change from あ to a does not count.
  r.recordKey(TypingKeyKind::plainKey, noon + 30);
  r.recordCharacter(U'a', std::nullopt, noon + 30);
  EXPECT_EQ(r.today.switchesSaved, 0);
  // Only 1 s later, so the change from a to い is the one saved switch.
  r.recordKey(TypingKeyKind::plainKey, noon + 31);
  r.recordCharacter(U'い', std::nullopt, noon + 31);
  EXPECT_EQ(r.today.switchesSaved, 1);
}

TEST_P(TypingStatsRecorderTest, Commits) {
  struct Case {
    std::u16string text;
    int64_t deleted;
    TypingScript before;
    int64_t charactersBefore;
    int64_t characters, japanese, english, switches;
    TypingScript after;
  };
  // The second row ends at 4 + 3 - 5 = 2 and saves no switch although the script changes, because
  // it replaces text. The third would reach -1 and stops at 0. In "Wi-Fiの設定" four letters are
  // English, three characters Japanese, and the hyphen counts without a script: 8 in all, with one
  // switch. In the last row, 5 + 1 - 2 = 4.
  const Case cases[] = {
      {u"日本語", 0, TypingScript::english, 0, 3, 3, 0, 1, TypingScript::japanese},
      {u"abc", 5, TypingScript::japanese, 4, 2, 0, 3, 0, TypingScript::english},
      {u"abc", 5, TypingScript::none, 1, 0, 0, 3, 0, TypingScript::english},  // never below 0
      {u" ", 0, TypingScript::english, 0, 0, 0, 0, 0, TypingScript::english},
      {u"Wi-Fiの設定", 0, TypingScript::none, 0, 8, 3, 4, 1, TypingScript::japanese},
      // A supplementary ideograph is one character; the deleted count is in UTF-16 units.
      {u"𠀋", 0, TypingScript::none, 0, 1, 1, 0, 0, TypingScript::japanese},
      {u"𠀋", 2, TypingScript::none, 5, 4, 1, 0, 0, TypingScript::japanese},
  };
  for (const auto& c : cases) {
    TypingStatsRecorder rec;
    // Opens the day before the values are planted. Otherwise the first commit would roll over and
    // replace `today`, losing charactersBefore.
    rec.rollOver(noon);
    rec.today.characters = c.charactersBefore;
    rec.lastScript = c.before;
    rec.recordCommit(c.text, c.deleted, "com.example.Editor", noon);
    EXPECT_EQ(rec.today.commits, 1);
    EXPECT_EQ(rec.today.characters, c.characters);
    EXPECT_EQ(rec.today.japanese, c.japanese);
    EXPECT_EQ(rec.today.english, c.english);
    EXPECT_EQ(rec.today.switchesSaved, c.switches);
    EXPECT_EQ(rec.lastScript, c.after);
    EXPECT_TRUE(rec.dirty);
  }
}

TEST_P(TypingStatsRecorderTest, ANegativeCountCreatesTheApplicationsEntryAtZero) {
  // 1 - 3 = -2 is raised to 0, yet the entry has been created by then.
  r.recordCommit(u"a", 3, "com.example.New", noon);
  ASSERT_EQ(r.today.apps.count("com.example.New"), 1u);
  EXPECT_EQ(r.today.apps.at("com.example.New"), 0);
  // An empty application name counts for the day but gets no entry.
  r.recordCommit(u"a", 0, "", noon);
  EXPECT_EQ(r.today.apps.size(), 1u);
}

TEST_P(TypingStatsRecorderTest, TheBestSpeedNeedsAMinuteOfBurst) {
  for (double active : {60.0, 59.9}) {
    TypingStatsRecorder rec;
    rec.rollOver(noon);
    // The commit brings the burst to 297 + 3 = 300 characters: in 60 s that is a speed of 300,
    // while 59.9 s is too short to set any.
    rec.burstActive = active;
    rec.burstCharacters = 297;
    rec.recordCommit(u"abc", 0, std::nullopt, noon);
    EXPECT_EQ(rec.bestSpeed, active == 60 ? 300 : 0) << active;
    EXPECT_EQ(rec.bestSpeedDay, active == 60 ? std::optional<std::string>("2024-05-01") : std::nullopt);
  }
}

TEST_P(TypingStatsRecorderTest, TheFirstKeyAfterMidnightStartsTheNewDayWithTheBurstCarriedOver) {
  r.recordKey(TypingKeyKind::plainKey, localTime(2024, 5, 1, 23, 59, 58));
  r.recordCharacter(U'a', std::nullopt, localTime(2024, 5, 1, 23, 59, 58));
  // Three seconds after the last key, across midnight. The day changes but the burst does not end,
  // so the script is kept and the whole gap goes to the new day.
  r.recordKey(TypingKeyKind::plainKey, localTime(2024, 5, 2, 0, 0, 1));
  EXPECT_EQ(r.todayKey, "2024-05-02");
  ASSERT_EQ(r.history.count("2024-05-01"), 1u);
  EXPECT_EQ(r.history.at("2024-05-01").characters, 1);
  EXPECT_EQ(r.history.at("2024-05-01").hours[23], 1);
  EXPECT_EQ(r.today.keystrokes, 1);
  EXPECT_NEAR(r.today.activeSeconds, 3, 1e-9);
  EXPECT_EQ(r.lastScript, TypingScript::english);
  EXPECT_EQ(r.hour, 0);
}

TEST_P(TypingStatsRecorderTest, AClockSetBackContinuesTheEarlierDay) {
  TypingDayStats first;
  first.characters = 10;
  // An earlier session's day, which the clock will return to.
  r.history["2024-05-01"] = first;
  r.recordCharacter(U'a', std::nullopt, localTime(2024, 5, 2, 9));
  // Going back stores May 2 in the history and takes May 1 out of it, so counting continues at 10
  // + 1 = 11.
  r.recordCharacter(U'b', std::nullopt, localTime(2024, 5, 1, 9));
  EXPECT_EQ(r.todayKey, "2024-05-01");
  EXPECT_EQ(r.today.characters, 11);
  EXPECT_EQ(r.history.at("2024-05-02").characters, 1);
  // And forward again: nothing is lost.
  r.recordCharacter(U'c', std::nullopt, localTime(2024, 5, 2, 10));
  // The "a" typed before the clock was set back plus the "c" typed now.
  EXPECT_EQ(r.today.characters, 2);
  EXPECT_EQ(r.history.at("2024-05-01").characters, 11);
}

TEST_P(TypingStatsRecorderTest, HistoryKeepsTheYearBeforeToday) {
  TypingDayStats some;
  some.characters = 1;
  // Seen from 2025-05-01 the cutoff is 2024-05-01, 365 days earlier. That day stays and the one
  // before it goes; "old" goes because it is no date.
  for (const char* key : {"2024-04-30", "2024-05-01", "2025-04-30", "old"}) r.history[key] = some;
  r.recordKey(TypingKeyKind::plainKey, localTime(2025, 5, 1, 8));
  EXPECT_EQ(r.history.count("2024-04-30"), 0u);
  EXPECT_EQ(r.history.count("2024-05-01"), 1u);
  EXPECT_EQ(r.history.count("2025-04-30"), 1u);
  EXPECT_EQ(r.history.count("old"), 0u);
}

TEST_P(TypingStatsRecorderTest, SnapshotLeavesOutADayWithOnlyActiveTime) {
  r.rollOver(noon);
  // Active time alone is not activity, so the day is left out until a commit is added.
  r.today.activeSeconds = 4;
  EXPECT_TRUE(r.snapshot().days.empty());
  r.today.commits = 1;
  const auto data = r.snapshot();
  EXPECT_EQ(data.days.count("2024-05-01"), 1u);
  EXPECT_EQ(data.version, 1);
}

TEST_P(TypingStatsRecorderTest, ResetForgetsEverythingButKeepsTheIntervals) {
  r.recordKey(TypingKeyKind::plainKey, noon);
  r.recordCharacter(U'a', std::nullopt, noon);
  r.history["2024-04-01"] = r.today;
  r.bestSpeed = 99;
  // Cleared by hand, so that the flag checked at the end can only come from reset.
  r.dirty = false;
  r.reset(noon + 1);
  EXPECT_TRUE(r.history.empty());
  EXPECT_EQ(r.today, TypingDayStats{});
  EXPECT_EQ(r.bestSpeed, 0);
  EXPECT_EQ(r.lastKeyTime, -INFINITY);
  // The day key survives because reset does not clear it, and the time is still within the same
  // hour.
  EXPECT_EQ(r.todayKey, "2024-05-01");
  EXPECT_TRUE(r.dirty);
}

TEST_P(TypingStatsRecorderTest, DayKeysAndDatesFromKeys) {
  EXPECT_EQ(TypingStatsRecorder::dayKey(localTime(2024, 1, 2, 23, 59, 59.5)), "2024-01-02");
  // Years are padded to four digits, which keeps the order of the keys as text equal to the order
  // of the dates.
  EXPECT_EQ(TypingStatsRecorder::dayKey(localTime(987, 3, 4)), "0987-03-04");
  EXPECT_EQ(TypingStatsRecorder::dayKey(NAN), "0000-00-00");
  EXPECT_EQ(StatsCalendar::date("2024-05-01"), localTime(2024, 5, 1));
  // A doubled dash or a stray "x" between the numbers is skipped over, whereas a key with only two
  // numbers gives no date.
  EXPECT_EQ(StatsCalendar::date("2024--05-01"), localTime(2024, 5, 1));
  EXPECT_EQ(StatsCalendar::date("2024-x-05-01"), localTime(2024, 5, 1));
  EXPECT_EQ(StatsCalendar::date("2024-05"), std::nullopt);
  EXPECT_EQ(StatsCalendar::date("today"), std::nullopt);
}

// Covers the TEST_P cases above; the plain tests below stay outside the list of zones.
INSTANTIATE_TEST_SUITE_P(Zones, TypingStatsRecorderTest, ::testing::ValuesIn(testing::kTestZones),
                         testing::zoneTestName);

// New York moves its clocks on 2024-03-10 (02:00 -> 03:00) and 2024-11-03 (02:00 -> 01:00).
TEST(TypingStatsRecorderDaylightTest, DaysOfTwentyThreeAndTwentyFiveHours) {
  testing::ScopedTimeZone zone("America/New_York");
  struct Case {
    int month, day;
    double length;  // of the day, in hours
    int hourAfter;  // the local hour 2.5 h after midnight
  };
  // In March 2.5 h after midnight is 03:30, since the clock jumps over the hour from two; in
  // November it is 01:30 for the second time; in May it is simply 02:30.
  for (const Case c : {Case{3, 10, 23, 3}, Case{11, 3, 25, 1}, Case{5, 1, 24, 2}}) {
    SCOPED_TRACE(c.month);
    TypingStatsRecorder rec;
    const double midnight = localTime(2024, c.month, c.day);
    // 9000 s are 2.5 hours of elapsed time, whatever the clock shows.
    rec.recordCharacter(U'a', std::nullopt, midnight + 9000);
    EXPECT_EQ(rec.dayStart, midnight);
    EXPECT_EQ(rec.dayEnd - rec.dayStart, c.length * 3600);
    EXPECT_EQ(rec.hour, c.hourAfter);
    EXPECT_EQ(rec.today.hours[static_cast<size_t>(c.hourAfter)], 1);
    EXPECT_LE(rec.hourEnd - rec.hourStart, 3600);
    // The last second of the long or short day is still that day.
    rec.recordCharacter(U'b', std::nullopt, rec.dayEnd - 1);
    // Both characters belong to one day, and the later one lies in hour 23 however long the day
    // is.
    EXPECT_EQ(rec.today.characters, 2);
    EXPECT_EQ(rec.today.hours[23], 1);
    // The end of the day is exclusive, so this moment opens the next day at hour 0.
    rec.recordCharacter(U'c', std::nullopt, rec.dayEnd);
    // The finished day is the only entry in the history, so the first key is its key.
    EXPECT_EQ(rec.history.at(rec.history.begin()->first).characters, 2);
    EXPECT_EQ(rec.today.hours[0], 1);
  }
}

// The same moment belongs to different days in different zones.
TEST(TypingStatsRecorderDaylightTest, TheDayOfAMomentIsTheZones) {
  // Declared outside the block, so that both recorders get the very same moment.
  double t = 0;
  {
    // The inner block ends the Tokyo zone before the New York one is set.
    testing::ScopedTimeZone tokyo("Asia/Tokyo");
    t = localTime(2024, 5, 2, 8);  // 2024-05-01 19:00 in New York
    TypingStatsRecorder rec;
    rec.recordCharacter(U'a', std::nullopt, t);
    EXPECT_EQ(rec.todayKey, "2024-05-02");
    EXPECT_EQ(rec.hour, 8);
  }
  testing::ScopedTimeZone newYork("America/New_York");
  TypingStatsRecorder rec;
  rec.recordCharacter(U'a', std::nullopt, t);
  // New York is 13 hours behind Tokyo in May, so 08:00 there is 19:00 on the day before.
  EXPECT_EQ(rec.todayKey, "2024-05-01");
  EXPECT_EQ(rec.hour, 19);
}

}  // namespace
}  // namespace norvanta
