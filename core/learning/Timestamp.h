// A point in time as the learning stores keep it: 100-nanosecond ticks since
// 0001-01-01T00:00:00 UTC, always a UTC instant, so stamps from files written in
// different zones or forms compare correctly.
#pragma once

#include <cstdint>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace vastrel {

struct CivilTime {
  int Year = 1, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
  int64_t FractionTicks = 0;
  int DayOfWeek = 1;  // 0 Sunday ... 6 Saturday
};

struct Timestamp {
  int64_t Ticks = 0;  // 0 is the minimum time, 0001-01-01T00:00:00Z

  static constexpr int64_t TicksPerSecond = 10'000'000;
  static constexpr int64_t TicksPerDay = 86'400 * TicksPerSecond;
  static constexpr int64_t UnixEpochTicks = 621'355'968'000'000'000;
  static constexpr int64_t MaxTicks = 3'155'378'975'999'999'999;  // 9999-12-31T23:59:59.9999999

  static Timestamp FromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                             int64_t fractionTicks = 0);
  static Timestamp FromUnixSeconds(int64_t seconds) { return {UnixEpochTicks + seconds * TicksPerSecond}; }

  // The calendar fields of the tick count (read as wall-clock time of whatever zone it is in).
  CivilTime ToCivil() const;

  // "2025-01-31T08:15:42.25Z": UTC, up to seven fraction digits, trailing zeros dropped.
  std::string ToIsoUtc() const;
  // The same instant written as local time with its offset: "2025-01-31T17:15:42.25+09:00".
  std::string ToIsoWithOffset(int32_t offsetMinutes) const;
  // "yyyy-MM-dd" of the civil date at the given offset from UTC.
  std::string DateAt(int32_t offsetMinutes) const;

  // Accepts ISO 8601 extended forms from a bare date ("2025-01-31") to the full form with
  // a fraction and "Z" or a numeric offset. A time with an offset is converted to UTC; one
  // without a suffix is taken as UTC. nullopt for anything else.
  static std::optional<Timestamp> ParseIso(std::string_view text);

  auto operator<=>(const Timestamp&) const = default;
};

}  // namespace vastrel
