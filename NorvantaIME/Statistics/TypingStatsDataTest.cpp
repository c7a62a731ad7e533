/*
 * Pins the JSON form of the typing history from both sides: what decode accepts, fills in or
 * rejects, and the exact text encoded writes. The suite takes a time zone as its parameter and
 * holds it in a fixture member, so each TEST_P body runs once per zone. sampleData feeds the round
 * trip, in which the encoded bytes are decoded again and compared with the original through the
 * defaulted equality. Two short tests near the end cover the raw values of the script enum and the
 * steps between milestones.
 */
#include "NorvantaIME/Statistics/TypingStatsData.h"

#include <gtest/gtest.h>

#include <limits>

#include "NorvantaIME/Statistics/StatsTestSupport.h"
#include "NorvantaIME/Statistics/TypingStatsSummary.h"

namespace norvanta {
namespace {

class TypingStatsDataTest : public ::testing::TestWithParam<const char*> {
 protected:
  // Lives as long as the fixture, so it spans the whole test body. GetParam can be used here
  // because gtest sets the parameter before it constructs the fixture.
  testing::ScopedTimeZone zone_{GetParam()};
};

TEST_P(TypingStatsDataTest, DecodesWithTheDefaultsOfMissingMembers) {
  struct Case {
    const char* json;
    // -1 means that the document yields no days at all.
    int64_t characters;  // of day "2024-05-01"
    int64_t hour3;       // hours[3] of that day
    int64_t keystrokes;
    double bestSpeed;
    bool hasBestDay;
    int64_t version = 1;
  };
  // The 9 sits at index 3 in three rows, but only the list with exactly one entry per hour is
  // taken over. A list that is too short or too long reads as all zeros without failing the
  // document. Null counts as a missing member, and an unknown key is ignored.
  const Case cases[] = {
      {R"({})", -1, 0, 0, 0, false},
      {R"({"days":{"2024-05-01":{"characters":12}}})", 12, 0, 0, 0, false},
      // Hours of the wrong length are dropped; the other counts stay.
      {R"({"days":{"2024-05-01":{"characters":5,"keystrokes":7,"hours":[1,2,3]}}})", 5, 0, 7, 0, false},
      {R"({"days":{"2024-05-01":{"hours":[0,0,0,9,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]}}})", 0, 0, 0, 0, false},
      {R"({"days":{"2024-05-01":{"hours":[0,0,0,9,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]}}})", 0, 0, 0, 0, false},
      {R"({"days":{"2024-05-01":{"hours":[0,0,0,9,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]}}})", 0, 9, 0, 0, false},
      {R"({"version":7,"bestSpeed":88.5,"bestSpeedDay":"2024-05-01"})", -1, 0, 0, 88.5, true, 7},
      {R"({"version":null,"bestSpeed":null,"bestSpeedDay":null,"days":null,"extra":"x"})", -1, 0, 0, 0, false},
      {R"({"days":{"2024-05-01":{"characters":null,"apps":null,"hours":null,"activeSeconds":null}}})", 0, 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const auto data = TypingStatsData::decode(c.json);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->version, c.version);
    EXPECT_EQ(data->bestSpeed, c.bestSpeed);
    EXPECT_EQ(data->bestSpeedDay.has_value(), c.hasBestDay);
    auto it = data->days.find("2024-05-01");
    if (c.characters < 0) {
      EXPECT_TRUE(data->days.empty());
      continue;
    }
    // Ends the test when the day is absent, since the checks below dereference the iterator.
    ASSERT_NE(it, data->days.end());
    EXPECT_EQ(it->second.characters, c.characters);
    EXPECT_EQ(it->second.keystrokes, c.keystrokes);
    EXPECT_EQ(it->second.hours[3], c.hour3);
    EXPECT_EQ(it->second.hours.size(), 24u);
    EXPECT_TRUE(it->second.apps.empty());
  }
}

TEST_P(TypingStatsDataTest, OneValueOfTheWrongTypeFailsTheWholeDocument) {
  // A list such as [1,2,"3"] has both a wrong length and a wrong element; the length alone would
  // be tolerated, the element type is not. The row with two days shows that a bad day also
  // discards the good one beside it.
  const char* cases[] = {
      R"({"days":{"2024-05-01":{"characters":"12"}}})",
      R"({"days":{"2024-05-01":{"characters":1.5}}})",
      R"({"days":{"2024-05-02":{"characters":3},"2024-05-01":{"hours":"none"}}})",
      R"({"days":{"2024-05-01":{"hours":[1,2,"3"]}}})",
      R"({"days":{"2024-05-01":{"apps":{"a":"b"}}}})",
      R"({"days":{"2024-05-01":{"activeSeconds":true}}})",
      R"({"days":{"2024-05-01":[]}})",
      R"({"days":[]})",
      R"({"bestSpeed":"fast"})",
      R"({"bestSpeedDay":3})",
      R"({"version":"1"})",
      R"([])",
      R"({"days":{)",
      "",
  };
  for (const char* json : cases) {
    SCOPED_TRACE(json);
    std::string error;
    EXPECT_FALSE(TypingStatsData::decode(json, &error));
    EXPECT_FALSE(error.empty());
  }
}

TypingStatsData sampleData() {
  TypingStatsData data;
  TypingDayStats day;
  day.characters = 120;
  day.japanese = 80;
  day.english = 30;
  day.keystrokes = 200;
  day.backspaces = 9;
  day.commits = 12;
  day.conversions = 6;
  day.switchesSaved = 4;
  day.activeSeconds = 61.25;
  day.hours[9] = 120;
  day.apps = {{"org.example.Zed", 20}, {"com.example.Editor", 100}};
  data.days["2024-05-02"] = day;
  // A day of zeros is kept as it is: this type does no filtering, which is left to the recorder's
  // snapshot.
  data.days["2024-05-01"] = TypingDayStats{};
  data.bestSpeed = 140.5;
  data.bestSpeedDay = "2024-05-02";
  return data;
}

TEST_P(TypingStatsDataTest, EncodesCompactlyWithSortedKeysAndReadsBackEqual) {
  const TypingStatsData data = sampleData();
  const auto bytes = data.encoded();
  ASSERT_TRUE(bytes);
  // The sample's own strings hold no blanks, so a hit could only come from formatting between the
  // tokens.
  EXPECT_EQ(bytes->find(' '), std::string::npos);
  EXPECT_EQ(bytes->find('\n'), std::string::npos);
  // With position 0, rfind can match only at the very start, which makes this a prefix test.
  EXPECT_EQ(bytes->rfind(R"({"bestSpeed":140.5,"bestSpeedDay":"2024-05-02","days":{"2024-05-01":)", 0), 0u);
  EXPECT_NE(bytes->find(R"("2024-05-02":{"activeSeconds":61.25,"apps":{"com.example.Editor":100,"org.example.Zed":20},)"
                        R"("backspaces":9,"characters":120,"commits":12,"conversions":6,"english":30,"hours":[0,0,0,0,0,)"
                        R"(0,0,0,0,120,0,0,0,0,0,0,0,0,0,0,0,0,0,0],"japanese":80,"keystrokes":200,"switchesSaved":4})"),
            std::string::npos);
  EXPECT_TRUE(bytes->ends_with(R"(},"version":1})"));
  const auto back = TypingStatsData::decode(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, data);
  // Equal histories built in another order give the same bytes.
  TypingStatsData again;
  again.bestSpeedDay = data.bestSpeedDay;
  again.bestSpeed = data.bestSpeed;
  again.days["2024-05-02"] = data.days.at("2024-05-02");
  again.days["2024-05-01"] = {};
  EXPECT_EQ(again.encoded(), bytes);
}

TEST_P(TypingStatsDataTest, AnEmptyHistoryWritesOnlyTheRootKeys) {
  // An unset best day gets no key at all, while a speed of zero is still written, with its decimal
  // point.
  EXPECT_EQ(TypingStatsData{}.encoded(), R"({"bestSpeed":0.0,"days":{},"version":1})");
  // A null best-speed day reads as none and is left out when written back.
  const auto read = TypingStatsData::decode(R"({"bestSpeedDay":null,"version":3})");
  ASSERT_TRUE(read);
  // The document said version 3 and 1 comes out: the number written does not follow the one that
  // was read.
  EXPECT_EQ(read->encoded(), R"({"bestSpeed":0.0,"days":{},"version":1})");
}

TEST_P(TypingStatsDataTest, AFigureThatIsNotFiniteIsAnErrorNotANull) {
  TypingStatsData data;
  // JSON has no literal for infinity, so encoding must fail, and the message must name the member
  // concerned.
  data.bestSpeed = std::numeric_limits<double>::infinity();
  std::string error;
  EXPECT_FALSE(data.encoded(&error));
  EXPECT_NE(error.find("bestSpeed"), std::string::npos);
}

TEST_P(TypingStatsDataTest, NaNIsUnequalToEverything) {
  TypingStatsData a, b;
  // The defaulted comparison uses == on the doubles, and NaN is not equal even to itself.
  a.bestSpeed = b.bestSpeed = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(TypingStatsData{} == TypingStatsData{});
}

TEST_P(TypingStatsDataTest, ScriptRawValues) {
  EXPECT_EQ(typingScriptFromRaw(0), TypingScript::none);
  EXPECT_EQ(typingScriptFromRaw(3), TypingScript::other);
  EXPECT_EQ(typingScriptFromRaw(4), std::nullopt);
}

TEST_P(TypingStatsDataTest, Milestones) {
  // The next goal lies strictly above the total, so reaching 1000 exactly already gives 5000. From
  // one million on, the rows move in steps of 500000.
  const std::pair<int64_t, int64_t> cases[] = {{0, 1000},         {999, 1000},        {1000, 5000},
                                               {29999, 30000},    {999999, 1000000},  {1000000, 1500000},
                                               {1499999, 1500000}, {1500000, 2000000}};
  for (const auto& [total, next] : cases) EXPECT_EQ(TypingStatsSummary::milestone(total), next) << total;
}

// Without an instantiation, none of the TEST_P bodies above would run.
INSTANTIATE_TEST_SUITE_P(Zones, TypingStatsDataTest, ::testing::ValuesIn(testing::kTestZones),
                         testing::zoneTestName);

}  // namespace
}  // namespace norvanta
