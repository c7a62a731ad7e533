/*
 * Turns the recorder's counters into the figures of one summary. It takes a single snapshot, picks
 * today's entry out of it, and derives speeds and shares from that entry and totals from the whole
 * history. A second part walks the local calendar back from today for the streak, the 30-day
 * series, the weeks, the hours and the top applications; it is skipped when the start of today
 * can't be found. todayComparison() then works only on the finished summary, so it needs
 * yesterdaySoFar and recentDailyAverage to be filled in first.
 */
#include "NorvantaIME/Statistics/TypingStatsSummary.h"

#include <algorithm>
#include <cmath>

#include "NorvantaIME/Statistics/StatsCalendar.h"
#include "NorvantaIME/Statistics/StatsFormat.h"
#include "NorvantaIME/Statistics/TypingStatsRecorder.h"

namespace norvanta {

int64_t TypingStatsSummary::milestone(int64_t total) {
  static constexpr int64_t kSteps[] = {1000, 5000, 10000, 30000, 50000, 100000, 200000, 300000, 500000, 1000000};
  for (int64_t step : kSteps) {
    if (step > total) return step;
  }
  // Past the table the steps are 500000 apart. The division rounds down before one is added, so
  // 1000000 gives 1500000 and so does 1200000.
  return (total / 500000 + 1) * 500000;
}

std::optional<TypingStatsSummary::Comparison> TypingStatsSummary::todayComparison() const {
  const double t = static_cast<double>(today.characters);
  // A small base would make the percentage jump wildly, so yesterday is used from 30 characters
  // on. 60 today against 40 gives a delta of 0.5.
  if (yesterdaySoFar >= 30) {
    const double delta = t / static_cast<double>(yesterdaySoFar) - 1;
    return Comparison{"昨日の同じ時刻より", formatChange(delta), delta};
  }
  // The fallback shows a share of the usual day, not a change: 150 against an average of 200 reads
  // "75%" with a delta of -0.25. The test for a positive average also keeps the divisor from being
  // zero.
  if (recentDailyAverage > 0) {
    const double ratio = t / recentDailyAverage;
    return Comparison{"いつもの 1 日の", std::to_string(static_cast<int64_t>(std::round(100 * ratio))) + "%", ratio - 1};
  }
  return std::nullopt;
}

TypingStatsSummary TypingStatsRecorder::summary(double now) const {
  TypingStatsSummary s;
  const std::string key = dayKey(now);
  const auto days = snapshot().days;
  // Looked up by the key of `now`, because the recorder may still hold an earlier day as its
  // current one. Without an entry, today stays all zero.
  if (auto it = days.find(key); it != days.end()) s.today = it->second;
  const TypingDayStats& today = s.today;

  // Under 10 active seconds both speeds stay 0, which readers take as "not measured". 50
  // characters in 10 s give 300 a minute.
  if (today.activeSeconds >= 10) {
    s.todaySpeed = static_cast<double>(today.characters) / today.activeSeconds * 60;
    s.todayKeystrokeSpeed = static_cast<double>(today.keystrokes) / today.activeSeconds * 60;
  }
  // A last key later than `now` gives a negative age and still counts as current.
  if (now - lastKeyTime < 30 && burstActive >= 10) {
    s.currentSpeed = static_cast<double>(burstCharacters) / burstActive * 60;
  }
  const int64_t j = today.japanese, e = today.english;
  if (j + e >= 1) s.japaneseShare = static_cast<double>(j) / static_cast<double>(j + e);
  if (today.keystrokes >= 1) s.backspaceRate = static_cast<double>(today.backspaces) / static_cast<double>(today.keystrokes);

  for (const auto& [dayKeyText, day] : days) {
    s.totalCharacters += day.characters;
    s.totalSwitchesSaved += day.switchesSaved;
    s.totalActiveSeconds += day.activeSeconds;
    // Ties go to the later day, whatever the order of the map.
    if (day.characters > s.bestDayCharacters ||
        (day.characters == s.bestDayCharacters && day.characters >= 1 && dayKeyText > s.bestDayKey.value_or(""))) {
      s.bestDayCharacters = day.characters;
      s.bestDayKey = dayKeyText;
    }
    // A day with keystrokes but no characters is in the map, yet it is not a recorded day.
    if (day.characters >= 1) ++s.recordedDays;
  }
  if (s.totalActiveSeconds >= 10) s.overallSpeed = static_cast<double>(s.totalCharacters) / s.totalActiveSeconds * 60;
  // Each saved switch is valued at 1.5 seconds, so two of them make 3.
  s.todaySecondsSaved = static_cast<double>(today.switchesSaved) * 1.5;
  s.totalSecondsSaved = static_cast<double>(s.totalSwitchesSaved) * 1.5;
  s.nextMilestone = TypingStatsSummary::milestone(s.totalCharacters);
  s.bestSpeed = bestSpeed;
  s.bestSpeedDay = bestSpeedDay;

  const auto startOfToday = StatsCalendar::startOfDay(now);
  // Returns a pointer into the local `days` map, valid until summary() returns, or null when the
  // date or its entry is missing.
  auto entry = [&](const std::optional<double>& date) -> const TypingDayStats* {
    if (!date) return nullptr;
    auto it = days.find(dayKey(*date));
    return it == days.end() ? nullptr : &it->second;
  };
  if (startOfToday) {
    // A day without typing yet does not break the streak.
    for (int offset = today.characters > 0 ? 0 : -1; offset >= -367; --offset) {
      const TypingDayStats* day = entry(StatsCalendar::addingDays(*startOfToday, offset));
      // A missing day and a day without characters both end the streak. The loop bound caps it at
      // 368 days including today.
      if (day == nullptr || day->characters < 1) break;
      ++s.streak;
    }

    std::map<std::string, int64_t> appTotals;
    std::array<int64_t, 24> hourTotals{};
    int64_t activeDays = 0;
    // Oldest day first, so the last point is today and the slices below can count from the end.
    for (int offset = 29; offset >= 0; --offset) {
      const auto date = StatsCalendar::addingDays(*startOfToday, -offset);
      // A skipped date makes the series shorter than 30, which is why the code below works from
      // its real size.
      if (!date) continue;
      const std::string pointKey = dayKey(*date);
      auto it = days.find(pointKey);
      const TypingDayStats* day = it == days.end() ? nullptr : &it->second;
      // Days without an entry still get a point with zeros, so the chart has no gaps.
      s.last30.push_back({pointKey, *date, day ? day->characters : 0, day ? day->activeSeconds / 60 : 0});
      if (day == nullptr) continue;
      for (const auto& [app, count] : day->apps) appTotals[app] += count;
      if (day->characters >= 1) {
        ++activeDays;
        for (size_t h = 0; h < 24; ++h) hourTotals[h] += day->hours[h];
      }
    }
    const size_t n = s.last30.size();
    // With 30 points this takes indexes 23 to 29; the previous week is then 16 to 22. The min()
    // calls keep the unsigned subtractions from wrapping on a short series.
    s.last7.assign(s.last30.begin() + static_cast<ptrdiff_t>(n - std::min<size_t>(7, n)), s.last30.end());
    for (const auto& point : s.last7) s.weekCharacters += point.characters;
    const size_t weekStart = n - s.last7.size();
    for (size_t i = weekStart - std::min<size_t>(7, weekStart); i < weekStart; ++i) {
      s.previousWeekCharacters += s.last30[i].characters;
    }
    if (activeDays >= 1) {
      int64_t peak = 0;
      for (size_t h = 0; h < 24; ++h) {
        s.hourlyAverage[h] = static_cast<double>(hourTotals[h]) / static_cast<double>(activeDays);
        // The strict comparison leaves a tie with the earlier hour, and leaves peakHour empty when
        // no hour has a count.
        if (hourTotals[h] > peak) {
          peak = hourTotals[h];
          s.peakHour = static_cast<int64_t>(h);
        }
      }
    }
    // The 7 days before today that had typing.
    if (n >= 1) {
      // The last point is today, whose unfinished count would pull the average down, so the range
      // stops before it.
      const size_t end = n - 1;
      int64_t sum = 0, count = 0;
      for (size_t i = end - std::min<size_t>(7, end); i < end; ++i) {
        if (s.last30[i].characters >= 1) {
          sum += s.last30[i].characters;
          ++count;
        }
      }
      if (count > 0) s.recentDailyAverage = static_cast<double>(sum) / static_cast<double>(count);
    }
    if (const TypingDayStats* yesterday = entry(StatsCalendar::addingDays(*startOfToday, -1))) {
      s.yesterdayCharacters = yesterday->characters;
      const auto f = StatsCalendar::fields(now);
      const int h = f ? std::clamp(f->hour, 0, 23) : 0;
      const int m = f ? f->minute : 0;
      int64_t full = 0;
      for (int i = 0; i < h; ++i) full += yesterday->hours[static_cast<size_t>(i)];
      // The running hour counts in proportion to its minutes: with 90 characters in yesterday's
      // hour from 10:00, 10:30 adds 45 to the full hours before it.
      const double part = std::round(static_cast<double>(yesterday->hours[static_cast<size_t>(h)]) * m / 60.0);
      s.yesterdaySoFar = full + static_cast<int64_t>(part);
    }
    std::vector<TypingStatsSummary::AppCount> apps;
    for (const auto& [app, total] : appTotals) {
      if (total > 0) apps.push_back({app, total});
    }
    // Equal counts are ordered by id, so the cut to five gives the same list each time.
    std::stable_sort(apps.begin(), apps.end(), [](const auto& a, const auto& b) {
      return a.characters != b.characters ? a.characters > b.characters : a.id < b.id;
    });
    if (apps.size() > 5) apps.resize(5);
    s.topApps = std::move(apps);
  }
  return s;
}

}  // namespace norvanta
