/*
 * Builds the display texts from numbers. Figures given as doubles go through roundedInteger first
 * and are split into units or grouped only afterwards, so the choice of unit sees the rounded
 * value. The exception is the multiple in formatChange, which snprintf rounds to one decimal.
 */
#include "NorvantaIME/Statistics/StatsFormat.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "NorvantaIME/Statistics/StatsCalendar.h"

namespace norvanta {

namespace {

int64_t roundedInteger(double value) {
  if (!std::isfinite(value)) return 0;
  const double r = std::round(value);
  // Converting a double outside the int64_t range is undefined, so values are capped slightly
  // before the limits.
  if (r >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (r <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(r);
}

}  // namespace

std::string formatCount(int64_t value) {
  const bool negative = value < 0;
  // Through unsigned so the smallest value has a magnitude too.
  uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: in 12345 that is at index 2.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

std::string formatRounded(double value) { return formatCount(roundedInteger(value)); }

std::string formatChange(double change) {
  // The test uses the unrounded change, so 0.995 still reads "+100%" while 1.0 reads "2.0 倍".
  if (change >= 1) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f 倍", change + 1);
    return buffer;
  }
  const int64_t p = roundedInteger(change * 100);
  return (p > 0 ? "+" : "") + std::to_string(p) + "%";
}

std::string formatRate(std::optional<double> fraction) {
  if (!fraction) return "\u2014";
  return std::to_string(roundedInteger(*fraction * 100)) + "%";
}

std::string formatDuration(double seconds) {
  // Rounding before choosing the unit turns 59.5 into "1分", not "60秒". Leftover seconds are then
  // dropped: 3,599.4 gives "59分".
  const int64_t s = roundedInteger(seconds);
  if (s >= 3600) return std::to_string(s / 3600) + "時間 " + std::to_string((s % 3600) / 60) + "分";
  if (s >= 60) return std::to_string(s / 60) + "分";
  return std::to_string(s) + "秒";
}

std::string formatCharacterCount(int64_t count) {
  if (count >= 10000 && count % 10000 == 0) return formatCount(count / 10000) + " 万文字";
  return formatCount(count) + " 文字";
}

std::string formatShare(double share) {
  const int64_t a = roundedInteger(share * 100);
  // Taking the rest from 100 makes both sides add up: 0.005 gives "1 : 99", where rounding each
  // side could give 1 and 100.
  return std::to_string(a) + " : " + std::to_string(100 - a);
}

std::optional<std::string> dayLabel(std::string_view dayKey) {
  static const char* const kWeekdays[] = {"日", "月", "火", "水", "木", "金", "土"};
  const auto date = StatsCalendar::date(dayKey);
  if (!date) return std::nullopt;
  const auto f = StatsCalendar::fields(*date);
  if (!f) return std::nullopt;
  return std::to_string(f->month) + "月" + std::to_string(f->day) + "日 (" + kWeekdays[f->weekday % 7] + ")";
}

}  // namespace norvanta
