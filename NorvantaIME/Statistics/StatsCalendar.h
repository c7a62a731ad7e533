// The Gregorian calendar in the system's current time zone, on absolute times (seconds since
// 2001-01-01 00:00 UTC): the day and hour boundaries and day keys of the typing statistics.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace norvanta {

struct CalendarFields {
  int year = 0;
  int month = 0;  // 1-12
  int day = 0;    // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int weekday = 0;  // 0 = Sunday
  double fraction = 0;  // of the second
};

class StatsCalendar {
 public:
  // The time zone is read again on every call that needs it, so a change of TZ is followed.
  static std::optional<CalendarFields> fields(double absoluteTime);
  // The first moment of the given day (month and day may run over, as in 32 January).
  static std::optional<double> date(int year, int month, int day);
  static std::optional<double> startOfDay(double absoluteTime);
  // The start of the day `days` whole days after the day of `absoluteTime` (negative: before).
  static std::optional<double> addingDays(double absoluteTime, int days);
  // "%04d-%02d-%02d"; a component the calendar cannot give is written as 0.
  static std::string dayKey(double absoluteTime);
  // The start of the day a key names: three decimal pieces between "-", empty pieces dropped.
  static std::optional<double> date(std::string_view dayKey);

  static double nowAbsolute();
};

// Unix time of the 2001 epoch.
inline constexpr double kAbsoluteEpochOffset = 978307200.0;

}  // namespace norvanta
