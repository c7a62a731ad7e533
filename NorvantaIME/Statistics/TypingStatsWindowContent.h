// What the statistics window shows, computed without a toolkit from one summary: the headline
// with its pills, the sections in order, the three tiles, the week comparison, the milestone card
// and the bottom bar's texts. The hour and daily charts are StatsCharts'.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "NorvantaIME/Statistics/StatsCharts.h"
#include "NorvantaIME/Statistics/TypingStatsSummary.h"

namespace norvanta {

struct MeterModel {
  double value = 0;  // 0 to 1: a negative value or one that is not a number is 0, above 1 is 1
  StatsTint tint = StatsTint::accent;
  StatsTint rest = StatsTint::primary;
  double restOpacity = 0.08;
  static double clamped(double value);
};

struct FactRowModel {
  std::string label;
  std::string value;
  bool operator==(const FactRowModel&) const = default;
};

struct TileModel {
  std::string title;
  std::string symbol;
  StatsTint tint = StatsTint::accent;
  std::string value;
  std::optional<std::string> unit;
  std::optional<MeterModel> meter;
  std::array<FactRowModel, 2> facts;
  std::string footnote;
  // The switches tile puts its footnote above the facts; the others below.
  bool footnoteFirst = false;
};

TileModel speedTile(const TypingStatsSummary& summary);
TileModel switchTile(const TypingStatsSummary& summary);
TileModel mixTile(const TypingStatsSummary& summary);

struct PillModel {
  std::string text;
  std::optional<std::string> symbol;
  StatsTint tint = StatsTint::accent;
  bool operator==(const PillModel&) const = default;
};

struct StatsHeroModel {
  static constexpr const char* kUnit = "文字";
  std::string dateLine;  // "今日のタイピング・3月5日 (水)"
  std::string todayCount;
  std::optional<PillModel> comparison;
  std::optional<PillModel> streak;
  std::optional<std::string> hint;
  static StatsHeroModel make(const TypingStatsSummary& summary, double now);
};

struct MilestoneCardModel {
  static constexpr const char* kTitle = "これまで";
  static constexpr const char* kSymbol = "flag.checkered";
  static constexpr const char* kUnit = "文字";
  struct Record {
    std::string label;
    std::string value;
    bool operator==(const Record&) const = default;
  };
  std::string recordedDays;  // "記録のある日 12 日"
  std::string total;
  std::string remaining;     // "5,000 文字まであと 4,000 文字"
  double progress = 0;
  std::array<Record, 4> records;  // row by row: best day, time typed, overall speed, streak
  static MilestoneCardModel make(const TypingStatsSummary& summary);
  // From the step below `next` to `next`; 0 when there is no step to reach.
  static double progressTowards(int64_t total, int64_t next);
};

enum class WindowSection { pausedNotice, tiles, dailyChart, hourlyChart, topApps, milestone };

struct TypingStatsWindowTexts {
  static constexpr const char* kTitle = "タイピングの記録";
  static constexpr const char* kSettingsButton = "記録の設定…";
  // The original names the machine by its brand; here it is just the user's computer.
  static constexpr const char* kPrivacyLabel = "打った文字は残さず、数だけをこのコンピューターに記録しています";
  static constexpr const char* kCloseButton = "閉じる";
  static constexpr const char* kPausedNotice =
      "記録は止まっています。「記録の設定…」で「タイピングの記録を残す」を ON にすると、また数え始めます。";
  static constexpr const char* kTopAppsHeading = "よく使うアプリ (この 30 日)";
  static constexpr int kWidth = 680;
  static constexpr int kHeight = 720;
  static constexpr int kChartHeight = 170;
  static constexpr int kHourChartHeight = 130;
  static constexpr int kTopAppsNameWidth = 180;
};

// The sections of the scrolling content, top to bottom.
std::vector<WindowSection> windowSections(const TypingStatsSummary& summary, bool enabled, bool perApp);
// Under the daily chart, when the week before had characters.
std::optional<std::string> weekComparisonLine(const TypingStatsSummary& summary);

}  // namespace norvanta
