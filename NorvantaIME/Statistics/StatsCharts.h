// What the statistics charts and the applications list draw, computed without a toolkit: the
// daily chart (7 or 30 days), the hour chart (today against the 30-day average) and the rows of
// the most used applications. The renderings only place these values.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "NorvantaIME/Statistics/StatsAppInfo.h"
#include "NorvantaIME/Statistics/TypingStatsSummary.h"

namespace norvanta {

// The system's named colours the statistics views use; the renderings pick the shades.
enum class StatsTint { blue, green, purple, pink, teal, orange, yellow, red, indigo, accent, secondary, primary };

enum class TypingStatsChartRange { week, month };

struct ChartRangeInfo {
  TypingStatsChartRange range;
  const char* rawValue;
  int days;
  const char* segmentLabel;
};
// Every range, in the order of the range switch.
const std::array<ChartRangeInfo, 2>& chartRanges();
const ChartRangeInfo& chartRangeInfo(TypingStatsChartRange range);

struct AxisMark {
  double position = 0;  // a bar's index on the daily chart, an hour on the hour chart, a value on y
  std::string label;
  bool gridLine = false;
  bool operator==(const AxisMark&) const = default;
};

// The vertical axis: automatic marks at round values from 0 to above the largest figure.
struct ValueAxis {
  double top = 0;
  std::vector<AxisMark> marks;
  static ValueAxis fitting(double largest);
};

inline constexpr const char* kStatsEmptyChartText = "まだ記録がありません";

struct DailyChartModel {
  static constexpr const char* kTitle = "文字数の移り変わり";
  static constexpr const char* kPickerLabel = "期間";
  static constexpr const char* kXLabel = "日";
  static constexpr const char* kYLabel = "文字数";
  static constexpr double kOtherDayOpacity = 0.45;

  struct Bar {
    std::string key;
    double date = 0;
    int64_t characters = 0;
    bool latest = false;  // today: drawn in the full accent colour
    double opacity() const { return latest ? 1.0 : kOtherDayOpacity; }
  };
  struct Rule {
    double value = 0;
    const char* label = "1 日平均";
    const char* annotation = "平均";
  };

  TypingStatsChartRange range = TypingStatsChartRange::week;
  std::string subtitle;
  std::vector<Bar> bars;
  int64_t total = 0;
  double average = 0;
  std::optional<Rule> averageRule;
  std::vector<AxisMark> xMarks;
  ValueAxis yAxis;
  bool showsEmptyText = false;

  static DailyChartModel make(const TypingStatsSummary& summary, TypingStatsChartRange range, bool showsAverage);
};

struct HourlyChartModel {
  static constexpr const char* kTitle = "時間帯";
  static constexpr const char* kTodayLegend = "今日";
  static constexpr const char* kUsualLegend = "いつも (30 日の平均)";
  static constexpr double kBarOpacity = 0.85;
  static constexpr double kXMin = -0.5;
  static constexpr double kXMax = 23.5;

  struct Point {
    int hour = 0;
    int64_t today = 0;
    double usual = 0;
    bool operator==(const Point&) const = default;
  };

  std::string subtitle;
  std::array<Point, 24> points{};
  // The dashed average line; empty when nothing is recorded.
  std::vector<Point> line;
  std::vector<AxisMark> xMarks;
  ValueAxis yAxis;
  bool showsEmptyText = false;

  static HourlyChartModel make(const TypingStatsSummary& summary);
};

struct TopAppRow {
  std::string id;
  StatsAppInfo info;
  int64_t characters = 0;
  int64_t maxCount = 1;
  std::string countText;  // "1,234 文字"
  // The bar's width in a bar area `width` wide: proportional to the first row, never under 4.
  double barWidth(double width) const;
};

std::vector<TopAppRow> topAppRows(const std::vector<TypingStatsSummary::AppCount>& apps, StatsAppInfoLookup& lookup);

}  // namespace norvanta
