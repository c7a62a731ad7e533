/*
 * Pins down how Timestamp turns text into ticks and back. Parsing must reduce each accepted form
 * to one UTC instant or give nullopt, and writing must trim trailing zeros from the fraction.
 */
#include "core/learning/Timestamp.h"

#include <gtest/gtest.h>

namespace vastrel {
namespace {

TEST(TimestampTest, ParsesEveryFormToTheSameUtcInstant) {
  // 2'500'000 ticks are a quarter of a second, at ten million ticks a second, so the text form is
  // .25.
  const Timestamp utc = Timestamp::FromCivil(2025, 1, 31, 8, 15, 42, 2'500'000);
  struct Case {
    const char* text;
    std::optional<Timestamp> expected;
  } cases[] = {
      {"2025-01-31T08:15:42.25Z", utc},
      {"2025-01-31T17:15:42.25+09:00", utc},      // local time with its offset
      {"2025-01-31T17:15:42.2500000+0900", utc},
      {"2025-01-31T03:15:42.25-05:00", utc},
      {"2025-01-31T08:15:42.25", utc},           // no suffix: taken as UTC
      {"2025-01-31T08:15:42.250000049Z", utc},   // digits below the tick are dropped
      {"2025-01-31", Timestamp::FromCivil(2025, 1, 31)},
      {"2025-01-31T08:15", Timestamp::FromCivil(2025, 1, 31, 8, 15)},
      {"0001-01-01T00:00:00Z", Timestamp{0}},
      {"2025-02-29", std::nullopt},
      {"2025-1-31", std::nullopt},
      {"2025-01-31T25:00Z", std::nullopt},
      {"2025-01-31T08:15:42.Z", std::nullopt},
      {"2025-01-31 08:15:42Z", std::nullopt},
      {"2025-01-31T08:15:42Zx", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(Timestamp::ParseIso(c.text), c.expected) << c.text;
}

TEST(TimestampTest, WritesUtcAndLocalFormsWithTrimmedFractions) {
  const Timestamp t = Timestamp::FromCivil(2025, 1, 31, 8, 15, 42, 2'500'000);
  EXPECT_EQ(t.ToIsoUtc(), "2025-01-31T08:15:42.25Z");
  EXPECT_EQ(Timestamp::FromCivil(2025, 1, 31, 8, 15, 42).ToIsoUtc(), "2025-01-31T08:15:42Z");
  // One tick needs all seven fraction digits; nothing can be trimmed.
  EXPECT_EQ(Timestamp{1}.ToIsoUtc(), "0001-01-01T00:00:00.0000001Z");
  EXPECT_EQ(t.ToIsoWithOffset(540), "2025-01-31T17:15:42.25+09:00");
  // 08:15 less 330 minutes is 02:45 on the same day.
  EXPECT_EQ(t.ToIsoWithOffset(-330), "2025-01-31T02:45:42.25-05:30");
  EXPECT_EQ(Timestamp::FromCivil(2025, 1, 31, 20, 0).DateAt(540), "2025-02-01");
  // 02:00 less five hours is 21:00 the day before, which in a leap year is 29 February.
  EXPECT_EQ(Timestamp::FromCivil(2024, 3, 1, 2, 0).DateAt(-300), "2024-02-29");
  // Ticks 0 and MaxTicks are included so that the round trip holds at both ends.
  for (const Timestamp x : {t, Timestamp{0}, Timestamp{Timestamp::MaxTicks}})
    EXPECT_EQ(Timestamp::ParseIso(x.ToIsoUtc()), x);
}

}  // namespace
}  // namespace vastrel
