/*
 * Checks the statistics texts against tables of finished strings, chosen around the points where
 * rounding, grouping or the unit changes. Each table row calls its function while the array is
 * built, and one loop then compares all results. Day labels also depend on the time zone, so they
 * are repeated under each test zone.
 */
#include "NorvantaIME/Statistics/StatsFormat.h"

#include <gtest/gtest.h>

#include <limits>

#include "NorvantaIME/Statistics/StatsTestSupport.h"

namespace norvanta {
namespace {

TEST(StatsFormatTest, Numbers) {
  // Halves move away from zero, so -2.5 gives "-3" and a change of -0.005 gives "-1%". A change of
  // -0.004 becomes integer 0, which leaves no minus sign.
  const std::pair<std::string, std::string> cases[] = {
      {formatCount(0), "0"},
      {formatCount(999), "999"},
      {formatCount(12345), "12,345"},
      {formatCount(-1234567), "-1,234,567"},
      {formatCount(std::numeric_limits<int64_t>::min()), "-9,223,372,036,854,775,808"},
      {formatRounded(123.5), "124"},
      {formatRounded(-2.5), "-3"},
      {formatRounded(1234.4), "1,234"},
      {formatChange(0.995), "+100%"},
      {formatChange(1.0), "2.0 倍"},
      {formatChange(1.5), "2.5 倍"},
      {formatChange(0.25), "+25%"},
      {formatChange(-0.004), "0%"},
      {formatChange(-0.005), "-1%"},
      {formatRate(std::nullopt), "\u2014"},
      {formatRate(0), "0%"},
      {formatRate(0.052), "5%"},
      {formatShare(0.005), "1 : 99"},
      {formatShare(1), "100 : 0"},
      {formatShare(0.73), "73 : 27"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(StatsFormatTest, DurationsAndCharacterCounts) {
  // 10,000 and 120,000 divide evenly and take the 万 form; 15,000 does not and is written out.
  const std::pair<std::string, std::string> cases[] = {
      {formatDuration(59.5), "1分"},        {formatDuration(3599.4), "59分"},
      {formatDuration(3600), "1時間 0分"},  {formatDuration(3720), "1時間 2分"},
      {formatDuration(0), "0秒"},           {formatDuration(18), "18秒"},
      {formatCharacterCount(0), "0 文字"},  {formatCharacterCount(10000), "1 万文字"},
      {formatCharacterCount(15000), "15,000 文字"}, {formatCharacterCount(120000), "12 万文字"},
      {formatCharacterCount(15000000), "1,500 万文字"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
}

TEST(StatsFormatTest, DayLabelsInBothZones) {
  // In New York the clocks go forward on 2024-03-10, so that row checks that a 23-hour day keeps
  // its date and weekday.
  for (const char* zone : testing::kTestZones) {
    testing::ScopedTimeZone scoped(zone);
    EXPECT_EQ(dayLabel("2025-03-05"), "3月5日 (水)") << zone;
    EXPECT_EQ(dayLabel("2024-03-10"), "3月10日 (日)") << zone;
    EXPECT_EQ(dayLabel("today"), std::nullopt);
    EXPECT_EQ(dayLabel("2025-03"), std::nullopt);
  }
}

}  // namespace
}  // namespace norvanta
