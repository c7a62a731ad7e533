// The figures the statistics views and the input menu show, computed afresh from the recorder.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "NorvantaIME/Statistics/TypingStatsData.h"

namespace norvanta {

struct TypingStatsSummary {
  struct DayPoint {
    std::string key;
    double date = 0;  // start of the day, absolute time
    int64_t characters = 0;
    double activeMinutes = 0;
    bool operator==(const DayPoint&) const = default;
  };
  struct AppCount {
    std::string id;
    int64_t characters = 0;
    bool operator==(const AppCount&) const = default;
  };
  // Today against yesterday at this time, or against the usual day.
  struct Comparison {
    std::string label;
    std::string value;
    double delta = 0;
  };

  TypingDayStats today;
  double todaySpeed = 0;
  double todayKeystrokeSpeed = 0;
  std::optional<double> currentSpeed;
  double overallSpeed = 0;
  std::optional<double> japaneseShare;
  std::optional<double> backspaceRate;
  int64_t totalCharacters = 0;
  int64_t totalSwitchesSaved = 0;
  int64_t streak = 0;
  double bestSpeed = 0;
  std::optional<std::string> bestSpeedDay;
  std::vector<DayPoint> last7;
  std::vector<DayPoint> last30;
  std::vector<AppCount> topApps;
  int64_t recordedDays = 0;
  int64_t yesterdayCharacters = 0;
  int64_t yesterdaySoFar = 0;
  double recentDailyAverage = 0;
  int64_t weekCharacters = 0;
  int64_t previousWeekCharacters = 0;
  int64_t bestDayCharacters = 0;
  std::optional<std::string> bestDayKey;
  double totalActiveSeconds = 0;
  double todaySecondsSaved = 0;
  double totalSecondsSaved = 0;
  std::array<double, 24> hourlyAverage{};
  std::optional<int64_t> peakHour;
  int64_t nextMilestone = 0;

  // The next round character count strictly above `total`.
  static int64_t milestone(int64_t total);
  std::optional<Comparison> todayComparison() const;
};

}  // namespace norvanta
