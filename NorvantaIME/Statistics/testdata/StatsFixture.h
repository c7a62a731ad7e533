// A typing history of 60 days for the statistics views' tests and pictures: weekdays busy and
// rising over the weeks, weekends light, two days off 14 and 13 days ago, mornings and
// afternoons busiest, and today half done (15:30) in the middle of a fast burst.
#pragma once

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "NorvantaIME/Runtime/testdata/TestFolder.h"
#include "NorvantaIME/Statistics/StatsCalendar.h"
#include "NorvantaIME/Statistics/StatsTestSupport.h"
#include "NorvantaIME/Statistics/TypingStats.h"
#include "NorvantaIME/Statistics/TypingStatsRecorder.h"
#include "platform/BackgroundQueue.h"
#include "platform/MainQueue.h"

namespace norvanta::testing {

// Wednesday 5 March 2025, 15:30, in the zone the test set.
inline double fixtureNow() {
  const auto day = StatsCalendar::date(2025, 3, 5);
  return *day + 15.5 * 3600;
}

inline TypingDayStats fixtureDay(int64_t characters, int lastHour = 23) {
  // Where the characters of a day fall, by hour.
  static const std::array<int, 24> weights = {0, 0, 0, 0, 0, 0, 0, 1, 3, 8, 10, 9, 4, 5, 7, 8, 7, 6, 3, 2, 3, 4, 2, 1};
  TypingDayStats day;
  int sum = 0;
  for (int h = 0; h <= lastHour; ++h) sum += weights[static_cast<size_t>(h)];
  int64_t placed = 0;
  for (int h = 0; h <= lastHour; ++h) {
    day.hours[static_cast<size_t>(h)] = characters * weights[static_cast<size_t>(h)] / sum;
    placed += day.hours[static_cast<size_t>(h)];
  }
  day.hours[10] += characters - placed;
  day.characters = characters;
  day.japanese = characters * 7 / 10;
  day.english = characters - day.japanese;
  day.keystrokes = characters * 13 / 10;
  day.backspaces = day.keystrokes * 8 / 100;
  day.commits = characters / 12;
  day.conversions = day.commits * 7 / 10;
  day.switchesSaved = characters / 150;
  day.activeSeconds = static_cast<double>(characters) / 65.0 * 60.0;
  day.apps = {{"org.gnome.TextEditor", characters / 2},
              {"firefox-esr", characters * 3 / 10},
              {"code", characters / 10},
              {"org.example.Retired", characters / 20}};
  return day;
}

// Characters of the day `ago` days before today (0 is today, up to 15:30).
inline int64_t fixtureCharacters(int ago, int weekday) {
  if (ago == 0) return 2345;
  if (ago == 13 || ago == 14) return 0;
  const int64_t i = 59 - ago;  // 0 for the oldest day
  const bool weekend = weekday == 0 || weekday == 6;
  return weekend ? 500 + 10 * i : 1800 + 40 * i;
}

inline TypingStatsRecorder fixtureRecorder() {
  const double now = fixtureNow();
  TypingStatsRecorder recorder;
  for (int ago = 59; ago >= 0; --ago) {
    const double date = *StatsCalendar::addingDays(now, -ago);
    const int weekday = StatsCalendar::fields(date)->weekday;
    const int64_t characters = fixtureCharacters(ago, weekday);
    if (characters == 0) continue;
    recorder.history[StatsCalendar::dayKey(date)] = fixtureDay(characters, ago == 0 ? 15 : 23);
  }
  recorder.bestSpeed = 92.4;
  recorder.bestSpeedDay = StatsCalendar::dayKey(*StatsCalendar::addingDays(now, -19));
  recorder.rollOver(now);
  // A burst of 75 characters per minute that is still going.
  recorder.lastKeyTime = now - 5;
  recorder.burstCharacters = 300;
  recorder.burstActive = 240;
  return recorder;
}

// The real statistics service over fake defaults, a main queue on a fake clock (its absolute
// time starts at the fixture's now), a file queue the test runs and a temporary folder.
class StatsServiceBench {
 public:
  StatsServiceBench() {
    TypingStats::Environment environment;
    environment.defaults = &defaults;
    environment.secureInput = &secure;
    environment.mainQueue = &queue;
    environment.fileQueue = &files;
    environment.log = &log;
    environment.now = [this] { return start + std::chrono::duration<double>(clock.now() - clockStart).count(); };
    environment.folder = folder_.path().string();
    stats = std::make_unique<TypingStats>(std::move(environment));
  }
  ~StatsServiceBench() {
    stats.reset();
  }
  StatsServiceBench(const StatsServiceBench&) = delete;
  StatsServiceBench& operator=(const StatsServiceBench&) = delete;

  void loadFixture() { stats->recorder = fixtureRecorder(); }
  std::string statsFile() const { return folder_.path().string() + "/stats.json"; }

  ScopedTimeZone zone{"Asia/Tokyo"};
  platform::FakeUserDefaults defaults;
  platform::SecureInputFlag secure;
  platform::FakeClock clock;
  const platform::Clock::TimePoint clockStart = clock.now();
  const double start = fixtureNow();
  platform::MainQueue queue{clock};
  platform::FakeTaskQueue files;
  platform::FakeSystemLog log;
  std::unique_ptr<TypingStats> stats;

 private:
  TestFolder folder_;
};

}  // namespace norvanta::testing
