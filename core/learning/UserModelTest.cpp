/*
 * Covers UserModel's key rule, loading, saving, merging, scoring and count limits. A ManualClock
 * makes LastUsed predictable, and models built with nullopt as the path stay in memory only. Tests
 * that look at the file compare its exact text, so a change in the indented layout shows up here.
 */
#include "core/learning/UserModel.h"

#include <gtest/gtest.h>

#include "core/learning/LearningTestSupport.h"

namespace vastrel {
namespace {

using Stats = UserModel::PrefixStats;
using Outcome = UserModel::SessionOutcome;

class UserModelTest : public testing::TempDirTest {
 protected:
  std::filesystem::path File() const { return dir_ / "model.json"; }
  ManualClock clock_;
};

TEST_F(UserModelTest, PrefixKeys) {
  EXPECT_EQ(UserModel::PrefixKey(u"ab"), std::nullopt);
  EXPECT_EQ(UserModel::PrefixKey(u"Abc"), std::nullopt);
  EXPECT_EQ(UserModel::PrefixKey(u"ab1"), std::nullopt);
  EXPECT_EQ(UserModel::PrefixKey(u"abc"), u"abc");
  // Longer input is cut to six letters, not refused.
  EXPECT_EQ(UserModel::PrefixKey(u"abcdefgh"), u"abcdef");
}

TEST_F(UserModelTest, LoadKeepsValidPrefixesAndWritesIndented) {
  // Only abc and kan survive: Abc has a capital, abcdefg is longer than six letters and xyz is
  // null. The unknown members "extra" and "more" are ignored.
  Write(File(), R"({"version":1,"prefixes":{"abc":{"japanese":2,"english":1,"lastUsed":"2025-01-31T17:15:42+09:00"},)"
                R"("Abc":{"japanese":1},"abcdefg":{"japanese":1},"xyz":null,"kan":{"english":4,"extra":true}},"more":[]})");
  UserModel m(File(), clock_);
  EXPECT_EQ(m.Count(), 2);
  // 17:15:42 at +09:00 is stored as 08:15:42 UTC.
  EXPECT_EQ(m.Get(u"abc"), (Stats{2, 1, Timestamp::FromCivil(2025, 1, 31, 8, 15, 42)}));
  // Fields the record lacks keep their defaults: no Japanese count, and tick 0 as the time.
  EXPECT_EQ(m.Get(u"kan"), (Stats{0, 4, Timestamp{0}}));
  m.Reset();
  EXPECT_EQ(Read(File()), "{\n  \"version\": 1,\n  \"prefixes\": {}\n}");
}

// A save that overlaps an earlier, slower one: the file ends with the newest state, never
// the earlier copy written last.
TEST_F(UserModelTest, OverlappingSavesLeaveTheNewestState) {
  // The two saves carry different content, abc alone and then abc with xyz, so a stale copy
  // written last would differ from ToJson at the end.
  UserModel m(File(), clock_);
  m.Learn(u"abc", Outcome::JapaneseAccepted, false);
  testing::OverlapSaves([&] { m.Save(); },
                        [&] {
                          m.Learn(u"xyz", Outcome::JapaneseAccepted, false);
                          m.Save();
                        });
  EXPECT_EQ(m.Count(), 2);
  EXPECT_EQ(Read(File()), m.ToJson());
}

TEST_F(UserModelTest, MergeTakesElementWiseMaxima) {
  UserModel mine(File(), clock_);
  // Ten ticks are one microsecond, which is where the .000001 in the saved text below comes from.
  ManualClock later(Timestamp{clock_.UtcNow().Ticks + 10});
  UserModel theirs(std::nullopt, later);
  mine.Learn(u"kantan", Outcome::JapaneseAccepted, false);
  mine.Learn(u"kantan", Outcome::JapaneseAccepted, false);
  theirs.Learn(u"kantan", Outcome::StayedAccepted, true);  // fewer Japanese, later time
  theirs.Learn(u"hello", Outcome::StayedAccepted, true);
  // kantan counts because its English count and time are higher, although its Japanese count is
  // lower; hello counts because it is new.
  EXPECT_EQ(mine.MergeFrom(theirs, false), 2);
  EXPECT_FALSE(std::filesystem::exists(File()));
  // The dry run must leave the counts and the time as they were.
  EXPECT_EQ(mine.Get(u"kantan"), (Stats{2, 0, clock_.UtcNow()}));
  EXPECT_EQ(mine.MergeFrom(theirs, true), 2);
  // Japanese is max(2, 0), English is max(0, 1), and the time is the later one.
  EXPECT_EQ(mine.Get(u"kantan"), (Stats{2, 1, later.UtcNow()}));
  const std::string saved = Read(File());
  EXPECT_NE(saved.find("\"hello\": {\n      \"japanese\": 0,\n      \"english\": 1,\n      \"lastUsed\": \"2025-01-31T08:15:42.000001Z\""),
            std::string::npos)
      << saved;
  // Nothing new: nothing written.
  std::filesystem::remove(File());
  // After the first merge each field here is at least as large as theirs, so a second merge takes
  // nothing and skips the save.
  EXPECT_EQ(mine.MergeFrom(theirs, true), 0);
  EXPECT_FALSE(std::filesystem::exists(File()));
}

// The cases are learned under "kant" and evaluated with "kantan", so they also show that a shorter
// stored prefix is found. Evidence of 2/1 reaches neither threshold and must add nothing.
TEST_F(UserModelTest, EvaluateWeights) {
  struct Case {
    int j, e;
    std::vector<UserModel::Contribution> expected;
  } cases[] = {
      {5, 1, {{u"User", 4, 0, u"「kant」は日本語として使われてきた (5/1)"}}},
      {1, 2, {{u"User", 0, 9, u"「kant」は英語として使われてきた (1/2)"}}},
      {2, 1, {}},
  };
  for (const auto& c : cases) {
    UserModel m(std::nullopt, clock_);
    for (int i = 0; i < c.j; ++i) m.Learn(u"kant", Outcome::JapaneseAccepted, false);
    for (int i = 0; i < c.e; ++i) m.Learn(u"kant", Outcome::StayedAccepted, true);
    std::vector<UserModel::Contribution> out;
    m.Evaluate(u"kantan", out);  // longest stored prefix first: kantan, kanta, kant
    EXPECT_EQ(out, c.expected) << c.j << "/" << c.e;
  }
}

TEST_F(UserModelTest, LearnCreatesCapsAndFloors) {
  UserModel m(std::nullopt, clock_);
  // Staying as typed without a decision for English must not create an entry.
  m.Learn(u"tesuto", Outcome::StayedAccepted, false);
  EXPECT_EQ(m.Count(), 0);
  // Creates the entry, with 2 for Japanese; lowering English from 0 stays at 0.
  m.Learn(u"tesuto", Outcome::StayedRejected, false);
  EXPECT_EQ(m.Get(u"tesuto"), (Stats{2, 0, clock_.UtcNow()}));
  // The same outcome that was ignored above now counts, because the prefix exists.
  m.Learn(u"tesuto", Outcome::StayedAccepted, false);
  EXPECT_EQ(m.Get(u"tesuto")->English, 1);
  // Three rejections from 2/1 take Japanese through 1 and 0 and then leave it at 0, while English
  // rises by 2 each time to 7.
  m.Learn(u"tesuto", Outcome::JapaneseRejected, false);
  m.Learn(u"tesuto", Outcome::JapaneseRejected, false);
  m.Learn(u"tesuto", Outcome::JapaneseRejected, false);
  EXPECT_EQ(m.Get(u"tesuto")->Japanese, 0);
  // 7 + 600 * 2 would be 1207, so the cap of 1000 is reached well before the end.
  for (int i = 0; i < 600; ++i) m.Learn(u"tesuto", Outcome::JapaneseRejected, false);
  EXPECT_EQ(m.Get(u"tesuto")->English, 1000);
}

// One count given as a string makes the whole file unusable. The model starts empty, and the
// original bytes are kept under the .broken name.
TEST_F(UserModelTest, UnreadableFileIsCopiedAside) {
  Write(File(), R"({"version":1,"prefixes":{"abc":{"japanese":"2"}}})");
  UserModel m(File(), clock_);
  EXPECT_EQ(m.Count(), 0);
  EXPECT_TRUE(NewWarnings().back().starts_with("model.json を読み込めなかったため学習データなしで開始します: "));
  EXPECT_EQ(Read(WithSuffix(File(), ".broken")), R"({"version":1,"prefixes":{"abc":{"japanese":"2"}}})");
  EXPECT_TRUE(std::filesystem::exists(File()));  // left in place until a save replaces it
}

}  // namespace
}  // namespace vastrel
