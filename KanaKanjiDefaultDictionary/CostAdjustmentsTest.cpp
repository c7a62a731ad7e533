/*
 * Checks the readers and appliers of the two cost tables, one keyed by dictionary entry and one by
 * connection pair. The reader tests write a small tab-separated file into a temporary folder, then
 * compare the parsed map or the text of the exception. The applier tests build entries or a matrix
 * in memory, apply a table to them in place and compare the resulting costs and the report's
 * counts. Tests share no state, so they can run in any order.
 */
#include "KanaKanjiDefaultDictionary/CostAdjustments.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "KanaKanjiDefaultDictionary/IpadicMapping.h"
#include "KanaKanjiDefaultDictionary/testdata/IpadicEntries.h"
#include "KanaKanjiEngine/DictionaryStore/testdata/DictionaryTestSupport.h"

namespace kanakanji::ipadic {
namespace {

using kanakanji::testing::ipadicCost;
using kanakanji::testing::ipadicEntry;
using kanakanji::testing::TempDir;
using kanakanji::testing::writeBytes;

TEST(CostAdjustmentsTest, ReadsRowsAndFilesHiraganaReadingsUnderKatakana) {
  TempDir dir;
  // Besides plain rows, the text holds a blank line in the middle and a CR before the last
  // newline; neither may end up in a key or a delta.
  writeBytes(dir.path() / "ok.tsv", "# header\n等\tトウ\t560\t560\t300\n\n東京\tとうきょう\t1293\t1293\t-250.5\r\n");
  const CostAdjustments table = readCostAdjustments(dir.path() / "ok.tsv");
  ASSERT_EQ(table.size(), 2u);
  // Both deltas are exact in binary floating point, so plain equality is enough. A reading filed
  // under another key makes at() throw, which fails the test.
  EXPECT_EQ(table.at(CorpusCountKey{u"等", u"トウ", 560, 560}), 300.0);
  EXPECT_EQ(table.at(CorpusCountKey{u"東京", u"トウキョウ", 1293, 1293}), -250.5);
}

TEST(CostAdjustmentsTest, RefusesBadRowsNamingTheLine) {
  struct Case {
    const char* row;
    const char* message;
    const char* where = "bad.tsv:2: ";
  };
  // Cases such as 5x and 300x begin with a valid number, so a parser that stops at the first bad
  // character would let them through. The last case repeats the reading in hiragana: duplicates
  // must be found after the reading is turned into katakana.
  const Case cases[] = {
      {"等\tトウ\t560\t560\n", "not a cost adjustment row"},
      {"等\tトウ\t560\t560\t300\textra\n", "not a cost adjustment row"},
      {"\tトウ\t560\t560\t300\n", "empty surface or reading"},
      {"等\t\t560\t560\t300\n", "empty surface or reading"},
      {"等\tトウ\t-1\t560\t300\n", "bad left or right id"},
      {"等\tトウ\t560\t1316\t300\n", "bad left or right id"},
      {"等\tトウ\t5x\t560\t300\n", "bad left or right id"},
      {"等\tトウ\t560\t560\tmany\n", "bad delta"},
      {"等\tトウ\t560\t560\t300x\n", "bad delta"},
      {"等\tトウ\t560\t560\tnan\n", "bad delta"},
      {"等\tトウ\t560\t560\tinf\n", "bad delta"},
      {"等\tトウ\t560\t560\t\n", "bad delta"},
      {"等\tトウ\t560\t560\t300\n等\tとう\t560\t560\t100\n", "adjusted twice", "bad.tsv:3: "},
  };
  TempDir dir;
  for (const auto& c : cases) {
    writeBytes(dir.path() / "bad.tsv", std::string("# header\n") + c.row);
    try {
      readCostAdjustments(dir.path() / "bad.tsv");
      // Reached only when nothing was thrown. The failure is not fatal, so the remaining cases
      // still run.
      ADD_FAILURE() << "accepted: " << c.row;
    } catch (const std::runtime_error& e) {
      const std::string what = e.what();
      // Place and message are searched for separately, because the temporary folder's path may
      // come before the file name.
      EXPECT_NE(what.find(c.where), std::string::npos) << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
  }
  EXPECT_THROW(readCostAdjustments(dir.path() / "missing.tsv"), std::runtime_error);
}

TEST(CostAdjustmentsTest, MovesOnlyTheNamedEntryAndCountsRowsNamingNone) {
  // The second to fourth entries each differ from the first in just one part of the key (ids,
  // reading or spelling), so a looser match would move their cost away from 3000.
  std::vector<DicdataElement> entries = {
      ipadicEntry(u"等", u"トウ", 560, 560, 3000),    // the named entry
      ipadicEntry(u"等", u"トウ", 1285, 1285, 3000),  // same spelling and reading, other ids
      ipadicEntry(u"等", u"ラ", 560, 560, 3000),      // other reading
      ipadicEntry(u"東", u"トウ", 560, 560, 3000),    // other spelling
      ipadicEntry(u"駅", u"エキ", 1285, 1285, 4000),
  };
  CostAdjustments table;
  table[CorpusCountKey{u"等", u"トウ", 560, 560}] = 400;
  table[CorpusCountKey{u"駅", u"エキ", 1285, 1285}] = -700;
  // Only the right id differs from the row above, so both ids must take part in the match.
  table[CorpusCountKey{u"駅", u"エキ", 1285, 1283}] = -700;  // no such entry
  table[CorpusCountKey{u"無い", u"ナイ", 1, 1}] = 100;         // no such entry
  const auto report = applyCostAdjustments(entries, table);
  EXPECT_EQ(report.applied, 2u);
  EXPECT_EQ(report.unknown, 2u);
  // 3000 + 400 = 3400 for the first entry and 4000 - 700 = 3300 for the last.
  const int expected[] = {3400, 3000, 3000, 3000, 3300};
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(ipadicCost(entries[i]), expected[i]) << i;
}

TEST(ConnectionAdjustmentsTest, ReadsPairsFromTheSentenceStartToItsEnd) {
  TempDir dir;
  // The rows use the ends of both id ranges: 0 and 1315 as right ids, 1 and 1316 as left ids.
  writeBytes(dir.path() / "ok.tsv", "# right id\tleft id\tdelta\n0\t156\t-40\n\n830\t1316\t120.5\r\n1315\t1\t7\n");
  const ConnectionAdjustments table = readConnectionAdjustments(dir.path() / "ok.tsv");
  const ConnectionAdjustments expected = {{{0, 156}, -40.0}, {{830, 1316}, 120.5}, {{1315, 1}, 7.0}};
  EXPECT_EQ(table, expected);
}

TEST(ConnectionAdjustmentsTest, RefusesBadRowsAndIdsOutOfRangeNamingTheLine) {
  struct Case {
    const char* row;
    const char* message;
    const char* where = "pairs.tsv:2: ";
  };
  // The ranges differ by one: 1316 is refused as a right id but allowed as a left id, where 1317
  // is the first one too high. A row with an empty first field still has three columns, so it must
  // fail on the id and not on the row's shape.
  const Case cases[] = {
      {"830\t307\n", "not a connection adjustment row"},
      {"830\t307\t10\t5\n", "not a connection adjustment row"},
      {"等\tトウ\t560\t560\t300\n", "not a connection adjustment row"},
      {"-1\t307\t10\n", "bad right id"},
      {"1316\t307\t10\n", "bad right id"},  // the sentence end is never a right id
      {"x\t307\t10\n", "bad right id"},
      {"\t307\t10\n", "bad right id"},
      {"830\t0\t10\n", "bad left id"},  // nor is the sentence start a left id
      {"830\t1317\t10\n", "bad left id"},
      {"830\t30x\t10\n", "bad left id"},
      {"830\t307\tnan\n", "bad delta"},
      {"830\t307\t\n", "bad delta"},
      {"830\t307\t10\n830\t307\t-10\n", "adjusted twice", "pairs.tsv:3: "},
  };
  TempDir dir;
  for (const auto& c : cases) {
    writeBytes(dir.path() / "pairs.tsv", std::string("# header\n") + c.row);
    try {
      readConnectionAdjustments(dir.path() / "pairs.tsv");
      ADD_FAILURE() << "accepted: " << c.row;
    } catch (const std::runtime_error& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.where), std::string::npos) << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
  }
  EXPECT_THROW(readConnectionAdjustments(dir.path() / "missing.tsv"), std::runtime_error);
}

TEST(ConnectionAdjustmentsTest, MovesNamedCellsWithTheSentenceEndInColumnZero) {
  // 3×3 matrix in ipadic's layout: row 0 the sentence start, column 0 the sentence end.
  Matrix matrix{3, 3, {0, 10, 20, 30, 40, 50, 60, 70, 32700}};
  const ConnectionAdjustments table = {
      {{0, 2}, -15.4},        // start → id 2
      {{1, kEngineEOS}, 25},  // id 1 → end: column 0
      {{2, 2}, 100},          // past the 16-bit limit: held there
  };
  // Cells lie row by row, at right id × 3 + column. Pair (0, 2) is index 2: 20 - 15.4 = 4.6,
  // rounded to 5, where truncation would give 4. The sentence end after id 1 is index 3: 30 + 25 =
  // 55. Pair (2, 2) is index 8: 32700 + 100 = 32800, held at 32767.
  const auto report = applyConnectionAdjustments(matrix, table);
  // The saturated cell counts as applied too, so the two counts overlap.
  EXPECT_EQ(report.applied, 3u);
  EXPECT_EQ(report.saturated, 1u);
  const std::vector<int16_t> expected = {0, 10, 5, 55, 40, 50, 60, 70, 32767};
  EXPECT_EQ(matrix.costs, expected);

  // Row and column need their own checks: (1, 3) would give flat index 1 × 3 + 3 = 6, which lies
  // inside the nine cells but belongs to row 2.
  for (const auto& pair : {std::pair{3, 1}, std::pair{1, 3}}) {
    Matrix small{3, 3, std::vector<int16_t>(9, 0)};
    EXPECT_THROW(applyConnectionAdjustments(small, {{pair, 1.0}}), std::runtime_error) << pair.first << "," << pair.second;
    // A refused pair must leave the matrix as it was.
    EXPECT_EQ(small.costs, std::vector<int16_t>(9, 0));
  }
}

}  // namespace
}  // namespace kanakanji::ipadic
