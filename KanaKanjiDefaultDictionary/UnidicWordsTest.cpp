/*
 * Checks the UniDic import from single class names and table lines up to whole additions to an
 * entry list. Tables and id files are written to a temporary folder, while the addition tests
 * build entries, ids and UniDic costs in memory. Those costs are round numbers, so the expected
 * cost of a word can be worked out by hand from its rank, the offset and the floor.
 */
#include "KanaKanjiDefaultDictionary/UnidicWords.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "KanaKanjiDefaultDictionary/IpadicMapping.h"
#include "KanaKanjiDefaultDictionary/testdata/EucJp.h"
#include "KanaKanjiEngine/DictionaryStore/testdata/DictionaryTestSupport.h"

namespace kanakanji::unidic {
namespace {

using kanakanji::testing::TempDir;
using kanakanji::testing::toEucJp;
using kanakanji::testing::writeBytes;

// Takes a name through classOf to a class and that class on to its features. 形状詞 and 形状詞可能 must
// end at the same features, and broad names such as 名詞 or 動詞 at no class.
TEST(UnidicWordsTest, ClassesMapOntoIpadicFeatures) {
  struct Case {
    std::u16string_view unidic;
    std::u16string_view ipadic;  // empty: not a class of the table
  };
  const Case cases[] = {
      {u"普通名詞", u"名詞,一般,*,*,*,*,*"},
      {u"サ変可能", u"名詞,サ変接続,*,*,*,*,*"},
      {u"形状詞可能", u"名詞,形容動詞語幹,*,*,*,*,*"},
      {u"形状詞", u"名詞,形容動詞語幹,*,*,*,*,*"},
      {u"副詞可能", u"名詞,副詞可能,*,*,*,*,*"},
      {u"固有名詞", u"名詞,固有名詞,一般,*,*,*,*"},
      {u"人名", u"名詞,固有名詞,人名,一般,*,*,*"},
      {u"姓", u"名詞,固有名詞,人名,姓,*,*,*"},
      {u"名", u"名詞,固有名詞,人名,名,*,*,*"},
      {u"地名", u"名詞,固有名詞,地域,一般,*,*,*"},
      {u"国", u"名詞,固有名詞,地域,国,*,*,*"},
      {u"副詞", u"副詞,一般,*,*,*,*,*"},
      {u"代名詞", u"名詞,代名詞,一般,*,*,*,*"},
      {u"接頭辞", u"接頭詞,名詞接続,*,*,*,*,*"},
      {u"接尾辞", u"名詞,接尾,一般,*,*,*,*"},
      {u"助数詞", u"名詞,接尾,助数詞,*,*,*,*"},
      {u"動詞", {}},
      {u"名詞", {}},
      {u"", {}},
  };
  for (const auto& c : cases) {
    const auto wordClass = classOf(c.unidic);
    // The pointer difference prints the index of the failing row.
    ASSERT_EQ(wordClass.has_value(), !c.ipadic.empty()) << (&c - cases);
    if (wordClass) {
      EXPECT_EQ(ipadicFeatures(*wordClass), c.ipadic) << (&c - cases);
    }
  }
}

TEST(UnidicWordsTest, ParsesTableLines) {
  struct Case {
    std::u16string_view line;
    bool ok;
    WordClass wordClass = WordClass::kNoun;
    int cost = 0;
  };
  // The second row ends in a carriage return, which is stripped before the split, and the third
  // shows that a negative cost is valid. The rejected rows fail at different checks: an empty cost
  // still makes four fields, a missing one makes three, and a fifth field ends the split early.
  const Case cases[] = {
      {u"既読\tキドク\t普通名詞\t5053", true, WordClass::kNoun, 5053},
      {u"龍之介\tリュウノスケ\t名\t6429\r", true, WordClass::kGivenName, 6429},
      {u"備後\tビンゴ\t地名\t-120", true, WordClass::kPlace, -120},
      {u"既読\tきどく\t普通名詞\t5053", false},    // a reading in hiragana
      {u"既読\tキドク\t動詞\t5053", false},        // not a class of the table
      {u"既読\tキドク\t普通名詞\t50x3", false},
      {u"既読\tキドク\t普通名詞\t", false},
      {u"既読\tキドク\t普通名詞", false},
      {u"既読\tキドク\t普通名詞\t5053\t1", false},
      {u"\tキドク\t普通名詞\t5053", false},
  };
  for (const auto& c : cases) {
    const auto word = parseTableLine(c.line);
    ASSERT_EQ(word.has_value(), c.ok) << (&c - cases);
    if (!word) continue;
    EXPECT_EQ(word->wordClass, c.wordClass) << (&c - cases);
    EXPECT_EQ(word->cost, c.cost) << (&c - cases);
  }
}

TEST(UnidicWordsTest, ReadsATableSkippingCommentsAndBadLines) {
  TempDir dir;
  const auto file = dir.path() / "unidic-words.tsv";
  const char8_t text[] = u8"# surface\treading\tclass\tcost\n既読\tキドク\t普通名詞\t5053\nbroken line\n\n"
                         u8"既読\tキドク\t普通名詞\t5053\n";
  // The u8 literal may be an array of char8_t, which std::string does not accept, hence the cast.
  writeBytes(file, std::string(reinterpret_cast<const char*>(text)));
  UnidicReadReport report;
  const auto words = readUnidicWords(file, &report);
  ASSERT_EQ(words.size(), 1u);  // the repeated line folds into one word
  EXPECT_EQ(words[0].surface, u"既読");
  EXPECT_EQ(words[0].reading, u"キドク");
  // The text has five lines, but the comment and the blank one do not reach the counter. That
  // leaves the word twice and the broken line, which has no tabs and is the malformed one.
  EXPECT_EQ(report.lines, 3u);
  EXPECT_EQ(report.malformed, 1u);
  EXPECT_THROW(readUnidicWords(dir.path() / "missing.tsv"), std::runtime_error);
}

TEST(UnidicWordsTest, ClassIdsComeFromTheFeatureStrings) {
  TempDir dir;
  std::u16string ids;
  for (size_t k = 0; k < kWordClassCount; ++k) {
    // The first ten classes get the ids 100 to 109 and the other five 10 to 14, so ids do not rise
    // with the class number and a table filled in id order would be noticed.
    ids += std::u16string(k < 10 ? u"10" : u"1") + static_cast<char16_t>(u'0' + k % 10) + u' ' +
           std::u16string(ipadicFeatures(static_cast<WordClass>(k))) + u'\n';
  }
  writeBytes(dir.path() / "left-id.def", toEucJp(ids));
  writeBytes(dir.path() / "right-id.def", toEucJp(ids));
  const ClassIds classIds = readClassIds(dir.path());
  for (size_t k = 0; k < kWordClassCount; ++k) {
    EXPECT_EQ(classIds.left[k], static_cast<int>(k < 10 ? 100 + k : 10 + k % 10)) << k;
    EXPECT_EQ(classIds.right[k], classIds.left[k]) << k;
  }
  // A dictionary without one of the classes is refused, not built with a wrong id.
  writeBytes(dir.path() / "right-id.def", toEucJp(u"100 名詞,一般,*,*,*,*,*\n"));
  // left-id.def is still complete, so the exception has to come from the right-hand file.
  EXPECT_THROW(readClassIds(dir.path()), std::runtime_error);
}

TEST(UnidicWordsTest, AddsMissingWordsAtMappedCosts) {
  ClassIds ids;
  // The classes own ids 10 to 24. Entries below with ids 30 and 40 lie outside them: they can set
  // a reading's floor but lend no costs to a scale.
  for (size_t k = 0; k < kWordClassCount; ++k) ids.left[k] = ids.right[k] = static_cast<int>(10 + k);
  auto entry = [](std::u16string word, std::u16string ruby, int id, int cost) {
    return DicdataElement(std::move(word), std::move(ruby), id, id, ipadic::kMeaningId, ipadic::engineValue(cost), 0.0f,
                          DicdataElementMetadata::empty);
  };
  // Nouns (id 10) UniDic also lists rank the same in both: UniDic 3000 ... 6000 is ipadic 4000 ... 7000.
  std::vector<DicdataElement> entries = {
      entry(u"甲", u"コウ", 10, 4000), entry(u"乙", u"オツ", 10, 5000), entry(u"丙", u"ヘイ", 10, 6000),
      entry(u"丁", u"テイ", 10, 7000), entry(u"組み合わせ", u"クミアワセ", 10, 8000), entry(u"軍", u"グン", 10, 9000),
      entry(u"機能", u"キノウ", 11, 3500), entry(u"は", u"ハ", 40, 100), entry(u"インク", u"インク", 10, 5000),
      entry(u"企画", u"キカク", 30, 3500), entry(u"規格", u"キカク", 30, 6000)};
  // 組み合わせ, 軍 and インク have the noun id but no UniDic cost, so just four nouns build the scale.
  const ipadic::GeneralCosts general = {{{u"甲", u"コウ", 10}, 3000}, {{u"乙", u"オツ", 10}, 4000},
                                        {{u"丙", u"ヘイ", 10}, 5000}, {{u"丁", u"テイ", 10}, 6000},
                                        {{u"機能", u"キノウ", 11}, 3500}, {{u"規格", u"キカク", 30}, 5000}};
  std::vector<std::u16string> classes(41);
  classes[40] = u"助詞,係助詞,*,*,*,*,*";
  UnidicCostParameters p;
  p.offset = 100;
  p.readingMargin = 1000;
  // Four shared nouns are just enough for a scale; the single suru noun 機能 is not.
  p.fewestShared = 4;
  const std::vector<UnidicWord> words = {
      {u"既読", u"キドク", WordClass::kNoun, 5000},          // 丙's rank: 6000 + 100
      {u"英英辞典", u"エイエイジテン", WordClass::kNoun, 4000},  // 5000 + 100
      {u"帰農", u"キノウ", WordClass::kNoun, 4500},          // between 乙 and 丙: 6000 + 100, above 機能's floor
      {u"気脳", u"キノウ", WordClass::kNoun, 3000},          // 甲's rank: 4100, raised to 機能 + 1000
      {u"黄能", u"キノウ", WordClass::kNoun, 2900},          // 4100, raised to 機能 + 1000 as well
      {u"破軍", u"ハグン", WordClass::kNoun, 5000},          // 6100: 丙's rank
      {u"棋客", u"キカク", WordClass::kNoun, 2000},          // 4100, raised to 企画 + 1000: UniDic rates only 規格
      {u"乗越", u"ノリコシ", WordClass::kNoun, 9000},        // UniDic's rarest: 丁's rank, 7000 + 100
      {u"組合わせ", u"クミアワセ", WordClass::kNoun, 3000},  // another okurigana of an entry
      {u"甲", u"コウ", WordClass::kNoun, 3000},              // an entry's spelling
      {u"身体のこと", u"シンタイ", WordClass::kNoun, 3000},  // kana the reading lacks
      {u"機械", u"キカイ", WordClass::kSuruNoun, 3000},      // one shared suru noun gives no scale
      {u"印矩", u"インク", WordClass::kNoun, 3000},          // a kanji spelling of a katakana word
  };
  // The first five counts cover the thirteen words once: 8 + 2 + 1 + 1 + 1. The floored words 気脳,
  // 黄能 and 棋客 are among the added ones.
  const UnidicAddReport report = addUnidicWords(entries, words, ids, general, p);
  EXPECT_EQ(report.added, 8u);
  EXPECT_EQ(report.known, 2u);
  EXPECT_EQ(report.unfit, 1u);
  EXPECT_EQ(report.loanwords, 1u);
  EXPECT_EQ(report.unmapped, 1u);
  EXPECT_EQ(report.floored, 3u);
  struct Added {
    std::u16string_view word;
    int cost;
  };
  const Added added[] = {{u"既読", 6100}, {u"英英辞典", 5100}, {u"帰農", 6100}, {u"気脳", 4500},
                         {u"黄能", 4500}, {u"破軍", 6100},     {u"棋客", 4500}, {u"乗越", 7100}};
  // New entries follow the eleven given ones in the order of the words, which the index 11 + i
  // relies on. A wrong size stops the test before the loop could read past the end.
  ASSERT_EQ(entries.size(), 11u + std::size(added));
  EXPECT_EQ(report.addedByClass[static_cast<size_t>(WordClass::kNoun)], 8u);
  for (size_t i = 0; i < std::size(added); ++i) {
    const auto& e = entries[11 + i];
    EXPECT_EQ(e.word, added[i].word);
    EXPECT_EQ(e.lcid, 10);
    EXPECT_EQ(e.rcid, 10);
    // Undoes the sign and scale of the stored value to get the cost back, with half a unit allowed
    // for rounding.
    EXPECT_NEAR(-e.baseValue * ipadic::kCostScale, added[i].cost, 0.5) << i;
  }
}

TEST(UnidicWordsTest, NamesAndPlacesGetTheirOwnClassIds) {
  ClassIds ids;
  // Left and right ids come from separate ranges, so an entry built with the two swapped would
  // show.
  for (size_t k = 0; k < kWordClassCount; ++k) {
    ids.left[k] = static_cast<int>(100 + k);
    ids.right[k] = static_cast<int>(200 + k);
  }
  auto entry = [](std::u16string word, std::u16string ruby, int left, int right, int cost) {
    return DicdataElement(std::move(word), std::move(ruby), left, right, ipadic::kMeaningId, ipadic::engineValue(cost),
                          0.0f, DicdataElementMetadata::empty);
  };
  // Given names UniDic lists share a scale; a surname's shared entry has the right left id but the
  // wrong right id, so it gives none.
  const int given = static_cast<int>(WordClass::kGivenName);
  const int surname = static_cast<int>(WordClass::kSurname);
  std::vector<DicdataElement> entries = {entry(u"一郎", u"イチロウ", 100 + given, 200 + given, 7000),
                                         entry(u"花子", u"ハナコ", 100 + given, 200 + given, 8000),
                                         entry(u"佐藤", u"サトウ", 100 + surname, 100 + surname, 5000)};
  const ipadic::GeneralCosts general = {{{u"一郎", u"イチロウ", 100 + given}, 6000},
                                        {{u"花子", u"ハナコ", 100 + given}, 6500},
                                        {{u"佐藤", u"サトウ", 100 + surname}, 3000}};
  UnidicCostParameters p;
  p.offset = 0;
  p.fewestShared = 1;
  const std::vector<UnidicWord> words = {{u"龍一", u"リュウイチ", WordClass::kGivenName, 6400},
                                         {u"宇礼志野", u"ウレシノ", WordClass::kSurname, 5000}};
  // 龍一 at 6400 lies between 6000 and 6500, so one shared name ranks below it and it takes the
  // second ipadic cost, 8000. The offset is 0 and no entry reads リュウイチ, so the default margin has
  // no effect.
  const UnidicAddReport report = addUnidicWords(entries, words, ids, general, p);
  EXPECT_EQ(report.added, 1u);
  EXPECT_EQ(report.unmapped, 1u);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[3].word, u"龍一");
  EXPECT_EQ(entries[3].lcid, 100 + given);
  EXPECT_EQ(entries[3].rcid, 200 + given);
  EXPECT_NEAR(-entries[3].baseValue * ipadic::kCostScale, 8000, 0.5);
}

}  // namespace
}  // namespace kanakanji::unidic
