/*
 * Converts between tick counts, calendar fields and ISO text with integer arithmetic alone,
 * without the system clock or a time zone database. DaysFromCivil and CivilOf are inverses and
 * carry all the calendar rules; formatting goes through CivilOf, and ParseIso validates its fields
 * before FromCivil combines them. Output clamps to years 1 through 9999, so the four-digit year
 * always fits.
 */
#include "core/learning/Timestamp.h"

#include <fmt/format.h>

#include <algorithm>

namespace vastrel {
namespace {

// Days since 0001-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Years are counted from March, which puts the leap day at the end. January of year 1 thus
  // belongs to year 0: 0001-01-01 gives doy 306 and, after the final subtraction, day 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 306;  // days since 0000-03-01 minus the offset to 0001-01-01
}

struct Civil {
  int64_t Year;
  int Month, Day, Hour, Minute, Second;
  int64_t Fraction;
};

Civil CivilOf(int64_t ticks) {
  int64_t days = ticks / Timestamp::TicksPerDay;
  int64_t rest = ticks % Timestamp::TicksPerDay;
  // C++ division rounds toward zero, so -1 tick would give day 0 with a negative rest. The
  // correction makes it day -1 and the last tick of that day.
  if (rest < 0) {
    rest += Timestamp::TicksPerDay;
    --days;
  }
  const int64_t z = days + 306;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The corrections take out the leap days before dividing by 365; the last one keeps the final
  // day of the 400-year cycle in year 399 instead of 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0. Day 0 has doy 306, so mp is 10, which maps to January, and the
  // year goes up by one.
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int64_t y = yoe + era * 400 + (m <= 2);
  const int64_t seconds = rest / Timestamp::TicksPerSecond;
  return {y, m, d, static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60),
          rest % Timestamp::TicksPerSecond};
}

std::string FormatLocal(int64_t ticks) {
  ticks = std::clamp<int64_t>(ticks, 0, Timestamp::MaxTicks);
  const Civil c = CivilOf(ticks);
  std::string out = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", c.Year, c.Month, c.Day, c.Hour, c.Minute, c.Second);
  if (c.Fraction != 0) {
    // Padding to seven digits keeps leading zeros: 500 ticks become "0000500" and then "00005".
    // The trimming loop ends because the fraction is not zero.
    std::string digits = fmt::format("{:07}", c.Fraction);
    while (digits.back() == '0') digits.pop_back();
    out += '.';
    out += digits;
  }
  return out;
}

// Checks the length itself, so callers may pass a position past the end. On false, value may hold
// a partial number.
bool Digits(std::string_view text, size_t at, size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// month must be 1 to 12, since it indexes the table; ParseIso tests that first in the same
// condition.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

// Does no range check; callers must pass valid fields.
Timestamp Timestamp::FromCivil(int year, int month, int day, int hour, int minute, int second, int64_t fractionTicks) {
  return {DaysFromCivil(year, month, day) * TicksPerDay +
          ((hour * 60LL + minute) * 60 + second) * TicksPerSecond + fractionTicks};
}

CivilTime Timestamp::ToCivil() const {
  const int64_t ticks = std::clamp<int64_t>(Ticks, 0, MaxTicks);
  const Civil c = CivilOf(ticks);
  // 0001-01-01 was a Monday.
  return {static_cast<int>(c.Year), c.Month, c.Day, c.Hour, c.Minute, c.Second, c.Fraction,
          static_cast<int>((ticks / TicksPerDay + 1) % 7)};
}

std::string Timestamp::ToIsoUtc() const { return FormatLocal(Ticks) + "Z"; }

std::string Timestamp::ToIsoWithOffset(int32_t offsetMinutes) const {
  // The sign is written separately, because dividing a negative offset would put a minus on both
  // parts: -90 has to give "-01:30".
  const int32_t magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  return FormatLocal(Ticks + offsetMinutes * 60LL * TicksPerSecond) +
         fmt::format("{}{:02}:{:02}", offsetMinutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
}

std::string Timestamp::DateAt(int32_t offsetMinutes) const {
  // The offset is added before the date is split off: 20:00 UTC on 31 January at +540 minutes is
  // already 1 February.
  const int64_t ticks = std::clamp<int64_t>(Ticks + offsetMinutes * 60LL * TicksPerSecond, 0, MaxTicks);
  const Civil c = CivilOf(ticks);
  return fmt::format("{:04}-{:02}-{:02}", c.Year, c.Month, c.Day);
}

std::optional<Timestamp> Timestamp::ParseIso(std::string_view text) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The order matters: the length test comes before text[4] and text[7] are read.
  if (!Digits(text, 0, 4, year) || text.size() < 10 || text[4] != '-' || !Digits(text, 5, 2, month) || text[7] != '-' ||
      !Digits(text, 8, 2, day))
    return std::nullopt;
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return std::nullopt;
  size_t at = 10;
  int64_t fraction = 0;
  if (at < text.size() && text[at] == 'T') {
    if (text.size() < at + 6 || !Digits(text, at + 1, 2, hour) || text[at + 3] != ':' ||
        !Digits(text, at + 4, 2, minute))
      return std::nullopt;
    at += 6;
    if (at < text.size() && text[at] == ':') {
      if (!Digits(text, at + 1, 2, second)) return std::nullopt;
      at += 3;
      if (at < text.size() && text[at] == '.') {
        ++at;
        size_t count = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
          // Digits past the seventh are below the tick and are dropped.
          if (count < 7) fraction = fraction * 10 + (text[at] - '0');
          ++count;
          ++at;
        }
        if (count == 0) return std::nullopt;
        // Scales a short fraction to ticks: ".25" is read as 25 and becomes 2500000.
        for (size_t i = count; i < 7; ++i) fraction *= 10;
      }
    }
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;
  }
  int64_t offsetMinutes = 0;
  // Also reached after a bare date, so "2025-01-31+09:00" is accepted. A fraction without seconds
  // ends here as nullopt.
  if (at < text.size()) {
    if (text[at] == 'Z') {
      ++at;
    } else if (text[at] == '+' || text[at] == '-') {
      int oh = 0, om = 0;
      if (!Digits(text, at + 1, 2, oh)) return std::nullopt;
      size_t next = at + 3;
      // The colon is optional, so "+0900" and "+09:00" mean the same.
      if (next < text.size() && text[next] == ':') ++next;
      if (!Digits(text, next, 2, om)) return std::nullopt;
      if (oh > 14 || om > 59) return std::nullopt;
      // Reads the sign at `at`, so `at` may move on only afterwards.
      offsetMinutes = (oh * 60 + om) * (text[at] == '-' ? -1 : 1);
      at = next + 2;
    } else {
      return std::nullopt;
    }
  }
  // Anything left after the suffix rejects the whole text.
  if (at != text.size()) return std::nullopt;
  const Timestamp local = FromCivil(year, month, day, hour, minute, second, fraction);
  // Local time is UTC plus the offset, so the offset is subtracted: 17:15 at +09:00 is 08:15 UTC.
  // The clamp catches results pushed before year 1 or past 9999.
  return Timestamp{std::clamp<int64_t>(local.Ticks - offsetMinutes * 60 * TicksPerSecond, 0, MaxTicks)};
}

}  // namespace vastrel
