#include "KanaKanjiDefaultDictionary/NumeralWords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "KanaKanjiDefaultDictionary/CorpusCosts.h"
#include "KanaKanjiDefaultDictionary/IpadicImporter.h"
#include "KanaKanjiDefaultDictionary/IpadicMapping.h"
#include "KanaKanjiDefaultDictionary/testdata/IpadicEntries.h"
#include "ConverterUtils/TextEncoding.h"
#include "KanaKanjiEngine/DictionaryStore/testdata/DictionaryTestSupport.h"

namespace kanakanji::ipadic {
namespace {

using kanakanji::testing::ipadicCost;
using kanakanji::testing::ipadicEntry;
using kanakanji::testing::TempDir;
using kanakanji::testing::writeBytes;
constexpr int kCounterId = 1300, kSuffixId = 1305;

// The cost of the entry spelt and read so, if there is one.
std::optional<int> find(const std::vector<DicdataElement>& entries, std::u16string_view word, std::u16string_view ruby) {
  for (const auto& e : entries) {
    if (e.word == word && e.ruby == ruby) return ipadicCost(e);
  }
  return std::nullopt;
}

std::vector<std::u16string> classNames() {
  std::vector<std::u16string> classes(kContextIdCount);
  classes[kCounterId] = u"名詞,接尾,助数詞,*,*,*,*";
  classes[kSuffixId] = u"名詞,接尾,副詞可能,*,*,*,*";
  classes[kGeneralNounId] = u"名詞,一般,*,*,*,*,*";
  classes[kNumberNounId] = u"名詞,数,*,*,*,*,*";
  return classes;
}

// A connection matrix that joins a numeral to a counter for -500 and everything else for 0.
Matrix numeralMatrix() {
  Matrix m;
  m.rows = m.columns = kContextIdCount;
  m.costs.assign(static_cast<size_t>(kContextIdCount) * kContextIdCount, 0);
  m.costs[static_cast<size_t>(kNumberNounId) * kContextIdCount + kCounterId] = -500;
  return m;
}

TEST(NumeralWordsTest, NumberPenaltyHitsNumeralNounsOnly) {
  std::vector<DicdataElement> entries = {ipadicEntry(u"二", u"ニ", kNumberNounId, 3000), ipadicEntry(u"二十", u"ニジュウ", kNumberNounId, 3000),
                                         ipadicEntry(u"二つ", u"フタツ", kNumberNounId, 3000), ipadicEntry(u"２", u"ニ", kNumberNounId, 3000),
                                         ipadicEntry(u"二", u"ニ", kGeneralNounId, 3000)};
  CorpusCostParameters parameters;
  parameters.numberPenalty = 0.0;
  EXPECT_EQ(applyNumberPenalty(entries, parameters), 0u);
  parameters.numberPenalty = 2500.0;
  EXPECT_EQ(applyNumberPenalty(entries, parameters), 3u);
  const int expected[] = {5500, 5500, 3000, 5500, 3000};
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(ipadicCost(entries[i]), expected[i]) << i;
}

TEST(NumeralWordsTest, EntriesSpeltWithADigitCostMore) {
  struct Case {
    DicdataElement e;
    bool penalised;
  };
  const std::vector<Case> cases = {
      {ipadicEntry(u"２", u"ニ", kNumberNounId, 3000), true},      {ipadicEntry(u"２つ", u"フタツ", kGeneralNounId, 3000), true},
      {ipadicEntry(u"3時", u"サンジ", kGeneralNounId, 3000), true},  {ipadicEntry(u"二つ", u"フタツ", kGeneralNounId, 3000), false},
      {ipadicEntry(u"二", u"ニ", kNumberNounId, 3000), false},      {ipadicEntry(u"ＩＰ", u"アイピー", kGeneralNounId, 3000), false},
  };
  std::vector<DicdataElement> entries;
  for (const auto& c : cases) entries.push_back(c.e);
  CorpusCostParameters parameters;
  parameters.digitSpellingPenalty = 0.0;
  EXPECT_EQ(applyDigitSpellingPenalty(entries, parameters), 0u);
  parameters.digitSpellingPenalty = 1000.0;
  EXPECT_EQ(applyDigitSpellingPenalty(entries, parameters), 3u);
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(ipadicCost(entries[i]), cases[i].penalised ? 4000 : 3000) << i;
}

TEST(NumeralWordsTest, NumeralsJoinCountersAsWordsThatEscapeMostOfTheNumberPenalty) {
  constexpr int kAdverbialId = 1314;
  const std::vector<std::u16string> classes = classNames();
  const Matrix m = numeralMatrix();
  const std::vector<DicdataElement> base = {
      ipadicEntry(u"三", u"サン", kNumberNounId, 2000),   ipadicEntry(u"二", u"ニ", kNumberNounId, 2500),
      ipadicEntry(u"２", u"ニ", kNumberNounId, 1000),     // digits are typed as digits
      ipadicEntry(u"数", u"スウ", kNumberNounId, 1000),   // a number word, not a numeral
      ipadicEntry(u"二十", u"ニジュウ", kNumberNounId, 1000),  // one character only
      ipadicEntry(u"時", u"ジ", kCounterId, 4000),        ipadicEntry(u"人", u"ニン", kCounterId, 3000),
      ipadicEntry(u"本", u"ホン", kGeneralNounId, 1000),  // not a counter
      ipadicEntry(u"三時", u"サンジ", kAdverbialId, 9000),  // another class: the counted word is added beside it
      ipadicEntry(u"二時", u"ニジ", kAdverbialId, 3000),    // and ipadic's own entry costs no more than the copy
  };
  std::vector<DicdataElement> entries = base;
  entries.push_back(DicdataElement(u"二人", u"ニニン", kNumberNounId, kCounterId, kMeaningId, engineValue(7000), 0.0f,
                                   DicdataElementMetadata::empty));  // already there with these ids
  CorpusCostParameters parameters;
  parameters.numberCounterPenalty = -1.0;
  EXPECT_EQ(addNumeralCounterWords(entries, m, classes, parameters), 0u);
  parameters.numberCounterPenalty = 700.0;
  ASSERT_EQ(addNumeralCounterWords(entries, m, classes, parameters), 3u);
  ASSERT_EQ(entries.size(), base.size() + 4);
  struct Want {
    std::u16string word, ruby;
    int cost;
  };
  const Want want[] = {{u"三時", u"サンジ", 2000 + 4000 - 500 + 700},
                       {u"三人", u"サンニン", 2000 + 3000 - 500 + 700},
                       {u"二時", u"ニジ", 2500 + 4000 - 500 + 700}};
  for (size_t i = 0; i < std::size(want); ++i) {
    const DicdataElement& e = entries[base.size() + 1 + i];
    EXPECT_EQ(e.word, want[i].word) << i;
    EXPECT_EQ(e.ruby, want[i].ruby) << i;
    EXPECT_EQ(ipadicCost(e), want[i].cost) << i;
    EXPECT_EQ(e.lcid, kNumberNounId) << i;
    EXPECT_EQ(e.rcid, kCounterId) << i;
  }
  // ipadic's own spellings keep their ids and take the copy's cost where it is cheaper, so a particle
  // before them is not outdone by a noun joining the copy like a numeral.
  struct Listed {
    size_t index;
    int cost;
  };
  for (const Listed& l : {Listed{8, 2000 + 4000 - 500 + 700}, Listed{9, 3000}, Listed{base.size(), 2500 + 3000 - 500 + 700}}) {
    EXPECT_EQ(ipadicCost(entries[l.index]), l.cost) << l.index;
  }
  EXPECT_EQ(entries[8].lcid, kAdverbialId);
  // The numerals themselves keep the number penalty, which comes after.
  EXPECT_EQ(applyNumberPenalty(entries, parameters), 4u);  // 三, 二, ２, 二十
  EXPECT_EQ(ipadicCost(entries[1]), 2500 + 3000);
  EXPECT_EQ(ipadicCost(entries[base.size() + 1]), 2000 + 4000 - 500 + 700);
}

TEST(NumeralWordsTest, SpellsNumeralsWithThePlaceSoundChanges) {
  struct Case {
    int n;
    std::u16string kanji;
    std::vector<std::u16string> readings;
  };
  const Case cases[] = {
      {23, u"二十三", {u"ニジュウサン"}},
      {17, u"十七", {u"ジュウナナ", u"ジュウシチ"}},
      {19, u"十九", {u"ジュウキュウ", u"ジュウク"}},
      {300, u"三百", {u"サンビャク"}},
      {600, u"六百", {u"ロッピャク"}},
      {800, u"八百", {u"ハッピャク"}},
      {1000, u"千", {u"セン"}},
      {3000, u"三千", {u"サンゼン"}},
      {8000, u"八千", {u"ハッセン"}},
      {1110, u"千百十", {u"センヒャクジュウ"}},
      {9999, u"九千九百九十九", {u"キュウセンキュウヒャクキュウジュウキュウ", u"キュウセンキュウヒャクキュウジュウク"}},
  };
  for (const Case& c : cases) {
    const auto spellings = numeralSpellings(c.n);
    ASSERT_EQ(spellings.size(), c.readings.size()) << c.n;
    for (size_t i = 0; i < spellings.size(); ++i) {
      EXPECT_EQ(spellings[i].first, c.kanji) << c.n;
      EXPECT_EQ(spellings[i].second, c.readings[i]) << c.n;
    }
  }
  EXPECT_TRUE(numeralSpellings(0).empty());
  EXPECT_TRUE(numeralSpellings(10000).empty());
}

TEST(NumeralWordsTest, CompositeNumeralsCostAnOrdinaryWordAndOnlyThoseAParticleLeadsOrEndsKeepAPenalty) {
  const std::vector<DicdataElement> base = {ipadicEntry(u"二十", u"ニジュウ", kNumberNounId, 9000)};
  NumeralParameters parameters;
  parameters.compositeCost = 3000.0;
  parameters.oneKanaLeadPenalty = 1000.0;
  parameters.largeUnitDigits = 2;
  std::vector<DicdataElement> entries = base;
  const size_t added = addCompositeNumerals(entries, parameters);
  EXPECT_GT(added, 9000u);
  struct Case {
    std::u16string word, ruby;
    std::optional<int> cost;
  };
  const Case cases[] = {
      {u"二十", u"ニジュウ", 9000},             // listed already: kept as it is, not doubled
      {u"二十三", u"ニジュウサン", 3000},       // に|十三 reads the same, but a number seldom follows に
      {u"二千二十六", u"ニセンニジュウロク", 3000},
      {u"二千", u"ニセン", 4000},               // に|千, as に|線
      {u"三十", u"サンジュウ", 3000},
      {u"三千", u"サンゼン", 3000},
      {u"一万", u"イチマン", 3000},
      {u"二億", u"ニオク", 4000},               // に|億
      {u"三千五百万", u"サンゼンゴヒャクマン", 3000},
      {u"千二百三十四万", u"センニヒャクサンジュウヨンマン", std::nullopt},  // too exact an amount
      {u"十", u"ジュウ", std::nullopt},         // one kanji: ipadic's numeral, with its penalty
      {u"十九", u"ジュウク", 3000},
      {u"十二", u"ジュウニ", 4000},             // 中|に, as in 世界中に
      {u"千二", u"センニ", 4000},               // 戦|に
      {u"三十二", u"サンジュウニ", 3000},       // a longer number: the particle seldom ends one
      {u"12", u"ジュウニ", 4000},
      {u"23", u"ニジュウサン", 3000},           // the digit spelling, before its own penalty
      {u"2000", u"ニセン", 4000},
      {u"3500万", u"サンゼンゴヒャクマン", 3000},
      {u"5", u"ゴ", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(find(entries, c.word, c.ruby), c.cost) << toUtf8(c.word);
  EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const auto& e) { return e.word == u"二十"; }), 1);
  for (size_t i = base.size(); i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].lcid, kNumberNounId);
    EXPECT_EQ(entries[i].rcid, kNumberNounId);
  }
  parameters.digitSpellings = false;
  entries = base;
  addCompositeNumerals(entries, parameters);
  EXPECT_EQ(find(entries, u"23", u"ニジュウサン"), std::nullopt);
  EXPECT_EQ(find(entries, u"二十三", u"ニジュウサン"), 3000);
  parameters.oneKanaLeadLongest = -1;  // every composite led by ニ or ゴ pays
  entries = base;
  addCompositeNumerals(entries, parameters);
  EXPECT_EQ(find(entries, u"二十三", u"ニジュウサン"), 4000);
  EXPECT_EQ(find(entries, u"五千五百", u"ゴセンゴヒャク"), 4000);
  entries = {ipadicEntry(u"二十", u"ニジュウ", kGeneralNounId, 9000)};
  EXPECT_EQ(addCompositeNumerals(entries, parameters), 0u);  // no numerals listed
  parameters.compositeCost = -1.0;
  entries = base;
  EXPECT_EQ(addCompositeNumerals(entries, parameters), 0u);
}

TEST(NumeralWordsTest, CountersChangeTheirSoundAfterTheNumeralsWhoseRulesSaySo) {
  const Matrix m = numeralMatrix();
  const std::vector<DicdataElement> base = {
      ipadicEntry(u"一", u"イチ", kNumberNounId, 1000), ipadicEntry(u"三", u"サン", kNumberNounId, 1000),
      ipadicEntry(u"四", u"ヨン", kNumberNounId, 1000), ipadicEntry(u"六", u"ロク", kNumberNounId, 1000),
      ipadicEntry(u"十", u"ジュウ", kNumberNounId, 1000), ipadicEntry(u"何", u"ナン", kNumberNounId, 1000),
      ipadicEntry(u"七", u"ナナ", kNumberNounId, 1000), ipadicEntry(u"時", u"ジ", kCounterId, 5000),
      ipadicEntry(u"本", u"ホン", kCounterId, 5000),    ipadicEntry(u"回", u"カイ", kCounterId, 5000),
      ipadicEntry(u"冊", u"サツ", kCounterId, 5000),    ipadicEntry(u"台", u"ダイ", kCounterId, 5000),
      ipadicEntry(u"分", u"フン", kCounterId, 5000),    ipadicEntry(u"階", u"カイ", kCounterId, 5000),
      ipadicEntry(u"キロ", u"キロ", kCounterId, 5000),  // not spelt in kanji
      ipadicEntry(u"本", u"ホン", kGeneralNounId, 1000),  // not a counter
  };
  CorpusCostParameters corpus;
  corpus.numberCounterPenalty = 700.0;
  NumeralParameters parameters;
  parameters.compositeCost = 3000.0;
  parameters.oneKanaLeadPenalty = 1000.0;
  parameters.doubledPenalty = 200.0;
  std::vector<DicdataElement> entries = base;
  addSoundChangedCounterWords(entries, m, classNames(), corpus, parameters);
  const int doubled = 1000 + 5000 - 500 + 200;  // numeral, counter, joining, the doubled sound's penalty
  const int voiced = 1000 + 5000 - 500 + 700;   // the counted words' penalty: サン may be a name's さん, ヨ a particle
  const int composite = 3000 + 5000 - 500;
  struct Case {
    std::u16string word, ruby;
    std::optional<int> cost;
  };
  const Case cases[] = {
      {u"一本", u"イッポン", doubled},        {u"一回", u"イッカイ", doubled},
      {u"一冊", u"イッサツ", doubled},        {u"六本", u"ロッポン", doubled},
      {u"六回", u"ロッカイ", doubled},        {u"十冊", u"ジュッサツ", doubled},
      {u"十分", u"ジュップン", doubled},      {u"三本", u"サンボン", voiced},
      {u"何階", u"ナンガイ", voiced},         {u"三分", u"サンプン", voiced},
      {u"四分", u"ヨンプン", voiced},         {u"二十分", u"ニジュップン", composite + 1000},  // 二十 pays the lead penalty
      {u"二十一回", u"ニジュウイッカイ", composite},     // 二十一 is no particle and a number
      {u"三十一回", u"サンジュウイッカイ", composite},
      {u"六冊", u"ロッサツ", std::nullopt},    // 六 doubles before カ and ハ rows only
      {u"一台", u"イッダイ", std::nullopt},    // a voiced counter keeps the numeral whole
      {u"四本", u"ヨンボン", std::nullopt},    // after ヨン only the パ row
      {u"三回", u"サンガイ", std::nullopt},    // 回 does not voice
      {u"十冊", u"ジッサツ", std::nullopt},    // ジッ is left to 実
      {u"一キロ", u"イッキロ", std::nullopt},
      {u"四時", u"ヨジ", voiced},              // 四 reads ヨ before ジ, ニン and ネン
      {u"四本", u"ヨホン", std::nullopt},
      {u"七時", u"シチジ", voiced},            // and 七 シチ before any
      {u"七本", u"シチホン", voiced},
  };
  for (const Case& c : cases) EXPECT_EQ(find(entries, c.word, c.ruby), c.cost) << toUtf8(c.word + u" " + c.ruby);
  for (size_t i = base.size(); i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].lcid, kNumberNounId);
    EXPECT_EQ(entries[i].rcid, kCounterId);
  }
  parameters.soundChanges = false;
  entries = base;
  EXPECT_EQ(addSoundChangedCounterWords(entries, m, classNames(), corpus, parameters), 0u);
}

TEST(NumeralWordsTest, CorpusNounsSpeltAsACounterAndASuffixJoinLikeCounters) {
  const std::vector<DicdataElement> base = {
      ipadicEntry(u"年", u"ネン", kCounterId, 5000),      ipadicEntry(u"階", u"カイ", kCounterId, 5000),
      ipadicEntry(u"乗", u"ジョウ", kCounterId, 5000),    ipadicEntry(u"前", u"マエ", kSuffixId, 5000),
      ipadicEntry(u"年前", u"ネンマエ", kGeneralNounId, 4000),  // listed: not the corpus's
      // the corpus-added words:
      ipadicEntry(u"年前", u"ネンマエ", kGeneralNounId, 4000),
      ipadicEntry(u"階乗", u"カイジョウ", kGeneralNounId, 4000),  // 乗 is a counter, no suffix: a word of its own
      ipadicEntry(u"年末", u"ネンマツ", kGeneralNounId, 4000),    // 末 is not listed as a suffix
      ipadicEntry(u"前年", u"ゼンネン", kGeneralNounId, 4000),
  };
  NumeralParameters parameters;
  parameters.countedPiecePenalty = 800.0;
  std::vector<DicdataElement> entries = base;
  EXPECT_EQ(joinCountedPieces(entries, 5, entries.size(), classNames(), parameters), 1u);
  EXPECT_EQ(entries[5].lcid, kCounterId);
  EXPECT_EQ(entries[5].rcid, kGeneralNounId);
  EXPECT_EQ(ipadicCost(entries[5]), 4800);
  for (size_t i : {4, 6, 7, 8}) {
    EXPECT_EQ(entries[i].lcid, kGeneralNounId) << i;
    EXPECT_EQ(ipadicCost(entries[i]), 4000) << i;
  }
  entries = base;
  EXPECT_EQ(joinCountedPieces(entries, 5, 5, classNames(), parameters), 0u);
  parameters.countedPiecePenalty = -1.0;
  EXPECT_EQ(joinCountedPieces(entries, 5, entries.size(), classNames(), parameters), 0u);
}

TEST(NumeralWordsTest, ACorpusNounAnotherDictionaryListsIsNoCountedPiece) {
  const std::vector<DicdataElement> base = {
      ipadicEntry(u"日", u"ニチ", kCounterId, 5000),  ipadicEntry(u"中", u"チュウ", kSuffixId, 5000),
      ipadicEntry(u"日中", u"ニチチュウ", kGeneralNounId, 4000),  // Japan and China: edict lists it
      ipadicEntry(u"日中", u"ニッチュウ", kGeneralNounId, 4000),  // no reading of 日 alone: untouched either way
  };
  const std::unordered_set<std::u16string> listed = {u"日中\tニチチュウ"};
  NumeralParameters parameters;
  std::vector<DicdataElement> entries = base;
  EXPECT_EQ(joinCountedPieces(entries, 2, entries.size(), classNames(), parameters), 1u);  // unknown: a piece
  EXPECT_EQ(entries[2].lcid, kCounterId);
  parameters.listedWords = &listed;
  entries = base;
  EXPECT_EQ(joinCountedPieces(entries, 2, entries.size(), classNames(), parameters), 0u);
  EXPECT_EQ(entries[2].lcid, kGeneralNounId);
  EXPECT_EQ(ipadicCost(entries[2]), 4000);
}

// A kanji numeral's count speaks of its other uses (the corpus writes counted numbers in digits), and a
// homophone's counts may have raised it: its counted words cost at most the digits' median plus the margin.
TEST(NumeralWordsTest, CountedWordsTakeANumeralsCostAtMostTheDigitsMedianPlusAMargin) {
  const Matrix m = numeralMatrix();
  const std::vector<DicdataElement> base = {
      ipadicEntry(u"一", u"イチ", kNumberNounId, 1000), ipadicEntry(u"三", u"サン", kNumberNounId, 1200),
      ipadicEntry(u"五", u"ゴ", kNumberNounId, 9000),   // raised by 語's counts
      ipadicEntry(u"〇", u"レイ", kNumberNounId, 9000),  // zero counts nothing: keeps its cost
      ipadicEntry(u"千", u"セン", kNumberNounId, 9000),  // a unit: capped a margin higher
      ipadicEntry(u"人", u"ニン", kCounterId, 3000),     ipadicEntry(u"本", u"ホン", kCounterId, 3000),
  };
  CorpusCostParameters corpus;
  corpus.numberCounterPenalty = 700.0;
  NumeralParameters parameters;
  parameters.compositeCost = -1.0;
  parameters.countedUnitMargin = 400.0;
  struct Case {
    double margin;
    std::u16string_view word, ruby;
    int cost;
  };
  const Case cases[] = {
      {750.0, u"五人", u"ゴニン", 1200 + 750 + 3000 - 500 + 700},  // median of 1000, 1200, 9000
      {750.0, u"三人", u"サンニン", 1200 + 3000 - 500 + 700},
      {750.0, u"〇人", u"レイニン", 9000 + 3000 - 500 + 700},
      {750.0, u"三本", u"サンボン", 1200 + 3000 - 500 + 700},      // the sound changes too
      {750.0, u"千人", u"センニン", 1200 + 750 + 400 + 3000 - 500 + 700},
      {750.0, u"千本", u"センボン", 1200 + 750 + 400 + 3000 - 500 + 700},
      {-1.0, u"千人", u"センニン", 9000 + 3000 - 500 + 700},
      {-1.0, u"五人", u"ゴニン", 9000 + 3000 - 500 + 700},
  };
  for (const Case& c : cases) {
    parameters.countedNumeralMargin = c.margin;
    std::vector<DicdataElement> entries = base;
    addNumeralCounterWords(entries, m, classNames(), corpus, parameters);
    addSoundChangedCounterWords(entries, m, classNames(), corpus, parameters);
    EXPECT_EQ(find(entries, c.word, c.ruby), c.cost) << toUtf8(std::u16string(c.word)) << " at " << c.margin;
  }
}

// The days of the month and the first people counts are read as words of their own; those that read as
// a particle and a word (十日 トオカ: と|丘) cost more, and ipadic's place name of the spelling stays beside them.
TEST(NumeralWordsTest, DaysAndPeopleCountedInWordsOfTheirOwn) {
  constexpr int kPlaceId = 1293, kParticleId = 261;
  std::vector<std::u16string> classes = classNames();
  classes[kPlaceId] = u"名詞,固有名詞,地域,一般,*,*,*";
  classes[kParticleId] = u"助詞,格助詞,一般,*,*,*,*";
  const Matrix m = numeralMatrix();
  const std::vector<DicdataElement> base = {
      ipadicEntry(u"二", u"ニ", kNumberNounId, 1000), ipadicEntry(u"十", u"ジュウ", kNumberNounId, 1000),
      ipadicEntry(u"一", u"イチ", kNumberNounId, 1000), ipadicEntry(u"日", u"ニチ", kCounterId, 4000),
      ipadicEntry(u"日", u"カ", kCounterId, 4000),  // not the counter the table names
      ipadicEntry(u"人", u"ニン", kCounterId, 3000), ipadicEntry(u"と", u"ト", kParticleId, 500),
      ipadicEntry(u"よ", u"ヨ", kParticleId, 500),   ipadicEntry(u"丘", u"オカ", kGeneralNounId, 3000),
      ipadicEntry(u"四", u"ヨン", kNumberNounId, 1000), ipadicEntry(u"二日", u"フツカ", kPlaceId, 9000),
  };
  CorpusCostParameters corpus;
  corpus.numberCounterPenalty = 700.0;
  NumeralParameters parameters;
  parameters.compositeCost = 3000.0;
  parameters.oneKanaLeadPenalty = 1000.0;
  parameters.particleLedReadingPenalty = 2000.0;
  std::vector<DicdataElement> entries = base;
  addSoundChangedCounterWords(entries, m, classes, corpus, parameters);
  struct Case {
    std::u16string_view word, ruby;
    std::optional<int> cost;
  };
  const Case cases[] = {
      {u"十日", u"トオカ", 1000 + 4000 - 500 + 700 + 2000},  // と|丘
      {u"四日", u"ヨッカ", 1000 + 4000 - 500 + 700},         // よ|ッカ is no word
      {u"一人", u"ヒトリ", 1000 + 3000 - 500 + 700},
      {u"二人", u"フタリ", 1000 + 3000 - 500 + 700},
      {u"二十日", u"ハツカ", 3000 + 1000 + 4000 - 500},  // a composite led by ニ
      {u"十日", u"トオカカ", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(find(entries, c.word, c.ruby), c.cost) << toUtf8(std::u16string(c.word));
  const auto days = std::count_if(entries.begin(), entries.end(), [](const auto& e) { return e.word == u"二日" && e.ruby == u"フツカ"; });
  EXPECT_EQ(days, 2);
  EXPECT_EQ(entries.back().lcid == kPlaceId, false);
  parameters.particleLedReadingPenalty = -1.0;
  entries = base;
  addSoundChangedCounterWords(entries, m, classes, corpus, parameters);
  EXPECT_EQ(find(entries, u"二人", u"フタリ"), std::nullopt);
}

// The corpus never shows a counted word's reading whole (1000円), so counted words lend theirs to the
// unseen-word penalty: a rare word of that reading is unseen beside them, ipadic's own 千円 is not.
TEST(NumeralWordsTest, CountedReadingsCountAsShownForTheUnseenWordPenalty) {
  constexpr int kSuruNounId = 1283;
  std::vector<std::u16string> classes = classNames();
  classes[kSuruNounId] = u"名詞,サ変接続,*,*,*,*,*";
  const std::vector<DicdataElement> base = {
      ipadicEntry(u"千", u"セン", kNumberNounId, 3000), ipadicEntry(u"三", u"サン", kNumberNounId, 3000),
      ipadicEntry(u"円", u"エン", kCounterId, 4000),    ipadicEntry(u"本", u"ホン", kCounterId, 4000),
      ipadicEntry(u"遷延", u"センエン", kSuruNounId, 4600), ipadicEntry(u"千円", u"センエン", kGeneralNounId, 7000),
      ipadicEntry(u"三盆", u"サンボン", kGeneralNounId, 5000),
  };
  CorpusCounts counts = {{{u"円", u"エン", kCounterId, kCounterId}, 30}, {{u"本", u"ホン", kCounterId, kCounterId}, 5}};
  NumeralParameters parameters;
  parameters.shownCounterCount = 20.0;
  const auto spellings = countedSpellings(base, classes, counts, parameters);
  EXPECT_TRUE(spellings.contains(u"千円\tセンエン"));
  EXPECT_TRUE(spellings.contains(u"三円\tサンエン"));
  EXPECT_FALSE(spellings.contains(u"三本\tサンボン"));  // 本 is shown too rarely
  counts[{u"本", u"ホン", kCounterId, kCounterId}] = 20;
  const auto shown = countedSpellings(base, classes, counts, parameters);
  EXPECT_TRUE(shown.contains(u"三本\tサンボン"));
  parameters.shownCounterCount = -1.0;
  EXPECT_TRUE(countedSpellings(base, classes, counts, parameters).empty());

  CorpusCostParameters corpus;
  corpus.classNames = classes;
  corpus.ruleWords = &shown;
  corpus.unseenParticleSplitPenalty = -1.0;
  corpus.unseenFormSplitPenalty = -1.0;
  corpus.countCapRatio = 0.0;
  std::vector<DicdataElement> entries = base;
  applyCorpusCounts(entries, counts, corpus);
  EXPECT_EQ(find(entries, u"遷延", u"センエン"), 4600 + static_cast<int>(corpus.unseenPenalty));
  EXPECT_EQ(find(entries, u"千円", u"センエン"), 7000);
  EXPECT_EQ(find(entries, u"三盆", u"サンボン"), 5000 + static_cast<int>(corpus.unseenPenalty));

  // A word general text knows pays the lighter penalty the parameter names, or none.
  const GeneralCosts general = {{{u"遷延", u"センエン", kSuruNounId}, 3900}};
  corpus.generalCosts = &general;
  corpus.generalAbsentPenalty = -1.0;
  corpus.generalPriorCounts = 0.0;
  for (const double known : {2000.0, -1.0}) {
    corpus.ruleReadingKnownPenalty = known;
    entries = base;
    applyCorpusCounts(entries, counts, corpus);
    EXPECT_EQ(find(entries, u"遷延", u"センエン"), 4600 + static_cast<int>(std::max(known, 0.0))) << known;
    EXPECT_EQ(find(entries, u"三盆", u"サンボン"), 5000 + static_cast<int>(corpus.unseenPenalty)) << known;
  }
}

// ipadic's noun of a sound-changed spelling stands alone where the corpus shows it (一杯); one it never
// shows (一個, at ipadic's own cost) gets the counted word beside it.
TEST(NumeralWordsTest, ASoundChangeIpadicListsGetsTheCountedWordBesideItWhereTheCorpusNeverShowsIt) {
  const Matrix m = numeralMatrix();
  const std::vector<DicdataElement> base = {
      ipadicEntry(u"一", u"イチ", kNumberNounId, 1000), ipadicEntry(u"個", u"コ", kCounterId, 3000),
      ipadicEntry(u"杯", u"ハイ", kCounterId, 3000),    ipadicEntry(u"一個", u"イッコ", kGeneralNounId, 8000),
      ipadicEntry(u"一杯", u"イッパイ", kGeneralNounId, 8000),
  };
  const CorpusCounts counts = {{{u"一杯", u"イッパイ", kGeneralNounId, kGeneralNounId}, 4}};
  CorpusCostParameters corpus;
  NumeralParameters parameters;
  parameters.doubledPenalty = 200.0;
  parameters.compositeCost = -1.0;
  auto copies = [&](const std::vector<DicdataElement>& entries, std::u16string_view word) {
    return std::count_if(entries.begin(), entries.end(), [&](const auto& e) { return e.word == word && e.lcid == kNumberNounId; });
  };
  std::vector<DicdataElement> entries = base;
  addSoundChangedCounterWords(entries, m, classNames(), corpus, parameters);
  EXPECT_EQ(copies(entries, u"一個"), 0);  // no counts: ipadic's word alone
  parameters.counts = &counts;
  entries = base;
  addSoundChangedCounterWords(entries, m, classNames(), corpus, parameters);
  EXPECT_EQ(copies(entries, u"一個"), 1);
  EXPECT_EQ(copies(entries, u"一杯"), 0);
  EXPECT_EQ(find(entries, u"一個", u"イッコ"), 8000);  // ipadic's own comes first and keeps its cost
  for (const auto& e : entries) {
    if (e.word == u"一個" && e.lcid == kNumberNounId) {
      EXPECT_EQ(ipadicCost(e), 1000 + 3000 - 500 + 200);
    }
  }
}

TEST(NumeralWordsTest, CountedWordsGiveWayToACommonHomophoneTheCorpusShows) {
  const auto classes = classNames();
  auto counted = [](std::u16string word, std::u16string ruby, int cost) {
    return ipadicEntry(std::move(word), std::move(ruby), kNumberNounId, kCounterId, cost);
  };
  struct Case {
    DicdataElement e;
    int want;
  };
  const std::vector<Case> cases = {
      {counted(u"八点", u"ハッテン", 4700), 6800},  // 発展 + 500
      {ipadicEntry(u"発展", u"ハッテン", kGeneralNounId, 6300), 6300},
      {ipadicEntry(u"八天", u"ハッテン", kGeneralNounId, 5000), 5000},  // common, but never shown
      {counted(u"八件", u"ハッケン", 4700), 4700},  // 発見 is shown too seldom
      {ipadicEntry(u"発見", u"ハッケン", kGeneralNounId, 5800), 5800},
      {counted(u"一回", u"イッカイ", 4000), 4000},  // 一介 is not marked common
      {ipadicEntry(u"一介", u"イッカイ", kGeneralNounId, 3400), 3400},
      {counted(u"十点", u"ジュッテン", 9000), 9000},  // dear enough already
      {ipadicEntry(u"充填", u"ジュッテン", kGeneralNounId, 6000), 6000},
      // A composite numeral is no counted word.
      {ipadicEntry(u"二千", u"ニセン", kNumberNounId, 3500), 3500},
      {ipadicEntry(u"二銭", u"ニセン", kGeneralNounId, 3000), 3000},
      // A counted word no dictionary lists gives way to a common word shown only a few times; one
      // edict lists (三時) does not.
      {counted(u"九乗", u"クジョウ", 4700), 6300},  // 苦情 + 500
      {ipadicEntry(u"苦情", u"クジョウ", kGeneralNounId, 5800), 5800},
      {counted(u"三時", u"サンジ", 4000), 4000},
      {ipadicEntry(u"惨事", u"サンジ", kGeneralNounId, 5800), 5800},
      // ... and with a threshold of 0, to one the corpus never shows.
      {counted(u"五点", u"ゴテン", 4000), 4000},
      {ipadicEntry(u"御殿", u"ゴテン", kGeneralNounId, 5200), 5200},
  };
  std::vector<DicdataElement> entries;
  for (const auto& c : cases) entries.push_back(c.e);
  const CorpusCounts counts = {{{u"発展", u"ハッテン", kGeneralNounId, kGeneralNounId}, 15},
                               {{u"発展", u"ハッテン", kSuffixId, kSuffixId}, 10},  // counted over all ids
                               {{u"発見", u"ハッケン", kGeneralNounId, kGeneralNounId}, 19},
                               {{u"一介", u"イッカイ", kGeneralNounId, kGeneralNounId}, 50},
                               {{u"充填", u"ジュッテン", kGeneralNounId, kGeneralNounId}, 50},
                               {{u"二銭", u"ニセン", kGeneralNounId, kGeneralNounId}, 50},
                               {{u"苦情", u"クジョウ", kGeneralNounId, kGeneralNounId}, 3},
                               {{u"惨事", u"サンジ", kGeneralNounId, kGeneralNounId}, 4}};
  const std::unordered_set<std::u16string> common = {u"発展\tハッテン", u"八天\tハッテン", u"発見\tハッケン",
                                                     u"充填\tジュッテン", u"二銭\tニセン", u"苦情\tクジョウ",
                                                     u"惨事\tサンジ", u"御殿\tゴテン"};
  const std::unordered_set<std::u16string> listed = {u"八点\tハッテン", u"八件\tハッケン", u"一回\tイッカイ",
                                                     u"十点\tジュッテン", u"三時\tサンジ"};
  NumeralParameters parameters;
  parameters.wordSpellings = &listed;
  parameters.commonHomophoneMargin = -1;
  auto unchanged = entries;
  EXPECT_EQ(floorCountedWordsBelowCommonHomophones(unchanged, classes, counts, common, parameters), 0u);
  parameters.commonHomophoneMargin = 500;
  parameters.commonHomophoneSeen = 20;
  parameters.unlistedHomophoneSeen = 1;
  EXPECT_EQ(floorCountedWordsBelowCommonHomophones(entries, classes, counts, common, parameters), 2u);
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(ipadicCost(entries[i]), cases[i].want) << i;
  auto fresh = [&] {
    entries.clear();
    for (const auto& c : cases) entries.push_back(c.e);
  };
  // At 0 the unshown 御殿 counts too.
  fresh();
  parameters.unlistedHomophoneSeen = 0;
  EXPECT_EQ(floorCountedWordsBelowCommonHomophones(entries, classes, counts, common, parameters), 3u);
  EXPECT_EQ(ipadicCost(entries[entries.size() - 2]), 5700);
  // Off, every counted word needs the common sighting count: 九乗 stays.
  fresh();
  parameters.unlistedHomophoneSeen = -1;
  EXPECT_EQ(floorCountedWordsBelowCommonHomophones(entries, classes, counts, common, parameters), 1u);
  EXPECT_EQ(ipadicCost(entries[entries.size() - 6]), 4700);
}

TEST(NumeralWordsTest, CountsTheCorpusWritesInDigitsComeInDigitsFirst) {
  auto classes = classNames();
  constexpr int kPlaceId = 1293;
  classes[kPlaceId] = u"名詞,固有名詞,地域,一般,*,*,*";
  auto counted = [](std::u16string word, std::u16string ruby, int cost) {
    return ipadicEntry(std::move(word), std::move(ruby), kNumberNounId, kCounterId, cost);
  };
  struct Case {
    DicdataElement e;
    int want;                   // the kanji entry's cost after
    std::u16string twin = u"";  // the digit spelling added, if any
    int twinCost = 0;
  };
  // The numeral and counter side by side: 三 4000 + 人 (or 時) 3000 - 500 = 6500.
  const std::vector<Case> cases = {
      {counted(u"三人", u"サンニン", 6000), 6500, u"3人", 6000},
      {counted(u"三人", u"ミタリ", 6000), 6000},          // not the Sino-Japanese reading
      {counted(u"二人", u"フタリ", 5000), 5000},          // a word of its own
      {counted(u"四日", u"ヨッカ", 5000), 5000},          // so is the native 四日
      {counted(u"四時", u"ヨジ", 5000), 5500, u"4時", 5000},
      {counted(u"六本", u"ロッポン", 5000), 5500, u"6本", 5000},  // a sound change
      {counted(u"一本", u"イッポン", 5000), 5000},        // 一 stands in words of its own
      {counted(u"十本", u"ジュッポン", 5000), 5000},      // so does 十
      {counted(u"二重", u"ニジュウ", 5000), 5000},        // text writes 二重 in kanji
      {counted(u"五匹", u"ゴヒキ", 5000), 5000},          // too few sightings to tell
      {ipadicEntry(u"二時", u"ニジ", kGeneralNounId, 4000), 4500, u"2時", 4000},  // edict's noun
      {ipadicEntry(u"三本", u"サンボン", kPlaceId, 4000), 4000},  // a place name
      // Dearer than the numeral and counter side by side: the twin comes below those.
      {counted(u"三時", u"サンジ", 9000), 9500, u"3時", 6000},
  };
  std::vector<DicdataElement> entries = {ipadicEntry(u"三", u"サン", kNumberNounId, 4000),
                                         ipadicEntry(u"人", u"ニン", kCounterId, 3000),
                                         ipadicEntry(u"時", u"ジ", kCounterId, 3000)};
  constexpr size_t kFirst = 3;  // where the cases begin
  for (const auto& c : cases) entries.push_back(c.e);
  const auto matrix = numeralMatrix();
  const std::unordered_map<std::u16string, std::pair<uint64_t, uint64_t>> counterDigits = {
      {u"人", {96, 14}}, {u"時", {25, 0}}, {u"本", {105, 10}}, {u"重", {12, 189}}, {u"匹", {3, 1}}};
  NumeralParameters parameters;
  auto unchanged = entries;
  EXPECT_EQ(addDigitCountedWords(unchanged, matrix, classes, parameters), 0u);  // no table
  parameters.counterDigits = &counterDigits;
  parameters.kanjiCountedPenalty = -1;
  EXPECT_EQ(addDigitCountedWords(unchanged, matrix, classes, parameters), 0u);  // off
  parameters.kanjiCountedPenalty = 500;
  const size_t before = entries.size();
  const auto twins = static_cast<size_t>(std::count_if(cases.begin(), cases.end(), [](const Case& c) { return !c.twin.empty(); }));
  ASSERT_EQ(addDigitCountedWords(entries, matrix, classes, parameters), twins);
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(ipadicCost(entries[i + kFirst]), cases[i].want) << i;
  for (const auto& c : cases) {
    if (c.twin.empty()) continue;
    const auto twin = std::find_if(entries.begin() + static_cast<std::ptrdiff_t>(before), entries.end(),
                                   [&](const DicdataElement& e) { return e.word == c.twin; });
    ASSERT_NE(twin, entries.end()) << toUtf8(c.twin);
    EXPECT_EQ(twin->ruby, c.e.ruby);
    EXPECT_EQ(twin->lcid, c.e.lcid);
    EXPECT_EQ(twin->rcid, c.e.rcid);
    EXPECT_EQ(ipadicCost(*twin), c.twinCost) << toUtf8(c.twin);
  }
  // Run again, it adds no second twin.
  EXPECT_EQ(addDigitCountedWords(entries, matrix, classes, parameters), 0u);
}

TEST(NumeralWordsTest, ReadsTheCounterDigitTableAndRefusesBadRows) {
  TempDir dir;
  writeBytes(dir.path() / "ok.tsv", "# counter\tdigits\tkanji\n人\t96\t14\n\n時間\t23\t0\r\n");
  const auto table = readCounterDigits(dir.path() / "ok.tsv");
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table.at(u"人"), std::make_pair(uint64_t{96}, uint64_t{14}));
  EXPECT_EQ(table.at(u"時間"), std::make_pair(uint64_t{23}, uint64_t{0}));
  const std::pair<const char*, const char*> bad[] = {
      {"人\t96\n", "not a counter row"},      {"\t96\t14\n", "empty counter"},
      {"人\t9x\t14\n", "bad count"},         {"人\t96\t-1\n", "bad count"},
      {"人\t96\t\n", "bad count"},           {"人\t96\t14\n人\t1\t1\n", "listed twice"},
  };
  for (const auto& [row, message] : bad) {
    writeBytes(dir.path() / "bad.tsv", std::string("# counter\n") + row);
    try {
      readCounterDigits(dir.path() / "bad.tsv");
      ADD_FAILURE() << row;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("bad.tsv:"), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(readCounterDigits(dir.path() / "missing.tsv"), std::runtime_error);
}

}  // namespace
}  // namespace kanakanji::ipadic
