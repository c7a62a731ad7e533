#include "KanaKanjiDefaultDictionary/EnamdictWords.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "KanaKanjiDefaultDictionary/IpadicImporter.h"
#include "KanaKanjiDefaultDictionary/IpadicMapping.h"
#include "KanaKanjiDefaultDictionary/testdata/EucJp.h"
#include "KanaKanjiEngine/DictionaryStore/testdata/DictionaryTestSupport.h"

namespace kanakanji::enamdict {
namespace {

using kanakanji::testing::TempDir;
using kanakanji::testing::toEucJp;
using kanakanji::testing::writeBytes;

TEST(EnamdictWordsTest, ParseLine) {
  struct Case {
    std::u16string_view line;
    Skip skip;
    std::u16string_view surface = {};
    std::u16string_view reading = {};
    NameKind kind = NameKind::kPerson;
  };
  const Case cases[] = {
      {u"坂本龍一 [さかもとりゅういち] /(h) Sakamoto Ryuuichi (1952.1-)/", Skip::kNone, u"坂本龍一", u"サカモトリュウイチ"},
      {u"黒沢あすか [くろさわあすか] /(h) Kurosawa Asuka (1971.12.22-)/", Skip::kNone, u"黒沢あすか", u"クロサワアスカ"},
      // A katakana reading part, and the first taken kind of several tags.
      {u"トヨタ自動車 [トヨタじどうしゃ] /(c) Toyota Motor/", Skip::kNone, u"トヨタ自動車", u"トヨタジドウシャ", NameKind::kCompany},
      {u"あおぞら銀行 [あおぞらぎんこう] /(c) Aozora Bank/", Skip::kNone, u"あおぞら銀行", u"アオゾラギンコウ", NameKind::kCompany},
      {u"厚生労働省 [こうせいろうどうしょう] /(o) Ministry of Health, Labour and Welfare/", Skip::kNone, u"厚生労働省",
       u"コウセイロウドウショウ", NameKind::kOrganisation},
      {u"渋谷駅 [しぶやえき] /(st) Shibuya Station/", Skip::kNone, u"渋谷駅", u"シブヤエキ", NameKind::kStation},
      {u"葦北郡 [あしきたぐん] /(p) Ashikitagun/", Skip::kNone, u"葦北郡", u"アシキタグン", NameKind::kPlace},
      {u"新宿区 [しんじゅくく] /(p,s) Shinjukuku/", Skip::kNone, u"新宿区", u"シンジュクク", NameKind::kPlace},
      {u"植木等 [うえきひとし] /(f,h) Ueki Hitoshi/", Skip::kNone, u"植木等", u"ウエキヒトシ"},
      // A famous person's name in katakana, which has no reading of its own.
      {u"ドレーク /(h) Francis Drake/", Skip::kNone, u"ドレーク", u"ドレーク"},
      // Half-width kana in the reading (NFKC) and a carriage return.
      {u"東京駅 [ﾄｳｷｮｳえき] /(st) Tokyo Station/\r", Skip::kNone, u"東京駅", u"トウキョウエキ", NameKind::kStation},
      // Kinds left out: lone surnames and given names, unclassified names, works, places without a suffix.
      {u"坂本 [さかもと] /(s) Sakamoto/", Skip::kKind},
      {u"龍一 [りゅういち] /(g) Ryuuichi/", Skip::kKind},
      {u"奈々子 [ななこ] /(f) Nanako/", Skip::kKind},
      {u"青葉台 [あおばだい] /(u) Aobadai/", Skip::kKind},
      {u"源氏物語 [げんじものがたり] /(wk) The Tale of Genji/", Skip::kKind},
      {u"新宿 [しんじゅく] /(p,s) Shinjuku/", Skip::kNoSuffix},
      {u"日本銀行 [にほんぎんこう] /(p) Nihonginkou/", Skip::kNoSuffix},
      // Spellings left out: katakana or kana only, one character, letters, a middle dot, unfit kana.
      {u"ソニー /(c) Sony/", Skip::kSpelling},  // katakana alone passes only for a person
      {u"モーリス・ラヴェル /(h) Maurice Ravel/", Skip::kSpelling},
      {u"みずほ [みずほ] /(c) Mizuho/", Skip::kSpelling},
      {u"郡 [こおり] /(p) Koori/", Skip::kSpelling},
      {u"ＮＴＴ東日本 [エヌティーティーひがしにほん] /(c) NTT East/", Skip::kSpelling},
      {u"黒沢あすか [くろさわあさか] /(h) the kana are not in the reading/", Skip::kSpelling},
      {u"々木町 [のきちょう] /(p) starts with a mark/", Skip::kSpelling},
      // Malformed.
      {u"", Skip::kMalformed},
      {u"　？？？ /ENAMDICT - Japanese Proper Name Dictionary File/", Skip::kMalformed},
      {u"坂本龍一 [さかもとりゅういち] (h) no slashes", Skip::kMalformed},
      {u"坂本龍一 [さかもとりゅういち /(h) unclosed/", Skip::kMalformed},
      {u"坂本龍一 [] /(h) empty reading/", Skip::kMalformed},
      {u"坂本龍一 [さかもとりゅういち] /Sakamoto without tags/", Skip::kMalformed},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    Skip skip = Skip::kNone;
    const auto word = parseEnamdictLine(c.line, &skip);
    EXPECT_EQ(skip, c.skip) << static_cast<int>(skip);
    ASSERT_EQ(word.has_value(), c.skip == Skip::kNone);
    if (!word) continue;
    EXPECT_EQ(word->surface, c.surface);
    EXPECT_EQ(word->reading, c.reading);
    EXPECT_EQ(word->kind, c.kind);
  }
}

TEST(EnamdictWordsTest, ReadFileMergesDuplicatesAndSkipsBadLines) {
  TempDir dir;
  const auto file = dir.path() / "enamdict";
  std::string bytes = toEucJp(u"　？？？ /ENAMDICT - Japanese Proper Name Dictionary File/\n"
                            u"葦北郡 [あしきたぐん] /(p) Ashikitagun/\n"
                            u"坂本 [さかもと] /(s) Sakamoto/\n");
  bytes += "\xA4\xA2\xFF\xFF [bad] /(h) not EUC-JP/\n";
  // The same spelling and reading as a station and as a company: one name, the company.
  bytes += toEucJp(u"京成上野駅 [けいせいうえのえき] /(st) Keisei Ueno Station/\r\n"
                 u"\n"
                 u"京成上野駅 [けいせいうえのえき] /(c) Keisei Ueno Station (building)/\n"
                 u"森鷗外 [もりおうがい] /(h) Mori Ougai/");  // 鷗 is a three-byte code; no final newline
  writeBytes(file, bytes);
  EnamdictReadReport report;
  const auto words = readEnamdictWords(file, &report);
  const std::vector<NameWord> expected = {
      {u"京成上野駅", u"ケイセイウエノエキ", NameKind::kCompany},
      {u"森鷗外", u"モリオウガイ", NameKind::kPerson},
      {u"葦北郡", u"アシキタグン", NameKind::kPlace},
  };
  EXPECT_EQ(words, expected);
  EXPECT_EQ(report.lines, 7u);
  EXPECT_EQ(report.undecodable, 1u);
  EXPECT_EQ(report.duplicates, 1u);
  EXPECT_EQ(report.skipped[static_cast<size_t>(Skip::kMalformed)], 1u);
  EXPECT_EQ(report.skipped[static_cast<size_t>(Skip::kKind)], 1u);
  EXPECT_EQ(report.words, 3u);
  EXPECT_THROW(readEnamdictWords(dir.path() / "missing"), std::runtime_error);
}

TEST(EnamdictWordsTest, ClassIdsComeFromTheFeatureStrings) {
  TempDir dir;
  const std::u16string ids = u"0 BOS/EOS,*,*,*,*,*,*,*,*\n"
                             u"41 名詞,固有名詞,人名,一般,*,*,*\n"
                             u"42 名詞,固有名詞,人名,姓,*,*,*\n"
                             u"45 名詞,固有名詞,地域,一般,*,*,*\n"
                             u"47 名詞,固有名詞,組織,*,*,*,*\n";
  writeBytes(dir.path() / "left-id.def", toEucJp(ids));
  writeBytes(dir.path() / "right-id.def", toEucJp(ids));
  const ClassIds found = readClassIds(dir.path());
  const int expected[kNameKindCount] = {41, 47, 47, 45, 45};
  for (size_t k = 0; k < kNameKindCount; ++k) {
    EXPECT_EQ(found.left[k], expected[k]) << k;
    EXPECT_EQ(found.right[k], expected[k]) << k;
  }
  writeBytes(dir.path() / "right-id.def", toEucJp(u"41 名詞,固有名詞,人名,一般,*,*,*\n"));
  EXPECT_THROW(readClassIds(dir.path()), std::runtime_error);
}

TEST(EnamdictWordsTest, ShortReadingsAreCountedInMorae) {
  // Small kana join the kana before; the long vowel mark, ッ and ン are morae of their own.
  EXPECT_EQ(moraCount(u"リョウシマ"), 4u);
  EXPECT_EQ(moraCount(u"ショウタイ"), 4u);
  EXPECT_EQ(moraCount(u"サカモトリュウイチ"), 8u);
  EXPECT_EQ(moraCount(u"ホッカイドー"), 6u);
  EXPECT_EQ(moraCount(u"カスミガセキ"), 6u);
}

TEST(EnamdictWordsTest, AddsUnknownNamesAtTheirClassCosts) {
  ClassIds ids;
  const int classIds[kNameKindCount] = {41, 47, 47, 45, 45};
  for (size_t k = 0; k < kNameKindCount; ++k) ids.left[k] = ids.right[k] = classIds[k];
  auto entry = [](std::u16string word, std::u16string ruby, int id, int cost) {
    return DicdataElement(std::move(word), std::move(ruby), id, id, ipadic::kMeaningId, ipadic::engineValue(cost), 0.0f,
                          DicdataElementMetadata::empty);
  };
  // Full names at 6000 ... 8000 (median 7000), places at 9000 and 10000, an organisation at 5000,
  // and ordinary words whose readings names share.
  std::vector<DicdataElement> entries = {
      entry(u"甲乙", u"コウオツ", 41, 6000),      entry(u"丙丁", u"ヘイテイ", 41, 7000),
      entry(u"戊己", u"ボキ", 41, 8000),          entry(u"東京都", u"トウキョウト", 45, 9000),
      entry(u"大阪府", u"オオサカフ", 45, 10000), entry(u"国連", u"コクレン", 47, 5000),
      entry(u"高校生", u"コウコウセイ", 10, 5000), entry(u"会議", u"カイギ", 10, 3000),
      entry(u"組み合わせ", u"クミアワセ", 10, 5000)};
  const size_t before = entries.size();
  const std::vector<NameWord> names = {
      {u"坂本龍一", u"サカモトリュウイチ", NameKind::kPerson},      // 7000
      {u"森京子", u"モリキョウコ", NameKind::kPerson},              // 7000
      {u"広告生", u"コウコウセイ", NameKind::kPerson},              // floored: 高校生 + 3000 = 8000
      {u"海木派", u"カイギハ", NameKind::kPerson},                  // four kana: too short
      {u"甲斐木端", u"カイギハシ", NameKind::kPerson},              // five kana, not a particle split
      {u"尚泰", u"ショウタイ", NameKind::kPerson},                  // five kana but four morae: too short
      {u"組合わせ", u"クミアワセ", NameKind::kPlace},               // another okurigana: known
      {u"東京都", u"トウキョウト", NameKind::kPlace},               // known
      {u"あおぞら銀行", u"アオゾラギンコウ", NameKind::kCompany},   // 5000 + offset
      {u"葦北郡", u"アシキタグン", NameKind::kPlace},               // 10100: the median of two rounds up to 10000
      {u"渋谷駅", u"シブヤエキ", NameKind::kStation},               // the places' class, as any place
      {u"ドレーク", u"ドレーク", NameKind::kPerson},                // katakana: four morae are enough
      {u"ネルー", u"ネルー", NameKind::kPerson},                    // three are too few
  };
  EnamdictCostParameters p;
  p.classQuantile = 0.5;
  p.offset = 100;
  p.readingMargin = 3000;
  p.shortestReading = 5;
  const auto report = addEnamdictWords(entries, names, ids, p);
  EXPECT_EQ(report.added, 8u);
  EXPECT_EQ(report.known, 2u);
  EXPECT_EQ(report.short_, 3u);
  EXPECT_EQ(report.floored, 1u);
  EXPECT_EQ(report.addedByKind[static_cast<size_t>(NameKind::kPerson)], 5u);
  EXPECT_EQ(report.addedByKind[static_cast<size_t>(NameKind::kStation)], 1u);
  struct Added {
    std::u16string_view word;
    int id;
    int cost;
  };
  const Added added[] = {{u"坂本龍一", 41, 7100},  {u"森京子", 41, 7100},      {u"広告生", 41, 8000},
                         {u"甲斐木端", 41, 7100},  {u"あおぞら銀行", 47, 5100}, {u"葦北郡", 45, 10100},
                         {u"渋谷駅", 45, 10100},    {u"ドレーク", 41, 7100}};
  ASSERT_EQ(entries.size(), before + std::size(added));
  for (size_t i = 0; i < std::size(added); ++i) {
    const auto& e = entries[before + i];
    EXPECT_EQ(e.word, added[i].word) << i;
    EXPECT_EQ(e.lcid, added[i].id) << i;
    EXPECT_EQ(e.rcid, added[i].id) << i;
    EXPECT_NEAR(-e.baseValue * ipadic::kCostScale, added[i].cost, 0.5) << i;
  }

  // A kind turned off joins no name. A reading of known readings about a particle kana is made
  // dearer: one after another (カイギ|ハ) or two about one (ヒ|ノ|ヨウジン), but not about ヤ (シブ|ヤ|エキ).
  std::vector<DicdataElement> more(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(before));
  more.push_back(entry(u"火", u"ヒ", 10, 5000));
  more.push_back(entry(u"用心", u"ヨウジン", 10, 4000));
  more.push_back(entry(u"渋", u"シブ", 10, 6000));
  more.push_back(entry(u"液", u"エキ", 10, 4000));
  const size_t withPieces = more.size();
  p.kinds[static_cast<size_t>(NameKind::kPerson)] = 0.0;
  p.shortestReading = 4;
  p.particleSplitPenalty = 2000;
  const std::vector<NameWord> others = {{u"坂本龍一", u"サカモトリュウイチ", NameKind::kPerson},
                                        {u"海木派町", u"カイギハ", NameKind::kPlace},
                                        {u"日野陽仁町", u"ヒノヨウジン", NameKind::kPlace},
                                        {u"渋谷駅", u"シブヤエキ", NameKind::kStation}};
  const auto second = addEnamdictWords(more, others, ids, p);
  EXPECT_EQ(second.kindOff, 1u);
  EXPECT_EQ(second.particleSplits, 2u);
  ASSERT_EQ(more.size(), withPieces + 3);
  const int costs[] = {10100 + 2000, 10100 + 2000, 10100};
  for (size_t i = 0; i < std::size(costs); ++i) {
    EXPECT_NEAR(-more[withPieces + i].baseValue * ipadic::kCostScale, costs[i], 0.5) << i;
  }

  // A negative shortest katakana reading leaves every katakana name out.
  p.kinds[static_cast<size_t>(NameKind::kPerson)] = 1.0;
  p.katakanaShortestReading = -1;
  std::vector<DicdataElement> plain(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(before));
  const std::vector<NameWord> katakana = {{u"ナポレオン", u"ナポレオン", NameKind::kPerson}};
  EXPECT_EQ(addEnamdictWords(plain, katakana, ids, p).short_, 1u);
  EXPECT_EQ(plain.size(), before);
}

}  // namespace
// A company or organisation the dictionary already has gets a little cheaper, so that it wins a tie
// with a homophone of the same cost; known places and people, short readings and other entries keep
// their costs, and a bonus of 0 changes nothing.
TEST(EnamdictWordsTest, AKnownCompanyOrOrganisationBreaksATie) {
  ClassIds ids;
  for (size_t k = 0; k < kNameKindCount; ++k) ids.left[k] = ids.right[k] = 45;
  auto entry = [](std::u16string word, std::u16string ruby, int cost) {
    return DicdataElement(std::move(word), std::move(ruby), 10, 10, ipadic::kMeaningId, ipadic::engineValue(cost), 0.0f,
                          DicdataElementMetadata::empty);
  };
  const std::vector<DicdataElement> listed = {
      entry(u"厚生労働省", u"コウセイロウドウショウ", 8000), entry(u"厚生労働相", u"コウセイロウドウショウ", 8000),
      entry(u"東京都", u"トウキョウト", 9000), entry(u"国連", u"コクレン", 5000), entry(u"日立", u"ヒタチ", 6000)};
  const std::vector<NameWord> names = {
      {u"厚生労働省", u"コウセイロウドウショウ", NameKind::kOrganisation},
      {u"東京都", u"トウキョウト", NameKind::kPlace},
      {u"国連", u"コクレン", NameKind::kOrganisation},  // four morae: too short
      {u"日立製作所", u"ヒタチセイサクショ", NameKind::kCompany},  // not there yet: added, not made cheaper
  };
  for (const double bonus : {100.0, 0.0}) {
    auto entries = listed;
    EnamdictCostParameters p;
    p.knownNameBonus = bonus;
    const auto report = addEnamdictWords(entries, names, ids, p);
    EXPECT_EQ(report.preferred, bonus > 0 ? 1u : 0u);
    EXPECT_EQ(report.added, 1u);
    const int costs[] = {8000 - static_cast<int>(bonus), 8000, 9000, 5000, 6000};
    for (size_t i = 0; i < std::size(costs); ++i)
      EXPECT_NEAR(-entries[i].baseValue * ipadic::kCostScale, costs[i], 0.5) << bonus << " " << i;
  }
}

}  // namespace kanakanji::enamdict
