// Test helpers of the statistics: a time zone set for one test, and local times as absolute times.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "NorvantaIME/Statistics/StatsCalendar.h"

namespace norvanta::testing {

// Sets TZ for the lifetime of the object and puts the old value back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const std::string& zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone.c_str(), 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (old_) {
      ::setenv("TZ", old_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> old_;
};

// The absolute time of a local wall-clock time in the current zone.
inline double localTime(int year, int month, int day, int hour = 0, int minute = 0, double second = 0) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  return static_cast<double>(std::mktime(&tm)) - kAbsoluteEpochOffset + second;
}

// The zones every table runs in: one without daylight saving, one with it.
inline const char* const kTestZones[] = {"Asia/Tokyo", "America/New_York"};
// "Asia" or "America", as the name of a test run in that zone.
inline std::string zoneTestName(const ::testing::TestParamInfo<const char*>& info) {
  const std::string zone = info.param;
  return zone.substr(0, zone.find('/'));
}

}  // namespace norvanta::testing
