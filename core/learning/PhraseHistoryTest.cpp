/*
 * Exercises the history through its public calls and compares the file's exact bytes where saving
 * matters. Tests that pass nullopt run in memory; the others use one file in the fixture's
 * directory. Time moves only when a test advances the manual clock, so expected timestamps can be
 * read back from it.
 */
#include "core/learning/PhraseHistory.h"

#include <gtest/gtest.h>

#include "core/learning/LearningTestSupport.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

using Strings = std::vector<std::u16string>;
using Use = PhraseHistory::Use;

class PhraseHistoryTest : public testing::TempDirTest {
 protected:
  std::filesystem::path File() const { return dir_ / "phrases.txt"; }
  ManualClock clock_;
};

TEST_F(PhraseHistoryTest, RememberRefusesShortReadingsAndBadTexts) {
  PhraseHistory h(File(), clock_);
  h.Remember(u"よろ", u"よろしく");
  h.Remember(u"よろしく", u"よろしく");
  h.Remember(u"よろしく", u"a\tb");
  h.Remember(u"よろしく", u"a\nb");
  h.Remember(u"よろしく", u"");
  EXPECT_EQ(h.Count(), 0);
  // A refused pair returns before Save, so no file has appeared yet.
  EXPECT_FALSE(std::filesystem::exists(File()));
  for (int i = 0; i < 3; ++i) {
    clock_.AdvanceSeconds(1);
    h.Remember(u"よろしく", u"宜しく");
  }
  EXPECT_EQ(h.Find(u"よろしく", u"宜しく"), (Use{3, clock_.UtcNow()}));
  EXPECT_EQ(Read(File()), "\xEF\xBB\xBF" "よろしく\t宜しく\t3\t" + std::to_string(clock_.UtcNow().Ticks) + "\n");
}

TEST_F(PhraseHistoryTest, TrimKeepsTheMostRecent) {
  PhraseHistory h(std::nullopt, clock_);
  for (int i = 0; i <= 3000; ++i) {
    clock_.AdvanceSeconds(1);
    h.Remember(u"よみ" + ToUtf16(std::to_string(i)), u"x");
  }
  // The 3001st pair triggers the trim, which drops the 301 oldest, numbers 0 to 300.
  EXPECT_EQ(h.Count(), 2700);
  EXPECT_FALSE(h.Find(u"よみ300", u"x"));
  EXPECT_TRUE(h.Find(u"よみ301", u"x"));
}

TEST_F(PhraseHistoryTest, StartingWithOrdersByCountThenRecency) {
  PhraseHistory h(std::nullopt, clock_);
  h.Remember(u"かいぎ", u"会議");             // the typed reading itself: not offered
  h.Remember(u"かいぎしつ", u"会議室");
  clock_.AdvanceSeconds(1);
  h.Remember(u"かいぎろく", u"会議録");
  h.Remember(u"かいぎちゅう", u"会議中");
  h.Remember(u"かいぎちゅう", u"会議中");
  // 会議中 leads with two uses; the other two have one each, and 会議録 is a second newer.
  EXPECT_EQ(h.StartingWith(u"かいぎ"), (Strings{u"会議中", u"会議録", u"会議室"}));
  EXPECT_EQ(h.ReadingOf(u"会議中", u"かい"), u"かいぎちゅう");
  EXPECT_FALSE(h.ReadingOf(u"会議中", u"かいぎし"));
}

// Three lines are dropped: one with three fields, one with a count of "x" and one with an empty
// text. The two かいぎ lines become one pair, which leaves four. ぜろ loads although Remember would
// refuse so short a reading.
TEST_F(PhraseHistoryTest, LenientLineRules) {
  Write(File(),
        "\xEF\xBB\xBF"
        "かいぎ\t会議\t2\t100\n"
        "みっつ\tだけ\t1\n"
        "かず\tなし\tx\t100\n"
        "からの\t\t1\t100\n"
        "ぜろ\t零\t0\t100\n"
        "まいなす\t負\t-5\t100\n"
        "よはく\t余白\t +7 \t 200 \textra\n"
        "かいぎ\t会議\t4\t300\r\n");
  PhraseHistory h(File(), clock_);
  EXPECT_EQ(h.Count(), 4);
  EXPECT_EQ(h.Find(u"かいぎ", u"会議"), (Use{4, Timestamp{300}}));
  EXPECT_EQ(h.Find(u"ぜろ", u"零"), (Use{1, Timestamp{100}}));
  EXPECT_EQ(h.Find(u"まいなす", u"負"), (Use{1, Timestamp{100}}));
  EXPECT_EQ(h.Find(u"よはく", u"余白"), (Use{7, Timestamp{200}}));
}

TEST_F(PhraseHistoryTest, ForgetSinceWritesOnlyWhenSomethingWentAway) {
  PhraseHistory h(File(), clock_);
  h.Remember(u"かいぎ", u"会議");
  // With the file gone, its return shows whether ForgetSince saved.
  std::filesystem::remove(File());
  EXPECT_EQ(h.ForgetSince(Timestamp{clock_.UtcNow().Ticks + 1}), 0);
  EXPECT_FALSE(std::filesystem::exists(File()));
  // The limit is inclusive: a use at exactly `since` is forgotten.
  EXPECT_EQ(h.ForgetSince(clock_.UtcNow()), 1);
  EXPECT_EQ(Read(File()), "\xEF\xBB\xBF");
}

}  // namespace
}  // namespace vastrel
