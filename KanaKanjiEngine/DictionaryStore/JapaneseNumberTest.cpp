/*
 * Runs convertJapaneseNumber on readings without needing a store. One table pairs readings with
 * their kanji and digit forms, one list holds readings that must give nothing, and the last test
 * pins the values computed from the two lengths.
 */
#include <gtest/gtest.h>

#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"

namespace kanakanji {
namespace {

TEST(JapaneseNumberTest, Readings) {
  const std::vector<std::tuple<std::u16string, std::u16string, std::u16string>> cases = {
      {u"ニジュウサン", u"二十三", u"23"},
      {u"イチマン", u"一万", u"10000"},
      {u"サンゼン", u"三千", u"3000"},
      {u"ロッピャク", u"六百", u"600"},
      {u"イチオクニマン", u"一億二万", u"100020000"},
      {u"ゼロ", u"〇", u"0"},
      {u"シジュウ", u"四十", u"40"},
      {u"イチニサン", u"一二三", u"123"},
      {u"ゼロゼロ", u"〇〇", u"00"},
      {u"ニジュウシ", u"二十四", u"24"},
      {u"イチオクニマンサンマン", u"一億二万三万", u"100030000"},
      {u"キュウヒャクナナジュウ", u"九百七十", u"970"},
      {u"シチ", u"七", u"7"},
      {u"イッセン", u"一千", u"1000"},
      {u"ニチョウサンオクヨンマンゴ", u"二兆三億四万五", u"2000300040005"},
      {u"マルイチ", u"〇一", u"01"},
  };
  for (const auto& [reading, kanji, digits] : cases) {
    const auto out = DicdataStore::convertJapaneseNumber(reading);
    // Stops the test before out[0] and out[1] are read from a shorter result.
    ASSERT_EQ(out.size(), 2u) << std::string(reading.begin(), reading.end()).size();
    EXPECT_EQ(out[0].word, kanji);
    EXPECT_EQ(out[1].word, digits);
    for (const auto& e : out) {
      EXPECT_EQ(e.ruby, reading);
      EXPECT_EQ(e.lcid, 1295);
      EXPECT_EQ(e.rcid, 1295);
      EXPECT_EQ(e.mid, 452);
      EXPECT_EQ(e.adjust, 0);
      EXPECT_TRUE(e.metadata.isEmpty());
    }
  }
}

// Covers the separate ways to fail: units without a digit, kana outside the token set, two digits
// in a row, group marks out of order or repeated, and a leading group of zero.
TEST(JapaneseNumberTest, MalformedReadingsGiveNothing) {
  for (const std::u16string reading : {u"ジュウ", u"ヒャク", u"セン", u"マン", u"にじゅう", u"ニサンジュウ",
                                       u"イチマンニマン", u"イチマンサンオク", u"イチマンニチョウ", u"キュ", u"レイマン",
                                       u"カンジ", u"イ"}) {
    EXPECT_TRUE(DicdataStore::convertJapaneseNumber(reading).empty());
  }
}

TEST(JapaneseNumberTest, Values) {
  const auto six = DicdataStore::convertJapaneseNumber(u"ニジュウサン");
  EXPECT_FLOAT_EQ(six[0].baseValue, -15.0f);
  EXPECT_FLOAT_EQ(six[1].baseValue, -14.0f);
  const auto man = DicdataStore::convertJapaneseNumber(u"イチマン");
  // Four kana give 4 / 3 - 17, which no float holds exactly, hence the tolerance; five digits give
  // 4 / 5 - 16 = -15.2.
  EXPECT_NEAR(man[0].baseValue, -15.6667f, 1e-3);
  EXPECT_FLOAT_EQ(man[1].baseValue, -15.2f);
}

}  // namespace
}  // namespace kanakanji
