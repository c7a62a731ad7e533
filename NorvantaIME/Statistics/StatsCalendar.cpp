/*
 * Turns absolute times into local calendar fields and back through the C library's localtime_r and
 * mktime. fields() splits a moment and date() finds the start of a day; startOfDay, addingDays and
 * dayKey are built from these two, so all of them follow the process's time zone. Input that
 * cannot be placed on the calendar gives nullopt, except in dayKey, which writes zeros.
 */
#include "NorvantaIME/Statistics/StatsCalendar.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace norvanta {

namespace {

std::optional<double> fromLocal(std::tm tm) {
  // -1 makes mktime work out whether daylight saving applies; 0 would claim standard time and
  // shift summer days by an hour.
  tm.tm_isdst = -1;
  errno = 0;
  const time_t t = std::mktime(&tm);
  // -1 is also a real moment (1969-12-31 23:59:59 UTC); only an error sets errno.
  if (t == static_cast<time_t>(-1) && errno != 0) return std::nullopt;
  return static_cast<double>(t) - kAbsoluteEpochOffset;
}

}  // namespace

std::optional<CalendarFields> StatsCalendar::fields(double absoluteTime) {
  if (!std::isfinite(absoluteTime)) return std::nullopt;
  const double unix = std::floor(absoluteTime + kAbsoluteEpochOffset);
  // About 2.1 billion years either way, which keeps the cast to time_t defined and the year within
  // an int.
  if (unix < -6.7e16 || unix > 6.7e16) return std::nullopt;
  const time_t t = static_cast<time_t>(unix);
  // localtime_r, unlike mktime, need not look at TZ itself.
  tzset();
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return std::nullopt;
  CalendarFields f;
  f.year = tm.tm_year + 1900;
  f.month = tm.tm_mon + 1;
  f.day = tm.tm_mday;
  f.hour = tm.tm_hour;
  f.minute = tm.tm_min;
  f.second = tm.tm_sec;
  f.weekday = tm.tm_wday;
  // Floor keeps this from 0 up to 1 before 1970 too: -0.25 becomes second -1 and fraction 0.75.
  f.fraction = absoluteTime + kAbsoluteEpochOffset - unix;
  return f;
}

std::optional<double> StatsCalendar::date(int year, int month, int day) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  return fromLocal(tm);
}

std::optional<double> StatsCalendar::startOfDay(double absoluteTime) {
  const auto f = fields(absoluteTime);
  if (!f) return std::nullopt;
  return date(f->year, f->month, f->day);
}

std::optional<double> StatsCalendar::addingDays(double absoluteTime, int days) {
  const auto f = fields(absoluteTime);
  if (!f) return std::nullopt;
  // mktime carries the overflow: 5 March plus 30 is day 35, which is 4 April. Adding 86,400-second
  // days would miss midnight across a clock change.
  return date(f->year, f->month, f->day + days);
}

std::string StatsCalendar::dayKey(double absoluteTime) {
  const auto f = fields(absoluteTime).value_or(CalendarFields{});
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", f.year, f.month, f.day);
  return buffer;
}

std::optional<double> StatsCalendar::date(std::string_view key) {
  std::vector<long long> numbers;
  size_t start = 0;
  while (start <= key.size()) {
    size_t end = key.find('-', start);
    if (end == std::string_view::npos) end = key.size();
    const std::string_view piece = key.substr(start, end - start);
    // At most nine digits, so neither stoll nor the casts to int can overflow.
    if (!piece.empty() && piece.size() <= 9) {
      bool digits = true;
      for (char c : piece) digits = digits && c >= '0' && c <= '9';
      if (digits) numbers.push_back(std::stoll(std::string(piece)));
    }
    start = end + 1;
  }
  if (numbers.size() != 3) return std::nullopt;
  return date(static_cast<int>(numbers[0]), static_cast<int>(numbers[1]), static_cast<int>(numbers[2]));
}

double StatsCalendar::nowAbsolute() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count() - kAbsoluteEpochOffset;
}

}  // namespace norvanta
