#include "KanaKanjiDefaultDictionary/IpadicImporter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <unordered_set>

#include "ConverterUtils/TextEncoding.h"
#include "KanaKanjiDefaultDictionary/IpadicMapping.h"
#include "KanaKanjiDefaultDictionary/testdata/IpadicEntries.h"
#include "KanaKanjiEngine/DictionaryStore/ByteOrder.h"
#include "KanaKanjiDefaultDictionary/testdata/EucJp.h"
#include "KanaKanjiEngine/DictionaryStore/testdata/DictionaryTestSupport.h"

namespace kanakanji::ipadic {
namespace {

namespace fs = std::filesystem;
using kanakanji::testing::ipadicCost;
using kanakanji::testing::ipadicEntry;
using kanakanji::testing::TempDir;
using kanakanji::testing::toEucJp;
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

TEST(IpadicImporterTest, SurfaceMustBeProducibleFromItsReading) {
  struct Case {
    std::u16string surface, reading;
    bool fits;
  };
  const Case cases[] = {
      {u"漢字", u"カンジ", true},
      {u"終わる", u"オワル", true},
      {u"三ケ月", u"サンカゲツ", true},       // ケ read カ
      {u"市ケ尾", u"イチガオ", true},         // and ガ
      {u"車争ひ", u"クルマアラソイ", true},   // historical ひ read イ
      {u"こんにちは", u"コンニチワ", true},
      {u"三ッ滝", u"ミツタキ", true},         // small ッ read ツ
      {u"ヴァイオリン", u"ヴァイオリン", true},
      {u"ラーメン", u"ラアメン", true},
      {u"Ｘ線", u"エックスセン", true},       // a lone letter spelt out
      {u"Ｃ型肝炎", u"シーガタカンエン", true},
      {u"ＪＩＳマーク", u"ジスマーク", true},   // letters read as a word
      {u"Ｔシャツ", u"ティーシャツ", true},
      {u"日本ＤＥＣ", u"ニホンデック", true},
      {u"身体のどこ", u"シンタイ", false},      // kana the reading lacks
      {u"肉はさみ", u"ニク", false},
      {u"役どころ", u"ヤクドトロ", false},
      {u"フットワーク", u"フトワーク", false},
      {u"いう", u"ユウ", false},
      {u"浮津一番f", u"ウキツイチバン", false},  // a letter with no reading of its own
      {u"第Ｆ章", u"ダイショウ", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(surfaceFitsReading(c.surface, c.reading), c.fits) << "case " << (&c - cases);
  }
}

// Context ids of a tiny left-id.def, in the shape of ipadic's.
constexpr int kParticle = 10, kAuxiliary = 11, kSymbol = 12, kNoun = 13, kSurname = 14, kGivenName = 15, kPlace = 16,
              kOrganisation = 17, kProper = 18, kVerb = 19, kUnnamed = 20, kDependentNoun = 21, kPrefix = 22,
              kSuffix = 23, kLiteraryAdjective = 24, kAdjective = 25;

std::vector<std::u16string> fixtureClasses(const fs::path& dir) {
  writeBytes(dir / "left-id.def",
             toEucJp(u"10 助詞,格助詞,一般,*,*,*,*\n11 助動詞,*,*,*,特殊・ダ,基本形,だ\n12 記号,一般,*,*,*,*,*\n"
                     u"13 名詞,一般,*,*,*,*,*\n14 名詞,固有名詞,人名,姓,*,*,*\r\n15 名詞,固有名詞,人名,名,*,*,*\n"
                     u"16 名詞,固有名詞,地域,一般,*,*,*\n17 名詞,固有名詞,組織,*,*,*,*\n18 名詞,固有名詞,一般,*,*,*,*\n"
                     u"19 動詞,自立,*,*,五段・ラ行,基本形,*\n21 名詞,非自立,一般,*,*,*,*\n22 接頭詞,名詞接続,*,*,*,*,*\n"
                     u"23 名詞,接尾,副詞可能,*,*,*,*\n24 形容詞,自立,*,*,形容詞・アウオ段,文語基本形,*\n"
                     u"25 形容詞,自立,*,*,形容詞・アウオ段,基本形,*\n"
                     u"not a line\n99999 名詞,一般\n"));
  return readClassNames(dir / "left-id.def");
}

// A common-kanji list as the rules take it: sorted.
std::u16string kanjiSet(std::u16string kanji) {
  std::sort(kanji.begin(), kanji.end());
  return kanji;
}

DicdataElement entry(std::u16string word, std::u16string ruby, int id) {
  return DicdataElement(std::move(word), std::move(ruby), id, id, kMeaningId, engineValue(5000), 0.0f,
                        DicdataElementMetadata::empty);
}

TEST(IpadicImporterTest, ClassNamesComeFromLeftIds) {
  TempDir dir;
  const auto classes = fixtureClasses(dir.path());
  ASSERT_EQ(classes.size(), static_cast<size_t>(kContextIdCount));
  EXPECT_EQ(classes[kParticle], u"助詞,格助詞,一般,*,*,*,*");
  EXPECT_EQ(classes[kSurname], u"名詞,固有名詞,人名,姓,*,*,*");  // CR LF line
  EXPECT_EQ(classes[kUnnamed], u"");
  EXPECT_THROW(readClassNames(dir.path() / "missing.def"), std::runtime_error);
}

TEST(IpadicImporterTest, CleanupLeavesOutUnfitSurfacesAndKatakanaFunctionWords) {
  TempDir dir;
  const auto classes = fixtureClasses(dir.path());
  struct Case {
    DicdataElement e;
    bool kept;
  };
  const std::vector<Case> cases = {
      {entry(u"で", u"デ", kParticle), true},      {entry(u"デ", u"デ", kParticle), false},
      {entry(u"ダ", u"ダ", kAuxiliary), false},    {entry(u"ノ", u"ノ", kSymbol), false},
      {entry(u"＆", u"ト", kSymbol), true},        {entry(u"ガ", u"ガ", kNoun), true},
      {entry(u"カレー", u"カレー", kNoun), true},  {entry(u"ヤジ", u"ヤジ", kVerb), true},
      {entry(u"デ", u"デ", kUnnamed), true},       {entry(u"浮津一番f", u"ウキツイチバン", kPlace), false},
      {entry(u"ねエ", u"ネエ", kParticle), false}, {entry(u"ヶ所", u"カショ", kSymbol), true},
      {entry(u"身体のどこ", u"シンタイ", kNoun), false},
      {entry(u"ン", u"ン", kDependentNoun), false},  {entry(u"ん", u"ン", kDependentNoun), true},
      {entry(u"コト", u"コト", kDependentNoun), false},
  };
  std::vector<DicdataElement> entries;
  for (const auto& c : cases) entries.push_back(c.e);
  ImportReport report;
  dropUnfitEntries(entries, classes, {}, report);
  std::vector<DicdataElement> want;
  for (const auto& c : cases) {
    if (c.kept) want.push_back(c.e);
  }
  ASSERT_EQ(entries.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(entries[i].word, want[i].word) << i;
  EXPECT_EQ(report.unfitSurfaces, 2u);
  EXPECT_EQ(report.katakanaFunctionWords, 6u);

  // Both rules can be switched off.
  entries.clear();
  for (const auto& c : cases) entries.push_back(c.e);
  CleanupParameters off;
  off.dropUnfitSurfaces = off.dropKatakanaFunctionWords = false;
  dropUnfitEntries(entries, classes, off, report);
  EXPECT_EQ(entries.size(), cases.size());
}

TEST(IpadicImporterTest, ClassPenaltiesMakeTheirClassDearer) {
  TempDir dir;
  const auto classes = fixtureClasses(dir.path());
  CleanupParameters p;
  p.personNamePenalty = 100;
  p.placeNamePenalty = 200;
  p.properNounPenalty = 400;
  struct Case {
    DicdataElement e;
    double penalty;
  };
  const std::vector<Case> cases = {
      {entry(u"岩瀬", u"イワセ", kSurname), 100},     {entry(u"流菜", u"ルナ", kGivenName), 100},
      {entry(u"奈良", u"ナラ", kPlace), 200},         {entry(u"日本銀行", u"ニホンギンコウ", kOrganisation), 0},
      {entry(u"富士山", u"フジサン", kProper), 400},  {entry(u"＆", u"ト", kSymbol), 0},
      {entry(u"木", u"キ", kNoun), 0},                {entry(u"に", u"ニ", kParticle), 0},
      {entry(u"なる", u"ナル", kVerb), 0},            {entry(u"名", u"ナ", kUnnamed), 0},
  };
  std::vector<DicdataElement> entries;
  for (const auto& c : cases) entries.push_back(c.e);
  EXPECT_EQ(applyClassPenalties(entries, classes, p), 4u);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_FLOAT_EQ(entries[i].baseValue, engineValue(5000) - static_cast<float>(cases[i].penalty / kCostScale)) << i;
  }
}

TEST(IpadicImporterTest, RareKanjiMakeTheirEntriesDearer) {
  TempDir dir;
  // Frequency rank, school grade, jouyou grade 8, name-only grade 9 and no mark at all.
  writeBytes(dir.path() / "kanjidic",
             toEucJp(u"# KANJIDIC header line\n期 347C U671f B130 G3 S12 F117 {period}\n沓 3723 U6c93 B85 G9 S8 N2501 {shoes}\n"
                     u"鬱 5D35 U9b31 B75 G8 S29 {gloom}\n嘘 3133 U5618 B30 S14 F2235 {lie}\n欝 5D36 U6b1d B76 S25 {gloom}\n"
                     u"相 416A U76f8 B75 G3 S9 F45\nG 0000 not a kanji line\n"));
  const std::u16string common = readCommonKanji(dir.path() / "kanjidic");
  EXPECT_EQ(common, u"嘘期相鬱");  // sorted by code unit
  EXPECT_THROW(readCommonKanji(dir.path() / "missing"), std::runtime_error);

  CleanupParameters p;
  p.rareKanjiPenalty = 700;
  struct Case {
    std::u16string word;
    bool rare;
  };
  const Case cases[] = {{u"期", false}, {u"全沓", true},   {u"欝", true},    {u"鬱だ", false},
                        {u"ウツ", false}, {u"相々", false}, {u"沓々", true}, {u"ｘ", false}};
  std::vector<DicdataElement> entries;
  for (const auto& c : cases) entries.push_back(entry(c.word, u"ア", kNoun));
  EXPECT_EQ(applyRareKanjiPenalty(entries, common, p), 3u);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_FLOAT_EQ(entries[i].baseValue, engineValue(cases[i].rare ? 5700 : 5000)) << i;
  }
  p.rareKanjiPenalty = 0;
  EXPECT_EQ(applyRareKanjiPenalty(entries, common, p), 0u);
}

TEST(IpadicImporterTest, SpellingsWrittenFarLessOftenThanARivalCostMoreThanIt) {
  TempDir dir;
  const auto classes = fixtureClasses(dir.path());
  CleanupParameters p;
  p.obscureSpellingMargin = 200;
  p.obscureRarityGap = 1000;
  p.obscureCountWeight = 700;
  // UniDic's costs: 関数 is the word, 巻数 a rare one, a compound it does not list; 形状 and 計上 stand
  // close, and so do 知恵 and 智慧, which the corpus writes half as often. 研削 is rarer than 検索 in
  // UniDic, but the corpus writes it three times as often.
  const GeneralCosts general{{{u"関数", u"カンスウ", kNoun}, 4000},  {{u"巻数", u"カンスウ", kNoun}, 7000},
                             {{u"函数", u"カンスウ", kVerb}, 8000},  // rated in any class
                             {{u"形状", u"ケイジョウ", kNoun}, 5000}, {{u"計上", u"ケイジョウ", kNoun}, 5500},
                             {{u"検索", u"ケンサク", kNoun}, 4000},  {{u"研削", u"ケンサク", kNoun}, 5000},
                             {{u"放し", u"ハナシ", kVerb}, 2500},    {{u"話", u"ハナシ", kNoun}, 4200},
                             {{u"欠字", u"ケツジ", kNoun}, 6000},    {{u"血痔", u"ケツジ", kNoun}, 9000},
                             {{u"宮崎", u"ミヤザキ", kSurname}, 3000}, {{u"宮﨑", u"ミヤザキ", kSurname}, 9000},
                             {{u"知恵", u"チエ", kNoun}, 2800},      {{u"智慧", u"チエ", kNoun}, 3400}};
  const CorpusCounts counts{{{u"関数", u"カンスウ", kNoun, kNoun}, 50u},
                            {{u"検索", u"ケンサク", kNoun, kNoun}, 100u},
                            {{u"研削", u"ケンサク", kNoun, kNoun}, 300u},
                            {{u"知恵", u"チエ", kNoun, kNoun}, 11u},
                            {{u"智慧", u"チエ", kNoun, kNoun}, 5u}};
  const std::unordered_set<std::u16string> common = {u"欠字\tケツジ", u"血痔\tケツジ"};
  p.commonSpellings = &common;
  struct Case {
    DicdataElement e;
    int cost;  // after the rule
  };
  auto costing = [](DicdataElement e, int cost) {
    e.baseValue = engineValue(cost);
    return e;
  };
  const std::vector<Case> cases = {
      {costing(entry(u"関数", u"カンスウ", kNoun), 5000), 5000},
      {entry(u"巻数", u"カンスウ", kNoun), 5200},                   // raised to the rival's cost and the margin
      {costing(entry(u"函数", u"カンスウ", kNoun), 4000), 5200},    // however cheap it was
      {costing(entry(u"千円", u"カンスウ", kNoun), 4000), 4000},    // UniDic lacks it: not judged
      {costing(entry(u"巻数", u"カンスウ", kNoun), 6000), 6000},    // already dearer than that
      {entry(u"かんすう", u"カンスウ", kNoun), 5000},               // kana spellings are not compared
      {costing(entry(u"形状", u"ケイジョウ", kNoun), 6000), 6000},
      {entry(u"計上", u"ケイジョウ", kNoun), 5000},                 // UniDic rates it about as common
      {entry(u"検索", u"ケンサク", kNoun), 5000},
      {costing(entry(u"研削", u"ケンサク", kNoun), 3000), 3000},    // the corpus writes it more often
      {entry(u"知恵", u"チエ", kNoun), 5000},
      {entry(u"智慧", u"チエ", kNoun), 5200},                       // neither source alone, but both
      {entry(u"放し", u"ハナシ", kVerb), 5000},                     // a verb form is no noun's rival
      {costing(entry(u"話", u"ハナシ", kNoun), 3000), 3000},
      {entry(u"欠字", u"ケツジ", kNoun), 5000},
      {costing(entry(u"血痔", u"ケツジ", kNoun), 4000), 4000},     // edict marks it common
      {entry(u"宮崎", u"ミヤザキ", kSurname), 5000},
      {costing(entry(u"宮﨑", u"ミヤザキ", kSurname), 4000), 4000},  // names are not compared
  };
  std::vector<DicdataElement> entries;
  for (const auto& c : cases) entries.push_back(c.e);
  EXPECT_EQ(applyObscureSpellingPenalty(entries, classes, &counts, nullptr, u"", p), 0u);  // no UniDic costs
  EXPECT_EQ(applyObscureSpellingPenalty(entries, classes, &counts, &general, u"", p), 3u);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_NEAR(costOf(entries[i]), cases[i].cost, 0.5) << i;
  }
  p.obscureSpellingMargin = -1;
  EXPECT_EQ(applyObscureSpellingPenalty(entries, classes, &counts, &general, u"", p), 0u);
}

TEST(IpadicImporterTest, ObscureSpellingsCanBeLimitedToThoseTheCorpusWritesAtMostSoOften) {
  TempDir dir;
  const auto classes = fixtureClasses(dir.path());
  CleanupParameters p;
  p.obscureSpellingMargin = 200;
  p.obscureRarityGap = 1000;
  p.obscureCountWeight = 0;  // UniDic's gap alone: each spelling below is rarer than its rival by 3000
  const GeneralCosts general{{{u"ため息", u"タメイキ", kNoun}, 7000}, {{u"溜め息", u"タメイキ", kNoun}, 4000},
                             {{u"巻数", u"カンスウ", kNoun}, 7000},   {{u"関数", u"カンスウ", kNoun}, 4000}};
  // The corpus writes ため息 five times (weighted counts), 巻数 never.
  const CorpusCounts counts{{{u"ため息", u"タメイキ", kNoun, kNoun}, 5u}};
  for (const auto& [atMost, raised] : std::vector<std::pair<double, size_t>>{{-1.0, 2u}, {5.0, 2u}, {4.0, 1u}, {0.0, 1u}}) {
    p.obscureWrittenAtMost = atMost;
    std::vector<DicdataElement> entries = {entry(u"ため息", u"タメイキ", kNoun), entry(u"溜め息", u"タメイキ", kNoun),
                                           entry(u"巻数", u"カンスウ", kNoun), entry(u"関数", u"カンスウ", kNoun)};
    EXPECT_EQ(applyObscureSpellingPenalty(entries, classes, &counts, &general, u"", p), raised) << atMost;
    EXPECT_NEAR(costOf(entries[0]), raised == 2u ? 5200 : 5000, 0.5) << atMost;
    EXPECT_NEAR(costOf(entries[2]), 5200, 0.5) << atMost;  // never written: judged at any limit
  }
}

TEST(IpadicImporterTest, NounsWebTextNeverWritesCostMoreWhereItWritesTheirReading) {
  TempDir dir;
  const auto classes = fixtureClasses(dir.path());
  CleanupParameters p;
  p.unlistedWebSpellingPenalty = 1000;
  p.unlistedEverywherePenalty = 3000;
  const std::unordered_set<std::u16string> web = {u"船舶", u"さらう", u"関数", u"巻数", u"岩", u"千円"};
  p.webSpellings = &web;
  const std::unordered_set<std::u16string> common = {u"幹枢\tカンスウ"};
  p.commonSpellings = &common;
  // The general dictionary's words: the others are ipadic's alone.
  const std::unordered_set<std::u16string> dictionary = {u"浅ぱく\tセンパク", u"羽子\tハゴ", u"評議会\tヒョウギカイ"};
  p.numerals.wordSpellings = &dictionary;
  const CorpusCounts counts{{{u"感数", u"カンスウ", kNoun, kNoun}, 3u}};
  struct Case {
    DicdataElement e;
    int cost;  // after the rule
  };
  const std::vector<Case> cases = {
      {entry(u"船舶", u"センパク", kNoun), 5000},
      {entry(u"浅ぱく", u"センパク", kNoun), 6000},    // kanji and kana, unlisted, its reading written
      {entry(u"浅迫", u"センパク", kPlace), 6000},     // any noun
      {entry(u"さらう", u"サラウ", kVerb), 5000},
      {entry(u"拐う", u"サラウ", kVerb), 5000},        // verbs are not judged: the list has few of their forms
      {entry(u"関数", u"カンスウ", kNoun), 5000},
      {entry(u"巻数", u"カンスウ", kNoun), 5000},      // listed, however rare: the list has no counts
      {entry(u"感数", u"カンスウ", kNoun), 5000},      // the corpus writes it
      {entry(u"幹枢", u"カンスウ", kNoun), 5000},      // edict marks it common
      {entry(u"かんすう", u"カンスウ", kNoun), 5000},  // kana alone is not judged
      // Readings the list writes no way (は|岩 is no one spelling): judged by the dictionary's word list.
      {entry(u"俳話", u"ハイワ", kNoun), 8000},
      {entry(u"羽子", u"ハゴ", kNoun), 5000},          // the dictionary lists it
      {entry(u"評議会", u"ヒョウギカイ", kNoun), 5000},
      {entry(u"鶴ケ岡", u"ツルガオカ", kPlace), 5000},  // a name: the word list leaves out most
      {entry(u"岩", u"イワ", kNoun), 5000},
      {entry(u"祝", u"イワ", kNoun), 5000},            // one character: the list says nothing of it
      {entry(u"千円", u"センエン", kNoun), 5000},
      {entry(u"仟円", u"センエン", kNoun), 8000},      // no dictionary lists it either
      {entry(u"百円", u"センエン", kNoun), 5000},      // a number: the list cuts numbers from their counters
  };
  std::vector<DicdataElement> entries;
  for (const auto& c : cases) entries.push_back(c.e);
  const auto fresh = entries;
  EXPECT_EQ(applyUnlistedWebSpellingPenalty(entries, classes, &counts, p), 4u);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_NEAR(costOf(entries[i]), cases[i].cost, 0.5) << i;
  }
  // Without a dictionary's word list, or at 0, every noun the list does not write is judged alike, and
  // only where the list writes its reading.
  auto indexOf = [&](std::u16string_view word) {
    const auto it = std::find_if(cases.begin(), cases.end(), [&](const Case& c) { return c.e.word == word; });
    return static_cast<size_t>(it - cases.begin());
  };
  for (const bool withList : {false, true}) {
    auto again = fresh;
    CleanupParameters q = p;
    if (withList) q.unlistedEverywherePenalty = 0;
    else q.numerals.wordSpellings = nullptr;
    EXPECT_EQ(applyUnlistedWebSpellingPenalty(again, classes, &counts, q), 3u) << withList;
    EXPECT_NEAR(costOf(again[indexOf(u"俳話")]), 5000, 0.5) << withList;
    EXPECT_NEAR(costOf(again[indexOf(u"仟円")]), 6000, 0.5) << withList;
  }
  p.unlistedWebSpellingPenalty = 0;
  EXPECT_EQ(applyUnlistedWebSpellingPenalty(entries, classes, &counts, p), 0u);
  p.unlistedWebSpellingPenalty = 1000;
  p.webSpellings = nullptr;
  EXPECT_EQ(applyUnlistedWebSpellingPenalty(entries, classes, &counts, p), 0u);
}

TEST(IpadicImporterTest, LemmaReadingSwapsTheFormsKanaEndingForTheLemmas) {
  struct Case {
    std::u16string_view form, reading, lemma, expected;
  };
  const Case cases[] = {
      {u"書か", u"カカ", u"書く", u"カク"},
      {u"書い", u"カイ", u"書く", u"カク"},
      {u"書く", u"カク", u"書く", u"カク"},
      {u"息ぐるしく", u"イキグルシク", u"息ぐるしい", u"イキグルシイ"},
      {u"書き留め", u"カキトメ", u"書き留める", u"カキトメル"},
      {u"見", u"ミ", u"見る", u""},           // a bare stem: unknown, never guessed (来 コ, 来る)
      {u"書キ", u"カイ", u"書く", u""},       // the reading does not end as the form does
      {u"行っ", u"イッ", u"行く", u"イク"},
  };
  for (const auto& c : cases) EXPECT_EQ(lemmaReading(c.form, c.reading, c.lemma), c.expected) << toUtf8(c.form);
}

TEST(IpadicImporterTest, VerbsAndAdjectivesTheBasicVocabularyNeverSpellsSoCostMoreByLemma) {
  TempDir dir;
  const auto classes = fixtureClasses(dir.path());
  // Through readEntries, which gives each form its base form: 伸し掛か is judged as 伸し掛かる.
  fs::create_directory(dir.path() / "ipadic");
  writeBytes(dir.path() / "ipadic" / "Verb.csv",
             toEucJp(u"伸し掛か,19,19,5000,動詞,自立,*,*,五段・ラ行,未然形,伸し掛かる,ノシカカ,ノシカカ\n"
                     u"のしかか,19,19,5000,動詞,自立,*,*,五段・ラ行,未然形,のしかかる,ノシカカ,ノシカカ\n"
                     u"結ぼ,19,19,5000,動詞,自立,*,*,五段・ラ行,未然形,結ぶ,ムスボ,ムスボ\n"
                     u"掬ぼ,19,19,5000,動詞,自立,*,*,五段・ラ行,未然形,掬ぶ,ムスボ,ムスボ\n"
                     u"拐っ,19,19,5000,動詞,自立,*,*,五段・ラ行,連用タ接続,拐う,サラッ,サラッ\n"
                     u"掠っ,19,19,5000,動詞,自立,*,*,五段・ラ行,連用タ接続,掠う,サラッ,サラッ\n"
                     u"侑っ,19,19,5000,動詞,自立,*,*,五段・ラ行,連用タ接続,侑う,サラッ,サラッ\n"
                     u"睨む,19,19,5000,動詞,自立,*,*,五段・ラ行,基本形,睨む,ニラム,ニラム\n"
                     u"来,19,19,5000,動詞,自立,*,*,五段・ラ行,未然形,来る,コ,コ\n"
                     u"息ぐるしく,25,25,5000,形容詞,自立,*,*,形容詞・アウオ段,連用テ接続,息ぐるしい,イキグルシク,イキグルシク\n"
                     u"貴国,13,13,5000,名詞,一般,*,*,*,*,貴国,キコク,キコク\n"
                     u"船舶,13,13,5000,名詞,一般,*,*,*,*,船舶,センパク,センパク\n"
                     u"浅ぱく,13,13,5000,名詞,一般,*,*,*,*,浅ぱく,センパク,センパク\n"));
  ImportReport report;
  std::unordered_map<std::u16string, std::u16string> lemmas;
  auto entries = readEntries(dir.path() / "ipadic", report, nullptr, &lemmas);
  writeBytes(dir.path() / "basic-words.tsv",
             "# spelling\treading\n伸し掛かる\tのしかかる\n結ぶ\tむすぶ\nさらう\tさらう\n来る\tくる\n"
             "息苦しい\tいきぐるしい\n");
  const auto basic = readBasicWords(dir.path() / "basic-words.tsv");
  CleanupParameters p;
  p.unlistedWebSpellingPenalty = 1000;
  p.unlistedBasicLemmaPenalty = 500;
  const std::unordered_set<std::u16string> web = {u"船舶"};
  p.webSpellings = &web;
  p.basicWords = &basic;
  const std::unordered_set<std::u16string> common = {u"掠っ\tサラッ"};
  p.commonSpellings = &common;
  const CorpusCounts counts{{{u"侑っ", u"サラッ", kVerb, kVerb}, 2u}};
  const std::map<std::u16string, int> expected = {
      {u"伸し掛か", 5000},    // its lemma is the vocabulary's
      {u"のしかか", 5000},    // kana alone is not judged
      {u"結ぼ", 5000},
      {u"掬ぼ", 5500},        // 掬ぶ is not how the vocabulary spells むすぶ
      {u"拐っ", 5500},        // nor 拐う さらう, which it spells in kana
      {u"掠っ", 5000},        // edict marks it common
      {u"侑っ", 5000},        // the corpus writes it
      {u"睨む", 5000},        // the vocabulary has no にらむ: it says nothing of it
      {u"来", 5000},          // its lemma's reading is unknown (コ, 来る)
      {u"息ぐるしく", 5500},  // adjectives too
      {u"貴国", 5000},        // nouns are the web list's to judge: nothing listed reads キコク
      {u"船舶", 5000},
      {u"浅ぱく", 6000},      // the web list writes センパク as 船舶, at the nouns' own penalty
  };
  ASSERT_EQ(entries.size(), expected.size());
  EXPECT_EQ(applyUnlistedBasicLemmaPenalty(entries, classes, &counts, p, lemmas), 3u);
  EXPECT_EQ(applyUnlistedWebSpellingPenalty(entries, classes, &counts, p), 1u);  // the nouns' rule beside it
  for (const auto& e : entries) EXPECT_NEAR(costOf(e), expected.at(e.word), 0.5) << toUtf8(e.word);
  // Without the vocabulary, at no penalty, or without the base forms, nothing is judged by lemma.
  for (auto& e : entries) e.baseValue = engineValue(5000);
  p.unlistedBasicLemmaPenalty = 0;
  EXPECT_EQ(applyUnlistedBasicLemmaPenalty(entries, classes, &counts, p, lemmas), 0u);
  p.unlistedBasicLemmaPenalty = 500;
  EXPECT_EQ(applyUnlistedBasicLemmaPenalty(entries, classes, &counts, p, {}), 0u);
  p.basicWords = nullptr;
  EXPECT_EQ(applyUnlistedBasicLemmaPenalty(entries, classes, &counts, p, lemmas), 0u);
  for (const auto& e : entries) EXPECT_NEAR(costOf(e), 5000, 0.5) << toUtf8(e.word);
  // A table that is missing or has a row without its reading stops the build rather than judging by half of it.
  EXPECT_THROW(readBasicWords(dir.path() / "missing.tsv"), std::runtime_error);
  for (const std::string_view bad : {"書く\n", "\tかく\n", "書く\t\n"}) {
    writeBytes(dir.path() / "bad.tsv", std::string("結ぶ\tむすぶ\n") + std::string(bad));
    try {
      readBasicWords(dir.path() / "bad.tsv");
      ADD_FAILURE() << "accepted " << bad;
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find("bad.tsv:2:"), std::string::npos) << error.what();
    }
  }
}

TEST(IpadicImporterTest, KanjiOutsideTheJouyouAndJinmeiyouGradesTheCorpusNeverWritesCostMore) {
  TempDir dir;
  const auto classes = fixtureClasses(dir.path());
  // Jouyou 死 and 鬱, jinmeiyou 篠 (G9) and 亘 (G10), a frequency rank only for 牝, nothing for 欝.
  writeBytes(dir.path() / "kanjidic",
             toEucJp(u"# KANJIDIC header line\n死 3B60 U6b7b B78 G3 S6 F271\n篠 3C44 U7be0 B118 G9 S17 F1556\n"
                     u"亘 3053 U4e98 B7 G10 S6\n牝 4C46 U725d B93 S6 F2300\n鬱 5D35 U9b31 B75 G8 S29\n欝 5D36 U6b1d B76 S25\n"));
  const std::u16string graded = readGradedKanji(dir.path() / "kanjidic");
  EXPECT_EQ(graded, kanjiSet(u"死篠亘鬱"));
  EXPECT_THROW(readGradedKanji(dir.path() / "missing"), std::runtime_error);

  CleanupParameters p;
  p.obscureKanjiPenalty = 600;
  const CorpusCounts counts{{{u"牝馬", u"ヒンバ", kNoun, kNoun}, 1u}};
  const std::unordered_set<std::u16string> names = {u"欝金\tウコン"};
  p.nameSpellings = &names;
  struct Case {
    DicdataElement e;
    bool penalised;
  };
  const std::vector<Case> cases = {
      {entry(u"欝", u"ウツ", kNoun), true},        {entry(u"鬱", u"ウツ", kNoun), false},
      {entry(u"篠", u"シノ", kNoun), false},       {entry(u"亘", u"ワタル", kGivenName), false},
      {entry(u"牝", u"メス", kNoun), true},        {entry(u"牝馬", u"ヒンバ", kNoun), false},  // the corpus writes it
      {entry(u"欝金", u"ウコン", kProper), false},  // a whole name of another source
      {entry(u"々", u"ノマ", kSymbol), false},      {entry(u"うつ", u"ウツ", kNoun), false},
  };
  std::vector<DicdataElement> entries;
  for (const auto& c : cases) entries.push_back(c.e);
  EXPECT_EQ(applyObscureSpellingPenalty(entries, classes, &counts, nullptr, graded, p), 2u);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_FLOAT_EQ(entries[i].baseValue, engineValue(cases[i].penalised ? 5600 : 5000)) << i;
  }
  p.obscureKanjiPenalty = 0;
  EXPECT_EQ(applyObscureSpellingPenalty(entries, classes, &counts, nullptr, graded, p), 0u);
}

TEST(IpadicImporterTest, NounsWrittenPartlyInKanaGiveWayToTheirKanjiSpelling) {
  TempDir dir;
  const auto classes = fixtureClasses(dir.path());
  std::vector<DicdataElement> entries = {
      entry(u"誤びゅう", u"ゴビュウ", kNoun),  // mixed: 誤謬 holds 誤 and more
      entry(u"誤謬", u"ゴビュウ", kNoun),
      entry(u"見ごと", u"ミゴト", kNoun),
      entry(u"見事", u"ミゴト", kNoun),
      entry(u"こう大", u"コウダイ", kNoun),  // pairs with 広大, which holds its 大
      entry(u"広大", u"コウダイ", kNoun),
      entry(u"流ちょう", u"リュウチョウ", kNoun),  // no kanji spelling of this reading and ids
      entry(u"流暢", u"リュウチョウ", kProper),
      entry(u"大げさ", u"オオゲサ", kNoun),     // the kanji spelling does not hold 大
      entry(u"袈裟", u"オオゲサ", kNoun),
      entry(u"見せる", u"ミセル", kVerb),       // verbs are not paired
      entry(u"見施", u"ミセル", kVerb),
      entry(u"漢字", u"カンジ", kNoun),
  };
  const auto writings = writingPairs(entries, classes);
  using W = Writing;
  const std::vector<W> want = {W::kMixed, W::kKanji, W::kMixed, W::kKanji, W::kMixed, W::kKanji, W::kOther,
                               W::kOther, W::kOther, W::kOther, W::kOther, W::kOther, W::kOther};
  EXPECT_EQ(writings, want);

  CleanupParameters p;
  p.mixedWritingPenalty = 300;
  p.rareKanjiPenalty = 700;
  EXPECT_EQ(applyMixedWritingPenalty(entries, writings, p), 3u);
  EXPECT_FLOAT_EQ(entries[0].baseValue, engineValue(5300));
  EXPECT_FLOAT_EQ(entries[1].baseValue, engineValue(5000));
  // 謬 is rare, but 誤謬 is the word ごびゅう asks for; 暢 in a proper noun has no such excuse.
  std::u16string common = u"誤見事広大流袈裟施漢字";
  std::sort(common.begin(), common.end());
  EXPECT_EQ(applyRareKanjiPenalty(entries, common, p, writings), 1u);
  EXPECT_FLOAT_EQ(entries[1].baseValue, engineValue(5000));
  EXPECT_FLOAT_EQ(entries[7].baseValue, engineValue(5700));
}

TEST(IpadicImporterTest, KatakanaSpellingsOfWordsOtherThanNounsGiveWayToHiragana) {
  TempDir dir;
  const auto classes = fixtureClasses(dir.path());
  CleanupParameters p;
  p.katakanaVariantPenalty = 800;
  struct Case {
    DicdataElement e;
    bool penalised;
  };
  const std::vector<Case> cases = {
      {entry(u"ヨロシク", u"ヨロシク", kAuxiliary), true},  // よろしく below, in another class
      {entry(u"よろしく", u"ヨロシク", kVerb), false},
      {entry(u"キメ", u"キメ", kVerb), true},
      {entry(u"きめ", u"キメ", kVerb), false},
      {entry(u"グレ", u"グレ", kVerb), false},             // no hiragana spelling of グレ
      {entry(u"スる", u"スル", kVerb), true},              // a katakana stem with a kana ending
      {entry(u"する", u"スル", kVerb), false},
      {entry(u"擦る", u"スル", kVerb), false},
      {entry(u"カレー", u"カレー", kNoun), false},         // nouns keep their katakana
      {entry(u"かれー", u"カレー", kNoun), false},
      {entry(u"ヽ", u"ヽ", kSymbol), false},
      {entry(u"ゝ", u"ヽ", kSymbol), false},
  };
  std::vector<DicdataElement> entries;
  for (const auto& c : cases) entries.push_back(c.e);
  EXPECT_EQ(applyKatakanaVariantPenalty(entries, classes, p), 3u);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_FLOAT_EQ(entries[i].baseValue, engineValue(cases[i].penalised ? 5800 : 5000)) << i;
  }
}

TEST(IpadicImporterTest, KanaPrefixSpellingsCostNoMoreThanTheir御Spelling) {
  CleanupParameters p;
  p.kanaPrefixBonus = 300;
  std::vector<DicdataElement> entries = {
      ipadicEntry(u"御酒", u"オサケ", 1285, 5000), ipadicEntry(u"お酒", u"オサケ", 1285, 8000),      // raised to 4700
      ipadicEntry(u"晩御飯", u"バンゴハン", 1285, 4000), ipadicEntry(u"晩ご飯", u"バンゴハン", 1285, 3000),  // already cheaper
      ipadicEntry(u"御中", u"オンチュウ", 1285, 4000), ipadicEntry(u"お中", u"オチュウ", 1285, 9000),  // another reading
      ipadicEntry(u"御茶", u"オチャ", 1285, 5000), ipadicEntry(u"お茶", u"オチャ", 1283, 9000),      // other ids
  };
  EXPECT_EQ(priceKanaPrefixSpellings(entries, p), 1u);
  const int costs[] = {5000, 4700, 4000, 3000, 4000, 9000, 5000, 9000};
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(ipadicCost(entries[i]), costs[i]) << i;
  p.kanaPrefixBonus = -1;
  entries[1] = ipadicEntry(u"お酒", u"オサケ", 1285, 8000);
  EXPECT_EQ(priceKanaPrefixSpellings(entries, p), 0u);
}

TEST(IpadicImporterTest, KanjiNamesTakeTheIdsOfTheirDearerKatakanaSpellings) {
  std::vector<std::u16string> classes(1316);
  classes[1285] = u"名詞,一般,*,*,*,*,*";
  classes[1288] = u"名詞,固有名詞,一般,*,*,*,*";
  classes[1290] = u"名詞,固有名詞,人名,姓,*,*,*";
  classes[1291] = u"名詞,固有名詞,人名,名,*,*,*";
  classes[1292] = u"名詞,固有名詞,組織,*,*,*,*";
  std::vector<DicdataElement> entries = {
      ipadicEntry(u"田中", u"タナカ", 1290, 4912), ipadicEntry(u"田仲", u"タナカ", 1290, 7000),
      ipadicEntry(u"タナカ", u"タナカ", 1292, 5198),  // the company: 田中 (the cheaper name) with its ids
      ipadicEntry(u"タナカ", u"タナカ", 1288, 6000),  // and with these
      ipadicEntry(u"豊田", u"トヨタ", 1290, 6000), ipadicEntry(u"トヨタ", u"トヨタ", 1292, 4000),  // cheaper alone
      ipadicEntry(u"鈴木", u"スズキ", 1290, 5000), ipadicEntry(u"スズキ", u"スズキ", 1285, 6000),  // a common noun
      ipadicEntry(u"ハナコ", u"ハナコ", 1291, 6000), ipadicEntry(u"ハナコ", u"ハナコ", 1292, 7000),  // no kanji name
      ipadicEntry(u"小林", u"コバヤシ", 1290, 5000), ipadicEntry(u"コバヤシ", u"コバヤシ", 1292, 5500),
      ipadicEntry(u"小林", u"コバヤシ", 1292, 8000),  // listed with the company's ids already: raised to 5000
  };
  const size_t before = entries.size();
  EXPECT_EQ(addKanjiNamesWithKatakanaIds(entries, classes), 3u);
  EXPECT_EQ(ipadicCost(entries[before - 1]), 5000);
  ASSERT_EQ(entries.size(), before + 2);
  for (size_t k = 0; k < 2; ++k) {
    const auto& twin = entries[before + k];
    EXPECT_EQ(twin.word, u"田中");
    EXPECT_EQ(twin.ruby, u"タナカ");
    EXPECT_EQ(twin.lcid, k == 0 ? 1292 : 1288);
    EXPECT_EQ(twin.rcid, twin.lcid);
    EXPECT_EQ(ipadicCost(twin), 4912) << "the name's own cost";
  }
  EXPECT_EQ(addKanjiNamesWithKatakanaIds(entries, classes), 0u) << "once only";
}

TEST(IpadicImporterTest, DependentNounsOf以StandAloneToo) {
  std::vector<std::u16string> classes(1316);
  classes[1313] = u"名詞,非自立,副詞可能,*,*,*,*";
  classes[1314] = u"名詞,副詞可能,*,*,*,*,*";
  std::vector<DicdataElement> entries = {
      ipadicEntry(u"以下", u"イカ", 1313, 5663),
      ipadicEntry(u"以上", u"イジョウ", 1313, 1531), ipadicEntry(u"以上", u"イジョウ", 1314, 7350),  // has one
      ipadicEntry(u"ため", u"タメ", 1313, 3000),   // dependent for good
      ipadicEntry(u"以来", u"イライ", 1285, 4000),  // not a dependent noun
  };
  EXPECT_EQ(addStandaloneAdverbialNouns(entries, classes), 1u);
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[5].word, u"以下");
  EXPECT_EQ(entries[5].ruby, u"イカ");
  EXPECT_EQ(entries[5].lcid, 1314);
  EXPECT_EQ(entries[5].rcid, 1314);
  EXPECT_EQ(ipadicCost(entries[5]), 5663);
  EXPECT_EQ(addStandaloneAdverbialNouns(entries, classes), 0u);  // once only
  classes[1314].clear();  // a table without the class: nothing to add to
  entries.pop_back();
  EXPECT_EQ(addStandaloneAdverbialNouns(entries, classes), 0u);
}

TEST(IpadicImporterTest, KatakanaNounsGiveWayToACommonKanjiSpelling) {
  TempDir dir;
  const auto classes = fixtureClasses(dir.path());
  CleanupParameters p;
  p.katakanaNounVariantPenalty = 800;
  const std::u16string common = kanjiSet(u"雨桜花振");
  struct Case {
    DicdataElement e;
    bool penalised;
  };
  const std::vector<Case> cases = {
      {entry(u"アメ", u"アメ", kNoun), true},
      {entry(u"雨", u"アメ", kNoun), false},
      {entry(u"サクラ", u"サクラ", kNoun), true},
      {entry(u"桜", u"サクラ", kNoun), false},
      {entry(u"カレー", u"カレー", kNoun), false},    // no kanji spelling
      {entry(u"コーヒー", u"コーヒー", kNoun), false},  // 珈琲: kanji outside the common set
      {entry(u"珈琲", u"コーヒー", kNoun), false},
      {entry(u"ハナ", u"ハナ", kGivenName), false},   // 花 is spelt under other ids
      {entry(u"花", u"ハナ", kNoun), false},
      {entry(u"フリ", u"フリ", kVerb), false},        // not a noun: another rule's business
      {entry(u"振り", u"フリ", kVerb), false},
  };
  std::vector<DicdataElement> entries;
  for (const auto& c : cases) entries.push_back(c.e);
  EXPECT_EQ(applyKatakanaNounVariantPenalty(entries, classes, common, p), 2u);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_FLOAT_EQ(entries[i].baseValue, engineValue(cases[i].penalised ? 5800 : 5000)) << i;
  }
}

TEST(IpadicImporterTest, AKatakanaNounTheCorpusWritesFarMoreOftenThanItsKanjiSpellingKeepsItsCost) {
  TempDir dir;
  const auto classes = fixtureClasses(dir.path());
  CleanupParameters p;
  p.katakanaNounVariantPenalty = 800;
  const std::u16string common = kanjiSet(u"馬具桜雨倍逮夜烏賊以下五味蛾牌");
  struct Case {
    DicdataElement e;
    uint64_t shown;  // corpus count of the spelling
    bool penalised;
  };
  const std::vector<Case> cases = {
      {entry(u"バグ", u"バグ", kNoun), 317, false},  // text writes the loanword, not 馬具
      {entry(u"馬具", u"バグ", kNoun), 5, false},
      {entry(u"サクラ", u"サクラ", kNoun), 6, true},  // too few sightings to outvote the kanji
      {entry(u"桜", u"サクラ", kNoun), 2, false},
      {entry(u"アメ", u"アメ", kNoun), 400, true},    // not ten times 雨
      {entry(u"雨", u"アメ", kNoun), 300, false},
      {entry(u"タイヤ", u"タイヤ", kNoun), 26, false},  // nothing else of its reading is shown
      {entry(u"逮夜", u"タイヤ", kNoun), 0, false},
      {entry(u"イカ", u"イカ", kNoun), 49, true},     // 以下, of another class, is shown far more often
      {entry(u"烏賊", u"イカ", kNoun), 0, false},
      {entry(u"以下", u"イカ", kDependentNoun), 9000, false},
      {entry(u"バイ", u"バイ", kNoun), 4, true},      // too few sightings even alone
      {entry(u"倍", u"バイ", kNoun), 0, false},
      {entry(u"ゴミ", u"ゴミ", kNoun), 45, false},  // ごみ is the same word in hiragana, no rival
      {entry(u"ごみ", u"ゴミ", kNoun), 13, false},
      {entry(u"五味", u"ゴミ", kNoun), 0, false},
      {entry(u"ガ", u"ガ", kNoun), 40, true},  // the particle が is another word, if spelt in hiragana
      {entry(u"が", u"ガ", kParticle), 9000, false},
      {entry(u"蛾", u"ガ", kNoun), 0, false},
      {entry(u"パイ", u"パイ", kNoun), 88, false},  // π is a letter, no word to write it with
      {entry(u"π", u"パイ", kSymbol), 86, false},
      {entry(u"牌", u"パイ", kNoun), 0, false},
  };
  std::vector<DicdataElement> entries;
  CorpusCounts counts;
  for (const auto& c : cases) {
    entries.push_back(c.e);
    if (c.shown) counts[{c.e.word, c.e.ruby, c.e.lcid, c.e.rcid}] = c.shown;
  }
  EXPECT_EQ(applyKatakanaNounVariantPenalty(entries, classes, common, p, &counts), 5u);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_FLOAT_EQ(entries[i].baseValue, engineValue(cases[i].penalised ? 5800 : 5000)) << i;
  }
  entries.clear();
  for (const auto& c : cases) entries.push_back(c.e);
  EXPECT_EQ(applyKatakanaNounVariantPenalty(entries, classes, common, p), 9u);  // without counts: every variant
  entries.clear();
  for (const auto& c : cases) entries.push_back(c.e);
  p.katakanaHiraganaNoRival = false;  // ごみ's 13 sightings then hold ゴミ's 45 back
  EXPECT_EQ(applyKatakanaNounVariantPenalty(entries, classes, common, p, &counts), 6u);
  EXPECT_FLOAT_EQ(entries[13].baseValue, engineValue(5800));  // ゴミ
  entries.clear();
  for (const auto& c : cases) entries.push_back(c.e);
  p.katakanaLetterNoRival = false;  // and π's 86 hold パイ's 88 back
  EXPECT_EQ(applyKatakanaNounVariantPenalty(entries, classes, common, p, &counts), 7u);
  EXPECT_FLOAT_EQ(entries[19].baseValue, engineValue(5800));  // パイ
  entries.clear();
  for (const auto& c : cases) entries.push_back(c.e);
  p.katakanaHiraganaNoRival = true;
  p.katakanaLetterNoRival = true;
  p.katakanaAloneAtLeast = 0;  // only the contest within the reading and ids
  EXPECT_EQ(applyKatakanaNounVariantPenalty(entries, classes, common, p, &counts), 8u);
  EXPECT_FLOAT_EQ(entries[6].baseValue, engineValue(5800));  // タイヤ
}

TEST(IpadicImporterTest, ALoanwordKeepsItsCostBesideAKanjiWordOfItsReading) {
  TempDir dir;
  const auto classes = fixtureClasses(dir.path());
  CleanupParameters p;
  p.katakanaNounVariantPenalty = 800;
  const std::u16string common = kanjiSet(u"真芯雨桜麦酒露語");
  // UniDic's lowest cost of each spelling it lists (ids as ipadic's; any id counts as listed).
  GeneralCosts general = {{{u"マシン", u"マシン", kNoun}, -2319}, {{u"アメ", u"アメ", kNoun}, 3000},
                          {{u"雨", u"アメ", kNoun}, 2000},      {{u"ロゴ", u"ロゴ", kNoun}, -1737},
                          {{u"露語", u"ロゴ", kProper}, 5000},   {{u"麦酒", u"ビール", kNoun}, 1969}};
  struct Case {
    DicdataElement e;
    bool penalised;
  };
  const std::vector<Case> cases = {
      {entry(u"マシン", u"マシン", kNoun), false},  // general text knows the loanword, not 真芯
      {entry(u"真芯", u"マシン", kNoun), false},
      {entry(u"アメ", u"アメ", kNoun), true},       // it knows 雨 too: the native word in katakana
      {entry(u"雨", u"アメ", kNoun), false},
      {entry(u"ロゴ", u"ロゴ", kNoun), true},       // 露語 is listed, if in another class
      {entry(u"露語", u"ロゴ", kNoun), false},
      {entry(u"ビール", u"ビール", kNoun), false},  // a long vowel mark: no native reading
      {entry(u"麦酒", u"ビール", kNoun), false},
      {entry(u"サクラ", u"サクラ", kNoun), true},   // general text lists neither
      {entry(u"桜", u"サクラ", kNoun), false},
  };
  std::vector<DicdataElement> entries;
  for (const auto& c : cases) entries.push_back(c.e);
  EXPECT_EQ(applyKatakanaNounVariantPenalty(entries, classes, common, p, nullptr, &general), 3u);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_FLOAT_EQ(entries[i].baseValue, engineValue(cases[i].penalised ? 5800 : 5000)) << i;
  }
}

TEST(IpadicImporterTest, OneKanjiEntriesReadAsAParticleOrPrefixCostMore) {
  TempDir dir;
  const auto classes = fixtureClasses(dir.path());
  CleanupParameters p;
  p.particleHomophonePenalty = 900;
  p.prefixHomophonePenalty = 400;
  struct Case {
    DicdataElement e;
    int penalty;
  };
  const std::vector<Case> cases = {
      {entry(u"か", u"カ", kParticle), 0},  {entry(u"に", u"ニ", kParticle), 0},
      {entry(u"から", u"カラ", kParticle), 0},
      {entry(u"化", u"カ", kNoun), 900},    {entry(u"二", u"ニ", kNoun), 900},
      {entry(u"出", u"デ", kVerb), 0},      {entry(u"空", u"カラ", kNoun), 0},  // two-character particle
      {entry(u"気", u"キ", kNoun), 0},      {entry(u"蚊", u"カ", kProper), 900},
      {entry(u"カ", u"カ", kNoun), 0},      {entry(u"化学", u"カガク", kNoun), 0},
      {entry(u"は", u"ハ", kVerb), 0},      {entry(u"葉", u"ハ", kNoun), 0},  // は here is no particle
      {entry(u"戸", u"ト", kUnnamed), 0},
      {entry(u"お", u"オ", kPrefix), 0},    {entry(u"尾", u"オ", kNoun), 400},  // お|ぬし, not 尾|主
      {entry(u"御", u"オ", kPrefix), 0},    {entry(u"緒", u"オ", kVerb), 0},
      {entry(u"主", u"ヌシ", kNoun), 0},
  };
  std::vector<DicdataElement> entries;
  for (const auto& c : cases) entries.push_back(c.e);
  EXPECT_EQ(applyParticleHomophonePenalty(entries, classes, p), 4u);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_FLOAT_EQ(entries[i].baseValue, engineValue(5000 + cases[i].penalty)) << i;
  }
}

TEST(IpadicImporterTest, EverydayOneKanjiNounsBothSourcesVouchForKeepTheirCost) {
  TempDir dir;
  const auto classes = fixtureClasses(dir.path());
  CleanupParameters p;
  p.particleHomophonePenalty = 900;
  p.particleHomophoneSeenCount = 100;
  p.particleHomophoneCommonBelow = 5000;
  // て, と, ね and か are particles; the corpus and general text rate each noun.
  const CorpusCounts counts{{{u"手", u"テ", kNoun, kNoun}, 525u}, {{u"戸", u"ト", kNoun, kNoun}, 1u},
                            {{u"値", u"ネ", kNoun, kNoun}, 16000u}, {{u"化", u"カ", kSuffix, kSuffix}, 9000u}};
  const GeneralCosts general{{{u"手", u"テ", kNoun}, 4770}, {{u"戸", u"ト", kNoun}, 4167},
                             {{u"値", u"ネ", kNoun}, 7207}, {{u"化", u"カ", kSuffix}, 4206}};
  struct Case {
    const char* what;
    DicdataElement e;
    int penalty;
  };
  const Case cases[] = {
      {"particle", entry(u"て", u"テ", kParticle), 0},
      {"particle", entry(u"と", u"ト", kParticle), 0},
      {"particle", entry(u"ね", u"ネ", kParticle), 0},
      {"particle", entry(u"か", u"カ", kParticle), 0},
      {"written often and common in general text", entry(u"手", u"テ", kNoun), 0},
      {"rare in the corpus", entry(u"戸", u"ト", kNoun), 900},
      {"seen often but rare in general text", entry(u"値", u"ネ", kNoun), 900},
      {"a suffix, not a general noun", entry(u"化", u"カ", kSuffix), 900},
  };
  std::vector<DicdataElement> entries;
  for (const auto& c : cases) entries.push_back(c.e);
  applyParticleHomophonePenalty(entries, classes, p, &counts, &general);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_FLOAT_EQ(entries[i].baseValue, engineValue(5000 + cases[i].penalty)) << cases[i].what;
  }
  // Without the general costs, or with the rule off, every noun pays.
  for (const bool off : {false, true}) {
    CleanupParameters q = p;
    if (off) q.particleHomophoneSeenCount = 0;
    std::vector<DicdataElement> again = {entry(u"て", u"テ", kParticle), entry(u"手", u"テ", kNoun)};
    applyParticleHomophonePenalty(again, classes, q, &counts, off ? &general : nullptr);
    EXPECT_FLOAT_EQ(again[1].baseValue, engineValue(5900)) << off;
  }
}

TEST(IpadicImporterTest, OneKanjiNounsNeitherSourceListsUnderTheirReadingCostMore) {
  TempDir dir;
  const auto classes = fixtureClasses(dir.path());
  CleanupParameters p;
  p.unlistedOneKanjiNounPenalty = 700;
  const CorpusCounts counts{{{u"件", u"ケン", kSuffix, kSuffix}, 3u}};  // listed under other ids: still listed
  const GeneralCosts general{{{u"滅", u"ゲン", kNoun}, 6000}, {{u"癪", u"シャク", kNoun}, 6000}};
  struct Case {
    const char* what;
    DicdataElement e;
    bool penalised;
  };
  const Case cases[] = {
      {"in neither", entry(u"滅", u"メツ", kNoun), true},
      {"general text lists it", entry(u"癪", u"シャク", kNoun), false},
      {"the corpus shows it under other ids", entry(u"件", u"ケン", kNoun), false},
      {"listed under another reading only", entry(u"滅", u"ゲン", kNoun), false},
      {"two kanji", entry(u"破滅", u"ハメツ", kNoun), false},
      {"not a general noun", entry(u"尺", u"シャク", kSuffix), false},
      {"kana", entry(u"め", u"メ", kNoun), false},
  };
  std::vector<DicdataElement> entries;
  for (const auto& c : cases) entries.push_back(c.e);
  EXPECT_EQ(applyUnlistedOneKanjiNounPenalty(entries, classes, counts, general, p), 1u);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_FLOAT_EQ(entries[i].baseValue, engineValue(cases[i].penalised ? 5700 : 5000)) << cases[i].what;
  }
  p.unlistedOneKanjiNounPenalty = 0;
  EXPECT_EQ(applyUnlistedOneKanjiNounPenalty(entries, classes, counts, general, p), 0u);
}

TEST(IpadicImporterTest, SpellingsEdictMarksCommonEscapeTheProperNounAndRareKanjiPenalties) {
  TempDir dir;
  const auto classes = fixtureClasses(dir.path());
  const std::unordered_set<std::u16string> common = {u"令和\tレイワ", u"閾値\tイキチ", u"岩瀬\tイワセ"};
  CleanupParameters p;
  p.personNamePenalty = 100;
  p.properNounPenalty = 400;
  p.rareKanjiPenalty = 700;
  p.commonSpellings = &common;
  struct Case {
    const char* what;
    DicdataElement e;
    int classCost, kanjiCost;  // after the class penalties; after the rare-kanji ones instead
  };
  const Case cases[] = {
      {"a common proper noun", entry(u"令和", u"レイワ", kProper), 5000, 5000},
      {"a proper noun", entry(u"富士山", u"フジサン", kProper), 5400, 5000},
      {"a common spelling under another reading", entry(u"令和", u"リョウワ", kProper), 5400, 5000},
      {"a name keeps its penalty", entry(u"岩瀬", u"イワセ", kSurname), 5100, 5000},
      {"a common rare-kanji word", entry(u"閾値", u"イキチ", kNoun), 5000, 5000},
      {"a rare-kanji word", entry(u"閾下", u"イキカ", kNoun), 5000, 5700},
  };
  std::u16string commonKanji = u"下令値和山士富岩瀬";  // 閾 is not among them
  std::sort(commonKanji.begin(), commonKanji.end());
  for (const bool withCommon : {true, false}) {
    p.commonSpellings = withCommon ? &common : nullptr;
    std::vector<DicdataElement> byClass, byKanji;
    for (const auto& c : cases) byClass.push_back(c.e);
    byKanji = byClass;
    applyClassPenalties(byClass, classes, p);
    applyRareKanjiPenalty(byKanji, commonKanji, p);
    for (size_t i = 0; i < std::size(cases); ++i) {
      const bool spared = withCommon && (i == 0 || i == 4);
      const int classCost = spared || i != 0 ? cases[i].classCost : 5400;
      const int kanjiCost = spared || i != 4 ? cases[i].kanjiCost : 5700;
      EXPECT_FLOAT_EQ(byClass[i].baseValue, engineValue(classCost)) << cases[i].what << withCommon;
      EXPECT_FLOAT_EQ(byKanji[i].baseValue, engineValue(kanjiCost)) << cases[i].what << withCommon;
    }
  }
}

TEST(IpadicImporterTest, VerbFormsAtIpadicsDefaultCostThatNoSourceMeasuresGiveWayToAVouchedHomophone) {
  TempDir dir;
  const auto classes = fixtureClasses(dir.path());
  CleanupParameters p;
  p.defaultCostFormPenalty = 900;
  // The verb's default cost is 7150 (three entries); nouns at their class's default pay nothing.
  const CorpusCounts counts{{{u"嬌態", u"キョウタイ", kNoun, kNoun}, 2u}};
  const GeneralCosts general{{{u"狂態", u"キョウタイ", kNoun}, 5116},
                             {{u"例話", u"レイワ", kNoun}, 5116},
                             {{u"心得る", u"ココロエル", kVerb}, 6600},
                             {{u"群がる", u"ムラガル", kVerb}, 6900}};
  const std::unordered_set<std::u16string> common = {u"筐体\tキョウタイ", u"名月\tメイゲツ"};
  struct Case {
    const char* what;
    DicdataElement e;
    bool penalised;
  };
  const Case cases[] = {
      {"a noun at its default cost, unmeasured, a (P) homophone", ipadicEntry(u"狂体", u"キョウタイ", kNoun, 5622), false},
      {"UniDic lists it", ipadicEntry(u"狂態", u"キョウタイ", kNoun, 5622), false},
      {"the corpus shows it", ipadicEntry(u"嬌態", u"キョウタイ", kNoun, 5622), false},
      {"another cost", ipadicEntry(u"強体", u"キョウタイ", kNoun, 5000), false},
      {"a proper noun", ipadicEntry(u"迷月", u"メイゲツ", kProper, 5622), false},
      {"a noun with a homophone UniDic lists", ipadicEntry(u"零話", u"レイワ", kNoun, 5622), false},
      {"a reading nobody vouches for", ipadicEntry(u"奇体", u"キタイ", kNoun, 5622), false},
      {"a verb's default cost, unmeasured, a listed homophone", ipadicEntry(u"心得える", u"ココロエル", kVerb, 7150), true},
      {"a verb UniDic lists", ipadicEntry(u"群がる", u"ムラガル", kVerb, 7150), false},
      {"another spelling at the verb's default cost", ipadicEntry(u"叢る", u"ムラガル", kVerb, 7150), true},
      {"a verb at its own cost", ipadicEntry(u"簇る", u"ムラガル", kVerb, 8000), false},
  };
  std::vector<DicdataElement> entries;
  std::vector<int> ipadicCosts;
  for (const auto& c : cases) {
    entries.push_back(c.e);
    ipadicCosts.push_back(static_cast<int>(std::lround(-c.e.baseValue * kCostScale)));
  }
  // Entries the other sources added (no ipadic cost) are never touched.
  entries.push_back(ipadicEntry(u"筐体", u"キョウタイ", kNoun, 5622));
  EXPECT_EQ(applyDefaultCostPenalty(entries, classes, ipadicCosts, counts, general, common, p), 2u);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const int cost = static_cast<int>(std::lround(-cases[i].e.baseValue * kCostScale));
    EXPECT_FLOAT_EQ(entries[i].baseValue, engineValue(cases[i].penalised ? cost + 900 : cost)) << cases[i].what;
  }
  EXPECT_FLOAT_EQ(entries.back().baseValue, engineValue(5622));
  p.defaultCostFormPenalty = 0;
  EXPECT_EQ(applyDefaultCostPenalty(entries, classes, ipadicCosts, counts, general, common, p), 0u);
}

TEST(IpadicImporterTest, HomophonesOfACommonWordWhoseReadingTheCorpusNeverShowsCostMore) {
  CleanupParameters p;
  p.unmarkedHomophonePenalty = 400;
  // The corpus shows the reading セントウ (as 先頭) and シテ (in katakana), never ヘイカ nor カンキ.
  const CorpusCounts counts{{{u"先頭", u"セントウ", kSuffix, kSuffix}, 3u}, {{u"シテ", u"シテ", kNoun, kNoun}, 1u}};
  const std::unordered_set<std::u16string> common = {u"陛下\tヘイカ", u"先頭\tセントウ", u"仕手\tシテ", u"歓喜\tカンキ",
                                                     u"閉口\tヘイコウ"};
  struct Case {
    DicdataElement e;
    bool penalised;
  };
  const std::vector<Case> cases = {
      {entry(u"陛下", u"ヘイカ", kNoun), false},   {entry(u"併科", u"ヘイカ", kNoun), true},
      {entry(u"へいか", u"ヘイカ", kProper), true},  // any spelling, any class
      {entry(u"戦闘", u"セントウ", kNoun), false},   // its reading is counted, as another word
      {entry(u"為手", u"シテ", kNoun), false},       // and so is this one's
      {entry(u"歓喜", u"カンキ", kNoun), false},     {entry(u"換気", u"カンキ", kNoun), true},
      {entry(u"歓喜", u"カンギ", kNoun), false},     // no (P) spelling of カンギ
      {entry(u"平衡", u"ヘイコウ", kNoun), false},   // (P) 閉口 is no entry here
  };
  std::vector<DicdataElement> entries;
  for (const auto& c : cases) entries.push_back(c.e);
  TempDir dir;
  const auto classes = fixtureClasses(dir.path());
  EXPECT_EQ(applyUnmarkedHomophonePenalty(entries, classes, counts, p), 0u);  // no common spellings given
  p.commonSpellings = &common;
  EXPECT_EQ(applyUnmarkedHomophonePenalty(entries, classes, counts, p), 3u);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_FLOAT_EQ(entries[i].baseValue, engineValue(cases[i].penalised ? 5400 : 5000)) << i;
  }
  p.unmarkedHomophonePenalty = 0;
  EXPECT_EQ(applyUnmarkedHomophonePenalty(entries, classes, counts, p), 0u);
}

TEST(IpadicImporterTest, UnshownNounsOfAReadingWithACommonWordTheCorpusShowsCostMore) {
  TempDir dir;
  const auto classes = fixtureClasses(dir.path());
  CleanupParameters p;
  p.unshownHomophonePenalty = 300;
  // The corpus shows 平等 and the technical 昇順; edict marks 平等 and 照準 (P), 照準 among the spellings
  // of any part of speech only.
  const CorpusCounts counts{{{u"平等", u"ビョウドウ", kNoun, kNoun}, 5u}, {{u"昇順", u"ショウジュン", kNoun, kNoun}, 3u}};
  const std::unordered_set<std::u16string> common = {u"平等\tビョウドウ"};
  const std::vector<std::pair<std::u16string, std::u16string>> commonKanji = {{u"照準", u"ショウジュン"}};
  p.commonSpellings = &common;
  p.commonKanjiSpellings = &commonKanji;
  struct Case {
    const char* what;
    DicdataElement e;
    bool penalised;
  };
  const Case cases[] = {
      {"unshown, beside a shown (P) word", entry(u"廟堂", u"ビョウドウ", kNoun), true},
      {"the (P) word", entry(u"平等", u"ビョウドウ", kNoun), false},
      {"in kana", entry(u"びょうどう", u"ビョウドウ", kNoun), false},
      {"a proper noun", entry(u"廟堂", u"ビョウドウ", kPlace), false},
      {"a verb", entry(u"描同", u"ビョウドウ", kVerb), false},
      {"the corpus shows it", entry(u"昇順", u"ショウジュン", kNoun), false},
      {"(P) as a spelling of any part of speech", entry(u"照準", u"ショウジュン", kNoun), false},
      {"unshown, beside such a spelling", entry(u"正準", u"ショウジュン", kSuffix), true},
      {"a reading with no (P) spelling", entry(u"廟議", u"ビョウギ", kNoun), false},
  };
  std::vector<DicdataElement> entries;
  for (const auto& c : cases) entries.push_back(c.e);
  EXPECT_EQ(applyUnmarkedHomophonePenalty(entries, classes, counts, p), 2u);
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_FLOAT_EQ(entries[i].baseValue, engineValue(cases[i].penalised ? 5300 : 5000)) << cases[i].what;
  }
  p.unshownHomophonePenalty = 0;
  EXPECT_EQ(applyUnmarkedHomophonePenalty(entries, classes, counts, p), 0u);
}

TEST(IpadicImporterTest, LiteraryAdjectiveFormsTheCorpusNeverShowsCostMore) {
  TempDir dir;
  const auto classes = fixtureClasses(dir.path());
  CleanupParameters p;
  p.literaryFormPenalty = 600;
  // The corpus writes 無し as a literary form and 暗し only as something else.
  const CorpusCounts counts{{{u"無し", u"ナシ", kLiteraryAdjective, kLiteraryAdjective}, 40u},
                            {{u"暗し", u"クラシ", kNoun, kNoun}, 1u}};
  struct Case {
    DicdataElement e;
    bool penalised;
  };
  const std::vector<Case> cases = {
      {entry(u"暗し", u"クラシ", kLiteraryAdjective), true},  // shown, but not as this form
      {entry(u"無し", u"ナシ", kLiteraryAdjective), false},   // in use today
      {entry(u"暗い", u"クライ", kAdjective), false},         // the modern form
      {entry(u"暮らし", u"クラシ", kNoun), false},
  };
  std::vector<DicdataElement> entries;
  for (const auto& c : cases) entries.push_back(c.e);
  EXPECT_EQ(applyLiteraryFormPenalty(entries, classes, counts, p), 1u);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_FLOAT_EQ(entries[i].baseValue, engineValue(cases[i].penalised ? 5600 : 5000)) << i;
  }
  p.literaryFormPenalty = 0;
  EXPECT_EQ(applyLiteraryFormPenalty(entries, classes, counts, p), 0u);
}

TEST(IpadicImporterTest, ANounUsuallyWrittenInKanaComesAfterItsKanaSpelling) {
  TempDir dir;
  const auto classes = fixtureClasses(dir.path());
  auto costed = [](std::u16string word, std::u16string ruby, int id, int cost) {
    DicdataElement e = entry(std::move(word), std::move(ruby), id);
    e.baseValue = engineValue(cost);
    return e;
  };
  const std::unordered_set<std::u16string> usuallyKana = {u"馴鹿\tトナカイ", u"蒲公英\tタンポポ", u"栗鼠\tリス",
                                                          u"海豚\tイルカ", u"巴里\tパリ"};
  const CorpusCounts counts{{{u"栗鼠", u"リス", kNoun, kNoun}, 3u}, {{u"トナカイ", u"トナカイ", kNoun, kNoun}, 3u}};
  struct Case {
    DicdataElement e;
    int want;
  };
  const std::vector<Case> cases = {
      {costed(u"馴鹿", u"トナカイ", kNoun, 8900), 11300},   // the kana spelling + 500
      {costed(u"トナカイ", u"トナカイ", kNoun, 10800), 10800},
      {costed(u"となかい", u"トナカイ", kNoun, 12000), 12000},  // the cheapest kana spelling counts
      {costed(u"蒲公英", u"タンポポ", kNoun, 9000), 9000},  // already dearer
      {costed(u"たんぽぽ", u"タンポポ", kNoun, 7000), 7000},
      {costed(u"栗鼠", u"リス", kNoun, 6000), 6000},  // the corpus writes it so
      {costed(u"リス", u"リス", kNoun, 7000), 7000},
      {costed(u"海豚", u"イルカ", kNoun, 6000), 6000},  // no kana spelling of those ids
      {costed(u"イルカ", u"イルカ", kVerb, 7000), 7000},
      {costed(u"巴里", u"パリ", kPlace, 6000), 6000},  // a proper noun
      {costed(u"パリ", u"パリ", kPlace, 7000), 7000},
  };
  std::vector<DicdataElement> entries;
  for (const auto& c : cases) entries.push_back(c.e);
  CleanupParameters p;
  EXPECT_EQ(applyUsuallyKanaFloor(entries, classes, &counts, p), 0u);  // no list
  p.usuallyKanaNouns = &usuallyKana;
  p.usuallyKanaMargin = -1;
  EXPECT_EQ(applyUsuallyKanaFloor(entries, classes, &counts, p), 0u);  // off
  p.usuallyKanaMargin = 500;
  EXPECT_EQ(applyUsuallyKanaFloor(entries, classes, &counts, p), 1u);
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(std::lround(costOf(entries[i])), cases[i].want) << i;
}

TEST(IpadicImporterTest, ContractedFormsOfTheDependentIruCostNoMoreThanTheirFullForm) {
  enum : int { kTe = 1, kDe, kIruStem, kIruPlain, kVerbStem, kSoundChanged, kIndependent, kIds };
  std::vector<std::u16string> classes(kIds);
  classes[kTe] = u"助詞,接続助詞,*,*,*,*,て";
  classes[kDe] = u"助詞,接続助詞,*,*,*,*,で";
  classes[kIruStem] = u"動詞,非自立,*,*,一段,連用形,*";
  classes[kIruPlain] = u"動詞,非自立,*,*,一段,基本形,*";
  classes[kVerbStem] = u"動詞,自立,*,*,一段,連用形,*";
  classes[kSoundChanged] = u"動詞,自立,*,*,五段・マ行,連用タ接続,*";
  classes[kIndependent] = u"動詞,自立,*,*,一段,基本形,*";
  Matrix m;
  m.rows = m.columns = kIds;
  m.costs.assign(static_cast<size_t>(kIds) * kIds, 0);
  auto set = [&](int r, int c, int cost) { m.costs[static_cast<size_t>(r) * kIds + static_cast<size_t>(c)] = static_cast<int16_t>(cost); };
  set(kTe, kIruStem, -6000);
  set(kTe, kIruPlain, -7000);
  set(kDe, kIruStem, -4000);
  set(kDe, kIruPlain, -5000);
  // Joining to て saves 3000 after a verb stem, nothing after a sound-changed form: 2250 on the
  // corpus's mix; joining to で saves 8000.
  set(kVerbStem, kTe, -8000);
  set(kVerbStem, kIruStem, -5000);
  set(kVerbStem, kIruPlain, -6000);
  set(kSoundChanged, kTe, -4000);
  set(kSoundChanged, kIruStem, -4000);
  set(kSoundChanged, kIruPlain, -4000);
  set(kSoundChanged, kDe, -12000);
  const ConnectionCounts transitions{{{kVerbStem, kTe}, 3}, {{kSoundChanged, kTe}, 1}, {{kSoundChanged, kDe}, 2}};
  struct Case {
    DicdataElement e;
    int want;
  };
  const std::vector<Case> cases = {
      {ipadicEntry(u"て", u"テ", kTe, 5000), 5000},
      {ipadicEntry(u"で", u"デ", kDe, 7000), 7000},
      {ipadicEntry(u"い", u"イ", kIruStem, 9000), 9000},
      {ipadicEntry(u"いる", u"イル", kIruPlain, 8000), 8000},
      {ipadicEntry(u"て", u"テ", kIruStem, 12000), 6750},     // 5000 - 6000 + 9000 - 2250 + 1000
      {ipadicEntry(u"てる", u"テル", kIruPlain, 10000), 5500}, // 5000 - 7000 + 8000 - 1500 + 1000
      {ipadicEntry(u"で", u"デ", kIruStem, 13000), 6750},     // 5000 of its own, but no less than て's
      {ipadicEntry(u"でる", u"デル", kIruPlain, 5000), 5000}, // already cheaper
      {ipadicEntry(u"てけ", u"テケ", kIruStem, 12000), 12000}, // no full form いけ
      {ipadicEntry(u"てる", u"テル", kIndependent, 9000), 9000},  // not a dependent verb
  };
  std::vector<DicdataElement> entries;
  for (const auto& c : cases) entries.push_back(c.e);
  CleanupParameters p;
  p.contractionCharge = -1;
  EXPECT_EQ(priceContractedForms(entries, classes, m, transitions, p), 0u);
  p.contractionCharge = 1000;
  EXPECT_EQ(priceContractedForms(entries, classes, m, transitions, p), 3u);
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(ipadicCost(entries[i]), cases[i].want) << i;
  // Without the corpus's transitions into a particle there is nothing to weigh its saving by.
  std::vector<DicdataElement> unweighed = {cases[0].e, cases[2].e, cases[4].e};
  EXPECT_EQ(priceContractedForms(unweighed, classes, m, {}, p), 0u);
}

TEST(IpadicImporterTest, EntriesSpeltInLettersOnlyCostMore) {
  CleanupParameters p;
  p.letterSpellingPenalty = 700;
  struct Case {
    DicdataElement e;
    bool penalised;
  };
  const std::vector<Case> cases = {
      {entry(u"χ", u"カイ", kSymbol), true},       {entry(u"Ｙ", u"ワイ", kSymbol), true},
      {entry(u"π", u"パイ", kSymbol), true},       {entry(u"ＩＰ", u"アイピー", kNoun), true},
      {entry(u"Ж", u"ジェー", kSymbol), true},      {entry(u"ok", u"オーケー", kNoun), true},
      {entry(u"Ｘ線", u"エックスセン", kNoun), false}, {entry(u"α版", u"アルファバン", kNoun), false},
      {entry(u"カイ", u"カイ", kNoun), false},      {entry(u"＆", u"ト", kSymbol), false},
  };
  std::vector<DicdataElement> entries;
  for (const auto& c : cases) entries.push_back(c.e);
  p.letterSpellingPenalty = 0;
  EXPECT_EQ(applyLetterSpellingPenalty(entries, p), 0u);
  p.letterSpellingPenalty = 700;
  EXPECT_EQ(applyLetterSpellingPenalty(entries, p), 6u);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_FLOAT_EQ(entries[i].baseValue, engineValue(cases[i].penalised ? 5700 : 5000)) << i;
  }
}

TEST(IpadicImporterTest, ASymbolReadAsAWordComesAfterTheWord) {
  TempDir dir;
  const auto classes = fixtureClasses(dir.path());
  auto costed = [](std::u16string word, std::u16string ruby, int id, int cost) {
    DicdataElement e = entry(std::move(word), std::move(ruby), id);
    e.baseValue = engineValue(cost);
    return e;
  };
  std::vector<DicdataElement> entries = {
      costed(u"×", u"カケル", kSymbol, 3300),    costed(u"掛ける", u"カケル", kNoun, 8000),
      costed(u"書ける", u"カケル", kNoun, 9000),  costed(u"ｓ", u"エス", kSymbol, 7900),
      costed(u"江洲", u"エス", kPlace, 6000),     costed(u"ζ", u"ゼータ", kSymbol, 6100),
      costed(u"ヽ", u"ヽ", kSymbol, 2100),        costed(u"・", u"・", kSymbol, 2100),
      costed(u"＋", u"タス", kSymbol, 9500),     costed(u"足す", u"タス", kNoun, 8000),
  };
  const std::vector<int> want = {9000, 8000, 9000, 7900, 6000, 6100, 2100, 2100, 9500, 8000};
  CleanupParameters p;
  p.symbolNameMargin = -1;
  auto unchanged = entries;
  EXPECT_EQ(applySymbolNameFloor(unchanged, classes, p), 0u);
  p.symbolNameMargin = 1000;
  // × rises past its cheapest word; a name (江洲) is no rival of ｓ; ζ has no word, and ＋ is dear enough.
  EXPECT_EQ(applySymbolNameFloor(entries, classes, p), 1u);
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(ipadicCost(entries[i]), want[i]) << i;
}

TEST(IpadicImporterTest, FormsOfAVariantSpellingComeAfterTheCommonSpelling) {
  const std::vector<SpellingVariant> variants = {{u"打明ける", u"打ち明ける", u"ウチアケル"},
                                                 {u"磨ぐ", u"研ぐ", u"トグ"},
                                                 {u"青じろい", u"青白い", u"アオジロイ"},
                                                 {u"踏み切り", u"踏切り", u"フミキリ"},
                                                 {u"組合わせる", u"組み合わせる", u"クミアワセル"},
                                                 {u"取締る", u"取り締まる", u"トリシマル"}};
  // Ids 1-6 and 10 are verbs, 7 and 8 adjectives, 9 a noun.
  std::vector<std::u16string> classes(11, u"動詞,自立,*,*,一段,基本形");
  classes[7] = classes[8] = u"形容詞,自立,*,*,形容詞・アウオ段,基本形";
  classes[9] = u"名詞,一般,*,*,*,*";
  struct Case {
    DicdataElement e;
    int want;
  };
  const std::vector<Case> cases = {
      {ipadicEntry(u"打明け", u"ウチアケ", 1, 5000), 5700},  // 打ち明け + 500
      {ipadicEntry(u"打ち明け", u"ウチアケ", 1, 5200), 5200},
      {ipadicEntry(u"打明ける", u"ウチアケル", 2, 5000), 6500},
      {ipadicEntry(u"打ち明ける", u"ウチアケル", 2, 6000), 6000},
      {ipadicEntry(u"打明け", u"ウチアケ", 3, 5000), 5000},  // no common spelling with these ids
      {ipadicEntry(u"打明けろ", u"ウチアケロ", 4, 7000), 7000},  // dear enough already
      {ipadicEntry(u"打ち明けろ", u"ウチアケロ", 4, 6000), 6000},
      // The dictionary's own spellings with a kanji of the common one in kana, or without some of its
      // okurigana, are variants too.
      {ipadicEntry(u"打ちあける", u"ウチアケル", 2, 5000), 6500},
      {ipadicEntry(u"打ちあけ", u"ウチアケ", 1, 5000), 5700},
      {ipadicEntry(u"うちあける", u"ウチアケル", 2, 5000), 5000},  // the reading itself stays
      {ipadicEntry(u"取り締まる", u"トリシマル", 2, 6000), 6000},
      {ipadicEntry(u"取り締る", u"トリシマル", 2, 5000), 6500},  // okurigana left out
      // 磨か (ミガカ) is a form of 磨く, not of 磨ぐ read トグ, and keeps its place before 研か.
      {ipadicEntry(u"磨ぐ", u"トグ", 6, 9000), 9500},
      {ipadicEntry(u"研ぐ", u"トグ", 6, 9000), 9000},
      {ipadicEntry(u"磨か", u"ミガカ", 5, 5000), 5000},
      {ipadicEntry(u"研か", u"ミガカ", 5, 5200), 5200},
      {ipadicEntry(u"磨が", u"トガ", 6, 5000), 5600},
      {ipadicEntry(u"研が", u"トガ", 6, 5100), 5100},
      {ipadicEntry(u"青じろかっ", u"アオジロカッ", 7, 4000), 4700},
      {ipadicEntry(u"青白かっ", u"アオジロカッ", 7, 4200), 4200},
      // The corpus writes this form more often than the common one: it keeps its cost.
      {ipadicEntry(u"青じろい", u"アオジロイ", 8, 4000), 4000},
      {ipadicEntry(u"青白い", u"アオジロイ", 8, 4500), 4500},
      // The verb 踏み切る is no form of the noun 踏み切り, whose variant it spells like.
      {ipadicEntry(u"踏み切り", u"フミキリ", 9, 5000), 5300},
      {ipadicEntry(u"踏切り", u"フミキリ", 9, 4800), 4800},
      {ipadicEntry(u"踏み切る", u"フミキル", 10, 5000), 5000},
      {ipadicEntry(u"踏切る", u"フミキル", 10, 5200), 5200},
      // No entry spells 組合わせる whole (組合わ|せる), but its stem is a form of the verb all the same.
      {ipadicEntry(u"組み合わせる", u"クミアワセル", 2, 6000), 6000},
      {ipadicEntry(u"組合わ", u"クミアワ", 1, 5000), 5600},
      {ipadicEntry(u"組み合わ", u"クミアワ", 1, 5100), 5100},
  };
  std::vector<DicdataElement> entries;
  for (const auto& c : cases) entries.push_back(c.e);
  const CorpusCounts counts = {{{u"青じろい", u"アオジロイ", 8, 8}, 10}, {{u"青白い", u"アオジロイ", 8, 8}, 3}};
  CleanupParameters p;
  p.spellingVariants = &variants;
  p.commonSpellingMargin = -1;
  auto unchanged = entries;
  EXPECT_EQ(applyCommonSpellingFloor(unchanged, classes, p, &counts), 0u);
  p.commonSpellingMargin = 500;
  EXPECT_EQ(applyCommonSpellingFloor(entries, classes, p, &counts), 10u);
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(ipadicCost(entries[i]), cases[i].want) << i;
  // Without counts the shown variant gives way too.
  entries.clear();
  for (const auto& c : cases) entries.push_back(c.e);
  EXPECT_EQ(applyCommonSpellingFloor(entries, classes, p), 11u);
  EXPECT_EQ(ipadicCost(entries[20]), 5000);
}

// A common spelling with no variant line still has the dictionary's own variants give way to it.
TEST(IpadicImporterTest, TheDictionarysOwnVariantsOfAnyCommonSpellingComeAfterIt) {
  const std::vector<SpellingVariant> none;
  const std::vector<std::pair<std::u16string, std::u16string>> common = {{u"持ち越す", u"モチコス"}};
  const std::vector<std::u16string> classes(3, u"動詞,自立,*,*,五段・サ行,基本形");
  std::vector<DicdataElement> entries = {ipadicEntry(u"持越す", u"モチコス", 1, 7150),
                                         ipadicEntry(u"持ち越す", u"モチコス", 1, 7314),
                                         ipadicEntry(u"持越さ", u"モチコサ", 2, 7150),
                                         ipadicEntry(u"持ち越さ", u"モチコサ", 2, 7300)};
  CleanupParameters p;
  p.spellingVariants = &none;
  auto withoutCommon = entries;
  EXPECT_EQ(applyCommonSpellingFloor(withoutCommon, classes, p), 0u);
  p.commonKanjiSpellings = &common;
  EXPECT_EQ(applyCommonSpellingFloor(entries, classes, p), 2u);
  EXPECT_EQ(ipadicCost(entries[0]), 7814);
  EXPECT_EQ(ipadicCost(entries[2]), 7800);
}

TEST(IpadicImporterTest, AKanaVariantWritesKanjiInKanaOrLeavesOutOkurigana) {
  struct Case {
    std::u16string_view variant, common;
    bool variantOf;
  };
  const Case cases[] = {
      // a run of kanji in kana
      {u"打ちあける", u"打ち明ける", true}, {u"青じろい", u"青白い", true}, {u"取りかかる", u"取り掛かる", true},
      {u"払いもどす", u"払い戻す", true}, {u"見とれる", u"見惚れる", true},
      // a run of okurigana left out, after a kanji
      {u"打明ける", u"打ち明ける", true}, {u"差戻す", u"差し戻す", true}, {u"取り締る", u"取り締まる", true},
      {u"当はまる", u"当てはまる", true}, {u"揺ぐ", u"揺るぐ", true}, {u"立替える", u"立て替える", true},
      // both, or either twice
      {u"飛あがる", u"飛び上がる", true}, {u"差かかる", u"差し掛かる", true}, {u"立替", u"立て替え", true},
      // not variants
      {u"打ち明ける", u"打ち明ける", false},  // the same
      {u"とりかかる", u"取り掛かる", false},  // no kanji kept
      {u"見ト", u"見取", false},              // katakana
      {u"打ち明ける", u"打ちあける", false},  // the other way round
      {u"差戻す", u"差戻し", false},
      {u"戻す", u"とり戻す", false},          // the kana left out must follow a kanji
      {u"撃ち合う", u"打ち合う", false},      // another kanji
  };
  for (const auto& c : cases) EXPECT_EQ(writesKanaVariant(c.variant, c.common), c.variantOf) << toUtf8(c.variant);
}

TEST(IpadicImporterTest, ShortKatakanaNamesAndNounsCostMore) {
  TempDir dir;
  const auto classes = fixtureClasses(dir.path());
  CleanupParameters p;
  p.personNamePenalty = 100;
  p.placeNamePenalty = 200;
  p.properNounPenalty = 400;
  p.shortKatakanaNamePenalty = 50;
  p.shortKatakanaNounPenalty = 70;
  struct Case {
    DicdataElement e;
    int penalty;
  };
  const std::vector<Case> cases = {
      {entry(u"ノダ", u"ノダ", kOrganisation), 50},   {entry(u"ヨ", u"ヨ", kOrganisation), 50},
      {entry(u"ガザ", u"ガザ", kPlace), 200 + 50},    {entry(u"エルフ", u"エルフ", kOrganisation), 0},
      {entry(u"野田", u"ノダ", kOrganisation), 0},     {entry(u"アキ", u"アキ", kGivenName), 100},
      {entry(u"マン", u"マン", kNoun), 70},            {entry(u"ネガ", u"ネガ", kNoun), 70},
      {entry(u"カレー", u"カレー", kNoun), 0},         {entry(u"ラ", u"ラ", kVerb), 0},
      {entry(u"キー", u"キー", kNoun), 70},            {entry(u"ン", u"ン", kDependentNoun), 0},
  };
  std::vector<DicdataElement> entries;
  for (const auto& c : cases) entries.push_back(c.e);
  EXPECT_EQ(applyClassPenalties(entries, classes, p), 7u);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_FLOAT_EQ(entries[i].baseValue, engineValue(5000) - static_cast<float>(cases[i].penalty / kCostScale)) << i;
  }
}

TEST(IpadicImporterTest, ThreeOrFourKatakanaNounsAndOrganisationsTheCorpusNeverShowsCostMore) {
  TempDir dir;
  const auto classes = fixtureClasses(dir.path());
  CleanupParameters p;
  p.unseenKatakanaNounPenalty = 600;
  const std::unordered_set<std::u16string> corpusWords = {u"ノード", u"テキスト", u"木"};
  struct Case {
    DicdataElement e;
    bool penalised;
  };
  const std::vector<Case> cases = {
      {entry(u"ソナタ", u"ソナタ", kNoun), true},      {entry(u"キチン", u"キチン", kNoun), true},
      {entry(u"デノミ", u"デノミ", kNoun), true},      {entry(u"ロココ", u"ロココ", kNoun), true},
      {entry(u"ノード", u"ノード", kNoun), false},     {entry(u"テキスト", u"テキスト", kNoun), false},  // the corpus shows them
      {entry(u"マン", u"マン", kNoun), false},         // two: the short-noun penalty's
      {entry(u"ヴァイオリン", u"ヴァイオリン", kNoun), false},  // longer
      {entry(u"ソナタ", u"ソナタ", kProper), false},   {entry(u"ムカツ", u"ムカツ", kVerb), false},
      {entry(u"そなた", u"ソナタ", kNoun), false},
      {entry(u"キノシタ", u"キノシタ", kOrganisation), true},  // a company: it beat 木の下
      {entry(u"ノード", u"ノード", kOrganisation), false},
  };
  std::vector<DicdataElement> entries;
  for (const auto& c : cases) entries.push_back(c.e);
  EXPECT_EQ(applyUnseenKatakanaNounPenalty(entries, classes, corpusWords, p), 5u);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_FLOAT_EQ(entries[i].baseValue, engineValue(cases[i].penalised ? 5600 : 5000)) << i;
  }
  p.unseenKatakanaNounPenalty = 0;
  EXPECT_EQ(applyUnseenKatakanaNounPenalty(entries, classes, corpusWords, p), 0u);
}

TEST(IpadicImporterTest, KanjiPlaceNamesTheCorpusWritesOrGeneralTextRatesCommonKeepALowerPenalty) {
  TempDir dir;
  const auto classes = fixtureClasses(dir.path());
  CleanupParameters p;
  p.placeNamePenalty = 300;
  p.seenKanjiPlaceNamePenalty = 20;
  p.commonPlaceNamePenalty = 10;
  p.shortKatakanaNamePenalty = 0;
  const std::unordered_set<std::u16string> corpusNames = {u"日本", u"コンゴ", u"米"};
  // The place names general text rates common (commonPlaceNames): the corpus never writes 熊本.
  const std::unordered_set<std::u16string> commonPlaces = {
      placeNameKey(entry(u"熊本", u"クマモト", kPlace)), placeNameKey(entry(u"ナラ", u"ナラ", kPlace)),
      placeNameKey(entry(u"仏", u"フツ", kPlace)), placeNameKey(entry(u"隈本", u"クマモト", kSurname)),
      placeNameKey(entry(u"霞ヶ関", u"カスミガセキ", kPlace))};
  struct Case {
    DicdataElement e;
    int penalty;
  };
  const std::vector<Case> cases = {
      {entry(u"日本", u"ニホン", kPlace), 20},     {entry(u"日本", u"ニッポン", kPlace), 20},
      {entry(u"コンゴ", u"コンゴ", kPlace), 300},  // katakana: it would still beat 今後
      {entry(u"米", u"ベイ", kPlace), 300},        // one kanji: an abbreviation
      {entry(u"熊本", u"クマモト", kPlace), 10},   // general text rates it common
      {entry(u"奈良", u"ナラ", kPlace), 300},      // neither the corpus writes it nor general text rates it common
      {entry(u"ナラ", u"ナラ", kPlace), 300},      // katakana
      {entry(u"仏", u"フツ", kPlace), 300},        // one kanji
      {entry(u"隈本", u"クマモト", kSurname), 2500},  // a surname is no place: its own penalty
      {entry(u"熊本", u"クマモト", kProper), 3000},   // nor is another proper noun of the spelling
      {entry(u"日本", u"ニホン", kNoun), 0},       // not a place name at all
      // A particle inside the name reads like a clause (桜が咲く), unless text knows the place.
      {entry(u"桜ケ作", u"サクラガサク", kPlace), 340},
      {entry(u"三ノ輪", u"ミノワ", kPlace), 340},
      {entry(u"霞ヶ関", u"カスミガセキ", kPlace), 300},
      {entry(u"ケ岳", u"ガタケ", kPlace), 300},  // not between kanji
      {entry(u"鶴ケ岡", u"ツルガオカ", kPlace), 300},  // UniDic lists it
  };
  const GeneralCosts general = {{{u"鶴ケ岡", u"ツルガオカ", kPlace}, 5860}};
  p.personNamePenalty = 2500;
  p.properNounPenalty = 3000;
  p.particlePlaceNamePenalty = 40;
  std::vector<DicdataElement> entries;
  for (const auto& c : cases) entries.push_back(c.e);
  EXPECT_EQ(applyClassPenalties(entries, classes, p, corpusNames, commonPlaces, &general), 15u);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_FLOAT_EQ(entries[i].baseValue, engineValue(5000 + cases[i].penalty)) << i;
  }
  p.seenKanjiPlaceNamePenalty = -1;  // off: the full penalty for every place name
  entries = {entry(u"日本", u"ニホン", kPlace)};
  applyClassPenalties(entries, classes, p, corpusNames);
  EXPECT_FLOAT_EQ(entries[0].baseValue, engineValue(5300));
}

TEST(IpadicImporterTest, UnseenReadingsOfASeenProperNounOrVoicedSuffixCostLittleMoreThanTheSeenOne) {
  TempDir dir;
  const auto classes = fixtureClasses(dir.path());
  CleanupParameters p;
  p.readingVariantPenalty = 100;
  const CorpusCounts counts = {{{u"日本", u"ニッポン", kPlace, kPlace}, 60},
                               {{u"角", u"カド", kNoun, kNoun}, 9},
                               {{u"岩瀬", u"イワセ", kSurname, kSurname}, 3},
                               {{u"野田", u"ノダ", kSurname, kSurname}, 3},
                               {{u"中", u"チュウ", kSuffix, kSuffix}, 900},
                               {{u"方", u"カタ", kSuffix, kSuffix}, 50},
                               {{u"分", u"フン", kSuffix, kSuffix}, 70},
                               {{u"通", u"ツウ", kSuffix, kSuffix}, 20}};
  struct Case {
    DicdataElement e;
    int cost;
  };
  const std::vector<Case> cases = {
      {ipadicEntry(u"日本", u"ニッポン", kPlace, 3000), 3000},   // the seen one
      {ipadicEntry(u"日本", u"ニホン", kPlace, 11000), 3100},    // its unseen reading
      {ipadicEntry(u"日本", u"ニホン", kProper, 11000), 11000},  // other ids: another word
      {ipadicEntry(u"岩瀬", u"イワセ", kSurname, 4000), 4000},
      {ipadicEntry(u"岩瀬", u"イワゼ", kSurname, 3500), 3500},   // cheaper already: kept
      {ipadicEntry(u"角", u"ツノ", kNoun, 8000), 8000},         // common nouns' readings are different words
      {ipadicEntry(u"野田", u"ノタ", kSurname, 9000), 9000},     // no seen entry of it in the list
      {ipadicEntry(u"中", u"チュウ", kSuffix, 2000), 2000},
      {ipadicEntry(u"中", u"ジュウ", kSuffix, 20000), 2100},     // 日本中: チ voiced is written ジ
      {ipadicEntry(u"中", u"ジュウ", kNoun, 20000), 20000},      // other ids
      {ipadicEntry(u"方", u"カタ", kSuffix, 3000), 3000},
      {ipadicEntry(u"方", u"ガタ", kSuffix, 12000), 3100},       // あなた方
      {ipadicEntry(u"分", u"フン", kSuffix, 4000), 4000},
      {ipadicEntry(u"分", u"プン", kSuffix, 12000), 4100},       // 三分: the half-voiced ハ row
      {ipadicEntry(u"分", u"ブ", kSuffix, 12000), 12000},        // another word, not a sound change
      {ipadicEntry(u"通", u"ツウ", kSuffix, 5000), 5000},
      {ipadicEntry(u"通", u"ズウ", kSuffix, 12000), 5100},       // ツ voiced is written ズ
      {ipadicEntry(u"通", u"トオ", kSuffix, 12000), 12000},      // first kana other than by voicing
  };
  std::vector<DicdataElement> entries;
  for (const auto& c : cases) entries.push_back(c.e);
  EXPECT_EQ(priceReadingVariants(entries, classes, counts, p), 5u);
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_FLOAT_EQ(entries[i].baseValue, engineValue(cases[i].cost)) << i;
  p.readingVariantPenalty = -1;
  entries = {cases[0].e, cases[1].e};
  EXPECT_EQ(priceReadingVariants(entries, classes, counts, p), 0u);
}

TEST(IpadicImporterTest, TwoKatakanaNounsThatSpellTwoParticlesCostMore) {
  TempDir dir;
  const auto classes = fixtureClasses(dir.path());
  CleanupParameters p;
  p.particlePairPenalty = 800;
  struct Case {
    DicdataElement e;
    bool penalised;
  };
  const std::vector<Case> cases = {
      {entry(u"な", u"ナ", kParticle), false},     {entry(u"の", u"ノ", kParticle), false},
      {entry(u"か", u"カ", kParticle), false},     {entry(u"も", u"モ", kParticle), false},
      {entry(u"だ", u"ダ", kAuxiliary), false},   // an auxiliary, not a particle
      {entry(u"ナノ", u"ナノ", kNoun), true},      {entry(u"カモ", u"カモ", kNoun), true},
      {entry(u"ノダ", u"ノダ", kNoun), false},     // ダ is no particle
      {entry(u"カノ", u"カノ", kProper), false},   // names have their own penalties
      {entry(u"ナノカ", u"ナノカ", kNoun), false},  // three
      {entry(u"菜の", u"ナノ", kNoun), false},     {entry(u"モノ", u"モノ", kDependentNoun), false},
  };
  std::vector<DicdataElement> entries;
  for (const auto& c : cases) entries.push_back(c.e);
  EXPECT_EQ(applyParticlePairPenalty(entries, classes, p), 2u);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_FLOAT_EQ(entries[i].baseValue, engineValue(cases[i].penalised ? 5800 : 5000)) << i;
  }
  p.particlePairPenalty = 0;
  EXPECT_EQ(applyParticlePairPenalty(entries, classes, p), 0u);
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
