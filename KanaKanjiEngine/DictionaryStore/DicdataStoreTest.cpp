/*
 * Runs the store against small binary files written into temporary folders and checks what it
 * answers for good, damaged, short and missing data. The connection costs, mid matrix and
 * character table come from those files, while the word-class tables and clause rules are static
 * and need none. Expected values are exact, so the boundary cases show on which side a limit
 * falls.
 */
#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"

#include <gtest/gtest.h>

#include "KanaKanjiEngine/DictionaryStore/ByteOrder.h"
#include "KanaKanjiEngine/DictionaryStore/testdata/DictionaryTestSupport.h"

namespace kanakanji {
namespace {

namespace fs = std::filesystem;
using testing::CapturedWarnings;
using testing::TempDir;
using testing::writeBytes;

// Packs one connection row: 8 bytes a record, a 32-bit id followed by a 32-bit float cost.
std::string row(std::vector<std::pair<int32_t, float>> records) {
  std::string s;
  for (auto [id, cost] : records) {
    detail::appendI32(s, id);
    detail::appendF32(s, cost);
  }
  return s;
}

// The first record's cost is the fallback for ids the row does not list: row 4 starts with -2, so
// id 12 gets -2. The id in that record does not matter, as row 3 shows with 999. Without a whole
// record, as with the 7 bytes of row 6, or without a file, the answer is -25.
TEST(DicdataStoreTest, ConnectionRows) {
  TempDir dir;
  writeBytes(dir.path() / "cb" / "3.binary", row({{999, -1.5f}}));                       // one record: the default
  writeBytes(dir.path() / "cb" / "4.binary", row({{0, -2}, {10, -3}, {10, -4}, {11, 1}}));  // later record wins
  writeBytes(dir.path() / "cb" / "5.binary", row({{0, -2}, {7, -9}}) + "\x01\x02\x03");     // partial tail ignored
  writeBytes(dir.path() / "cb" / "6.binary", "1234567");                                    // no whole record
  writeBytes(dir.path() / "cb" / "1316.binary", row({{0, -7}}));
  DicdataStore store(dir.path());
  // Each case is left id, right id and expected cost. 1318 is the last id inside the table, so
  // 1319 and negative ids get -25 on either side.
  const std::vector<std::tuple<int, int, float>> cases = {
      {3, 0, -1.5f}, {3, 999, -1.5f}, {3, 1318, -1.5f}, {4, 10, -4}, {4, 11, 1},  {4, 12, -2},
      {5, 7, -9},    {5, 8, -2},      {6, 1, -25},      {7, 1, -25}, {1316, 5, -7},
      // ids outside the table never read outside it
      {-1, 0, -25},  {1319, 0, -25},  {4, 1319, -25},   {4, -3, -25},
  };
  for (auto [l, r, want] : cases) EXPECT_EQ(store.getCCValue(l, r), want) << l << "," << r;
  // The row is marked as parsed although it is empty, which is how a missing file is remembered.
  EXPECT_TRUE(store.ccParsed()[7]);
  EXPECT_TRUE(store.ccLines()[7].empty());
  // A missing row is never looked for again: a file appearing later is not read.
  writeBytes(dir.path() / "cb" / "7.binary", row({{0, -1}}));
  EXPECT_EQ(store.getCCValue(7, 1), -25);
}

// The ids 5000 and -4 are dropped while the record for 9 after them still counts. A first cost
// that is not a number leaves row 8 at -25. Three bad records in two rows give two warnings, and
// asking row 2 again adds none.
TEST(DicdataStoreTest, DamagedRowRecordsAreSkipped) {
  TempDir dir;
  writeBytes(dir.path() / "cb" / "2.binary", row({{0, -2}, {5000, -3}, {-4, -3}, {9, -8}}));
  writeBytes(dir.path() / "cb" / "8.binary", row({{0, std::numeric_limits<float>::quiet_NaN()}}));
  DicdataStore store(dir.path());
  CapturedWarnings warnings;
  EXPECT_EQ(store.getCCValue(2, 9), -8);
  EXPECT_EQ(store.getCCValue(2, 10), -2);
  EXPECT_EQ(store.getCCValue(8, 1), -25);
  EXPECT_EQ(warnings.lines.size(), 2u);
}

// The matrix is 502 by 502 floats stored by rows, so a pair (l, r) is at l * 502 + r. The last
// one, (501, 501), is 251502 + 501 = 252003.
TEST(DicdataStoreTest, MidMatrix) {
  TempDir dir;
  std::string mm(502 * 502 * 4, '\0');
  auto put = [&](size_t i, float v) {
    std::string f;
    detail::appendF32(f, v);
    mm.replace(4 * i, 4, f);
  };
  // Index 500 answers 0 on either side whatever the file holds; the two 3s are there to prove
  // that.
  put(500 * 502 + 7, 3);
  put(7 * 502 + 500, 3);
  put(252003, -2);
  put(1 * 502 + 2, 4);
  writeBytes(dir.path() / "mm.binary", mm);
  DicdataStore store(dir.path());
  EXPECT_EQ(store.getMMValue(500, 7), 0);
  EXPECT_EQ(store.getMMValue(7, 500), 0);
  EXPECT_EQ(store.getMMValue(501, 501), -2);
  EXPECT_EQ(store.getMMValue(1, 2), 4);
  EXPECT_EQ(store.getMMValue(502, 1), 0);
  // A short matrix keeps zeros for what it lacks.
  TempDir shortDir;
  // Keeps 505 floats, cutting right after index 504, which is the pair (1, 2).
  writeBytes(shortDir.path() / "mm.binary", mm.substr(0, 4 * (502 + 3)));
  DicdataStore shortStore(shortDir.path());
  EXPECT_EQ(shortStore.getMMValue(1, 2), 4);
  EXPECT_EQ(shortStore.getMMValue(501, 501), 0);
  EXPECT_EQ(shortStore.mmValue().size(), 252004u);
}

// A character's id is its position in the file, and a line break counts like any other character,
// here as 3. A repeated character rejects the whole table with a warning, not just the repeat; a
// missing file gives an empty table.
TEST(DicdataStoreTest, CharacterTable) {
  TempDir dir;
  writeBytes(dir.path() / "louds" / "charID.chid", "アイウ\n");
  EXPECT_EQ(DicdataStore(dir.path()).charsID().at(u"\n"), 3);
  TempDir bad;
  writeBytes(bad.path() / "louds" / "charID.chid", "アイア");
  CapturedWarnings warnings;
  EXPECT_TRUE(DicdataStore(bad.path()).charsID().empty());
  EXPECT_EQ(warnings.lines.size(), 1u);
  TempDir none;
  EXPECT_TRUE(DicdataStore(none.path()).charsID().empty());
}

// In these cases d is 17 plus the total value, with positive totals taken as 0, and the limit is 2
// divided by the word length. At -16, d is 1: below 2 for one character, so removed, but not below
// 0.5 for four. Equality keeps the entry.
TEST(DicdataStoreTest, RemovalFilter) {
  TempDir dir;
  DicdataStore store(dir.path());
  auto e = [](std::u16string word, float value, float adjust = 0) {
    return DicdataElement(word, u"ア", 1285, 1285, 501, value, adjust, DicdataElementMetadata::empty);
  };
  const std::vector<std::tuple<DicdataElement, bool>> cases = {
      {e(u"亜", -16), true},          // d = 1 < 2
      {e(u"亜亜亜亜", -16), false},   // d = 1 >= 0.5
      {e(u"亜亜亜亜", -17.5f), true},
      {e(u"亜", 3), false},           // a positive value counts as 0
      {e(u"", 3), true},              // an empty word is always removed
      {e(u"亜", -20, 5), false},      // the adjust counts
      {e(u"亜", -15), false},         // d = 2, exactly on the line
  };
  for (const auto& [data, removed] : cases) EXPECT_EQ(store.shouldBeRemoved(data), removed) << data.debugDescription();
  EXPECT_EQ(DicdataStore::getPenalty(e(u"亜亜", -1)), -1);
}

// The numbers are classes: 0 prefix, 1 content word, 2 suffix, 3 sentence boundary. Id 1319 lies
// past the table's real ids and reads as a suffix.
TEST(DicdataStoreTest, WordClassTables) {
  const auto& types = DicdataStore::wordTypes();
  EXPECT_EQ(types[0], 3);
  EXPECT_EQ(types[1316], 3);
  EXPECT_EQ(types[6], 0);
  EXPECT_EQ(types[1315], 0);
  EXPECT_EQ(types[1285], 1);
  EXPECT_EQ(types[261], 2);
  EXPECT_EQ(types[1319], 2);
  int excluded = 0;
  for (bool eligible : DicdataStore::predictionEligible()) excluded += eligible ? 0 : 1;
  // The total guards the whole table: a single range that is off by one changes it.
  EXPECT_EQ(excluded, 583);
  EXPECT_TRUE(DicdataStore::predictionEligible()[0]);
  EXPECT_FALSE(DicdataStore::predictionEligible()[1278]);
  EXPECT_EQ(DicdataStore::typoPenaltyWeights()[147], 2.5f);
  // 554 and 555 pin the upper edge of the heavier range.
  EXPECT_EQ(DicdataStore::typoPenaltyWeights()[554], 2.5f);
  EXPECT_EQ(DicdataStore::typoPenaltyWeights()[555], 1.0f);
}

// The loop takes ids from all four classes, so a sentence start on the left or a sentence end on
// the right gives no boundary whatever the other side is.
TEST(DicdataStoreTest, ClauseBoundaries) {
  for (int x : {0, 1, 6, 261, 1285, 1316}) {
    EXPECT_FALSE(DicdataStore::isClause(0, x));
    EXPECT_FALSE(DicdataStore::isClause(x, 1316));
  }
  EXPECT_FALSE(DicdataStore::isClause(1285, 261));  // content, then suffix
  EXPECT_TRUE(DicdataStore::isClause(261, 1285));
  EXPECT_FALSE(DicdataStore::isClause(6, 1285));    // after a prefix
  EXPECT_TRUE(DicdataStore::isClause(1285, 6));     // before a prefix
  EXPECT_FALSE(DicdataStore::isClause(5000, -1));   // outside the table: suffix class, no boundary
}

// 261 does not qualify on its own, as the pair (261, 261) shows, so in the three true cases the
// other id decides, whether it stands left or right.
TEST(DicdataStoreTest, MidInclusionAndMemoryClasses) {
  auto e = [](int lcid, int rcid) {
    return DicdataElement(u"w", u"ア", lcid, rcid, 501, -5, 0, DicdataElementMetadata::empty);
  };
  EXPECT_TRUE(DicdataStore::includeMMValueCalculation(e(900, 261)));
  EXPECT_TRUE(DicdataStore::includeMMValueCalculation(e(261, 1300)));
  EXPECT_TRUE(DicdataStore::includeMMValueCalculation(e(1285, 261)));
  EXPECT_FALSE(DicdataStore::includeMMValueCalculation(e(261, 261)));
  for (int lcid : {0, 7, 300, 558, 1300, 1316}) EXPECT_FALSE(DicdataStore::needWValueMemory(e(lcid, lcid))) << lcid;
  for (int lcid : {1, 5, 146, 1285, 1315}) EXPECT_TRUE(DicdataStore::needWValueMemory(e(lcid, lcid))) << lcid;
}

}  // namespace
}  // namespace kanakanji
