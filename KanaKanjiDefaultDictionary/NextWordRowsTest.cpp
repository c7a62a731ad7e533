// The next-word rows the dictionary build writes: chosen by how often the corpus shows the left id
// after the right id and the word among its left id's words, with the entries' own values.
#include "KanaKanjiDefaultDictionary/NextWordRows.h"

#include <gtest/gtest.h>

#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"
#include "KanaKanjiEngine/DictionaryStore/testdata/DictionaryTestSupport.h"

namespace kanakanji::ipadic {
namespace {

DicdataElement entry(std::u16string w, std::u16string ruby, int cid, float value, int mid = 501) {
  return DicdataElement(std::move(w), std::move(ruby), cid, cid, mid, value, 0, DicdataElementMetadata::empty);
}

TEST(NextWordRowsTest, RankedByTransitionAndWordCounts) {
  const std::vector<DicdataElement> entries{
      entry(u"の", u"ノ", 368, -1, 7), entry(u"が", u"ガ", 150, -1), entry(u"駅", u"エキ", 1298, -3, 9),
      entry(u"都", u"ト", 1298, -4), entry(u"稀", u"マレ", 1298, -9), entry(u"a,b", u"アビ", 1298, -1),
      entry(u"未見", u"ミケン", 1298, -2)};
  const CorpusCounts words{{{u"の", u"ノ", 368, 368}, 100}, {{u"が", u"ガ", 150, 150}, 50},
                           {{u"駅", u"エキ", 1298, 1298}, 30}, {{u"都", u"ト", 1298, 1298}, 10},
                           {{u"稀", u"マレ", 1298, 1298}, 1},  // below the minimum count
                           {{u"a,b", u"アビ", 1298, 1298}, 99},  // the row format cannot hold its comma
                           {{u"無い", u"ナイ", 1298, 1298}, 99}};  // no dictionary entry
  // After 1293: 1298 six times, 368 three times, 150 once; the sentence end (0) is no word.
  const ConnectionCounts transitions{{{1293, 1298}, 6}, {{1293, 368}, 3}, {{1293, 150}, 1}, {{1293, 0}, 50},
                                     {{0, 1298}, 9}, {{1285, 150}, 2}};
  NextWordParameters parameters;
  parameters.rowsPerId = 3;
  const auto rows = nextWordRows(entries, words, transitions, parameters);
  ASSERT_EQ(rows.size(), 2u);  // no rows after a sentence's start
  std::vector<std::u16string> after;
  for (const auto& e : rows.at(1293)) after.push_back(e.word);
  // 駅: 0.6 × 30/40; の: 0.3 × 1; 都: 0.6 × 10/40; が: 0.1 × 1, fourth, beyond three rows.
  EXPECT_EQ(after, (std::vector<std::u16string>{u"駅", u"の", u"都"}));
  EXPECT_EQ(rows.at(1293)[0].mid, 9);
  EXPECT_FLOAT_EQ(rows.at(1293)[0].value(), -3);

  // Written as the engine reads them back.
  testing::TempDir dir;
  EXPECT_EQ(writeNextWordRows(dir.path(), rows), 2u);
  DicdataStore store(dir.path());
  const auto read = store.loadPostCompositionPredictionCSV(1293);
  ASSERT_EQ(read.size(), 3u);
  EXPECT_EQ(read[0], rows.at(1293)[0]);
  EXPECT_FLOAT_EQ(read[0].value(), -3);
  EXPECT_EQ(store.loadPostCompositionPredictionCSV(1285).front().word, u"が");
}

}  // namespace
}  // namespace kanakanji::ipadic
