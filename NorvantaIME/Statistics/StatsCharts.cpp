/*
 * Computes the statistics charts and the applications list from a finished summary. Each make()
 * copies counts into bars or points while tracking the largest one, then hands that figure to
 * ValueAxis::fitting for the vertical scale. Texts come from the StatsFormat functions, dates from
 * StatsCalendar, and application names and icons from the look-up passed in. Empty input still
 * yields a complete model, with showsEmptyText set and an axis from 0 to 1.
 */
#include "NorvantaIME/Statistics/StatsCharts.h"

#include <algorithm>
#include <cmath>

#include "NorvantaIME/Statistics/StatsCalendar.h"
#include "NorvantaIME/Statistics/StatsFormat.h"

namespace norvanta {

const std::array<ChartRangeInfo, 2>& chartRanges() {
  static const std::array<ChartRangeInfo, 2> ranges = {{
      {TypingStatsChartRange::week, "week", 7, "7 日"},
      {TypingStatsChartRange::month, "month", 30, "30 日"},
  }};
  return ranges;
}

const ChartRangeInfo& chartRangeInfo(TypingStatsChartRange range) {
  // The index relies on week standing before month in chartRanges().
  return chartRanges()[range == TypingStatsChartRange::month ? 1 : 0];
}

ValueAxis ValueAxis::fitting(double largest) {
  // About five intervals of 1, 2 or 5 times a power of ten; counts never get steps below 1.
  const double span = std::isfinite(largest) && largest > 0 ? largest : 1;
  const double raw = span / 5;
  // For 4,120 the raw step is 824 and the magnitude 100; 100, 200 and 500 are all too small, so
  // the step stays at 1,000 and the top becomes 5,000.
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = 10 * magnitude;
  for (double factor : {1.0, 2.0, 5.0}) {
    if (factor * magnitude >= raw) {
      step = factor * magnitude;
      break;
    }
  }
  // A largest value of 3 would give a step of 1 already, but 1 would give 0.2 and marks whose
  // rounded labels repeat.
  step = std::max(step, 1.0);
  ValueAxis axis;
  const double intervals = std::ceil(span / step);
  axis.top = intervals * step;
  for (int i = 0; i <= static_cast<int>(intervals); ++i) {
    axis.marks.push_back({i * step, formatRounded(i * step), true});
  }
  return axis;
}

DailyChartModel DailyChartModel::make(const TypingStatsSummary& summary, TypingStatsChartRange range,
                                      bool showsAverage) {
  static const char* const kNarrowWeekdays[] = {"日", "月", "火", "水", "木", "金", "土"};
  DailyChartModel chart;
  chart.range = range;
  const auto& points = range == TypingStatsChartRange::month ? summary.last30 : summary.last7;
  // Taken from the 30-day list for both ranges, so the week and the month highlight the same day;
  // if that list is empty, no bar is highlighted.
  const std::optional<std::string> latest =
      summary.last30.empty() ? std::nullopt : std::optional<std::string>(summary.last30.back().key);
  int64_t largest = 0;
  for (const auto& p : points) {
    chart.bars.push_back({p.key, p.date, p.characters, latest && p.key == *latest});
    chart.total += p.characters;
    largest = std::max(largest, p.characters);
  }
  chart.average = points.empty() ? 0 : static_cast<double>(chart.total) / static_cast<double>(points.size());
  chart.subtitle = "この " + std::to_string(chartRangeInfo(range).days) + " 日で " + formatCount(chart.total) +
                   " 文字・1 日平均 " + formatRounded(chart.average) + " 文字";
  if (showsAverage && chart.total > 0) chart.averageRule = Rule{chart.average};
  chart.showsEmptyText = chart.total == 0;
  for (size_t i = 0; i < chart.bars.size(); ++i) {
    const auto f = StatsCalendar::fields(chart.bars[i].date);
    // The week labels each bar with its weekday; the month labels every fifth bar with its date,
    // at 0, 5, up to 25 for 30 bars.
    if (range == TypingStatsChartRange::week) {
      chart.xMarks.push_back({static_cast<double>(i), f ? kNarrowWeekdays[f->weekday % 7] : "", false});
    } else if (i % 5 == 0) {
      chart.xMarks.push_back(
          {static_cast<double>(i), f ? std::to_string(f->month) + "/" + std::to_string(f->day) : "", true});
    }
  }
  chart.yAxis = ValueAxis::fitting(static_cast<double>(largest));
  return chart;
}

HourlyChartModel HourlyChartModel::make(const TypingStatsSummary& summary) {
  HourlyChartModel chart;
  chart.subtitle = summary.peakHour ? "この 30 日でいちばん打っているのは " + std::to_string(*summary.peakHour) + " 時台"
                                    : std::string("何時ごろに打っているか");
  double largest = 0;
  bool empty = true;
  for (int h = 0; h < 24; ++h) {
    const Point p{h, summary.today.hours[static_cast<size_t>(h)], summary.hourlyAverage[static_cast<size_t>(h)]};
    chart.points[static_cast<size_t>(h)] = p;
    if (p.today != 0 || p.usual != 0) empty = false;
    largest = std::max({largest, static_cast<double>(p.today), p.usual});
  }
  chart.showsEmptyText = empty;
  // The points keep their 24 hours even when all are zero; the line is left empty so that no flat
  // average is drawn.
  if (!empty) chart.line.assign(chart.points.begin(), chart.points.end());
  for (int h : {0, 6, 12, 18}) chart.xMarks.push_back({static_cast<double>(h), std::to_string(h) + "時", true});
  chart.yAxis = ValueAxis::fitting(largest);
  return chart;
}

double TopAppRow::barWidth(double width) const {
  // Needs a maxCount other than 0, which topAppRows guarantees.
  return std::max(4.0, static_cast<double>(characters) * width / static_cast<double>(maxCount));
}

std::vector<TopAppRow> topAppRows(const std::vector<TypingStatsSummary::AppCount>& apps, StatsAppInfoLookup& lookup) {
  // The first entry is taken as the largest, so the list must arrive with the highest count in
  // front. The floor of 1 avoids dividing by zero when that count is 0.
  const int64_t maxCount = std::max<int64_t>(apps.empty() ? 1 : apps.front().characters, 1);
  std::vector<TopAppRow> rows;
  for (const auto& app : apps) {
    rows.push_back({app.id, lookup.appInfo(app.id), app.characters, maxCount, formatCount(app.characters) + " 文字"});
  }
  return rows;
}

}  // namespace norvanta
