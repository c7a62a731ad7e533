#include "KanaKanjiDefaultDictionary/IpadicImporter.h"

#include <gtest/gtest.h>

#include <fstream>

#include "KanaKanjiDefaultDictionary/IpadicMapping.h"
#include "KanaKanjiEngine/DictionaryStore/ByteOrder.h"
#include "KanaKanjiEngine/DictionaryStore/testdata/DictionaryTestSupport.h"

namespace kanakanji::ipadic {
namespace {

namespace fs = std::filesystem;
using kanakanji::testing::TempDir;
using kanakanji::testing::writeBytes;

TEST(IpadicImporterTest, ParseLine) {
  const auto e = parseLine(u"漢字,1285,1285,5352,名詞,一般,*,*,*,*,漢字,カンジ,カンジ");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->word, u"漢字");
  EXPECT_EQ(e->ruby, u"カンジ");
  EXPECT_EQ(e->lcid, 1285);
  EXPECT_EQ(e->rcid, 1285);
  EXPECT_EQ(e->mid, 501);
  EXPECT_FLOAT_EQ(e->baseValue, -5352.0f / 900.0f);
  // Stray hiragana readings are folded to katakana; negative costs give positive values (capped later).
  const auto h = parseLine(u"かほる,1289,1289,-100,名詞,固有名詞,人名,名,*,*,かほる,かほる,かほる");
  ASSERT_TRUE(h);
  EXPECT_EQ(h->ruby, u"カホル");
  EXPECT_GT(h->baseValue, 0);
  for (const std::u16string bad : {u"", u"a,1,1,1", u"漢字,1285,1285,x,名詞,一般,*,*,*,*,漢字,カンジ,カンジ",
                                   u"漢字,1316,1285,1,名詞,一般,*,*,*,*,漢字,カンジ,カンジ",
                                   u"漢字,-1,1285,1,名詞,一般,*,*,*,*,漢字,カンジ,カンジ",
                                   u"漢字,1285,1285,1,名詞,一般,*,*,*,*,漢字,,カンジ",
                                   u"漢字,1285,1285,1,名詞,一般,*,*,*,*,漢字,カンジ,カンジ,余分"}) {
    EXPECT_FALSE(parseLine(bad));
  }
}

TEST(IpadicImporterTest, EucJpIsDecodedStrictly) {
  EXPECT_EQ(decodeEucJp("\xB4\xC1\xBB\xFA", "x"), u"漢字");
  EXPECT_THROW(decodeEucJp("\xB4", "x"), std::runtime_error);
  EXPECT_EQ(toKatakana(u"かゝゞカa"), u"カヽヾカa");
}

TEST(IpadicImporterTest, ConnectionRowUsesTheCommonCostAsDefault) {
  Matrix m;
  m.rows = m.columns = kContextIdCount;
  m.costs.assign(static_cast<size_t>(kContextIdCount) * kContextIdCount, 90);
  m.costs[3 * kContextIdCount + 0] = 900;   // word → EOS, which ipadic writes as column 0
  m.costs[3 * kContextIdCount + 7] = -1800;
  const std::string row = connectionRow(m, 3);
  std::string want;
  detail::appendI32(want, 0);
  detail::appendF32(want, engineValue(90));
  detail::appendI32(want, 0);
  detail::appendF32(want, -1.0f);
  detail::appendI32(want, 7);
  detail::appendF32(want, 2.0f);
  detail::appendI32(want, 1316);
  detail::appendF32(want, -1.0f);
  EXPECT_EQ(row, want);
}

void writeEucJpCsv(const fs::path& p) {
  // 漢字,1285,1285,5352,...,カンジ,カンジ twice (a duplicate with a higher cost) and one more.
  const std::string kanji = "\xB4\xC1\xBB\xFA";
  const std::string kanjiReading = "\xA5\xAB\xA5\xF3\xA5\xB8";  // カンジ
  const std::string rest = ",\xCC\xBE\xBB\xEC,*,*,*,*,*,";
  std::string text = kanji + ",1285,1285,6000" + rest + kanji + "," + kanjiReading + "," + kanjiReading + "\n" +
                     kanji + ",1285,1285,5352" + rest + kanji + "," + kanjiReading + "," + kanjiReading + "\n";
  writeBytes(p, text);
}

TEST(IpadicImporterTest, DuplicatesKeepTheCheaperLineInFirstPosition) {
  TempDir dir;
  writeEucJpCsv(dir.path() / "Noun.csv");
  writeBytes(dir.path() / "Bad.txt", "not read");
  ImportReport report;
  const auto entries = readEntries(dir.path(), report);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(report.duplicates, 1u);
  EXPECT_FLOAT_EQ(entries[0].baseValue, engineValue(5352));
}

TEST(IpadicImporterTest, AFailedBuildLeavesTheOldDictionary) {
  TempDir source;
  TempDir bundle;
  writeEucJpCsv(source.path() / "Noun.csv");
  writeBytes(source.path() / "matrix.def", "1316 1316\n0 0 1\n");  // incomplete
  writeBytes(source.path() / "charID.chid", "カンジ");
  const fs::path out = bundle.path() / "Dictionary";
  writeBytes(out / "old.txt", "old");
  EXPECT_THROW(buildSystemDictionary(source.path(), source.path() / "charID.chid", out), std::runtime_error);
  EXPECT_TRUE(fs::exists(out / "old.txt"));
  EXPECT_FALSE(fs::exists(bundle.path() / "Dictionary.tmp"));
  writeBytes(source.path() / "Noun.csv", "\xFF\xFF,1,1\n");  // not EUC-JP
  EXPECT_THROW(buildSystemDictionary(source.path(), source.path() / "charID.chid", out), std::runtime_error);
  EXPECT_TRUE(fs::exists(out / "old.txt"));
}

}  // namespace
}  // namespace kanakanji::ipadic
