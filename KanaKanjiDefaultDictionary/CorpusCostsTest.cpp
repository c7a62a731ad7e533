#include "KanaKanjiDefaultDictionary/CorpusCosts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

#include <fmt/format.h>

#include "ConverterUtils/TextEncoding.h"
#include "KanaKanjiDefaultDictionary/IpadicImporter.h"
#include "KanaKanjiDefaultDictionary/IpadicMapping.h"
#include "KanaKanjiDefaultDictionary/testdata/IpadicEntries.h"
#include "KanaKanjiEngine/DictionaryStore/testdata/DictionaryTestSupport.h"

namespace kanakanji::ipadic {
namespace {

using kanakanji::testing::ipadicCost;
using kanakanji::testing::ipadicEntry;
using kanakanji::testing::TempDir;
using kanakanji::testing::writeBytes;

TEST(CorpusCostsTest, ReadsTheTableAndRejectsMalformedRows) {
  TempDir dir;
  writeBytes(dir.path() / "ok.tsv", "# comment\n関数\tカンスウ\t1285\t1285\t12\nかんすう\tかんすう\t1285\t1285\t1\n関数\tカンスウ\t1285\t1285\t3\n");
  const CorpusCounts counts = readCorpusCounts(dir.path() / "ok.tsv");
  ASSERT_EQ(counts.size(), 2u);
  // Repeated rows add up; hiragana readings are filed under katakana like the importer's.
  EXPECT_EQ(counts.at(CorpusCountKey{u"関数", u"カンスウ", 1285, 1285}), 15u);
  EXPECT_EQ(counts.at(CorpusCountKey{u"かんすう", u"カンスウ", 1285, 1285}), 1u);
  for (const char* bad : {"関数\tカンスウ\t1285\t1285\n", "関数\tカンスウ\t1285\t1285\tx\n", "関数\tカンスウ\t1316\t1285\t1\n",
                          "\tカンスウ\t1285\t1285\t1\n", "関数\tカンスウ\t1285\t1285\t1\textra\n", "関数\tカンスウ\t-1\t1285\t1\n"}) {
    writeBytes(dir.path() / "bad.tsv", std::string("# header\n") + bad);
    EXPECT_THROW(readCorpusCounts(dir.path() / "bad.tsv"), std::runtime_error) << bad;
  }
  EXPECT_THROW(readCorpusCounts(dir.path() / "missing.tsv"), std::runtime_error);
}

TEST(CorpusCostsTest, CountsReorderHomophonesAndLeaveUnshownReadingsAlone) {
  // ipadic prefers 巻数 over 関数; the corpus shows only 関数, and 形状 more often than 計上.
  std::vector<DicdataElement> entries = {ipadicEntry(u"巻数", u"カンスウ", 10, 4000), ipadicEntry(u"関数", u"カンスウ", 10, 5000),
                                         ipadicEntry(u"計上", u"ケイジョウ", 10, 4000), ipadicEntry(u"形状", u"ケイジョウ", 10, 4500),
                                         ipadicEntry(u"山", u"ヤマ", 10, 3000), ipadicEntry(u"関数", u"カンスウ", 20, 5000)};
  CorpusCounts counts;
  counts[{u"関数", u"カンスウ", 10, 10}] = 50;
  counts[{u"形状", u"ケイジョウ", 10, 10}] = 40;
  counts[{u"計上", u"ケイジョウ", 10, 10}] = 2;
  counts[{u"無い語", u"ナイゴ", 10, 10}] = 7;  // not in the dictionary: ignored
  CorpusCostParameters parameters{0.7, 700.0, 5000.0};
  parameters.corpusCountPrior = 0.0;  // the full share at every count keeps the class average exact
  const CorpusCostReport report = applyCorpusCounts(entries, counts, parameters);
  EXPECT_EQ(report.seen, 3u);
  EXPECT_EQ(report.penalised, 2u);  // 巻数, and 関数 of the other id
  EXPECT_EQ(report.tokens, 92u);
  EXPECT_LT(ipadicCost(entries[1]), ipadicCost(entries[0]));
  EXPECT_LT(ipadicCost(entries[3]), ipadicCost(entries[2]));
  EXPECT_EQ(ipadicCost(entries[0]), 9000);
  EXPECT_EQ(ipadicCost(entries[4]), 3000);  // a reading the corpus never shows keeps ipadic's cost
  EXPECT_EQ(ipadicCost(entries[5]), 10000);
  // The class average weighted by the counts is ipadic's: only the spread comes from the corpus.
  const double before = (50.0 * 5000 + 40.0 * 4500 + 2.0 * 4000) / 92.0;
  const double after = (50.0 * ipadicCost(entries[1]) + 40.0 * ipadicCost(entries[3]) + 2.0 * ipadicCost(entries[2])) / 92.0;
  EXPECT_NEAR(after, before, 1.0);
}

TEST(CorpusCostsTest, AnUnseenWordReadLikeAShownWordAndAParticleGetsDearer) {
  // 今日 is shown, 教派 never: キョウハ reads as 今日|は. 期間 is not shown, so 器官が keeps its cost;
  // 今日ネ ends in a kana that is no particle.
  std::vector<DicdataElement> entries = {ipadicEntry(u"今日", u"キョウ", 10, 3000), ipadicEntry(u"教派", u"キョウハ", 10, 5000),
                                         ipadicEntry(u"器官が", u"キカンガ", 10, 5000), ipadicEntry(u"今日ネ", u"キョウネ", 10, 5000)};
  CorpusCounts counts;
  counts[{u"今日", u"キョウ", 10, 10}] = 20;
  CorpusCostParameters parameters;
  parameters.unseenParticleSplitPenalty = 4000.0;
  const CorpusCostReport report = applyCorpusCounts(entries, counts, parameters);
  EXPECT_EQ(report.penalised, 1u);
  EXPECT_EQ(ipadicCost(entries[1]), 9000);
  EXPECT_EQ(ipadicCost(entries[2]), 5000);
  EXPECT_EQ(ipadicCost(entries[3]), 5000);
  std::vector<DicdataElement> off = {ipadicEntry(u"今日", u"キョウ", 10, 3000), ipadicEntry(u"教派", u"キョウハ", 10, 5000)};
  parameters.unseenParticleSplitPenalty = -1.0;
  applyCorpusCounts(off, counts, parameters);
  EXPECT_EQ(ipadicCost(off[1]), 5000);
}

TEST(CorpusCostsTest, AnUnseenVerbFormThatBreaksUpAShownWordBeforeAnEndingGetsDearer) {
  // The corpus shows すべて (noun) and 見る; スベ|テ reads as すべて.
  const CorpusCounts counts{{{u"すべて", u"スベテ", 1, 1}, 50u}, {{u"見る", u"ミル", 2, 2}, 30u}};
  struct Case {
    const char* what;
    DicdataElement word;
    int cost;
  };
  const Case cases[] = {
      {"an unseen verb form and て read as a shown word", ipadicEntry(u"総べ", u"スベ", 2, 5000), 8000},
      {"an unseen adjective form and た", ipadicEntry(u"酢べ", u"スベ", 3, 5000), 8000},
      {"a noun is left to the other rules", ipadicEntry(u"洲部", u"スベ", 1, 5000), 5000},
      {"ル is no ending", ipadicEntry(u"観", u"ミ", 2, 5000), 5000},
  };
  CorpusCostParameters parameters;
  parameters.classNames = {u"BOS/EOS", u"名詞,一般,*,*,*,*,*", u"動詞,自立,*,*,一段,連用形,*", u"形容詞,自立,*,*,形容詞・アウオ段,連用タ接続,*"};
  parameters.unseenFormSplitPenalty = 3000.0;
  parameters.corpusCountPrior = 0.0;
  for (const auto& c : cases) {
    std::vector<DicdataElement> entries = {ipadicEntry(u"すべて", u"スベテ", 1, 3000), ipadicEntry(u"見る", u"ミル", 2, 3000), c.word};
    applyCorpusCounts(entries, counts, parameters);
    EXPECT_EQ(ipadicCost(entries[2]), c.cost) << c.what;
    parameters.unseenFormSplitPenalty = -1.0;
    entries = {ipadicEntry(u"すべて", u"スベテ", 1, 3000), c.word};
    applyCorpusCounts(entries, counts, parameters);
    EXPECT_EQ(ipadicCost(entries[1]), 5000) << c.what << ", off";
    parameters.unseenFormSplitPenalty = 3000.0;
  }
}

TEST(CorpusCostsTest, NoCountsChangeNothing) {
  std::vector<DicdataElement> entries = {ipadicEntry(u"巻数", u"カンスウ", 10, 4000)};
  const CorpusCostReport report = applyCorpusCounts(entries, {});
  EXPECT_EQ(report.seen + report.penalised, 0u);
  EXPECT_EQ(ipadicCost(entries[0]), 4000);
}

TEST(CorpusCostsTest, ParticlesAtThePhraseStartCostWhatTheyCostAfterANoun) {
  TempDir dir;
  // EUC-JP: "0 BOS/EOS,...", "12 助詞,格助詞", "13 名詞,一般", "14 助詞,格助詞", a line without an id.
  writeBytes(dir.path() / "left-id.def",
             "0 BOS/EOS,*,*\n12 \xbd\xf5\xbb\xec,\xb3\xca\xbd\xf5\xbb\xec\n13 \xcc\xbe\xbb\xec,\xb0\xec\xc8\xcc\n"
             "14 \xbd\xf5\xbb\xec,\xb3\xca\xbd\xf5\xbb\xec\nx \xbd\xf5\xbb\xec\n");
  const std::vector<int> particles = readLeftIdsOfClass(dir.path() / "left-id.def", u"助詞");
  EXPECT_EQ(particles, (std::vector<int>{12, 14}));
  EXPECT_THROW(readLeftIdsOfClass(dir.path() / "missing.def", u"助詞"), std::runtime_error);

  Matrix m;
  m.rows = m.columns = kContextIdCount;
  m.costs.assign(static_cast<size_t>(kContextIdCount) * kContextIdCount, 0);
  auto at = [&](int r, int c) -> int16_t& { return m.costs[static_cast<size_t>(r) * kContextIdCount + c]; };
  at(0, 12) = 3000, at(kGeneralNounId, 12) = 100;  // dear at the start, cheap after a noun
  at(0, 14) = 50, at(kGeneralNounId, 14) = 100;    // already cheap at the start
  at(0, 13) = 3000;                                // not a particle
  CorpusCostParameters parameters;
  parameters.phraseInitialParticle = -1.0;
  EXPECT_EQ(openPhraseStarts(m, particles, parameters.phraseInitialParticle), 0u);
  parameters.phraseInitialParticle = 200.0;
  EXPECT_EQ(openPhraseStarts(m, particles, parameters.phraseInitialParticle), 1u);
  EXPECT_EQ(m.cost(0, 12), 300);
  EXPECT_EQ(m.cost(0, 14), 50);
  EXPECT_EQ(m.cost(0, 13), 3000);
  EXPECT_EQ(m.cost(kGeneralNounId, 12), 100);
}

TEST(CorpusCostsTest, DependentNounsAtThePhraseStartCostWhatTheyCostAfterANoun) {
  TempDir dir;
  // EUC-JP: "20 名詞,非自立,副詞可能", "21 名詞,非自立,一般", "22 名詞,副詞可能".
  writeBytes(dir.path() / "left-id.def",
             "20 \xcc\xbe\xbb\xec,\xc8\xf3\xbc\xab\xce\xa9,\xc9\xfb\xbb\xec\xb2\xc4\xc7\xbd\n"
             "21 \xcc\xbe\xbb\xec,\xc8\xf3\xbc\xab\xce\xa9,\xb0\xec\xc8\xcc\n"
             "22 \xcc\xbe\xbb\xec,\xc9\xfb\xbb\xec\xb2\xc4\xc7\xbd\n");
  const std::vector<int> ids = readLeftIdsOfClass(dir.path() / "left-id.def", u"名詞,非自立,副詞可能");
  ASSERT_EQ(ids, (std::vector<int>{20}));
  EXPECT_EQ(readLeftIdsOfClass(dir.path() / "left-id.def", u"名詞,非自立"), (std::vector<int>{20, 21}));

  Matrix m;
  m.rows = m.columns = kContextIdCount;
  m.costs.assign(static_cast<size_t>(kContextIdCount) * kContextIdCount, 0);
  auto at = [&](int r, int c) -> int16_t& { return m.costs[static_cast<size_t>(r) * kContextIdCount + c]; };
  at(0, 20) = 2991, at(kGeneralNounId, 20) = 417;  // ipadic's 以下: dear at the start, cheap after a noun
  at(0, 21) = 2500;                                // another class keeps its cost
  EXPECT_EQ(openPhraseStarts(m, ids, -1.0), 0u);
  EXPECT_EQ(m.cost(0, 20), 2991);
  EXPECT_EQ(openPhraseStarts(m, ids, 0.0), 1u);
  EXPECT_EQ(m.cost(0, 20), 417);
  EXPECT_EQ(m.cost(0, 21), 2500);
  EXPECT_EQ(openPhraseStarts(m, ids, 0.0), 0u);  // never raised, and done once
  // After another class: する's し, dear at the start, cheap after a suru noun (22 here).
  at(0, 21) = -744, at(22, 21) = -5350, at(kGeneralNounId, 21) = 0;
  EXPECT_EQ(openPhraseStarts(m, {21}, 1000.0, 22), 1u);
  EXPECT_EQ(m.cost(0, 21), -4350);
  EXPECT_EQ(openPhraseStarts(m, {21}, 0.0, kContextIdCount), 0u);  // no such class: nothing
}

TEST(CorpusCostsTest, ASentenceFinalParticleTakesItsEndConnectionIntoItsCost) {
  // Ids: 1 and 2 sentence-final particles, 3 a noun; column 0 is the end of the sentence.
  Matrix m;
  m.rows = m.columns = 4;
  m.costs.assign(16, 0);
  auto at = [&](int r, int c) -> int16_t& { return m.costs[static_cast<size_t>(r) * 4 + c]; };
  at(1, 0) = -2800, at(1, 3) = 500, at(1, 2) = 32000;  // cheap into the end; the move saturates at int16
  at(2, 0) = 100, at(2, 3) = 700;                       // dear into the end: nothing to move
  at(3, 0) = -500, at(3, 1) = 40;                       // not a final particle
  const std::vector<DicdataElement> before = {ipadicEntry(u"の", u"ノ", 1, 8222), ipadicEntry(u"よ", u"ヨ", 2, 5000),
                                              ipadicEntry(u"板", u"イタ", 3, 4800)};
  const std::vector<int> finals = {1, 2};
  auto entries = before;
  auto unchanged = m;
  EXPECT_EQ(moveEndConnections(entries, unchanged, finals, 0.0), 0u);
  EXPECT_EQ(unchanged.costs, m.costs);
  EXPECT_EQ(moveEndConnections(entries, m, finals, 1.0), 1u);
  // At the end (no connection charged) の costs what ipadic's matrix makes it cost there; before a
  // word, as before: 8222 - 2800 + (500 + 2800).
  EXPECT_EQ(ipadicCost(entries[0]), 8222 - 2800);
  EXPECT_EQ(m.cost(1, 3), 500 + 2800);
  EXPECT_EQ(m.cost(1, 2), 32767);
  EXPECT_EQ(m.cost(1, 0), -2800);
  EXPECT_EQ(ipadicCost(entries[1]), 5000);
  EXPECT_EQ(m.cost(2, 3), 700);
  EXPECT_EQ(ipadicCost(entries[2]), 4800);
  EXPECT_EQ(m.cost(3, 1), 40);
  // Half the share moves half.
  entries = before;
  m.costs.assign(16, 0);
  at(1, 0) = -2800, at(1, 3) = 500;
  EXPECT_EQ(moveEndConnections(entries, m, finals, 0.5), 1u);
  EXPECT_EQ(ipadicCost(entries[0]), 8222 - 1400);
  EXPECT_EQ(m.cost(1, 3), 500 + 1400);
}

TEST(CorpusCostsTest, OnlyTheFormsBeforeTaTeNaiAndUCannotEndAPhrase) {
  const struct {
    std::u16string_view className;
    bool bound;
  } cases[] = {
      {u"動詞,自立,*,*,五段・バ行,連用タ接続,*", true},      // 並ん of 並んで
      {u"動詞,自立,*,*,五段・カ行イ音便,未然形,*", true},    // 書か of 書かない
      {u"動詞,自立,*,*,サ変・スル,未然レル接続,する", true},  // さ of される
      {u"助動詞,*,*,*,特殊・デス,未然ウ接続,です", true},    // でしょ of でしょう
      {u"助動詞,*,*,*,特殊・タ,仮定形,た", false},           // たら ends 雨が降ったら
      {u"動詞,自立,*,*,五段・カ行イ音便,連用形,*", false},   // 書き, 書き終えた
      {u"動詞,自立,*,*,一段,基本形,*", false},
      {u"名詞,一般,*,*,*,*,*", false},
      {u"助動詞,*,*,*,特殊・タ", false},                    // a name cut short
  };
  for (const auto& c : cases) EXPECT_EQ(cannotEndPhrase(c.className), c.bound) << toUtf8(c.className);
}

TEST(CorpusCostsTest, AFormThatCannotEndAPhrasePaysOnlyAtItsEnd) {
  // Ids: 1 a bound form, 2 a noun; column 0 is the end of the sentence.
  Matrix m;
  m.rows = m.columns = 3;
  m.costs = {0, 100, 200, -300, -5000, 32000, 400, 500, 600};
  const std::vector<DicdataElement> before = {ipadicEntry(u"並ん", u"ナラン", 1, 8000),
                                              ipadicEntry(u"並", u"ナミ", 2, 6000),
                                              ipadicEntry(u"苅ん", u"カラン", 1, 14000)};
  auto entries = before;
  auto unchanged = m;
  EXPECT_EQ(chargeBoundPhraseEnds(entries, unchanged, {1}, 0.0), 0u);
  EXPECT_EQ(unchanged.costs, m.costs);
  EXPECT_EQ(chargeBoundPhraseEnds(entries, m, {1, 0, 7}, 2000.0), 1u);  // the start and ids outside the matrix stay
  // Before another word 並ん costs what it did (8000 - 5000); at the end it pays the 2000.
  EXPECT_EQ(ipadicCost(entries[0]), 10000);
  EXPECT_EQ(m.cost(1, 1), -7000);
  EXPECT_EQ(m.cost(1, 2), 30000);
  EXPECT_EQ(m.cost(1, 0), -300);
  EXPECT_EQ(ipadicCost(entries[1]), 6000);
  EXPECT_EQ(m.cost(2, 1), 500);
  EXPECT_EQ(m.cost(0, 1), 100);
  // A rare form goes past the engine's cut rather than closer to its rivals.
  EXPECT_EQ(ipadicCost(entries[2]), 16000);
}

TEST(CorpusCostsTest, ADependentVerbOfTeCostsWhatItDidOnlyAfterTe) {
  // Ids: 0 the start, 1 a verb's 連用形, 2 て, 3 the dependent 一段 verbs, 4 their clipped いる, 5 a noun.
  const std::vector<std::u16string> classes = {u"BOS/EOS", u"動詞,自立,*,*,五段・カ行イ音便,連用形,*",
                                               u"助詞,接続助詞,*,*,*,*,て", u"動詞,非自立,*,*,一段,連用形,*",
                                               u"動詞,非自立,*,*,一段,基本形,る", u"名詞,一般,*,*,*,*,*"};
  Matrix m;
  m.rows = m.columns = 6;
  m.costs.assign(36, 100);
  std::vector<DicdataElement> entries = {ipadicEntry(u"い", u"イ", 3, 9000), ipadicEntry(u"続け", u"ツヅケ", 3, 11000),
                                         ipadicEntry(u"る", u"ル", 4, 16000), ipadicEntry(u"引き", u"ヒキ", 5, 6000)};
  const Matrix before = m;
  const auto original = entries;
  auto path = [&](const Matrix& mx, const std::vector<DicdataElement>& es, int prev, size_t word) {
    return mx.cost(prev, es[word].lcid) + ipadicCost(es[word]);
  };
  auto unchanged = entries;
  auto same = m;
  EXPECT_EQ(bindTeOnlyVerbs(unchanged, same, classes, 0.0), 0u);
  EXPECT_EQ(same.costs, m.costs);
  EXPECT_EQ(bindTeOnlyVerbs(entries, m, classes, 2500.0), 1u);  // 続け alone
  EXPECT_EQ(path(m, entries, 2, 0), path(before, original, 2, 0));          // て|い
  EXPECT_EQ(path(m, entries, 2, 2), path(before, original, 2, 2));          // て|る
  EXPECT_EQ(path(m, entries, 1, 1), path(before, original, 1, 1));          // 読み|続け
  EXPECT_EQ(path(m, entries, 1, 0), path(before, original, 1, 0) + 2500);   // 引き|い
  EXPECT_EQ(path(m, entries, 1, 2), path(before, original, 1, 2) + 2500);   // 引き|る
  EXPECT_EQ(path(m, entries, 0, 0), path(before, original, 0, 0));          // い at the start
  EXPECT_EQ(ipadicCost(entries[0]), 9000);  // a word near the engine's cut of dear words is not made dearer
  EXPECT_EQ(ipadicCost(entries[3]), 6000);
  EXPECT_EQ(m.cost(1, 5), 100);  // other classes keep their connections
}

TEST(CorpusCostsTest, AVolitionalStemPaysWhereAFarMoreCommonVerbReadsAsItWithU) {
  // Ids: 1 a verb's volitional stem, 2 a verb's plain form, 3 a noun.
  const std::vector<std::u16string> classes = {u"BOS/EOS", u"動詞,自立,*,*,五段・サ行,未然ウ接続,*",
                                               u"動詞,自立,*,*,五段・ワ行促音便,基本形,*", u"名詞,一般,*,*,*,*,*"};
  GeneralCosts unidic = {{{u"刺そ", u"サソ", 1}, 6900}, {{u"誘う", u"サソウ", 2}, 4243},
                         {{u"作ろ", u"ツクロ", 1}, 6167}, {{u"繕う", u"ツクロウ", 2}, 6350},
                         {{u"押そ", u"オソ", 1}, 7878}, {{u"襲う", u"オソウ", 2}, 6571},
                         {{u"行こ", u"イコ", 1}, 4406}, {{u"いこう", u"イコウ", 2}, 2180},
                         {{u"お層", u"オソウ", 3}, 1000}};
  std::vector<DicdataElement> entries = {
      ipadicEntry(u"刺そ", u"サソ", 1, 8000), ipadicEntry(u"誘う", u"サソウ", 2, 8900),
      ipadicEntry(u"作ろ", u"ツクロ", 1, 8000), ipadicEntry(u"繕う", u"ツクロウ", 2, 9000),
      ipadicEntry(u"押そ", u"オソ", 1, 8000), ipadicEntry(u"襲う", u"オソウ", 2, 8800),
      ipadicEntry(u"行こ", u"イコ", 1, 7000), ipadicEntry(u"いこう", u"イコウ", 2, 9000),
      ipadicEntry(u"お層", u"オソウ", 3, 6000)};
  CorpusCostParameters parameters;
  parameters.generalCosts = &unidic;
  auto off = entries;
  parameters.volitionalStemCharge = 0.0;
  EXPECT_EQ(chargeVolitionalStems(off, classes, parameters), 0u);
  parameters.volitionalStemCharge = 3000.0;
  parameters.volitionalRivalMargin = 2000.0;
  EXPECT_EQ(chargeVolitionalStems(entries, classes, parameters), 1u);
  EXPECT_EQ(ipadicCost(entries[0]), 11000);  // 誘う is 2657 more common than 刺そ
  EXPECT_EQ(ipadicCost(entries[1]), 8900);   // the verb itself keeps its cost
  EXPECT_EQ(ipadicCost(entries[2]), 8000);   // 繕う is the rarer
  EXPECT_EQ(ipadicCost(entries[4]), 8000);   // 襲う is more common by less than the margin; a noun is no rival
  EXPECT_EQ(ipadicCost(entries[6]), 7000);   // nor a kana spelling (いこう)
  parameters.volitionalRivalMargin = 1000.0;
  auto wider = off;
  EXPECT_EQ(chargeVolitionalStems(wider, classes, parameters), 2u);
  EXPECT_EQ(ipadicCost(wider[4]), 11000);
}

TEST(CorpusCostsTest, KatakanaWordsTheDictionaryLacksAreAddedAsGeneralNouns) {
  std::vector<DicdataElement> entries = {ipadicEntry(u"ソース", u"ソース", kGeneralNounId, 3000),
                                         ipadicEntry(u"遺恨", u"イコン", kGeneralNounId, 6000)};
  CorpusCounts counts;
  counts[{u"ソース", u"ソース", kGeneralNounId, kGeneralNounId}] = 20;
  counts[{u"アイコン", u"アイコン", kGeneralNounId, kGeneralNounId}] = 20;
  counts[{u"ーアイ", u"ーアイ", kGeneralNounId, kGeneralNounId}] = 20;     // starts with the long vowel mark
  counts[{u"アイコン", u"アイコン", kNumberNounId, kNumberNounId}] = 20;   // not a general noun
  counts[{u"漢字", u"カンジ", kGeneralNounId, kGeneralNounId}] = 20;       // a compound: added only when asked
  CorpusCostParameters parameters{0.7, 700.0, 5000.0};
  parameters.newKatakanaPenalty = -1.0;
  parameters.newCompoundPenalty = -1.0;
  std::vector<DicdataElement> off = entries;
  EXPECT_EQ(applyCorpusCounts(off, counts, parameters).added, 0u);
  EXPECT_EQ(off.size(), 2u);
  parameters.newKatakanaPenalty = 400.0;
  const CorpusCostReport report = applyCorpusCounts(entries, counts, parameters);
  ASSERT_EQ(report.added, 1u);
  ASSERT_EQ(entries.size(), 3u);
  const DicdataElement& added = entries[2];
  EXPECT_EQ(added.word, u"アイコン");
  EXPECT_EQ(added.ruby, u"アイコン");
  EXPECT_EQ(added.lcid, kGeneralNounId);
  // As often as ソース, so the class's corpus cost for that count plus the penalty.
  const double corpus = (3000.0 + 700.0 * std::log(20.0)) - 700.0 * std::log(20.0);
  EXPECT_EQ(ipadicCost(added), static_cast<int>(std::lround(corpus + 400.0)));
}

TEST(CorpusCostsTest, KanjiCompoundsTheDictionaryLacksAreAddedWhenAsked) {
  std::vector<DicdataElement> entries = {ipadicEntry(u"日", u"ニチ", kGeneralNounId, 3000)};
  CorpusCounts counts;
  counts[{u"日", u"ニチ", kGeneralNounId, kGeneralNounId}] = 20;
  counts[{u"日時", u"ニチジ", kGeneralNounId, kGeneralNounId}] = 20;
  counts[{u"日々", u"ヒビ", kGeneralNounId, kGeneralNounId}] = 20;
  counts[{u"々日", u"ニチ", kGeneralNounId, kGeneralNounId}] = 20;   // the iteration mark cannot lead
  counts[{u"日時", u"にちじ", kGeneralNounId, kGeneralNounId}] = 20;  // a reading not in katakana
  counts[{u"日本", u"ニッポン", kNumberNounId, kNumberNounId}] = 20;   // not a general noun
  CorpusCostParameters parameters{0.7, 700.0, 5000.0};
  parameters.newKatakanaPenalty = -1.0;
  parameters.newCompoundPenalty = 1000.0;
  const CorpusCostReport report = applyCorpusCounts(entries, counts, parameters);
  ASSERT_EQ(report.added, 2u);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].word + u"/" + entries[2].word, u"日々/日時");
  EXPECT_EQ(entries[2].ruby, u"ニチジ");
  EXPECT_EQ(ipadicCost(entries[2]), 4000);  // as often as 日, whose corpus cost is 3000, plus the penalty
}

TEST(CorpusCostsTest, AWordOfKanjiAndKanaTheAnalysisCutCountsForItsEntryOrItsListing) {
  // MeCab cuts 並べ替え (ipadic's, a suru noun) into 並べ|替え and 貼り付け (edict's) into 貼り|付け; the
  // counts join the pieces again under the general noun's ids.
  constexpr int kSuruNounId = 1283;
  constexpr int kVerbStemId = 788;
  std::vector<std::u16string> classes(kContextIdCount, u"*");
  classes[kGeneralNounId] = u"名詞,一般,*,*,*,*,*";
  classes[kSuruNounId] = u"名詞,サ変接続,*,*,*,*,*";
  classes[kVerbStemId] = u"動詞,自立,*,*,五段・ラ行,連用形,*";
  const std::vector<DicdataElement> ipadic = {ipadicEntry(u"並べ替え", u"ナラベカエ", kSuruNounId, 9000),
                                              ipadicEntry(u"貼り", u"ハリ", kVerbStemId, 6000),
                                              ipadicEntry(u"日", u"ニチ", kGeneralNounId, 3000)};
  CorpusCounts counts;
  counts[{u"日", u"ニチ", kGeneralNounId, kGeneralNounId}] = 20;
  counts[{u"並べ替え", u"ナラベカエ", kGeneralNounId, kGeneralNounId}] = 20;
  counts[{u"貼り付け", u"ハリツケ", kGeneralNounId, kGeneralNounId}] = 20;
  counts[{u"貼り付け", u"ハリヅケ", kGeneralNounId, kGeneralNounId}] = 20;  // a reading nobody lists
  counts[{u"章見出し", u"アキラミダシ", kGeneralNounId, kGeneralNounId}] = 20;  // a spelling nobody lists
  counts[{u"貼り", u"ハリ", kGeneralNounId, kGeneralNounId}] = 20;  // the verb stem is no noun entry
  const ListedSpellings listed = {{u"貼り付け", {{u"ハリツケ", kSuruNounId, kSuruNounId}}}};
  CorpusCostParameters parameters{0.7, 700.0, 5000.0};
  parameters.newKatakanaPenalty = -1.0;
  parameters.newCompoundPenalty = 0.0;
  parameters.classNames = classes;
  for (const bool withListing : {false, true}) {
    parameters.listedCompounds = withListing ? &listed : nullptr;
    auto entries = ipadic;
    const CorpusCostReport report = applyCorpusCounts(entries, counts, parameters);
    // 並べ替え is seen as often as 日 in its own class, whose only sighting it is: its class's average.
    EXPECT_EQ(ipadicCost(entries[0]), 9000) << withListing;
    EXPECT_EQ(report.seen, 2u) << withListing;
    EXPECT_EQ(ipadicCost(entries[1]), 6000) << withListing;
    ASSERT_EQ(entries.size(), withListing ? 4u : 3u) << withListing;
    if (withListing) {
      // Added in the listed class, as often as 日: the general nouns' corpus cost for its count.
      EXPECT_EQ(entries[3].word + u"/" + entries[3].ruby, u"貼り付け/ハリツケ");
      EXPECT_EQ(entries[3].lcid, kSuruNounId);
      EXPECT_EQ(entries[3].rcid, kSuruNounId);
      EXPECT_EQ(ipadicCost(entries[3]), 3000);
    }
  }
}

TEST(CorpusCostsTest, AWordTheCountsAddShowsItsReadingSoItsRareHomophonesAreUnseen) {
  // 狂態 at ipadic's cost; the corpus shows 筐体, which ipadic lacks, under the same reading.
  const std::vector<DicdataElement> ipadic = {ipadicEntry(u"狂態", u"キョウタイ", kGeneralNounId, 5622),
                                              ipadicEntry(u"日", u"ニチ", kGeneralNounId, 3000)};
  CorpusCounts counts;
  counts[{u"日", u"ニチ", kGeneralNounId, kGeneralNounId}] = 20;
  counts[{u"筐体", u"キョウタイ", kGeneralNounId, kGeneralNounId}] = 5;
  CorpusCostParameters parameters{0.7, 700.0, 5000.0};
  parameters.newKatakanaPenalty = -1.0;
  parameters.unseenParticleSplitPenalty = -1.0;
  for (const double compoundPenalty : {0.0, -1.0}) {
    parameters.newCompoundPenalty = compoundPenalty;
    auto entries = ipadic;
    applyCorpusCounts(entries, counts, parameters);
    // Added, 筐体 shows the reading; not added, nothing does.
    EXPECT_EQ(ipadicCost(entries[0]), compoundPenalty >= 0.0 ? 5622 + 5000 : 5622) << compoundPenalty;
  }
}

TEST(CorpusCostsTest, CountsOfACompoundReadAsItsPiecesMoveToTheOneListedReading) {
  constexpr int kSuruNoun = 10, kVerb = 20;
  std::vector<std::u16string> classes(kContextIdCount);
  classes[kGeneralNounId] = u"名詞,一般,*,*,*,*,*";
  classes[kSuruNoun] = u"名詞,サ変接続,*,*,*,*,*";
  classes[kVerb] = u"動詞,自立,*,*,五段・ラ行,基本形,*";
  const std::vector<DicdataElement> entries = {ipadicEntry(u"演算子", u"エンザンシ", kGeneralNounId, 5000),
                                               ipadicEntry(u"行番号", u"ギョウバンゴウ", kSuruNoun, 5000),
                                               ipadicEntry(u"上る", u"ノボル", kVerb, 5000)};
  auto key = [](std::u16string word, std::u16string ruby, int id = kGeneralNounId) {
    return CorpusCountKey{std::move(word), std::move(ruby), id, id};
  };
  const ListedSpellings listed = {
      {u"筐体", {{u"キョウタイ", kSuruNoun, kSuruNoun}}},
      {u"多角形", {{u"タカクケイ", kGeneralNounId, kGeneralNounId}, {u"タカッケイ", kGeneralNounId, kGeneralNounId}}},
      {u"内側", {{u"ウチガワ", kGeneralNounId, kGeneralNounId}}},
      {u"上る", {{u"アガル", kVerb, kVerb}}},
  };
  struct Case {
    const char* what;
    CorpusCountKey row;
    std::optional<CorpusCountKey> settled;  // none: dropped
  };
  const Case cases[] = {
      {"ipadic's one reading, its ids", key(u"演算子", u"エンザンコ"), key(u"演算子", u"エンザンシ")},
      {"ipadic's one reading under other ids", key(u"行番号", u"クダリバンゴウ"), key(u"行番号", u"ギョウバンゴウ", kSuruNoun)},
      {"a listed word's one reading and class", key(u"筐体", u"カタミタイ"), key(u"筐体", u"キョウタイ", kSuruNoun)},
      {"several listed readings", key(u"多角形", u"タカクガタ"), std::nullopt},
      {"the listed reading itself", key(u"内側", u"ウチガワ"), key(u"内側", u"ウチガワ")},
      {"a spelling no dictionary gives", key(u"描画", u"ビョウガ"), key(u"描画", u"ビョウガ")},
      {"a katakana word", key(u"アイコン", u"アイコン"), key(u"アイコン", u"アイコン")},
      {"not a general noun", key(u"演算子", u"エンザンコ", kSuruNoun), key(u"演算子", u"エンザンコ", kSuruNoun)},
      {"listed only as a verb", key(u"上る", u"ウエル"), key(u"上る", u"ウエル")},
  };
  for (const auto& c : cases) {
    SettledReadingsReport report;
    const CorpusCounts settled = settleUnlistedReadings(CorpusCounts{{c.row, 3u}}, entries, listed, classes, &report);
    if (!c.settled) {
      EXPECT_TRUE(settled.empty()) << c.what;
      EXPECT_EQ(report.dropped, 1u) << c.what;
      continue;
    }
    ASSERT_EQ(settled.size(), 1u) << c.what;
    EXPECT_EQ(settled.begin()->first, *c.settled) << c.what;
    EXPECT_EQ(settled.begin()->second, 3u) << c.what;
    EXPECT_EQ(report.moved, c.row == *c.settled ? 0u : 1u) << c.what;
  }
  // Rows that meet on one reading add up.
  const CorpusCounts merged = settleUnlistedReadings(
      CorpusCounts{{key(u"演算子", u"エンザンコ"), 3u}, {key(u"演算子", u"エンザンシ"), 4u}}, entries, listed, classes);
  EXPECT_EQ(merged, (CorpusCounts{{key(u"演算子", u"エンザンシ"), 7u}}));

  // The build adds a settled compound in the listed word's class, at its corpus cost.
  CorpusCostParameters parameters{0.7, 700.0, 5000.0};
  parameters.classNames = classes;
  std::vector<DicdataElement> built = entries;
  // (演算子 gives the general nouns' anchor that added words are costed from.)
  const CorpusCounts moved = settleUnlistedReadings(
      CorpusCounts{{key(u"筐体", u"カタミタイ"), 3u}, {key(u"演算子", u"エンザンシ"), 20u}}, entries, listed, classes);
  EXPECT_EQ(applyCorpusCounts(built, moved, parameters).added, 0u);  // without the listed spellings: none
  built = entries;
  parameters.listedSpellings = &listed;
  ASSERT_EQ(applyCorpusCounts(built, moved, parameters).added, 1u);
  EXPECT_EQ(built.back().word + u"/" + built.back().ruby, u"筐体/キョウタイ");
  EXPECT_EQ(built.back().lcid, kSuruNoun);
}

TEST(CorpusCostsTest, AOneKanjiNounsReadingUniDicNeverGivesSplitsWithTheOneItGives) {
  constexpr int kAdverbial = 10, kName = 11;
  std::vector<std::u16string> classes(kContextIdCount);
  classes[kGeneralNounId] = u"名詞,一般,*,*,*,*,*";
  classes[kAdverbial] = u"名詞,副詞可能,*,*,*,*,*";
  classes[kName] = u"名詞,固有名詞,人名,名,*,*,*";
  const std::vector<DicdataElement> entries = {
      ipadicEntry(u"行", u"クダリ", kGeneralNounId, 8202), ipadicEntry(u"行", u"ギョウ", kGeneralNounId, 8219),
      ipadicEntry(u"行", u"コウ", kName, 9263),            ipadicEntry(u"値", u"ネ", kGeneralNounId, 7755),
      ipadicEntry(u"値", u"アタイ", kGeneralNounId, 10305), ipadicEntry(u"間", u"マ", kGeneralNounId, 9074),
      ipadicEntry(u"間", u"アイダ", kAdverbial, 11056)};
  const GeneralCosts general = {{{u"行", u"ギョウ", kGeneralNounId}, 3888}, {{u"行", u"コウ", kName}, 6267},
                                {{u"値", u"アタイ", kGeneralNounId}, 6403}, {{u"値", u"ネ", kGeneralNounId}, 7207},
                                {{u"間", u"アイダ", kAdverbial}, 5050}};
  auto key = [](std::u16string word, std::u16string ruby, int id = kGeneralNounId) {
    return CorpusCountKey{std::move(word), std::move(ruby), id, id};
  };
  const CorpusCounts counts = {{key(u"行", u"クダリ"), 9544}, {key(u"行", u"コウ", kName), 7},
                               {key(u"値", u"ネ"), 1000}, {key(u"間", u"マ"), 2692}};
  size_t split = 0;
  const CorpusCounts out = settleOneKanjiReadings(counts, entries, general, classes, &split);
  // 行 read クダリ, which UniDic never gives, splits with ギョウ; a proper noun's row, 値 (whose ネ UniDic
  // gives) and 間 (whose アイダ has other ids) stand.
  const CorpusCounts expected = {{key(u"行", u"クダリ"), 4772}, {key(u"行", u"ギョウ"), 4772}, {key(u"行", u"コウ", kName), 7},
                              {key(u"値", u"ネ"), 1000}, {key(u"間", u"マ"), 2692}};
  EXPECT_EQ(out, expected);
  EXPECT_EQ(split, 1u);
}

TEST(CorpusCostsTest, AOneKanjiNounMostlyCountedAsACounterKeepsAShareOfItsCount) {
  constexpr int kCounter = 10, kSuffix = 11;
  std::vector<std::u16string> classes(kContextIdCount);
  classes[kGeneralNounId] = u"名詞,一般,*,*,*,*,*";
  classes[kCounter] = u"名詞,接尾,助数詞,*,*,*,*";
  classes[kSuffix] = u"名詞,接尾,一般,*,*,*,*";
  auto key = [](std::u16string word, std::u16string ruby, int id = kGeneralNounId) {
    return CorpusCountKey{std::move(word), std::move(ruby), id, id};
  };
  const CorpusCounts counts = {
      {key(u"年", u"トシ"), 835},          {key(u"年", u"ネン", kCounter), 1867},  // mostly the counter
      {key(u"日", u"ヒ"), 10},             {key(u"日", u"ニチ", kCounter), 9},     // the noun is the commoner
      {key(u"個", u"コ"), 800},            {key(u"個", u"コ", kCounter), 1000},    // the same reading
      {key(u"時", u"トキ"), 30},           {key(u"時", u"ジ", kSuffix), 5000},     // no counter
      {key(u"都市", u"トシ"), 41},         {key(u"都市", u"ネン", kCounter), 100},  // two kanji
      {key(u"月", u"ツキ"), 10},           {key(u"月", u"ガツ", kCounter), 400},
  };
  size_t discounted = 0;
  const CorpusCounts out = discountCounterMisreadings(counts, classes, 0.05, &discounted);
  EXPECT_EQ(discounted, 2u);
  EXPECT_EQ(out.at(key(u"年", u"トシ")), 42u);
  EXPECT_EQ(out.at(key(u"月", u"ツキ")), 1u);  // at least one sighting
  for (const auto& [k, n] : counts) {
    if (k.word == u"年" || k.word == u"月") continue;
    EXPECT_EQ(out.at(k), n) << toUtf8(k.word);
  }
  EXPECT_EQ(out.at(key(u"年", u"ネン", kCounter)), 1867u);
  EXPECT_EQ(discountCounterMisreadings(counts, classes, -1.0), counts);
}

TEST(CorpusCostsTest, ReadsTheGeneralCostsAndRejectsMalformedRows) {
  TempDir dir;
  writeBytes(dir.path() / "ok.tsv", "# comment\n気\tキ\t1285\t3329\nカネ\tかね\t1285\t-1764\n気\tキ\t1285\t5000\n気\tキ\t1310\t6870\n");
  const GeneralCosts costs = readGeneralCosts(dir.path() / "ok.tsv");
  ASSERT_EQ(costs.size(), 3u);
  EXPECT_EQ(costs.at({u"気", u"キ", 1285}), 3329);  // a repeated word keeps its lowest cost
  EXPECT_EQ(costs.at({u"気", u"キ", 1310}), 6870);
  EXPECT_EQ(costs.at({u"カネ", u"カネ", 1285}), -1764);
  for (const char* bad : {"気\tキ\t1285\n", "気\tキ\t1285\tx\n", "\tキ\t1285\t1\n", "気\t\t1285\t1\n", "気\tキ\t1285\t\n",
                          "気\tキ\t1285\t1\t2\n", "気\tキ\t1285\t1.5\n", "気\tキ\t1316\t1\n", "気\tキ\t-1\t1\n"}) {
    writeBytes(dir.path() / "bad.tsv", std::string("# header\n") + bad);
    EXPECT_THROW(readGeneralCosts(dir.path() / "bad.tsv"), std::runtime_error) << bad;
  }
  EXPECT_THROW(readGeneralCosts(dir.path() / "missing.tsv"), std::runtime_error);
}

TEST(CorpusCostsTest, GeneralCostsReorderSpellingsWithinTheirPartOfSpeech) {
  // ipadic prefers 期 and 岩瀬-like rarities; general text says 気 is the common spelling of キ.
  // Class 20 has its own scale: only the spread within a class counts.
  const GeneralCosts table = {{{u"気", u"キ", 10}, 1000}, {{u"期", u"キ", 10}, 3000}, {{u"木", u"キ", 10}, 2000},
                              {{u"買う", u"カウ", 20}, 9000}, {{u"飼う", u"カウ", 20}, 9000}, {{u"山", u"ヤマ", 30}, 0}};
  std::vector<DicdataElement> entries = {ipadicEntry(u"気", u"キ", 10, 5000),    ipadicEntry(u"期", u"キ", 10, 4000),
                                         ipadicEntry(u"木", u"キ", 10, 4500),    ipadicEntry(u"鬼", u"キ", 10, 4000),
                                         ipadicEntry(u"山", u"ヤマ", 10, 3000),  ipadicEntry(u"買う", u"カウ", 20, 6000),
                                         ipadicEntry(u"飼う", u"カウ", 20, 7000)};
  CorpusCostParameters parameters;
  parameters.generalCosts = &table;
  parameters.generalWeight = 0.5;
  parameters.generalSpread = 1.0;
  parameters.generalAbsentPenalty = 2000.0;
  const GeneralCostReport report = applyGeneralCosts(entries, parameters);
  EXPECT_EQ(report.listed, 5u);
  EXPECT_EQ(report.penalised, 1u);
  // Priors: class mean 4500 plus the distance from the UniDic mean 2000.
  EXPECT_EQ(ipadicCost(entries[0]), 4250);  // (5000 + 3500) / 2
  EXPECT_EQ(ipadicCost(entries[1]), 4750);  // (4000 + 5500) / 2
  EXPECT_EQ(ipadicCost(entries[2]), 4500);
  EXPECT_EQ(ipadicCost(entries[3]), 6000);  // UniDic lacks 鬼 but lists other spellings of キ
  EXPECT_EQ(ipadicCost(entries[4]), 3000);  // listed only under another part of speech
  EXPECT_EQ(ipadicCost(entries[5]), 6250);  // equal UniDic costs draw the pair together
  EXPECT_EQ(ipadicCost(entries[6]), 6750);

  // An entry too dear for the engine to look at is drawn in like any other.
  std::vector<DicdataElement> rare = {ipadicEntry(u"気", u"キ", 10, 5000), ipadicEntry(u"期", u"キ", 10, 20000)};
  applyGeneralCosts(rare, parameters);
  EXPECT_LT(ipadicCost(rare[1]), 20000);

  std::vector<DicdataElement> untouched = {ipadicEntry(u"気", u"キ", 10, 5000), ipadicEntry(u"鬼", u"キ", 10, 4000)};
  parameters.generalCosts = nullptr;
  EXPECT_EQ(applyGeneralCosts(untouched, parameters).listed, 0u);
  EXPECT_EQ(ipadicCost(untouched[0]), 5000);
  EXPECT_EQ(ipadicCost(untouched[1]), 4000);
}

TEST(CorpusCostsTest, AWordGeneralTextListsIsPenalisedLessWhenTheCorpusNeverShowsIt) {
  // The corpus shows only 期; 気 is common in general text, 鬼 unknown to it.
  // 棋 is listed but rare in general text, so it keeps the full penalty.
  const GeneralCosts table = {{{u"気", u"キ", 10}, 2000}, {{u"期", u"キ", 10}, 2000}, {{u"棋", u"キ", 10}, 9000}};
  std::vector<DicdataElement> entries = {ipadicEntry(u"期", u"キ", 10, 4000), ipadicEntry(u"気", u"キ", 10, 4000),
                                         ipadicEntry(u"鬼", u"キ", 10, 4000), ipadicEntry(u"棋", u"キ", 10, 4000)};
  CorpusCounts counts;
  counts[{u"期", u"キ", 10, 10}] = 5;
  CorpusCostParameters parameters;
  parameters.generalCosts = &table;
  parameters.unseenPenalty = 12000.0;
  parameters.generalUnseenPenalty = 1000.0;
  parameters.generalAbsentPenalty = -1.0;
  parameters.generalCommonBelow = 4000.0;
  parameters.generalWeight = 0.0;
  parameters.unseenRareFloorCount = 0.0;  // the penalties alone, not the floor under rare words
  const CorpusCostReport report = applyCorpusCounts(entries, counts, parameters);
  EXPECT_EQ(report.general.listed, 3u);
  EXPECT_EQ(report.penalised, 3u);
  EXPECT_EQ(ipadicCost(entries[1]), 5000);
  EXPECT_EQ(ipadicCost(entries[2]), 16000);
  EXPECT_EQ(ipadicCost(entries[3]), 16000);

  // A reading shown in katakana alone vouches less against a listed word: the lighter penalty even
  // for a rare one (木肌 beside キハダ), the full one for a word UniDic lacks (木膚) or once a kanji
  // spelling shows the reading too (黄肌).
  const GeneralCosts barkTable = {{{u"木肌", u"キハダ", 10}, 9000}};
  std::vector<DicdataElement> bark = {ipadicEntry(u"木肌", u"キハダ", 10, 4000), ipadicEntry(u"木膚", u"キハダ", 10, 4000),
                                      ipadicEntry(u"キハダ", u"キハダ", 10, 4000), ipadicEntry(u"黄肌", u"キハダ", 10, 4000)};
  parameters.generalCosts = &barkTable;
  CorpusCounts katakana;
  katakana[{u"キハダ", u"キハダ", 10, 10}] = 2;
  auto shown = bark;
  applyCorpusCounts(shown, katakana, parameters);
  EXPECT_EQ(ipadicCost(shown[0]), 5000);
  EXPECT_EQ(ipadicCost(shown[1]), 16000);
  katakana[{u"黄肌", u"キハダ", 10, 10}] = 2;
  shown = bark;
  applyCorpusCounts(shown, katakana, parameters);
  EXPECT_EQ(ipadicCost(shown[0]), 16000);
}

// Part-of-speech names per left id for the class rules: 10 particle, 11 auxiliary, 13 noun, 19 verb.
std::vector<std::u16string> testClasses() {
  std::vector<std::u16string> classes(kContextIdCount);
  classes[10] = u"助詞,終助詞,*,*,*,*,*";
  classes[11] = u"助動詞,*,*,*,不変化型,基本形,う";
  classes[13] = u"名詞,一般,*,*,*,*,*";
  classes[19] = u"動詞,自立,*,*,五段・カ行イ音便,連用タ接続,*";
  return classes;
}

// testClasses with more names set, id by id.
std::vector<std::u16string> testClassesWith(std::initializer_list<std::pair<int, std::u16string_view>> more) {
  std::vector<std::u16string> classes = testClasses();
  for (const auto& [id, name] : more) classes[static_cast<size_t>(id)] = std::u16string(name);
  return classes;
}

// Part-of-speech names with place names: 16 a place, 17 a country.
std::vector<std::u16string> placeClasses() {
  std::vector<std::u16string> classes = testClasses();
  classes[16] = u"名詞,固有名詞,地域,一般,*,*,*";
  classes[17] = u"名詞,固有名詞,地域,国,*,*,*";
  return classes;
}

TEST(CorpusCostsTest, CommonPlaceNamesAreKanjiPlacesGeneralTextRatesCommon) {
  const GeneralCosts table = {{{u"京都", u"キョウト", 16}, 2000}, {{u"兇都", u"キョウト", 16}, 4500},
                              {{u"キョウト", u"キョウト", 16}, 2000}, {{u"京", u"キョウト", 16}, 2000},
                              {{u"共都", u"キョウト", 13}, 2000}, {{u"丁抹", u"デンマーク", 17}, 2000},
                              {{u"日本", u"ニホン", 17}, 2000}, {{u"佐倉", u"サクラ", 16}, 3000},
                              {{u"桜", u"サクラ", 13}, 1000},     {{u"サクラ", u"サクラ", 13}, -3000},
                              {{u"佐賀", u"サガ", 16}, 3000},     {{u"差が", u"サガ", 13}, 2600}};
  struct Case {
    DicdataElement e;
    bool common;
  };
  const std::vector<Case> cases = {
      {ipadicEntry(u"京都", u"キョウト", 16, 5000), true},
      {ipadicEntry(u"日本", u"ニホン", 17, 5000), true},           // a country's name too
      {ipadicEntry(u"兇都", u"キョウト", 16, 5000), false},        // known, but not common enough
      {ipadicEntry(u"都京", u"キョウト", 16, 5000), false},        // unknown to general text
      {ipadicEntry(u"キョウト", u"キョウト", 16, 5000), false},    // katakana
      {ipadicEntry(u"京", u"キョウト", 16, 5000), false},          // one kanji
      {ipadicEntry(u"共都", u"キョウト", 13, 5000), false},        // a common noun
      {ipadicEntry(u"丁抹", u"デンマーク", 17, 5000), false},      // the corpus writes the place デンマーク
      {ipadicEntry(u"佐倉", u"サクラ", 16, 5000), false},          // general text far prefers the noun 桜
      {ipadicEntry(u"佐賀", u"サガ", 16, 5000), true},             // a rival within the margin; katakana ones do not count
  };
  std::vector<DicdataElement> entries;
  for (const auto& c : cases) entries.push_back(c.e);
  CorpusCounts counts;
  counts[{u"デンマーク", u"デンマーク", 17, 17}] = 3;
  counts[{u"キョウト", u"キョウト", 13, 13}] = 3;  // katakana, but not as a place: 京都 stays common
  CorpusCostParameters parameters;
  parameters.generalCosts = &table;
  parameters.commonPlaceNameBelow = 4000.0;
  parameters.commonPlaceRivalMargin = 500.0;
  parameters.classNames = placeClasses();
  const auto names = commonPlaceNames(entries, counts, parameters);
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(names.contains(placeNameKey(entries[i])), cases[i].common) << i;
  EXPECT_EQ(names.size(), 3u);
  parameters.commonPlaceNameBelow = -1.0;
  EXPECT_TRUE(commonPlaceNames(entries, counts, parameters).empty());
  parameters.commonPlaceNameBelow = 4000.0;
  parameters.classNames.clear();
  EXPECT_TRUE(commonPlaceNames(entries, counts, parameters).empty());
}

TEST(CorpusCostsTest, TheCorpusNeitherPenalisesNorRaisesAPlaceGeneralTextRatesCommon) {
  // Documentation is no witness of places: it shows 教徒 of the reading キョウト often, the rare
  // place 兇都 never and 京都 once.
  const GeneralCosts table = {{{u"教徒", u"キョウト", 13}, 3000}, {{u"京都", u"キョウト", 16}, 2000},
                              {{u"兇都", u"キョウト", 16}, 4500}, {{u"奈良", u"ナラ", 16}, 2000},
                              {{u"楢", u"ナラ", 13}, 2000}};
  std::vector<DicdataElement> base = {ipadicEntry(u"教徒", u"キョウト", 13, 5000), ipadicEntry(u"京都", u"キョウト", 16, 3000),
                                      ipadicEntry(u"兇都", u"キョウト", 16, 5000), ipadicEntry(u"奈良", u"ナラ", 16, 3000),
                                      ipadicEntry(u"楢", u"ナラ", 13, 3000), ipadicEntry(u"福都", u"フクト", 16, 5000)};
  CorpusCounts counts;
  counts[{u"教徒", u"キョウト", 13, 13}] = 1000;
  counts[{u"福都", u"フクト", 16, 16}] = 1000;  // a place the corpus writes often sets its class's anchor
  counts[{u"奈良", u"ナラ", 16, 16}] = 1;  // one sighting: the corpus estimate would raise it
  counts[{u"楢", u"ナラ", 13, 13}] = 1;
  CorpusCostParameters parameters;
  parameters.generalCosts = &table;
  parameters.generalWeight = 0.0;  // only the corpus's rules, not the prior's spread
  parameters.generalAbsentPenalty = -1.0;
  parameters.generalUnseenPenalty = 1000.0;
  parameters.generalCommonBelow = 5500.0;
  parameters.commonPlaceNameBelow = 4000.0;
  parameters.classNames = placeClasses();
  for (const bool on : {true, false}) {
    parameters.commonPlaceNameBelow = on ? 4000.0 : -1.0;
    std::vector<DicdataElement> entries = base;
    applyCorpusCounts(entries, counts, parameters);
    if (on) {
      EXPECT_EQ(ipadicCost(entries[1]), 3000);  // neither the unseen penalty nor 教徒's count cap
      EXPECT_EQ(ipadicCost(entries[3]), 3000);  // the one sighting does not raise it
    } else {
      EXPECT_GT(ipadicCost(entries[1]), 4000);
      EXPECT_GT(ipadicCost(entries[3]), 3000);
    }
    EXPECT_GT(ipadicCost(entries[2]), ipadicCost(entries[0]) + 600) << on;  // capped below 教徒 either way
    EXPECT_GT(ipadicCost(entries[4]), 3000) << on;                          // a noun's sighting moves it
  }
}

TEST(CorpusCostsTest, FunctionWordsKeepTheirCostsWhereGeneralTextOrTheCorpusIsSilent) {
  // UniDic joins ましょう, so it lacks the auxiliary う while listing the noun 卯; documentation
  // never shows the ね of conversation while it shows 値. Nouns in the same place are penalised.
  const GeneralCosts table = {{{u"卯", u"ウ", 13}, 6000}, {{u"ね", u"ネ", 10}, -500}, {{u"よ", u"ヨ", 10}, 3000},
                              {{u"値", u"ネ", 13}, 7000}, {{u"世", u"ヨ", 13}, 7000}};
  struct Case {
    DicdataElement e;
    int withClasses;     // cost with the part-of-speech names
    int withoutClasses;  // cost without them: every entry is treated alike
  };
  const std::vector<Case> cases = {
      {ipadicEntry(u"う", u"ウ", 11, 7000), 7000, 8000},   // absent from UniDic: no penalty for an auxiliary
      {ipadicEntry(u"鵜", u"ウ", 13, 7000), 8000, 8000},   // ... but one for a noun
      {ipadicEntry(u"ね", u"ネ", 10, 5000), 5000, 9000},   // unseen, and common in general text
      {ipadicEntry(u"よ", u"ヨ", 10, 5000), 9000, 9000},   // unseen, and not common enough to be spared
  };
  std::vector<DicdataElement> base = {ipadicEntry(u"卯", u"ウ", 13, 6000), ipadicEntry(u"値", u"ネ", 13, 6000), ipadicEntry(u"世", u"ヨ", 13, 6000)};
  for (const auto& c : cases) base.push_back(c.e);
  CorpusCounts counts;  // 値 and 世 shown; no word read ウ is
  for (const auto& e : {base[1], base[2]}) counts[{e.word, e.ruby, 13, 13}] = 10;
  CorpusCostParameters parameters;
  parameters.generalCosts = &table;
  parameters.generalWeight = 0.0;  // only the penalties, not the prior's spread
  parameters.generalAbsentPenalty = 1000.0;
  parameters.generalUnseenPenalty = 4000.0;
  parameters.generalCommonBelow = 5500.0;
  parameters.functionWordCommonBelow = 1000.0;
  for (const bool named : {true, false}) {
    parameters.classNames = named ? testClasses() : std::vector<std::u16string>{};
    std::vector<DicdataElement> entries = base;
    applyCorpusCounts(entries, counts, parameters);
    for (size_t i = 0; i < cases.size(); ++i) {
      EXPECT_EQ(ipadicCost(entries[3 + i]), named ? cases[i].withClasses : cases[i].withoutClasses) << i << " named " << named;
    }
  }
}

TEST(CorpusCostsTest, AVerbFormGeneralTextListsAboveTheNounScaleIsStillGenerallyKnown) {
  // UniDic's verb forms cost thousands more than its nouns: 咲い (7100) is below its class's UniDic
  // average and gets the lighter penalty for an unseen word; 割い (8000) and a noun of 7100 do not.
  const GeneralCosts table = {{{u"咲い", u"サイ", 19}, 7100}, {{u"割い", u"サイ", 19}, 8000},
                              {{u"犀", u"サイ", 13}, 7100}, {{u"際", u"サイ", 13}, 2000}};
  std::vector<DicdataElement> entries = {ipadicEntry(u"際", u"サイ", 13, 5000), ipadicEntry(u"咲い", u"サイ", 19, 8000),
                                         ipadicEntry(u"割い", u"サイ", 19, 8000), ipadicEntry(u"犀", u"サイ", 13, 8000)};
  CorpusCounts counts;
  counts[{u"際", u"サイ", 13, 13}] = 100;
  CorpusCostParameters parameters;
  parameters.generalCosts = &table;
  parameters.generalWeight = 0.0;
  parameters.unseenPenalty = 12000.0;
  parameters.generalUnseenPenalty = 4000.0;
  parameters.generalCommonBelow = 5500.0;
  parameters.generalCommonConjugatedMargin = 0.0;
  parameters.classNames = testClasses();
  applyCorpusCounts(entries, counts, parameters);
  EXPECT_EQ(ipadicCost(entries[1]), 12000);
  EXPECT_EQ(ipadicCost(entries[2]), 20000);
  EXPECT_EQ(ipadicCost(entries[3]), 20000);
  parameters.generalCommonConjugated = 0.0;
  entries[1] = ipadicEntry(u"咲い", u"サイ", 19, 8000);
  applyCorpusCounts(entries, counts, parameters);
  EXPECT_EQ(ipadicCost(entries[1]), 20000);
}

TEST(CorpusCostsTest, AKanaVerbTakesTheCountOfItsDependentTwin) {
  // Ids 1-4: independent and dependent forms of two godan verbs; 5 a noun.
  std::vector<std::u16string> classes(kContextIdCount);
  classes[1] = u"動詞,自立,*,*,五段・ワ行促音便,基本形,*";
  classes[2] = u"動詞,非自立,*,*,五段・ワ行促音便,基本形,*";
  classes[3] = u"動詞,自立,*,*,五段・カ行イ音便,基本形,*";
  classes[4] = u"動詞,非自立,*,*,五段・カ行イ音便,基本形,*";
  classes[5] = u"名詞,一般,*,*,*,*,*";
  const std::vector<DicdataElement> before = {
      ipadicEntry(u"もらう", u"モラウ", 1, 6000), ipadicEntry(u"もらう", u"モラウ", 2, 4000),
      ipadicEntry(u"貰う", u"モラウ", 1, 5000),   ipadicEntry(u"おく", u"オク", 3, 6000),
      ipadicEntry(u"おく", u"オク", 4, 4000),     ipadicEntry(u"置く", u"オク", 3, 5000),
      ipadicEntry(u"億", u"オク", 5, 5000)};
  CorpusCounts counts = {{{u"もらう", u"モラウ", 2, 2}, 57}, {{u"貰う", u"モラウ", 1, 1}, 5},
                         {{u"おく", u"オク", 4, 4}, 57},   {{u"置く", u"オク", 3, 3}, 5},
                         {{u"億", u"オク", 5, 5}, 5}};
  const std::unordered_set<std::u16string> kanaVerbs = {u"モラウ"};  // edict: 貰う is (uk), 置く is not
  CorpusCostParameters parameters;
  parameters.classNames = classes;
  parameters.unseenPenalty = 12000.0;
  auto unborrowed = before;
  const CorpusCostReport plain = applyCorpusCounts(unborrowed, counts, parameters);
  EXPECT_EQ(plain.borrowed, 0u);
  parameters.kanaVerbReadings = &kanaVerbs;
  auto borrowed = before;
  EXPECT_EQ(applyCorpusCounts(borrowed, counts, parameters).borrowed, 1u);
  // もらう on its own now costs what a word the text shows 57 times costs; おく stays unseen.
  EXPECT_LT(ipadicCost(borrowed[0]), ipadicCost(borrowed[2]));
  EXPECT_GT(ipadicCost(unborrowed[0]), ipadicCost(unborrowed[2]));
  EXPECT_EQ(ipadicCost(borrowed[3]), ipadicCost(unborrowed[3]));
}

// A verb form the corpus never shows is not an unseen word when the corpus shows the verb in other
// forms: the penalty shrinks with the verb's count, while a verb never shown pays it whole.
TEST(CorpusCostsTest, AnUnseenFormOfAVerbTheCorpusShowsInOtherFormsPaysLess) {
  std::vector<std::u16string> classes = testClasses();
  classes[20] = u"動詞,自立,*,*,五段・カ行イ音便,未然形,*";
  struct Case {
    uint64_t otherForms;  // sightings of 咲か
    double cap;           // seenLemmaFormPenalty
    int bloomed, split;   // costs of the unseen 咲い and 割い
  };
  const Case cases[] = {
      {0, 4000.0, 20000, 20000},     // 咲く never shown: both pay the whole penalty
      {1, 4000.0, 12000, 20000},     // shown once in another form: at most the cap
      {20, 4000.0, 10502, 20000},    // the cap less perNat per nat of the verb's count (500 ln 20)
      {5000, 4000.0, 8000, 20000},   // common verbs pay nothing for a form the text happens to lack
      {20, -1.0, 20000, 20000},      // rule off: each form alone
  };
  for (const Case& c : cases) {
    std::vector<DicdataElement> entries = {ipadicEntry(u"際", u"サイ", 13, 5000), ipadicEntry(u"咲い", u"サイ", 19, 8000),
                                           ipadicEntry(u"割い", u"サイ", 19, 8000), ipadicEntry(u"咲か", u"サカ", 20, 8000)};
    CorpusCounts counts;
    counts[{u"際", u"サイ", 13, 13}] = 100;
    if (c.otherForms) counts[{u"咲か", u"サカ", 20, 20}] = c.otherForms;
    CorpusCostParameters parameters;
    parameters.perNat = 500.0;
    parameters.unseenPenalty = 12000.0;
    parameters.seenLemmaFormPenalty = c.cap;
    parameters.countCapRatio = 0.0;
    parameters.classNames = classes;
    applyCorpusCounts(entries, counts, parameters);
    SCOPED_TRACE(fmt::format("{} other sightings, cap {}", c.otherForms, c.cap));
    EXPECT_EQ(ipadicCost(entries[1]), c.bloomed);
    EXPECT_EQ(ipadicCost(entries[2]), c.split);
  }
}

// An unseen word pays 12000, a form of a word the corpus shows in other forms at most 4000 less perNat
// per nat of their count; no count cap.
CorpusCostParameters seenLemmaParameters(const std::vector<std::u16string>& classes) {
  CorpusCostParameters parameters;
  parameters.unseenPenalty = 12000.0;
  parameters.seenLemmaFormPenalty = 4000.0;
  parameters.countCapRatio = 0.0;
  parameters.classNames = classes;
  return parameters;
}

// A form with no kana ending is the verb's only when the verb is 一段 (見 of 見る); a clipped
// spelling of another verb (張 of 張る) borrows nothing from the verb's other forms.
TEST(CorpusCostsTest, OnlyAnIchidanFormWithoutKanaEndingSharesItsVerbsEvidence) {
  const auto classes = testClassesWith({{20, u"動詞,自立,*,*,一段,連用形,*"},
                                        {21, u"動詞,自立,*,*,一段,基本形,*"},
                                        {22, u"動詞,自立,*,*,五段・ラ行,体言接続特殊２,*"},
                                        {23, u"動詞,自立,*,*,五段・ラ行,連用タ接続,*"}});
  std::vector<DicdataElement> entries = {ipadicEntry(u"実", u"ミ", 13, 5000), ipadicEntry(u"見", u"ミ", 20, 8000),
                                         ipadicEntry(u"見る", u"ミル", 21, 8000), ipadicEntry(u"葉", u"ハ", 13, 5000),
                                         ipadicEntry(u"張", u"ハ", 22, 8000), ipadicEntry(u"張っ", u"ハッ", 23, 8000)};
  CorpusCounts counts;
  counts[{u"実", u"ミ", 13, 13}] = 100;
  counts[{u"見る", u"ミル", 21, 21}] = 1;
  counts[{u"葉", u"ハ", 13, 13}] = 100;
  counts[{u"張っ", u"ハッ", 23, 23}] = 1;
  applyCorpusCounts(entries, counts, seenLemmaParameters(classes));
  EXPECT_EQ(ipadicCost(entries[1]), 12000);  // 見: at most the cap
  EXPECT_EQ(ipadicCost(entries[4]), 20000);  // 張: the whole penalty
}

// A verb or adjective spelt all in kana has no kanji stem to find its other forms by: the form's own
// ending is cut instead (ふざけ of ふざけない beside ふざける, ひど of ひどそう beside ひどい), and only
// forms of the same conjugation share the evidence.
TEST(CorpusCostsTest, AnUnseenFormOfAWordSpeltInKanaSharesItsOtherFormsEvidence) {
  const auto classes = testClassesWith({{20, u"動詞,自立,*,*,一段,未然形,*"},
                                        {21, u"動詞,自立,*,*,一段,基本形,*"},
                                        {22, u"形容詞,自立,*,*,形容詞・アウオ段,ガル接続,*"},
                                        {23, u"形容詞,自立,*,*,形容詞・アウオ段,基本形,*"},
                                        {24, u"形容詞,自立,*,*,形容詞・イ段,基本形,*"}});
  struct Case {
    const char* what;
    int seenClass;  // the class ひどい is listed and counted in
    int ichidan, adjective;  // costs of the unseen ふざけ and ひど
  };
  const Case cases[] = {
      {"the other forms counted", 23, 12000, 12000},
      {"ひどい counted as another conjugation", 24, 12000, 20000},
  };
  for (const auto& c : cases) {
    std::vector<DicdataElement> entries = {ipadicEntry(u"布座毛", u"フザケ", 13, 5000), ipadicEntry(u"ふざけ", u"フザケ", 20, 8000),
                                           ipadicEntry(u"ふざける", u"フザケル", 21, 8000), ipadicEntry(u"非土", u"ヒド", 13, 5000),
                                           ipadicEntry(u"ひど", u"ヒド", 22, 8000), ipadicEntry(u"ひどい", u"ヒドイ", c.seenClass, 8000)};
    CorpusCounts counts;
    counts[{u"布座毛", u"フザケ", 13, 13}] = 100;
    counts[{u"非土", u"ヒド", 13, 13}] = 100;
    counts[{u"ふざける", u"フザケル", 21, 21}] = 1;
    counts[{u"ひどい", u"ヒドイ", c.seenClass, c.seenClass}] = 1;
    applyCorpusCounts(entries, counts, seenLemmaParameters(classes));
    EXPECT_EQ(ipadicCost(entries[1]), c.ichidan) << c.what;
    EXPECT_EQ(ipadicCost(entries[4]), c.adjective) << c.what;
  }
}

TEST(CorpusCostsTest, ASingleSightingMovesACostLessThanManySightings) {
  // 日本 dominates the class average; 東京, seen once, would be set to that average plus nothing.
  auto run = [](double prior) {
    std::vector<DicdataElement> entries = {ipadicEntry(u"日本", u"ニホン", 10, 2000), ipadicEntry(u"東京", u"トウキョウ", 10, 3000),
                                           ipadicEntry(u"大阪", u"オオサカ", 10, 3500)};
    CorpusCounts counts;
    counts[{u"日本", u"ニホン", 10, 10}] = 5000;
    counts[{u"東京", u"トウキョウ", 10, 10}] = 1;
    counts[{u"大阪", u"オオサカ", 10, 10}] = 1000;
    CorpusCostParameters parameters;
    parameters.corpusCountPrior = prior;
    applyCorpusCounts(entries, counts, parameters);
    return std::vector<int>{ipadicCost(entries[0]), ipadicCost(entries[1]), ipadicCost(entries[2])};
  };
  const auto full = run(0.0);
  const auto weighed = run(0.4);
  EXPECT_GT(full[1], 3000 + 2500);  // without the prior one sighting costs the word thousands
  EXPECT_GT(weighed[1], 3000);
  EXPECT_LT(weighed[1], full[1] - 750);  // its share 0.9 / 1.4 instead of 0.9
  EXPECT_NEAR(weighed[0], full[0], 1);  // many sightings: the corpus keeps nearly its whole share
  EXPECT_NEAR(weighed[2], full[2], 2);
}

// The corpus's share is smaller for the nouns of a kanji compound it shows: their spread between a
// common and a rarer word shrinks by nounWeight / weight, while one-kanji and katakana nouns, nouns
// seen less than nounWeightFrom, and other classes keep the whole share.
TEST(CorpusCostsTest, KanjiCompoundNounsTakeTheNounShare) {
  auto run = [](double nounWeight) {
    std::vector<DicdataElement> entries = {
        ipadicEntry(u"戦闘", u"セントウ", 13, 5000), ipadicEntry(u"先頭", u"セントウ", 13, 5000),
        ipadicEntry(u"木", u"キ", 13, 5000),         ipadicEntry(u"気", u"キ", 13, 5000),
        ipadicEntry(u"ラム", u"ラム", 13, 5000),     ipadicEntry(u"ラン", u"ラン", 13, 5000),
        ipadicEntry(u"希少", u"キショウ", 13, 5000), ipadicEntry(u"書い", u"カイ", 19, 5000),
        ipadicEntry(u"掻い", u"カイ", 19, 5000)};
    CorpusCounts counts;
    for (const auto& [word, reading, id, n] : std::initializer_list<std::tuple<std::u16string, std::u16string, int, uint64_t>>{
             {u"戦闘", u"セントウ", 13, 20}, {u"先頭", u"セントウ", 13, 100}, {u"木", u"キ", 13, 20}, {u"気", u"キ", 13, 100},
             {u"ラム", u"ラム", 13, 20}, {u"ラン", u"ラン", 13, 100}, {u"希少", u"キショウ", 13, 1},
             {u"書い", u"カイ", 19, 100}, {u"掻い", u"カイ", 19, 20}}) {
      counts[{word, reading, id, id}] = n;
    }
    CorpusCostParameters parameters;
    parameters.classNames = testClasses();
    parameters.corpusCountPrior = 0.0;
    parameters.countCapRatio = 0.0;
    parameters.nounWeight = nounWeight;
    applyCorpusCounts(entries, counts, parameters);
    std::vector<int> costs;
    for (const auto& e : entries) costs.push_back(ipadicCost(e));
    return costs;
  };
  const auto whole = run(-1.0);
  const auto shared = run(0.7);
  const double ratio = 0.7 / CorpusCostParameters{}.weight;
  EXPECT_NEAR(shared[0] - shared[1], ratio * (whole[0] - whole[1]), 2);
  EXPECT_GT(whole[0] - whole[1], 700);  // 戦闘 seen a fifth as often
  for (size_t i = 2; i < whole.size(); ++i) EXPECT_EQ(shared[i], whole[i]) << i;
}

// A word neither the corpus nor general text knows is no commoner than one the corpus shows once;
// one general text knows keeps its cost, and so does one it does not list.
TEST(CorpusCostsTest, AnUnseenWordGeneralTextRatesRareCostsWhatASingleSightingCosts) {
  const GeneralCosts table = {{{u"羽交", u"ハガイ", 13}, 7000}, {{u"勇気", u"ユウキ", 13}, 4000}};
  auto run = [&](double floorCount) {
    std::vector<DicdataElement> entries = {ipadicEntry(u"山", u"ヤマ", 13, 5000), ipadicEntry(u"苔", u"コケ", 13, 5000),
                                           ipadicEntry(u"羽交", u"ハガイ", 13, 5000), ipadicEntry(u"勇気", u"ユウキ", 13, 5000),
                                           ipadicEntry(u"謎", u"ナゾ", 13, 5000)};
    CorpusCounts counts;
    counts[{u"山", u"ヤマ", 13, 13}] = 5000;
    counts[{u"苔", u"コケ", 13, 13}] = 1;
    CorpusCostParameters parameters;
    parameters.generalCosts = &table;
    parameters.generalWeight = 0.0;  // UniDic only says which words are rare
    parameters.countCapRatio = 0.0;
    parameters.classNames = testClasses();
    parameters.unseenRareFloorCount = floorCount;
    applyCorpusCounts(entries, counts, parameters);
    std::vector<int> costs;
    for (const auto& e : entries) costs.push_back(ipadicCost(e));
    return costs;
  };
  const auto floored = run(1.0);
  EXPECT_GT(floored[1], 5000 + 1000);         // 苔, seen once among 5000 sightings of 山
  EXPECT_EQ(floored[2], floored[1]);          // 羽交: as dear as 苔
  EXPECT_EQ(floored[3], 5000);                // 勇気: general text knows it
  EXPECT_EQ(floored[4], 5000);                // 謎: general text says nothing of it
  EXPECT_EQ(run(0.0)[2], 5000);               // no floor
  EXPECT_LT(run(0.25)[2], floored[2]);        // a smaller count sets a lower floor
}

TEST(CorpusCostsTest, GeneralTextOutweighsAFewSightingsButNotThousands) {
  // 有機 and 勇気 share a reading and a class; UniDic rates 勇気 far more common. ipadic's costs are
  // equal, so the order is the evidence's alone.
  const GeneralCosts table = {{{u"勇気", u"ユウキ", 13}, 4104}, {{u"有機", u"ユウキ", 13}, 4918}};
  struct Case {
    uint64_t organic, courage;  // corpus counts of 有機 and 勇気
    double priorCounts;
    bool courageWins;
  };
  const Case cases[] = {
      {11, 5, 20.0, true},      // a handful of sightings moves little against the prior
      {11, 5, 0.0, false},      // without it the counts decide alone
      {3000, 5, 20.0, false},   // thousands of sightings outweigh the prior
      {5, 11, 20.0, true},
      {40, 1, 20.0, false},     // forty sightings against one are evidence enough
  };
  for (const Case& c : cases) {
    std::vector<DicdataElement> entries = {ipadicEntry(u"有機", u"ユウキ", 13, 6000), ipadicEntry(u"勇気", u"ユウキ", 13, 6000),
                                           ipadicEntry(u"山", u"ヤマ", 13, 5000)};
    CorpusCounts counts;
    counts[{u"有機", u"ユウキ", 13, 13}] = c.organic;
    counts[{u"勇気", u"ユウキ", 13, 13}] = c.courage;
    counts[{u"山", u"ヤマ", 13, 13}] = 5000;  // the class's common word, alone in its reading
    CorpusCostParameters parameters;
    parameters.generalCosts = &table;
    parameters.generalWeight = 0.0;  // the count-space prior alone
    parameters.countCapRatio = 0.0;
    parameters.generalPriorCounts = c.priorCounts;
    parameters.generalPriorScope = 0.0;  // every part of speech
    parameters.classNames = testClasses();
    applyCorpusCounts(entries, counts, parameters);
    EXPECT_EQ(ipadicCost(entries[1]) < ipadicCost(entries[0]), c.courageWins)
        << c.organic << "/" << c.courage << " prior " << c.priorCounts << ": " << ipadicCost(entries[0]) << " "
        << ipadicCost(entries[1]);
  }
}

TEST(CorpusCostsTest, TheCountSpacePriorKeepsAGroupsTotalAndLeavesLoneWordsAlone) {
  // The prior only shares a reading's sightings out again: 山, alone in its reading, keeps its cost;
  // a reading UniDic lists nothing of keeps its counts.
  const GeneralCosts table = {{{u"勇気", u"ユウキ", 13}, 4104}, {{u"有機", u"ユウキ", 13}, 4918}, {{u"山", u"ヤマ", 13}, 3000}};
  auto run = [&](double priorCounts) {
    std::vector<DicdataElement> entries = {ipadicEntry(u"有機", u"ユウキ", 13, 6000), ipadicEntry(u"勇気", u"ユウキ", 13, 6000),
                                           ipadicEntry(u"山", u"ヤマ", 13, 5000), ipadicEntry(u"関数", u"カンスウ", 13, 5000),
                                           ipadicEntry(u"巻数", u"カンスウ", 13, 5000)};
    CorpusCounts counts;
    counts[{u"有機", u"ユウキ", 13, 13}] = 11;
    counts[{u"勇気", u"ユウキ", 13, 13}] = 5;
    counts[{u"山", u"ヤマ", 13, 13}] = 5000;
    counts[{u"関数", u"カンスウ", 13, 13}] = 300;
    counts[{u"巻数", u"カンスウ", 13, 13}] = 3;
    CorpusCostParameters parameters;
    parameters.generalCosts = &table;
    parameters.generalWeight = 0.0;
    parameters.countCapRatio = 0.0;
    parameters.generalPriorCounts = priorCounts;
    parameters.generalPriorScope = 0.0;
    parameters.classNames = testClasses();
    applyCorpusCounts(entries, counts, parameters);
    std::vector<int> costs;
    for (const auto& e : entries) costs.push_back(ipadicCost(e));
    return costs;
  };
  const auto off = run(0.0);
  const auto on = run(20.0);
  EXPECT_NEAR(on[2], off[2], 2);  // 山
  EXPECT_NEAR(on[3], off[3], 2);  // 関数
  EXPECT_NEAR(on[4], off[4], 2);  // 巻数
  EXPECT_LT(on[1], off[1]);       // 勇気 gains what 有機 loses
  EXPECT_GT(on[0], off[0]);
}

TEST(CorpusCostsTest, TheCountSpacePriorScopeGroupsOnlyItsClassesOfOneReadingAndIds) {
  // 買い and 飼い: verb forms of one reading and ids, the rarer in the corpus the more common in
  // general text; 有機 and 勇気 the same among nouns. A scope weighs only its own classes, and a
  // form with another right id is no rival of 買い.
  const GeneralCosts table = {{{u"買い", u"カイ", 19}, 3032}, {{u"飼い", u"カイ", 19}, 5875},
                              {{u"勇気", u"ユウキ", 13}, 4104}, {{u"有機", u"ユウキ", 13}, 4918}};
  struct Case {
    double scope, priorCounts;
    bool otherRightId;  // 飼い ends in another right id
    bool buyWins, courageWins;
  };
  const Case cases[] = {
      {1.0, 5.0, false, true, false},   // verb forms only
      {1.0, 0.0, false, false, false},  // no prior: the counts decide
      {1.0, 5.0, true, false, false},   // not one group
      {2.0, 5.0, false, false, true},   // nouns only
      {3.0, 5.0, false, true, true},
      {0.0, 5.0, false, true, true},    // every class, by reading and broad part of speech
  };
  for (const Case& c : cases) {
    const int buyRight = c.otherRightId ? 21 : 19;
    std::vector<DicdataElement> entries = {
        ipadicEntry(u"買い", u"カイ", 19, 6000),
        DicdataElement(u"飼い", u"カイ", 19, buyRight, kMeaningId, engineValue(6000), 0.0f, DicdataElementMetadata::empty),
        ipadicEntry(u"なっ", u"ナッ", 19, 3000), ipadicEntry(u"有機", u"ユウキ", 13, 6000), ipadicEntry(u"勇気", u"ユウキ", 13, 6000),
        ipadicEntry(u"山", u"ヤマ", 13, 5000)};
    CorpusCounts counts;
    counts[{u"買い", u"カイ", 19, 19}] = 2;
    counts[{u"飼い", u"カイ", 19, buyRight}] = 5;
    counts[{u"なっ", u"ナッ", 19, 19}] = 5000;
    counts[{u"有機", u"ユウキ", 13, 13}] = 4;
    counts[{u"勇気", u"ユウキ", 13, 13}] = 2;
    counts[{u"山", u"ヤマ", 13, 13}] = 5000;
    CorpusCostParameters parameters;
    parameters.generalCosts = &table;
    parameters.generalWeight = 0.0;  // the count-space prior alone
    parameters.countCapRatio = 0.0;
    parameters.generalPriorCounts = c.priorCounts;
    parameters.generalPriorScope = c.scope;
    parameters.classNames = testClasses();
    applyCorpusCounts(entries, counts, parameters);
    const std::string label = fmt::format("scope {} prior {} other right id {}", c.scope, c.priorCounts, c.otherRightId);
    EXPECT_EQ(ipadicCost(entries[0]) < ipadicCost(entries[1]), c.buyWins) << label;
    EXPECT_EQ(ipadicCost(entries[4]) < ipadicCost(entries[3]), c.courageWins) << label;
  }
}

TEST(CorpusCostsTest, ARarelySeenWordCannotUndercutAFarMoreFrequentHomophoneOfAnotherClass) {
  // 炒っ's class is anchored by なっ, seen thousands of times at a low cost, which makes its rare
  // members cheap; 言っ, in a class of its own, is seen 177 times. Particles and other parts of
  // speech (the noun 逸, seen most of all) neither are capped nor set a bound.
  std::vector<std::u16string> classes = testClasses();
  classes[20] = u"動詞,自立,*,*,五段・ワ行促音便,連用タ接続,言う";
  const std::vector<DicdataElement> base = {ipadicEntry(u"なっ", u"ナッ", 19, 3000), ipadicEntry(u"炒っ", u"イッ", 19, 7700),
                                            ipadicEntry(u"言っ", u"イッ", 20, 7800), ipadicEntry(u"いっ", u"イッ", 10, 7000),
                                            ipadicEntry(u"要っ", u"イッ", 19, 7000), ipadicEntry(u"逸", u"イッ", 13, 8000)};
  CorpusCounts counts;
  counts[{u"なっ", u"ナッ", 19, 19}] = 5000;
  counts[{u"炒っ", u"イッ", 19, 19}] = 4;
  counts[{u"言っ", u"イッ", 20, 20}] = 177;
  counts[{u"いっ", u"イッ", 10, 10}] = 3;  // a particle, for the test's sake
  counts[{u"逸", u"イッ", 13, 13}] = 100000;
  struct Case {
    double ratio, margin, slope;
    int fried;   // 炒っ's cost, or 0: below 言っ's
    int unseen;  // 要っ's cost (seen never, so as if once), or 0: its own
  };
  const Case cases[] = {
      {0.0, 600.0, 0.25, 0, 0},         // no cap: the class anchor decides
      {10.0, 600.0, 0.0, 8400, 8400},   // 177 >= 10 x 4: at least 言っ's cost plus the margin (a tie)
      {10.0, 0.0, 0.0, 7800, 7800},
      // with a slope the bound grows with the distance in counts: 177 / 40 for 炒っ, 177 / 10 for 要っ
      {10.0, 600.0, 1.0, static_cast<int>(std::lround(8400 + 550 * std::log(177.0 / 40))),
       static_cast<int>(std::lround(8400 + 550 * std::log(177.0 / 10)))},
      {50.0, 600.0, 0.0, 0, 8400},      // 177 < 50 x 4: not far enough apart; 177 >= 50 x 1 still
  };
  for (const Case& c : cases) {
    std::vector<DicdataElement> entries = base;
    CorpusCostParameters parameters;
    parameters.countCapRatio = c.ratio;
    parameters.countCapMargin = c.margin;
    parameters.countCapSlope = c.slope;
    parameters.unseenPenalty = 0.0;  // 要っ below the bound, to show the cap on a word never seen
    parameters.classNames = classes;
    applyCorpusCounts(entries, counts, parameters);
    const int said = ipadicCost(entries[2]);
    const std::string label = fmt::format("ratio {} margin {} slope {}", c.ratio, c.margin, c.slope);
    EXPECT_EQ(said, 7800) << label;  // the frequent verb keeps its cost
    if (c.fried) {
      EXPECT_EQ(ipadicCost(entries[1]), c.fried) << label;
    } else {
      EXPECT_LT(ipadicCost(entries[1]), said) << label;
    }
    EXPECT_EQ(ipadicCost(entries[3]), 7000) << label;  // the particle
    EXPECT_EQ(ipadicCost(entries[4]), c.unseen ? c.unseen : 7000) << label;
    EXPECT_EQ(ipadicCost(entries[5]), 8000) << label;  // the noun, alone in its class
  }
}

TEST(CorpusCostsTest, TheCountCapSparesTheSameWord) {
  // 度 as a counter is seen far more often than 度 as a noun: the same word, no rival. 終末 is seen
  // far less often than 週末 and is capped by it, whatever UniDic rates the more common.
  std::vector<std::u16string> classes = testClasses();
  classes[14] = u"名詞,接尾,助数詞,*,*,*,*";
  const GeneralCosts table = {{{u"終末", u"シュウマツ", 13}, 1674}, {{u"週末", u"シュウマツ", 13}, 3899},
                              {{u"山", u"ヤマ", 13}, 3000}};
  std::vector<DicdataElement> entries = {ipadicEntry(u"度", u"ド", 14, 4000), ipadicEntry(u"度", u"ド", 13, 3000),
                                         ipadicEntry(u"週末", u"シュウマツ", 13, 5600), ipadicEntry(u"終末", u"シュウマツ", 13, 6000)};
  CorpusCounts counts;
  counts[{u"度", u"ド", 14, 14}] = 1000;
  counts[{u"度", u"ド", 13, 13}] = 20;
  counts[{u"週末", u"シュウマツ", 13, 13}] = 20;
  counts[{u"終末", u"シュウマツ", 13, 13}] = 1;
  CorpusCostParameters parameters;
  parameters.generalCosts = &table;
  parameters.generalWeight = 0.0;
  parameters.generalPriorCounts = 0.0;
  parameters.weight = 0.0;  // ipadic's costs stand, so that only the cap moves them
  parameters.nounWeight = -1.0;
  parameters.countCapRatio = 10.0;
  parameters.countCapMargin = 600.0;
  parameters.countCapSlope = 0.0;
  parameters.classNames = classes;
  applyCorpusCounts(entries, counts, parameters);
  EXPECT_EQ(ipadicCost(entries[1]), 3000);
  EXPECT_EQ(ipadicCost(entries[3]), 5600 + 600);
}

// The count cap across classes: 炒っ (seen 4 times, class 19) beside 言っ (177, class 20) and なっ,
// the common word of 炒っ's class, over a matrix of zeros the tests set cells of.
struct FriedAndSaid {
  Matrix m;
  CorpusCounts counts;
  FriedAndSaid() {
    m.rows = m.columns = kContextIdCount;
    m.costs.assign(static_cast<size_t>(kContextIdCount) * kContextIdCount, 0);
    counts[{u"なっ", u"ナッ", 19, 19}] = 5000;
    counts[{u"炒っ", u"イッ", 19, 19}] = 4;
    counts[{u"言っ", u"イッ", 20, 20}] = 177;
  }
  int16_t& at(int r, int l) { return m.costs[static_cast<size_t>(r) * kContextIdCount + static_cast<size_t>(l)]; }
  static std::vector<DicdataElement> entries() {
    return {ipadicEntry(u"なっ", u"ナッ", 19, 3000), ipadicEntry(u"炒っ", u"イッ", 19, 7700),
            ipadicEntry(u"言っ", u"イッ", 20, 7800)};
  }
  // A cap of ratio 10 and margin 600 without slope: 炒っ at least 言っ's 7800 + 600 where costs alone compare.
  CorpusCostParameters parameters(const std::vector<std::u16string>& classes) const {
    CorpusCostParameters p;
    p.countCapRatio = 10.0;
    p.countCapMargin = 600.0;
    p.countCapSlope = 0.0;
    p.connections = &m;
    p.classNames = classes;
    return p;
  }
};

TEST(CorpusCostsTest, TheCountCapWeighsTheClassesTypicalConnections) {
  // Every word connects into 炒っ's class 1000 cheaper than into 言っ's: with the connections the cap
  // asks 炒っ for that much more, so that the path through it cannot undercut 言っ either.
  std::vector<std::u16string> classes = testClasses();
  FriedAndSaid fixture;
  for (int r = 0; r < kContextIdCount; ++r) fixture.at(r, 19) = -1000;
  struct Case {
    bool matrix;
    double contexts;
    int fried;
    bool dependent = false;  // 言っ's class a dependent verb: its contexts are not 炒っ's, costs alone compare
  };
  const Case cases[] = {{false, 1.0, 8400}, {true, 0.0, 8400}, {true, 1.0, 9400}, {true, 1.0, 8400, true}};
  for (const Case& c : cases) {
    classes[20] = c.dependent ? u"動詞,非自立,*,*,五段・ワ行促音便,連用タ接続,言う" : u"動詞,自立,*,*,五段・ワ行促音便,連用タ接続,言う";
    std::vector<DicdataElement> entries = FriedAndSaid::entries();
    CorpusCostParameters parameters = fixture.parameters(classes);
    if (!c.matrix) parameters.connections = nullptr;
    parameters.countCapContexts = c.contexts;
    applyCorpusCounts(entries, fixture.counts, parameters);
    EXPECT_EQ(ipadicCost(entries[2]), 7800) << c.matrix << c.contexts << c.dependent;
    EXPECT_EQ(ipadicCost(entries[1]), c.fried) << c.matrix << c.contexts << c.dependent;
  }
}

TEST(CorpusCostsTest, AgainstAOneWordClassTheCountCapHoldsInEachContextTheCorpusShowsTheRivalIn) {
  // 言っ is seen after と (3 times in 4) and after が. Its class joins と 3000 cheaper than 炒っ's,
  // while 炒っ's joins が 1000 cheaper; the soft minima see neither, for no entry ends in と or が.
  std::vector<std::u16string> classes = testClasses();
  FriedAndSaid fixture;
  const int to = 5, ga = 6;
  fixture.at(to, 20) = -3000;
  fixture.at(ga, 19) = -1000;
  const ConnectionCounts transitions{{{to, 20}, 300u}, {{ga, 20}, 100u}};
  struct Case {
    const char* what;
    const char16_t* saidClass;
    bool transitions;
    double share;
    int fried;
  };
  const Case cases[] = {
      {"after が 炒っ must still lose", u"動詞,自立,*,*,五段・ワ行促音便,連用タ接続,言う", true, 0.05, 8400 + 1000},
      {"a class of many words: the soft minima alone", u"動詞,自立,*,*,五段・ワ行促音便,連用タ接続,*", true, 0.05, 8400},
      {"no transitions", u"動詞,自立,*,*,五段・ワ行促音便,連用タ接続,言う", false, 0.05, 8400},
      {"only と holds a half: the higher bound stays", u"動詞,自立,*,*,五段・ワ行促音便,連用タ接続,言う", true, 0.5, 8400},
      {"off", u"動詞,自立,*,*,五段・ワ行促音便,連用タ接続,言う", true, -1.0, 8400},
  };
  for (const Case& c : cases) {
    classes[20] = c.saidClass;
    std::vector<DicdataElement> entries = FriedAndSaid::entries();
    CorpusCostParameters parameters = fixture.parameters(classes);
    parameters.connectionCounts = c.transitions ? &transitions : nullptr;
    parameters.countCapRivalContextShare = c.share;
    applyCorpusCounts(entries, fixture.counts, parameters);
    EXPECT_EQ(ipadicCost(entries[2]), 7800) << c.what;
    EXPECT_EQ(ipadicCost(entries[1]), c.fried) << c.what;
  }
}

TEST(CorpusCostsTest, AVerbFormGeneralTextRatesFarRarerLosesToTheCommonVerbsSameForm) {
  // 駆っ (class 19) and 買っ (class 20) are both read カッ before た; 駆っ's class joins た 1300 cheaper,
  // and the corpus shows 買っ after を and before た. UniDic rates 駆っ 3578 dearer.
  std::vector<std::u16string> classes = testClasses();
  classes[20] = u"動詞,自立,*,*,五段・ワ行促音便,連用タ接続,*";
  classes[21] = u"動詞,自立,*,*,五段・ワ行促音便,基本形,*";
  const int wo = 5, ta = 6;
  Matrix m;
  m.rows = m.columns = kContextIdCount;
  m.costs.assign(static_cast<size_t>(kContextIdCount) * kContextIdCount, 0);
  m.costs[static_cast<size_t>(19) * kContextIdCount + ta] = -1300;
  const ConnectionCounts transitions{{{wo, 20}, 10u}, {{20, ta}, 10u}};
  const GeneralCosts table = {{{u"駆っ", u"カッ", 19}, 8289}, {{u"買っ", u"カッ", 20}, 4711}, {{u"かっ", u"カッ", 21}, 2000},
                              {{u"かっ", u"カッ", 20}, 9000}};
  struct Case {
    const char* what;
    double margin;
    uint64_t driven;  // how often the corpus shows 駆っ
    bool transitions;
    bool floored;
  };
  const Case cases[] = {
      {"raised to lose before た too", 2500, 1, true, true},
      {"a gap within the margin", 4000, 1, true, false},
      {"the corpus shows it more often", 2500, 20, true, false},
      {"no transitions", 2500, 1, false, false},
      {"off", -1, 1, true, false},
  };
  auto run = [&](const Case& c, CorpusCostReport* report) {
    // かっ of another form is rated far more common and never bounds the 連用タ接続 forms; かっ of 買っ's
    // class, another spelling of it, is never bounded by it.
    std::vector<DicdataElement> entries = {ipadicEntry(u"駆っ", u"カッ", 19, 5000), ipadicEntry(u"買っ", u"カッ", 20, 8000),
                                           ipadicEntry(u"かっ", u"カッ", 21, 9000), ipadicEntry(u"かっ", u"カッ", 20, 1000)};
    CorpusCounts counts;
    counts[{u"駆っ", u"カッ", 19, 19}] = c.driven;
    counts[{u"買っ", u"カッ", 20, 20}] = 10;
    counts[{u"かっ", u"カッ", 20, 20}] = 5;
    CorpusCostParameters parameters;
    parameters.classNames = classes;
    parameters.generalCosts = &table;
    parameters.connections = &m;
    parameters.connectionCounts = c.transitions ? &transitions : nullptr;
    parameters.formFloorMargin = c.margin;
    *report = applyCorpusCounts(entries, counts, parameters);
    return entries;
  };
  CorpusCostReport report;
  for (const Case& c : cases) {
    Case off = c;
    off.margin = -1;
    const auto unfloored = run(off, &report);
    const auto entries = run(c, &report);
    const int bought = ipadicCost(entries[1]);
    ASSERT_LT(ipadicCost(unfloored[0]), bought + 1300) << c.what;  // the path through 駆っ wins without the rule
    EXPECT_EQ(ipadicCost(entries[0]), c.floored ? bought + 1300 : ipadicCost(unfloored[0])) << c.what;
    EXPECT_EQ(report.formsFloored, c.floored ? 1u : 0u) << c.what;
    ASSERT_LT(ipadicCost(unfloored[3]), bought) << c.what;
    EXPECT_EQ(ipadicCost(entries[3]), ipadicCost(unfloored[3])) << c.what;  // the kana spelling keeps its cost
  }
}

TEST(CorpusCostsTest, ReadsTheConnectionCountsAndRejectsMalformedRows) {
  TempDir dir;
  writeBytes(dir.path() / "ok.tsv", "# right id\tleft id\tcount\n0\t156\t12\n156\t830\t3\n156\t830\t4\n");
  const ConnectionCounts counts = readConnectionCounts(dir.path() / "ok.tsv");
  EXPECT_EQ(counts, (ConnectionCounts{{{0, 156}, 12u}, {{156, 830}, 7u}}));  // repeated rows add up
  for (const char* bad : {"156\t830\n", "156\t830\tx\n", "156\t830\t1\t2\n", "-1\t830\t1\n", "156\t\t1\n", "40000\t1\t1\n"}) {
    writeBytes(dir.path() / "bad.tsv", std::string("# header\n") + bad);
    EXPECT_THROW(readConnectionCounts(dir.path() / "bad.tsv"), std::runtime_error) << bad;
  }
  EXPECT_THROW(readConnectionCounts(dir.path() / "missing.tsv"), std::runtime_error);
}

// A 5 × 5 matrix: row 1 joins columns 2 and 3 alike, though the corpus shows 2 nine times as often.
Matrix blendFixture() {
  Matrix m;
  m.rows = m.columns = 5;
  m.costs.assign(25, 0);
  for (int c = 0; c < 5; ++c) m.costs[static_cast<size_t>(5 + c)] = static_cast<int16_t>(1000 + 100 * c);
  m.costs[5 + 2] = m.costs[5 + 3] = 1000;
  return m;
}

TEST(CorpusCostsTest, TheBlendMovesSeenPairsTowardTheCorpusAndKeepsTheRowsAverage) {
  const ConnectionCounts counts{{{1, 2}, 900u}, {{1, 3}, 100u}, {{0, 2}, 50u}, {{2, 4}, 1u}};
  ConnectionBlendParameters full;
  full.weight = 1.0, full.perNat = 500.0, full.countPrior = 0.0, full.unseenPenalty = 0.0, full.marginal = 0.0;
  Matrix m = blendFixture();
  const auto report = blendConnectionCounts(m, counts, full);
  EXPECT_EQ(report.blended, 3u);  // row 0 (a sentence's start) is left alone by default
  // The corpus's gap is 500 ln 9; the count-weighted average stays ipadic's 1000.
  EXPECT_NEAR(m.cost(1, 3) - m.cost(1, 2), 500.0 * std::log(9.0), 1.0);
  EXPECT_NEAR(0.9 * m.cost(1, 2) + 0.1 * m.cost(1, 3), 1000.0, 1.0);
  EXPECT_EQ(m.cost(1, 1), 1100);  // unseen: ipadic's
  EXPECT_EQ(m.cost(1, 4), 1400);
  EXPECT_EQ(m.cost(0, 2), 0);
  EXPECT_EQ(m.cost(2, 4), 0);  // a row seen once: its one pair is its own average

  // At half the share each seen pair moves half way; with countPrior the share grows with the count.
  ConnectionBlendParameters half = full;
  half.weight = 0.5;
  Matrix h = blendFixture();
  blendConnectionCounts(h, counts, half);
  EXPECT_NEAR(h.cost(1, 2), (1000 + m.cost(1, 2)) / 2.0, 1.0);
  EXPECT_NEAR(h.cost(1, 3), (1000 + m.cost(1, 3)) / 2.0, 1.0);
  ConnectionBlendParameters prior = full;
  prior.countPrior = 100.0;
  Matrix p = blendFixture();
  blendConnectionCounts(p, counts, prior);
  EXPECT_NEAR(p.cost(1, 3), 1000 + 0.5 * (m.cost(1, 3) - 1000), 1.0);  // n = k: half the corpus estimate
  EXPECT_GT(1000 - p.cost(1, 2), 0.85 * (1000 - m.cost(1, 2)));

  // Off, the matrix stays as it is.
  ConnectionBlendParameters off;
  off.weight = 0.0, off.unseenPenalty = 0.0;
  Matrix o = blendFixture();
  EXPECT_EQ(blendConnectionCounts(o, counts, off).blended, 0u);
  EXPECT_EQ(o.costs, blendFixture().costs);
}

TEST(CorpusCostsTest, TheBlendAnchorsPerGroupPenalisesUnseenPairsAndTakesOutTheColumnsFrequency) {
  // Column 4 is the corpus's most frequent class overall, so after row 1 it is no likelier than its share.
  const ConnectionCounts counts{{{1, 2}, 600u}, {{1, 3}, 200u}, {{1, 4}, 200u}, {{2, 4}, 5000u}, {{2, 2}, 100u}};
  ConnectionBlendParameters p;
  p.weight = 1.0, p.perNat = 500.0, p.countPrior = 0.0, p.unseenPenalty = 0.0, p.marginal = 0.0;
  p.columnGroups = {0, 1, 1, 1, 2};  // 2 and 3 one part of speech, 4 another
  Matrix m = blendFixture();
  blendConnectionCounts(m, counts, p);
  // Each group keeps its own average: 4 alone keeps ipadic's cost, 2 and 3 share theirs.
  EXPECT_EQ(m.cost(1, 4), 1400);
  EXPECT_NEAR(0.75 * m.cost(1, 2) + 0.25 * m.cost(1, 3), 1000.0, 1.0);
  EXPECT_NEAR(m.cost(1, 3) - m.cost(1, 2), 500.0 * std::log(3.0), 1.0);

  // With the column's frequency taken out, 2 and 3 compare by how much likelier row 1 makes them.
  p.marginal = 1.0;
  Matrix k = blendFixture();
  blendConnectionCounts(k, counts, p);
  // P(2 | 1) / P(2) = 0.6 / (700 / 6100), P(3 | 1) / P(3) = 0.2 / (200 / 6100).
  EXPECT_NEAR(k.cost(1, 3) - k.cost(1, 2), -500.0 * std::log((0.2 / 200.0) / (0.6 / 700.0)), 1.0);

  // Unseen pairs of a row shown often enough get dearer; a row shown less often, or unseen, does not.
  ConnectionBlendParameters unseen;
  unseen.weight = 0.0, unseen.unseenPenalty = 300.0, unseen.minRowCount = 1000.0;
  Matrix u = blendFixture();
  const auto report = blendConnectionCounts(u, ConnectionCounts{{{1, 2}, 1000u}, {{2, 2}, 999u}}, unseen);
  EXPECT_EQ(report.penalised, 3u);  // not the end of a sentence: boundaries are left alone
  EXPECT_EQ(u.cost(1, 0), 1000);
  EXPECT_EQ(u.cost(1, 1), 1400);
  EXPECT_EQ(u.cost(1, 2), 1000);
  EXPECT_EQ(u.cost(2, 1), 0);
  EXPECT_EQ(u.cost(3, 1), 0);
}

TEST(CorpusCostsTest, ConnectionGroupsJoinLeftIdsByTheirLeadingFields) {
  const std::vector<std::u16string> names{u"BOS/EOS,*,*", u"動詞,自立,*,*,五段・ラ行,連用タ接続,*",
                                          u"動詞,自立,*,*,五段・ワ行促音便,連用タ接続,言う", u"動詞,非自立,*,*", u"助詞,格助詞,一般,*"};
  EXPECT_EQ(connectionGroups(names, 2), (std::vector<int>{0, 1, 1, 2, 3}));
  EXPECT_EQ(connectionGroups(names, 1), (std::vector<int>{0, 1, 1, 1, 2}));
  EXPECT_EQ(connectionGroups(names, 5), (std::vector<int>{0, 1, 2, 3, 4}));
}

// A fresh 9 × 9 matrix of cost 100 everywhere, for the bound-form tests.
Matrix flatNineByNine() {
  Matrix m;
  m.rows = m.columns = 9;
  m.costs.assign(81, 100);
  return m;
}

// Classes of a 9 × 9 matrix for the euphonic form: 書い (row 1), 読ん (row 2) and a third conjugation's
// stem (row 3), before た, だ, て, で (4-7) and one more class (8).
std::vector<std::u16string> euphonicClasses(std::u16string_view thirdConjugation, std::u16string_view lastClass) {
  return {u"BOS/EOS,*,*,*,*,*,*",
          u"動詞,自立,*,*,五段・カ行イ音便,連用タ接続,*",
          u"動詞,自立,*,*,五段・マ行,連用タ接続,*",
          u"動詞,自立,*,*," + std::u16string(thirdConjugation) + u",連用タ接続,*",
          u"助動詞,*,*,*,特殊・タ,基本形,た",
          u"助動詞,*,*,*,特殊・タ,基本形,だ",
          u"助詞,接続助詞,*,*,*,*,て",
          u"助詞,接続助詞,*,*,*,*,で",
          std::u16string(lastClass)};
}

// Every cell of `m` is 100 but `raised`, which are 1100.
void expectRaisedBy1000(const Matrix& m, const std::vector<std::pair<int, int>>& raised, const char* what) {
  for (int r = 0; r < 9; ++r) {
    for (int l = 0; l < 9; ++l) {
      const bool up = std::find(raised.begin(), raised.end(), std::pair{r, l}) != raised.end();
      EXPECT_EQ(m.cost(r, l), up ? 1100 : 100) << what << " " << r << "," << l;
    }
  }
}

// Classes of a 9 × 9 matrix: two verb rows of the form before た and て (one the corpus barely
// shows), た, て, は, a form that ends sentences, a full stop and a noun.
const std::vector<std::u16string> kBoundFormClasses{
    u"BOS/EOS,*,*,*,*,*,*",
    u"動詞,自立,*,*,五段・ラ行,連用タ接続,*",
    u"動詞,自立,*,*,五段・マ行,連用タ接続,*",
    u"助動詞,*,*,*,特殊・タ,基本形,た",
    u"助詞,接続助詞,*,*,*,*,て",
    u"助詞,係助詞,*,*,*,*,は",
    u"動詞,自立,*,*,五段・ラ行,基本形,*",
    u"記号,句点,*,*,*,*,*",
    u"名詞,一般,*,*,*,*,*"};

TEST(CorpusCostsTest, BoundFormsPayForJoiningClassesTheirPooledRowsNeverPrecede) {
  const ConnectionCounts typical{{{1, 3}, 700u}, {{1, 4}, 299u}, {{2, 4}, 1u}, {{6, 5}, 500u}, {{6, 0}, 300u}, {{6, 8}, 400u}};
  ConnectionCounts withStop = typical;
  withStop[{1, 7}] = 200u;
  ConnectionCounts withRareNoun = typical;
  withRareNoun[{2, 8}] = 1u;  // 1 of 1001: below a share of 0.01, still outside
  const std::vector<std::pair<int, int>> boundCells{{1, 0}, {1, 1}, {1, 2}, {1, 5}, {1, 6}, {1, 7}, {1, 8},
                                                    {2, 0}, {2, 1}, {2, 2}, {2, 5}, {2, 6}, {2, 7}, {2, 8}};
  struct Case {
    const char* what;
    ConnectionCounts counts;
    BoundFormParameters parameters;
    std::vector<std::pair<int, int>> penalised;
  };
  const Case cases[] = {
      {"the form's rows are pooled: the barely seen one learns from the other", typical, {1000.0, 0.01, 1000.0, 12.0}, boundCells},
      {"a class below the share is outside", withRareNoun, {1000.0, 0.01, 1000.0, 12.0}, boundCells},
      {"a form seen before a full stop can end a sentence", withStop, {1000.0, 0.01, 1000.0, 12.0}, {}},
      {"a form seen too rarely is left alone", typical, {1000.0, 0.01, 1001.0, 12.0}, {}},
      {"a form before more classes than the limit is not bound", typical, {1000.0, 0.01, 1000.0, 1.0}, {}},
      {"no penalty, no change", typical, {0.0, 0.01, 1000.0, 12.0}, {}},
  };
  for (const auto& c : cases) {
    Matrix m = flatNineByNine();
    const auto report = penaliseBoundFormConnections(m, c.counts, kBoundFormClasses, c.parameters);
    EXPECT_EQ(report.forms, c.penalised.empty() ? 0u : 1u) << c.what;
    EXPECT_EQ(report.penalised, c.penalised.size()) << c.what;
    expectRaisedBy1000(m, c.penalised, c.what);
  }
}


TEST(CorpusCostsTest, ABoundFormsConjugationKeepsOnlyTheClassesItsOwnRowsPrecede) {
  // 連用タ接続 of カ行イ音便 (書い, row 1) before た and て; of マ行 (読ん, row 2) and of the rare バ行 (遊ん,
  // row 3) before だ and で. The form pooled precedes all four; each conjugation only its own pair,
  // and バ行, too rare alone, pools with the other godan rows that voice what follows. Any other form
  // takes the same classes whatever the conjugation, so it stays pooled whole.
  const auto euphonic = euphonicClasses(u"五段・バ行", u"名詞,一般,*,*,*,*,*");
  std::vector<std::u16string> irrealis = euphonic;
  for (size_t r = 1; r <= 3; ++r) irrealis[r].replace(irrealis[r].find(u"連用タ接続"), 5, u"未然形");
  const ConnectionCounts counts{{{1, 4}, 700u}, {{1, 6}, 400u}, {{2, 5}, 600u}, {{2, 7}, 500u}, {{3, 5}, 10u}, {{3, 7}, 5u}};
  const std::vector<std::pair<int, int>> formOnly{{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 8}, {2, 0}, {2, 1}, {2, 2},
                                                  {2, 3}, {2, 8}, {3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 8}};
  std::vector<std::pair<int, int>> byConjugation = formOnly;
  byConjugation.insert(byConjugation.end(), {{1, 5}, {1, 7}, {2, 4}, {2, 6}, {3, 4}, {3, 6}});
  struct Case {
    const char* what;
    const std::vector<std::u16string>& classes;
    double minCount;
    std::vector<std::pair<int, int>> penalised;
  };
  const Case cases[] = {
      {"each conjugation keeps its own voicing", euphonic, 1000.0, byConjugation},
      {"conjugations too rare to tell keep the form's classes", euphonic, 1200.0, formOnly},
      {"another form stays pooled whole", irrealis, 1000.0, formOnly},
  };
  for (const auto& c : cases) {
    Matrix m = flatNineByNine();
    BoundFormParameters parameters{1000.0, 0.01, c.minCount, 12.0};
    parameters.unseenFormPenalty = 0.0;
    const auto report = penaliseBoundFormConnections(m, counts, c.classes, parameters);
    EXPECT_EQ(report.penalised, c.penalised.size()) << c.what;
    expectRaisedBy1000(m, c.penalised, c.what);
  }
}

TEST(CorpusCostsTest, AConjugationGivesUpAClassOnlyWhenFarShortOfTheFormsShare) {
  // Class 8 is てる's and でる's 連用形 (歩い|て|た, 読ん|で|た), which the form precedes rarely (33 of
  // 2233). カ行イ音便 (row 1) is seen before it 3 times, under its share of 0.01 but not far short of
  // the 16 the form's share predicts, so it keeps it; held to half of that prediction it would not.
  // The classes a conjugation never precedes (書い|だ, 読ん|た) are given up either way.
  const auto classes = euphonicClasses(u"五段・バ行", u"動詞,非自立,*,*,一段,連用形,*");
  const ConnectionCounts counts{{{1, 4}, 700u}, {{1, 6}, 400u}, {{1, 8}, 3u},
                                {{2, 5}, 600u}, {{2, 7}, 500u}, {{2, 8}, 30u}};
  std::vector<std::pair<int, int>> narrowed{{1, 5}, {1, 7}, {2, 4}, {2, 6}, {3, 4}, {3, 6}};
  for (int r = 1; r <= 3; ++r) {
    for (int l = 0; l <= 3; ++l) narrowed.emplace_back(r, l);  // classes the form itself never precedes
  }
  auto farShort = narrowed;
  farShort.emplace_back(1, 8);
  struct Case {
    const char* what;
    double shortfall;
    std::vector<std::pair<int, int>> penalised;
  };
  const Case cases[] = {
      {"a rare class seen near its expectation is kept", 0.05, narrowed},
      {"held to half the expectation it is given up", 0.5, farShort},
      {"no shortfall still gives up the classes never seen", 0.0, narrowed},
  };
  for (const auto& c : cases) {
    Matrix m = flatNineByNine();
    BoundFormParameters parameters{1000.0, 0.01, 1000.0, 12.0};
    parameters.unseenFormPenalty = 0.0;
    parameters.conjugationShortfall = c.shortfall;
    const auto report = penaliseBoundFormConnections(m, counts, classes, parameters);
    EXPECT_EQ(report.penalised, c.penalised.size()) << c.what;
    expectRaisedBy1000(m, c.penalised, c.what);
  }
}

TEST(CorpusCostsTest, AEuphonicJoinTheCorpusSeldomShowsIsDrawnTowardTheFormsOwn) {
  // Class 8 is てる's and でる's 連用形. 書い (row 1) is seen before it 40 times at cost 100; 読ん (row 2)
  // twice and 泳い (row 3) never, both at ipadic's 4100, so the form's mean join is 290. Row 3 takes
  // the mean, row 2 moves 3 / 5 of the way for the prior of 3, row 1 (already cheaper) stays. た,
  // which the voicing conjugation gives up, is not drawn (row 2's 5000 only pays the penalty).
  const auto classes = euphonicClasses(u"五段・ガ行", u"動詞,非自立,*,*,一段,連用形,*");
  const ConnectionCounts counts{{{1, 4}, 700u}, {{1, 6}, 400u}, {{1, 8}, 40u}, {{2, 5}, 600u},
                                {{2, 7}, 500u}, {{2, 8}, 2u},   {{3, 5}, 300u}, {{3, 7}, 200u}};
  struct Case {
    const char* what;
    double prior;
    int16_t readsBefore, swimsBefore;
    size_t drawn;
  };
  const Case cases[] = {
      {"the prior of 3", 3.0, 1814, 290, 2},
      {"a prior that outweighs any count", 1e6, 290, 290, 2},
      {"no prior, no change", 0.0, 4100, 4100, 0},
  };
  for (const auto& c : cases) {
    Matrix m = flatNineByNine();
    auto cell = [&](int r, int l) -> int16_t& { return m.costs[static_cast<size_t>(r) * 9 + static_cast<size_t>(l)]; };
    cell(2, 8) = cell(3, 8) = 4100;
    cell(2, 4) = 5000;
    BoundFormParameters parameters{1000.0, 0.01, 1000.0, 12.0};
    parameters.unseenFormPenalty = 0.0;
    parameters.familyPrior = c.prior;
    const auto report = penaliseBoundFormConnections(m, counts, classes, parameters);
    EXPECT_EQ(report.familyJoins, c.drawn) << c.what;
    EXPECT_EQ(m.cost(1, 8), 100) << c.what;
    EXPECT_EQ(m.cost(2, 8), c.readsBefore) << c.what;
    EXPECT_EQ(m.cost(3, 8), c.swimsBefore) << c.what;
    EXPECT_EQ(m.cost(2, 4), 6000) << c.what;
    EXPECT_EQ(m.cost(1, 5), 1100) << c.what;  // 書い|だ still pays
  }
}

TEST(CorpusCostsTest, FormsPayForJoiningClassesTheyAreNeverSeenBeforeThoughBothAreCommon) {
  // 連用タ接続 (rows 1 and 2) before た and て; 基本形 (row 6) before は, nouns, the end and, once, て.
  // Were they independent, 基本形 would precede た 382 times and て 164 (seen once: under a share of
  // 0.01), 連用タ接続 は 227 times and nouns 182. た's own row (3), a 基本形 too, pays with row 6.
  const ConnectionCounts counts{{{1, 3}, 700u}, {{1, 4}, 300u}, {{6, 5}, 500u}, {{6, 0}, 300u}, {{6, 8}, 400u}, {{6, 4}, 1u}};
  struct Case {
    const char* what;
    double expectedAtLeast, share, penalty;
    std::vector<std::pair<int, int>> penalised;
  };
  const Case cases[] = {
      {"every pair expected often enough", 150.0, 0.01, 1000.0,
       {{3, 3}, {6, 3}, {3, 4}, {6, 4}, {1, 5}, {2, 5}, {1, 8}, {2, 8}}},
      {"a pair seen once is seen at a share of 0.005", 150.0, 0.005, 1000.0, {{3, 3}, {6, 3}, {1, 5}, {2, 5}, {1, 8}, {2, 8}}},
      {"only the pairs expected more often", 200.0, 0.01, 1000.0, {{3, 3}, {6, 3}, {1, 5}, {2, 5}}},
      {"no penalty, no change", 150.0, 0.01, 0.0, {}},
  };
  for (const auto& c : cases) {
    Matrix m = flatNineByNine();
    BoundFormParameters parameters;
    parameters.penalty = 0.0;  // the bound forms' own rule is off
    parameters.minShare = c.share;
    parameters.unseenFormPenalty = c.penalty;
    parameters.formExpectedAtLeast = c.expectedAtLeast;
    const auto report = penaliseBoundFormConnections(m, counts, kBoundFormClasses, parameters);
    EXPECT_EQ(report.forms, 0u) << c.what;
    EXPECT_EQ(report.unseenPenalised, c.penalised.size()) << c.what;
    expectRaisedBy1000(m, c.penalised, c.what);
  }
}

TEST(CorpusCostsTest, CommaFieldsOfAnIpadicLine) {
  const std::u16string_view line = u"買い,832,832,5000,動詞,自立,*,*,五段・ワ行促音便,連用形,買う,カイ,カイ";
  struct Case {
    size_t index;
    std::u16string_view field;
  };
  const Case cases[] = {{0, u"買い"}, {4, u"動詞"}, {6, u"*"}, {10, u"買う"}, {12, u"カイ"}, {13, u""}, {40, u""}};
  for (const auto& c : cases) EXPECT_EQ(commaField(line, c.index), c.field) << c.index;
  EXPECT_EQ(commaField(u"", 0), u"");
  EXPECT_EQ(commaField(u"名詞,,一般", 1), u"");
}

}  // namespace
}  // namespace kanakanji::ipadic
