/*
 * Exercises TranslationHistory against real files in a temporary directory. The tests check
 * ordering, the saved text, merging with and without saving, and which documents the loader
 * refuses.
 */
#include "core/learning/TranslationHistory.h"

#include <gtest/gtest.h>

#include "core/learning/LearningTestSupport.h"

namespace vastrel {
namespace {

using Counts = std::vector<std::pair<std::u16string, int32_t>>;

class TranslationHistoryTest : public testing::TempDirTest {
 protected:
  std::filesystem::path File() const { return dir_ / "translations.json"; }
};

TEST_F(TranslationHistoryTest, CountsChoicesAndOrdersByCountThenFirstChoice) {
  TranslationHistory h(File());
  h.Remember(u"しゅうり", u"mend");
  for (int i = 0; i < 3; ++i) h.Remember(u"しゅうり", u"repair");
  for (int i = 0; i < 3; ++i) h.Remember(u"しゅうり", u"fix");
  // repair and fix tie at 3, and repair was chosen first; mend came before both but has only 1.
  EXPECT_EQ(h.Get(u"しゅうり"), (Counts{{u"repair", 3}, {u"fix", 3}, {u"mend", 1}}));
  EXPECT_TRUE(h.Get(u"ふめい").empty());
  EXPECT_EQ(Read(File()), R"({"\u3057\u3085\u3046\u308A":{"mend":1,"repair":3,"fix":3}})");
  TranslationHistory reloaded(File());
  EXPECT_EQ(reloaded.Get(u"しゅうり"), h.Get(u"しゅうり"));
}

TEST_F(TranslationHistoryTest, MergeKeepsTheLargerCount) {
  struct Case {
    const char* name;
    const char* theirs;
    int dryCount, count;
    Counts result;
  } cases[] = {
      {"smaller count", R"({"しゅうり":{"repair":2}})", 0, 0, {{u"repair", 5}}},
      {"larger count", R"({"しゅうり":{"repair":7}})", 1, 1, {{u"repair", 7}}},
      {"new word", R"({"しゅうり":{"fix":1}})", 1, 1, {{u"repair", 5}, {u"fix", 1}}},
  };
  for (const auto& c : cases) {
    Write(File(), R"({"しゅうり":{"repair":5}})");
    Write(dir_ / "other.json", c.theirs);
    TranslationHistory mine(File());
    TranslationHistory theirs(dir_ / "other.json");
    // Taken after both stores are loaded, so a later difference can come only from the merge.
    const std::string before = Read(File());
    EXPECT_EQ(mine.MergeFrom(theirs, false), c.dryCount) << c.name;
    EXPECT_EQ(Read(File()), before) << c.name;
    EXPECT_EQ(mine.MergeFrom(theirs, true), c.count) << c.name;
    EXPECT_EQ(mine.Get(u"しゅうり"), c.result) << c.name;
    if (c.count == 0) {
      EXPECT_EQ(Read(File()), before) << c.name;
    }
  }
}

TEST_F(TranslationHistoryTest, DryRunOverAnUnknownReadingCountsEveryWord) {
  Write(dir_ / "other.json", R"({"なおす":{"fix":1,"fix2":0,"repair":-1}})");
  TranslationHistory theirs(dir_ / "other.json");
  TranslationHistory mine(File());
  EXPECT_EQ(mine.MergeFrom(theirs, false), 3);
  // fix creates the reading with 1; fix2 with 0 and repair with -1 are then not above the 0
  // assumed for a missing word, so they are not taken.
  EXPECT_EQ(mine.MergeFrom(theirs, true), 1);  // later words compare with the created counts
}

TEST_F(TranslationHistoryTest, StrictFileRules) {
  // In turn: a number as a string, a fraction, 2^32 (too large for int32), a trailing comma, and
  // an array where an object is needed.
  for (const char* bad : {R"({"a":{"b":"3"}})", R"({"a":{"b":3.5}})", R"({"a":{"b":4294967296}})", R"({"a":{"b":1},})",
                          R"({"a":[1]})"}) {
    Write(File(), bad);
    const size_t warnings = NewWarnings().size();
    TranslationHistory h(File());
    EXPECT_EQ(h.ReadingCount(), 0) << bad;
    ASSERT_EQ(NewWarnings().size(), warnings + 1) << bad;
    EXPECT_TRUE(NewWarnings().back().starts_with("英訳の学習データを読めませんでした: ")) << bad;
  }
  // A document that is just null counts as empty, not as damaged.
  Write(File(), "null");
  EXPECT_EQ(TranslationHistory(File()).ReadingCount(), 0);
}

}  // namespace
}  // namespace vastrel
