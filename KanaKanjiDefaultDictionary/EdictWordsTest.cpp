#include "KanaKanjiDefaultDictionary/EdictWords.h"

#include <gtest/gtest.h>

#include <map>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <stdexcept>

#include "ConverterUtils/TextEncoding.h"
#include "KanaKanjiDefaultDictionary/IpadicImporter.h"
#include "KanaKanjiDefaultDictionary/IpadicMapping.h"
#include "KanaKanjiDefaultDictionary/testdata/EucJp.h"
#include "KanaKanjiEngine/DictionaryStore/testdata/DictionaryTestSupport.h"

namespace kanakanji::edict {
namespace {

using kanakanji::testing::TempDir;
using kanakanji::testing::toEucJp;
using kanakanji::testing::writeBytes;

// Each word class's ids, left and right: 10 plus its index.
ClassIds classIdsFromTen() {
  ClassIds ids;
  for (size_t k = 0; k < kWordClassCount; ++k) ids.left[k] = ids.right[k] = static_cast<int>(10 + k);
  return ids;
}

// An entry an import is expected to add: its spelling, cost on ipadic's scale and ids.
struct Added {
  std::u16string_view word;
  int cost, lcid, rcid;
};

// The entries after the first `listed` are `added`, in order.
void expectAdded(const std::vector<DicdataElement>& entries, size_t listed, std::span<const Added> added) {
  ASSERT_EQ(entries.size(), listed + added.size());
  for (size_t i = 0; i < added.size(); ++i) {
    const auto& e = entries[listed + i];
    SCOPED_TRACE(i);
    EXPECT_EQ(e.word, added[i].word);
    EXPECT_NEAR(-e.baseValue * ipadic::kCostScale, added[i].cost, 0.5);
    EXPECT_EQ(e.lcid, added[i].lcid);
    EXPECT_EQ(e.rcid, added[i].rcid);
  }
}

// A listed word of one id on both sides, at `cost` on ipadic's scale.
DicdataElement listedEntry(std::u16string word, std::u16string ruby, int id, int cost) {
  return DicdataElement(std::move(word), std::move(ruby), id, id, ipadic::kMeaningId, ipadic::engineValue(cost), 0.0f,
                        DicdataElementMetadata::empty);
}

TEST(EdictWordsTest, ParseLine) {
  struct Case {
    std::u16string_view line;
    Skip skip;
    std::u16string_view surface = {};
    std::u16string_view reading = {};
    WordClass wordClass = WordClass::kNoun;
    bool common = false;
    bool phrase = false;
    PhraseEnd end = PhraseEnd::kNone;
    bool plainNoun = false;
    bool plainVerb = false;
  };
  const Case cases[] = {
      {u"筐体 [きょうたい] /(n) case (of a machine)/casing/(P)/", Skip::kNone, u"筐体", u"キョウタイ", WordClass::kNoun, true},
      {u"前屈 [ぜんくつ] /(n,vs) bend forward/", Skip::kNone, u"前屈", u"ゼンクツ", WordClass::kSuruNoun},
      {u"好印象 [こういんしょう] /(adj-na,n) good impression/", Skip::kNone, u"好印象", u"コウインショウ", WordClass::kNaAdjective},
      {u"一層 [いっそう] /(adv) much more/(P)/", Skip::kNone, u"一層", u"イッソウ", WordClass::kAdverb, true},
      {u"翌朝 [よくあさ] /(n-adv,n-t) next morning/(P)/", Skip::kNone, u"翌朝", u"ヨクアサ", WordClass::kAdverbialNoun, true},
      // Okurigana, a half-width reading (NFKC), field tags and (uk) of a later sense only.
      {u"一儲け [ひともうけ] /(n,vs) making money/", Skip::kNone, u"一儲け", u"ヒトモウケ", WordClass::kSuruNoun},
      {u"漢字表 [ｶﾝｼﾞﾋｮｳ] /(n) {comp} kanji table/", Skip::kNone, u"漢字表", u"カンジヒョウ"},
      {u"零点 [れいてん] /(n) (1) zero/(n) (2) (uk) nothing/", Skip::kNone, u"零点", u"レイテン"},
      // Affixes and counters; a row that is also a noun stays a noun, one character stays out.
      {u"至上主義 [しじょうしゅぎ] /(n-suf) supremacism/", Skip::kNone, u"至上主義", u"シジョウシュギ", WordClass::kSuffix},
      {u"非対称 [ひたいしょう] /(pref) asymmetric/", Skip::kNone, u"非対称", u"ヒタイショウ", WordClass::kPrefix},
      {u"箇所 [かしょ] /(ctr) counter for places/(P)/", Skip::kNone, u"箇所", u"カショ", WordClass::kCounter, true},
      {u"全世界 [ぜんせかい] /(n,pref) the whole world/", Skip::kNone, u"全世界", u"ゼンセカイ", WordClass::kNoun},
      {u"超 [ちょう] /(pref) super-/(P)/", Skip::kSpelling},
      {u"川沿い [かわぞい] /(adj-no) along a river/", Skip::kNone, u"川沿い", u"カワゾイ", WordClass::kNoun},
      // Left out by their tags.
      {u"流石 [さすが] /(adv,adj-na) (uk) as expected/(P)/", Skip::kUsuallyKana},
      {u"問う [とう] /(v5u-s,vt) to ask/(P)/", Skip::kClass},
      // A verb or adjective is priced as a phrase: long enough to be one, or not.
      {u"青白い [あおじろい] /(adj-i) pale/", Skip::kNone, u"青白い", u"アオジロイ", WordClass::kNoun, false, true,
       PhraseEnd::kAdjective, false, true},
      {u"食べる [たべる] /(v1,vt) to eat/(P)/", Skip::kSpelling},
      {u"嘗める [なめる] /(v1,vt) (uk) to lick/", Skip::kUsuallyKana},
      {u"一石二鳥 [いっせきにちょう] /(exp,n) killing two birds with one stone/(P)/", Skip::kNone, u"一石二鳥",
       u"イッセキニチョウ", WordClass::kNoun, true},
      // Set phrases: the class of their last word, in its dictionary form, decides how they join.
      {u"怪我の功名 [けがのこうみょう] /(exp,n) (id) fortunate error/", Skip::kNone, u"怪我の功名", u"ケガノコウミョウ",
       WordClass::kNoun, false, true},
      {u"藪から棒に [やぶからぼうに] /(exp,adv) out of the blue/", Skip::kNone, u"藪から棒に", u"ヤブカラボウニ",
       WordClass::kAdverb, false, true},
      {u"幸か不幸か [こうかふこうか] /(exp) for better or worse/", Skip::kNone, u"幸か不幸か", u"コウカフコウカ",
       WordClass::kNoun, false, true},
      {u"威風堂々 [いふうどうどう] /(adj-t,adv-to) (yoji) majestic/", Skip::kNone, u"威風堂々", u"イフウドウドウ",
       WordClass::kNoun, false, true},
      {u"人口に膾炙する [じんこうにかいしゃする] /(exp,vs-i) to become well-known/", Skip::kNone, u"人口に膾炙する",
       u"ジンコウニカイシャスル", WordClass::kNoun, false, true, PhraseEnd::kSuru},
      {u"事ここに至る [ことここにいたる] /(exp,v5r) to reach a situation/", Skip::kNone, u"事ここに至る",
       u"コトココニイタル", WordClass::kNoun, false, true, PhraseEnd::kGodanRu},
      {u"二の句が継げない [にのくがつげない] /(exp,adj-i) to be at a loss for words/", Skip::kNone, u"二の句が継げない",
       u"ニノクガツゲナイ", WordClass::kNoun, false, true, PhraseEnd::kAdjective},
      {u"胸が苦しい [むねがくるしい] /(exp,adj-i) chest pain/", Skip::kNone, u"胸が苦しい", u"ムネガクルシイ",
       WordClass::kNoun, false, true, PhraseEnd::kAdjectiveI},
      {u"春が来る [はるがくる] /(exp,vk) spring comes/", Skip::kNone, u"春が来る", u"ハルガクル", WordClass::kNoun, false,
       true, PhraseEnd::kKuru},
      {u"良い天気 [いいてんき] /(exp,n) fine weather/", Skip::kNone, u"良い天気", u"イイテンキ", WordClass::kNoun, false, true},
      // Phrases left out: (uk), short readings, conjugated or classless endings, no kanji.
      {u"事にする [ことにする] /(exp,vs-i) (1) (uk) to decide to/", Skip::kUsuallyKana},
      {u"気がする [きがする] /(exp,vs-i) to have a feeling/", Skip::kSpelling},
      {u"腹が立った [はらがたった] /(exp,v5t) got angry/", Skip::kClass},
      {u"春がくる [はるがくる] /(exp,vk) spring comes/", Skip::kClass},
      {u"道を問う [みちをとう] /(exp,v5u-s) to ask the way/", Skip::kClass},
      {u"いただきます [いただきます] /(exp) said before meals/", Skip::kSpelling},
      {u"を基にして [をもとにして] /(exp) based on/", Skip::kSpelling},
      {u"人事を尽くす [じんじをつくす] /(exp,v5s) (arch) to do one's best/", Skip::kObscure},
      {u"御座候 [ござそうろう] /(n) (arch) a greeting/", Skip::kObscure},
      {u"古語 [こご] /(n,obs) old word/", Skip::kObscure},
      // Left out by their spelling.
      {u"パソコン /(n) personal computer/(P)/", Skip::kNone, u"パソコン", u"パソコン", WordClass::kNoun, true},
      {u"ーパス /(n) starts with a long vowel mark/", Skip::kSpelling},
      {u"アンド /(conj) and/", Skip::kClass},
      {u"ひらがな /(n) hiragana/", Skip::kSpelling},
      // An honorific お or ご before kanji passes (お酒 beside 御酒); other kana before kanji does not.
      {u"お酒 [おさけ] /(n) (pol) alcohol/sake/", Skip::kNone, u"お酒", u"オサケ"},
      // Kana before or between kanji: a phrase when its reading is long enough (the reader holds it
      // back beside another spelling).
      {u"ぶ厚い本 [ぶあついほん] /(n) a thick book/", Skip::kNone, u"ぶ厚い本", u"ブアツイホン", WordClass::kNoun, false, true,
       PhraseEnd::kNone, true},
      {u"ぶ厚い [ぶあつい] /(n) thick/", Skip::kSpelling},
      {u"ＣＤ盤 [シーディーばん] /(n) compact disc/", Skip::kSpelling},
      {u"一二 [いちに] /(n) the first and second/(P)/", Skip::kSpelling},
      {u"中央そろえ [ちゅうおうそろえ] /(n) (comp) centred/", Skip::kNone, u"中央そろえ", u"チュウオウソロエ", WordClass::kNoun,
       false, true, PhraseEnd::kNone, true},
      {u"名のある [なのある] /(n) famous/", Skip::kSpelling},
      {u"一儲け [いちもうす] /(n) reading unfit for the kana/", Skip::kSpelling},
      {u"々木 [のき] /(n) starts with a mark/", Skip::kSpelling},
      // Malformed.
      {u"", Skip::kMalformed},
      {u"筐体", Skip::kMalformed},
      {u"筐体 [きょうたい] (n) no glosses", Skip::kMalformed},
      {u"筐体 [きょうたい /(n) unclosed/", Skip::kMalformed},
      {u"筐体 [] /(n) empty reading/", Skip::kMalformed},
      {u"筐体 [kyoutai] /(n) Latin reading/", Skip::kMalformed},
      {u"１Ｒ [ワン・アール] /(n) a reading with a middle dot/", Skip::kMalformed},
      {u"筐体 /(n) no reading/", Skip::kSpelling},
      {u"ＣＤ /(n) compact disc/", Skip::kSpelling},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    Skip skip = Skip::kNone;
    const auto word = parseEdictLine(c.line, &skip);
    EXPECT_EQ(skip, c.skip) << static_cast<int>(skip);
    ASSERT_EQ(word.has_value(), c.skip == Skip::kNone);
    if (!word) continue;
    EXPECT_EQ(word->surface, c.surface);
    EXPECT_EQ(word->reading, c.reading);
    EXPECT_EQ(word->wordClass, c.wordClass);
    EXPECT_EQ(word->common, c.common);
    EXPECT_EQ(word->phrase, c.phrase);
    EXPECT_EQ(word->end, c.end);
    EXPECT_EQ(word->plainNoun, c.plainNoun);
    EXPECT_EQ(word->plainVerb, c.plainVerb);
  }
}

TEST(EdictWordsTest, VariantPhrasesGiveWayToTheirMainSpelling) {
  // edict lists each spelling on its own line, the same reading and glosses on each. An irregular
  // phrase spelling stays out beside its main one and stands alone; a plain word's variant stays.
  TempDir dir;
  const auto file = dir.path() / "edict";
  writeBytes(file, toEucJp(u"否が応でも [いやがおうでも] /(exp) whether one likes it or not/willy-nilly/\n"
                           u"嫌が応でも [いやがおうでも] /(iK) (exp) whether one likes it or not/willy-nilly/\n"
                           u"嫌が応にも [いやがおうにも] /(iK) (exp) whether one likes it or not/\n"
                           u"いやがおうにも [いやがおうにも] /(exp) whether one likes it or not/\n"
                           u"違が応でも [いやがおうでも] /(iK) (exp) a different gloss/\n"
                           u"楽しみ [たのしみ] /(n) pleasure/\n愉しみ [たのしみ] /(iK) (n) pleasure/\n"
                           u"中央揃え [ちゅうおうそろえ] /(n) centring/\n中央そろえ [ちゅうおうそろえ] /(n) centring/\n"
                           u"金のなる木 [かねのなるき] /(n) jade plant/\n"
                           // A phrase writing a usually-kana word (兎や角) in kanji stays out too.
                           u"兎や角 [とやかく] /(adv) (uk) this and that/\n兎や角言う [とやかくいう] /(exp,v5u) to criticize/\n"));
  EdictReadReport report;
  const auto words = readEdictWords(file, &report);
  std::vector<std::u16string> spellings;
  for (const auto& w : words) spellings.push_back(w.surface);
  // 嫌が応にも's main spelling has no kanji but is listed; 違が応でも and 金のなる木 have no other spelling.
  const std::vector<std::u16string> expected = {u"中央揃え", u"否が応でも", u"愉しみ", u"楽しみ", u"違が応でも", u"金のなる木"};
  EXPECT_EQ(spellings, expected);
  EXPECT_EQ(report.skipped[static_cast<size_t>(Skip::kVariant)], 3u);
  EXPECT_EQ(report.skipped[static_cast<size_t>(Skip::kUsuallyKana)], 2u);
  EXPECT_EQ(report.phrases, 3u);
}

TEST(EdictWordsTest, ReadFileMergesDuplicatesAndSkipsBadLines) {
  TempDir dir;
  const auto file = dir.path() / "edict";
  std::string bytes = toEucJp(u"　？？？ /EDICT, EDICT_SUB(P), EDICT2 Japanese-English Electronic Dictionary Files/\n"
                            u"日本中 [にっぽんじゅう] /(n,adj-no) throughout Japan/\n"
                            u"日本中 [にほんじゅう] /(n,adj-no) throughout Japan/\n");
  bytes += "\xA4\xA2\xFF\xFF [bad] /(n) not EUC-JP/\n";  // あ, then bytes outside EUC-JP
  bytes += toEucJp(u"日本中 [にほんじゅう] /(n) all over Japan/(P)/\r\n"
                 u"問う [とう] /(v5u-s,vt) to ask/(P)/\n"
                 u"\n"
                 u"鷗外忌 [おうがいき] /(n) JIS X 0212 kanji/");  // 鷗 is a three-byte code; no final newline
  writeBytes(file, bytes);
  EdictReadReport report;
  const auto words = readEdictWords(file, &report);
  const std::vector<EdictWord> expected = {
      {u"日本中", u"ニッポンジュウ", WordClass::kNoun, false},
      {u"日本中", u"ニホンジュウ", WordClass::kNoun, true},
      {u"鷗外忌", u"オウガイキ", WordClass::kNoun, false},
  };
  EXPECT_EQ(words, expected);
  EXPECT_EQ(report.lines, 7u);
  EXPECT_EQ(report.undecodable, 1u);
  EXPECT_EQ(report.duplicates, 1u);
  EXPECT_EQ(report.skipped[static_cast<size_t>(Skip::kClass)], 1u);
  EXPECT_EQ(report.words, 3u);
  EXPECT_THROW(readEdictWords(dir.path() / "missing"), std::runtime_error);
}

TEST(EdictWordsTest, SpellingVariantsShareTheReadingAndGlossesOfACommonSpelling) {
  TempDir dir;
  const auto file = dir.path() / "edict";
  writeBytes(file, toEucJp(u"打ち明ける [うちあける] /(v1,vt) to confide/(P)/\n"
                           u"打明ける [うちあける] /(v1,vt) to confide/\n"
                           u"うちあける /(v1,vt) to confide/\n"
                           u"磨く [みがく] /(v5k,vt) to polish/(P)/\n"
                           u"研く [みがく] /(v5k,vt) to polish/\n"
                           u"琢く [みがく] /(v5k,vt) to polish/to refine/\n"  // another sense: no variant
                           u"研ぐ [とぐ] /(v5g,vt) to sharpen/(P)/\n"
                           u"磨ぐ [とぐ] /(v5g,vt) to sharpen/\n"
                           u"ぐずる [ぐずる] /(v5r) to fret/\n愚図る [ぐずる] /(v5r) to fret/(P)/\n"  // kana is no variant
                           u"二つ [ふたつ] /(n) two/(P)/\n"));
  const std::vector<ipadic::SpellingVariant> expected = {
      {u"打明ける", u"打ち明ける", u"ウチアケル"}, {u"研く", u"磨く", u"ミガク"}, {u"磨ぐ", u"研ぐ", u"トグ"}};
  const auto spellings = readEdictSpellings(file);
  EXPECT_EQ(spellings.variants, expected);
  // Every (P) spelling with a kanji is a common one, with a variant line or without.
  const std::vector<std::pair<std::u16string, std::u16string>> common = {
      {u"二つ", u"フタツ"}, {u"愚図る", u"グズル"}, {u"打ち明ける", u"ウチアケル"}, {u"研ぐ", u"トグ"}, {u"磨く", u"ミガク"}};
  EXPECT_EQ(spellings.common, common);
  // Every spelling with a kanji is listed, common or not; a kana spelling is not.
  EXPECT_EQ(spellings.listed.size(), 9u);
  EXPECT_TRUE(spellings.listed.contains(u"琢く\tミガク"));
  EXPECT_FALSE(spellings.listed.contains(u"うちあける\tウチアケル"));
  EXPECT_THROW(readEdictSpellings(dir.path() / "missing"), std::runtime_error);
}

TEST(EdictWordsTest, KanaVerbReadingsAreThoseWhoseCommonVerbsAreAllWrittenInKana) {
  TempDir dir;
  const auto file = dir.path() / "edict";
  writeBytes(file, toEucJp(u"貰う [もらう] /(v5u,vt) (1) (uk) to receive/(aux-v,v5u) (2) (uk) to get somebody to do/(P)/\n"
                           u"置く [おく] /(v5k,vt) (1) to put/(v5k,vt) (2) (uk) to do in advance/(P)/\n"
                           u"措く [おく] /(v5k,vt) (uk) to give up/(P)/\n"
                           u"呉れる [くれる] /(v1-s,vt) (1) (uk) to give/(P)/\n暮れる [くれる] /(v1,vi) to get dark/(P)/\n"
                           u"頂く [いただく] /(v5k,vt) (1) (hum) (uk) to receive/(P)/\n"
                           u"居る [いる] /(v1,vi) (1) (uk) to be/(P)/\n"  // too short: its stem would take any イ
                           u"悉く [ことごとく] /(adv) (uk) altogether/(P)/\n"  // no verb
                           u"嘗める [なめる] /(v1,vt) (uk) to lick/\n"));  // not common
  const std::unordered_set<std::u16string> expected = {u"モラウ", u"イタダク"};
  EXPECT_EQ(readEdictSpellings(file).kanaVerbReadings, expected);
  EXPECT_THROW(readEdictSpellings(dir.path() / "missing"), std::runtime_error);
}

TEST(EdictWordsTest, UsuallyKanaNounsAreTheUnmarkedNounsWrittenInKanaInTheirFirstSense) {
  TempDir dir;
  const auto file = dir.path() / "edict";
  writeBytes(file, toEucJp(u"馴鹿 [となかい] /(n) (uk) reindeer/\n"
                           u"トナカイ /(n) (uk) reindeer/\n"                        // no kanji
                           u"欠伸 [あくび] /(n,vs) (uk) yawn/(P)/\n"                 // common: written so too
                           u"蒲公英 [たんぽぽ] /(n) (1) (uk) dandelion/(2) puffball/\n"
                           u"所為 [せい] /(n) (1) cause/(2) (uk) fault/\n"           // in kanji in its first sense
                           u"嘗める [なめる] /(v1,vt) (uk) to lick/\n"));            // no noun
  const std::unordered_set<std::u16string> expected = {u"馴鹿\tトナカイ", u"蒲公英\tタンポポ"};
  EXPECT_EQ(readEdictSpellings(file).usuallyKanaNouns, expected);
}

TEST(EdictWordsTest, ClassIdsComeFromTheFeatureStrings) {
  TempDir dir;
  const std::u16string ids = u"0 BOS/EOS,*,*,*,*,*,*,*,*\n"
                             u"7 副詞,一般,*,*,*,*,*\n"
                             u"8 副詞,一般,*,*,*,*,さっぱり\n"
                             u"20 名詞,サ変接続,*,*,*,*,*\n"
                             u"30 名詞,一般,*,*,*,*,*\n"
                             u"40 名詞,形容動詞語幹,*,*,*,*,*\n"
                             u"45 名詞,副詞可能,*,*,*,*,*\n"
                             u"46 名詞,接尾,一般,*,*,*,*\n"
                             u"47 名詞,接尾,助数詞,*,*,*,*\n"
                             u"48 接頭詞,名詞接続,*,*,*,*,*\n"
                             u"49 接頭詞,数接続,*,*,*,*,*\n";
  writeBytes(dir.path() / "left-id.def", toEucJp(ids));
  writeBytes(dir.path() / "right-id.def", toEucJp(ids + u"50 名詞,一般,*,*,*,*,*\n"));
  const ClassIds found = readClassIds(dir.path());
  EXPECT_EQ(found.left[static_cast<size_t>(WordClass::kNoun)], 30);
  EXPECT_EQ(found.left[static_cast<size_t>(WordClass::kSuruNoun)], 20);
  EXPECT_EQ(found.left[static_cast<size_t>(WordClass::kNaAdjective)], 40);
  EXPECT_EQ(found.left[static_cast<size_t>(WordClass::kAdverb)], 7);
  EXPECT_EQ(found.left[static_cast<size_t>(WordClass::kAdverbialNoun)], 45);
  EXPECT_EQ(found.left[static_cast<size_t>(WordClass::kSuffix)], 46);
  EXPECT_EQ(found.left[static_cast<size_t>(WordClass::kCounter)], 47);
  EXPECT_EQ(found.left[static_cast<size_t>(WordClass::kPrefix)], 48);
  EXPECT_EQ(found.right[static_cast<size_t>(WordClass::kNoun)], 30);
  // A file without one of the classes is an error, not a word filed under id 0.
  writeBytes(dir.path() / "right-id.def", toEucJp(u"7 副詞,一般,*,*,*,*,*\n30 名詞,一般,*,*,*,*,*\n"));
  EXPECT_THROW(readClassIds(dir.path()), std::runtime_error);
}

TEST(EdictWordsTest, AddsMissingWordsAtClassCosts) {
  ClassIds ids = classIdsFromTen();
  const auto entry = listedEntry;
  // Nouns at 5800 ... 9000: the class's median is 7000.
  std::vector<DicdataElement> entries = {entry(u"中央", u"チュウオウ", 10, 5800), entry(u"甲", u"コウ", 10, 6000),
                                         entry(u"乙", u"オツ", 10, 7000), entry(u"丙", u"ヘイ", 10, 8000),
                                         entry(u"組み合わせ", u"クミアワセ", 10, 9000), entry(u"機能", u"キノウ", 11, 3000)};
  EdictCostParameters p;
  p.classQuantile = 0.5;
  p.commonBonus = 1000;
  p.uncommonPenalty = 2000;
  p.lengthBonus = 100;
  p.commonReadingMargin = 500;
  p.readingMargin = 3000;
  const std::vector<EdictWord> words = {
      {u"中央", u"チュウオウ", WordClass::kSuruNoun, true},        // ipadic has the spelling (in another class)
      {u"組合わせ", u"クミアワセ", WordClass::kNoun, true},        // another okurigana of an ipadic word
      {u"厚生労働省", u"コウセイロウドウショウ", WordClass::kNoun, true},  // 7000 - 1000 - 3 × 100
      {u"英英辞典", u"エイエイジテン", WordClass::kNoun, false},   // 7000 + 2000 - 2 × 100
      {u"中欧", u"チュウオウ", WordClass::kNoun, true},            // 6000, but 中央 + 500 at least
      {u"帰農", u"キノウ", WordClass::kNoun, false},               // 9000 (機能 + 3000 is below)
      {u"気脳", u"キノウ", WordClass::kNoun, true},                // 6000 → 機能 + 500 is below it
      {u"ナフサ", u"ナフサ", WordClass::kNoun, false},              // 7000 + 2000 - 100, no particle split
  };
  EXPECT_EQ(addEdictWords(entries, words, ids, p), 6u);
  ASSERT_EQ(entries.size(), 12u);
  struct Added {
    std::u16string_view word;
    int cost;
  };
  const Added added[] = {{u"厚生労働省", 5700}, {u"英英辞典", 8800}, {u"中欧", 6300}, {u"帰農", 9000}, {u"気脳", 6000},
                           {u"ナフサ", 8900}};
  for (size_t i = 0; i < std::size(added); ++i) {
    const auto& e = entries[6 + i];
    EXPECT_EQ(e.word, added[i].word);
    EXPECT_EQ(e.lcid, 10);
    EXPECT_EQ(e.rcid, 10);
    EXPECT_NEAR(-e.baseValue * ipadic::kCostScale, added[i].cost, 0.5) << i;
  }
}

TEST(EdictWordsTest, AKanaPrefixSpellingTakesTheCostOfIts御Spelling) {
  ClassIds ids = classIdsFromTen();
  std::vector<DicdataElement> entries = {
      DicdataElement(u"御茶", u"オチャ", 10, 10, ipadic::kMeaningId, ipadic::engineValue(6000), 0.0f,
                     DicdataElementMetadata::empty),
      DicdataElement(u"甲", u"コウ", 10, 10, ipadic::kMeaningId, ipadic::engineValue(7000), 0.0f,
                     DicdataElementMetadata::empty)};
  const std::vector<EdictWord> words = {
      {u"お茶", u"オチャ", WordClass::kNoun, true},     // ipadic's 御茶: its cost, not a floor above it
      {u"お酒", u"オサケ", WordClass::kNoun, false},    // edict's own 御酒, which sorts after it
      {u"御酒", u"オサケ", WordClass::kNoun, false},
      {u"ご来光", u"ゴライコウ", WordClass::kNoun, false},  // no 御 spelling: left out
      {u"見ごろ", u"ミゴロ", WordClass::kNoun, false},    // ご inside a word, no 御 spelling: as any word
  };
  EXPECT_EQ(addEdictWords(entries, words, ids), 4u);
  auto costOf = [&](std::u16string_view word) {
    for (const auto& e : entries)
      if (e.word == word) return -e.baseValue * ipadic::kCostScale;
    return -1.0;
  };
  EXPECT_NEAR(costOf(u"お茶"), 6000, 0.5);
  EXPECT_NEAR(costOf(u"お酒"), costOf(u"御酒"), 0.5);
  EXPECT_LT(costOf(u"ご来光"), 0);
  EXPECT_GT(costOf(u"見ごろ"), 0);
}

TEST(EdictWordsTest, ACommonWordIsFlooredOnlyByCommonHomophones) {
  ClassIds ids = classIdsFromTen();
  auto entry = [](std::u16string word, std::u16string ruby, int cost) {
    return DicdataElement(std::move(word), std::move(ruby), 10, 10, ipadic::kMeaningId, ipadic::engineValue(cost), 0.0f,
                          DicdataElementMetadata::empty);
  };
  // ipadic's rare nouns at its default cost, a common one, and one only the corpus vouches for.
  const std::vector<DicdataElement> ipadic = {entry(u"狂態", u"キョウタイ", 5622), entry(u"狂体", u"キョウタイ", 5622),
                                              entry(u"中央", u"チュウオウ", 5800), entry(u"描画", u"ビョウガ", 5622),
                                              entry(u"甲", u"コウ", 7000)};
  const std::vector<EdictWord> words = {
      {u"狂態", u"キョウタイ", WordClass::kNoun, false},  // edict has it, not as common
      {u"中央", u"チュウオウ", WordClass::kNoun, true},
      {u"描画", u"ビョウガ", WordClass::kSuruNoun, false},
      {u"筐体", u"キョウタイ", WordClass::kNoun, true},
      {u"中欧", u"チュウオウ", WordClass::kNoun, true},
      {u"猫画", u"ビョウガ", WordClass::kNoun, true},
      {u"嬌態", u"キョウタイ", WordClass::kNoun, false},  // not common: every homophone floors it
  };
  const std::unordered_set<std::u16string> shown = {u"描画\tビョウガ"};
  EdictCostParameters p;
  p.classQuantile = 0.0;  // 5622
  p.commonBonus = 1000;
  p.uncommonPenalty = 0;
  p.lengthBonus = 0;
  p.commonReadingMargin = 500;
  p.readingMargin = 3000;
  struct Case {
    double fromCommonOnly;
    int costs[4];  // 筐体, 中欧, 猫画, 嬌態
  };
  const Case cases[] = {
      {1.0, {4622, 6300, 6122, 8622}},  // 筐体 at its own cost; 中欧 behind 中央; 猫画 behind the corpus's 描画
      {0.0, {6122, 6300, 6122, 8622}},  // every homophone floors: 筐体 stays behind 狂態
  };
  for (const auto& c : cases) {
    p.commonFloorFromCommonOnly = c.fromCommonOnly;
    auto entries = ipadic;
    ASSERT_EQ(addEdictWords(entries, words, ids, p, &shown), 4u);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_NEAR(-entries[ipadic.size() + i].baseValue * ipadic::kCostScale, c.costs[i], 0.5)
          << entries[ipadic.size() + i].word.size() << " " << c.fromCommonOnly << " " << i;
    }
  }
  // Without the corpus's spellings, 描画 vouches for nothing.
  p.commonFloorFromCommonOnly = 1.0;
  auto entries = ipadic;
  addEdictWords(entries, words, ids, p);
  EXPECT_NEAR(-entries[ipadic.size() + 2].baseValue * ipadic::kCostScale, 4622, 0.5);
}

TEST(EdictWordsTest, ReadingsOfAWordAndAParticleAreFound) {
  const std::unordered_map<std::u16string, double> readings = {{u"カイギ", 0}, {u"キセキ", 0}, {u"カ", 0}, {u"キドク", 0}};
  struct Case {
    std::u16string_view reading;
    bool split;
  };
  const Case cases[] = {
      {u"カイギハ", true},   // 会議|は
      {u"キセキガ", true},   // 軌跡|が
      {u"カイギヲ", true},
      {u"カイギヤ", true},
      {u"カイギカ", false},  // か is not a particle a noun takes here
      {u"カハ", false},      // too short to be a word and a particle
      {u"カイギ", false},    // the word itself
      {u"キドクニ", true},
      {u"ジテンハ", false},  // no such word before the particle
  };
  for (const auto& c : cases) EXPECT_EQ(endsInParticle(c.reading, readings), c.split) << c.split;
}

TEST(EdictWordsTest, PhrasesUndercutTheChainOfTheirListedWords) {
  ClassIds ids = classIdsFromTen();
  PhraseEndIds ends;
  for (size_t k = 0; k < kPhraseEndCount; ++k) ends.right[k] = static_cast<int>(100 + k);
  const auto entry = listedEntry;
  // 怪我 read ケガノ cannot spell the phrase (の needs its own kana). The nouns' dearest is 6000.
  const std::vector<DicdataElement> listed = {
      entry(u"怪我", u"ケガ", 30, 3000),       entry(u"怪我", u"ケガノ", 30, 100), entry(u"の", u"ノ", 40, 1000),
      entry(u"の", u"ノ", 41, 500),            entry(u"功名", u"コウミョウ", 10, 5000), entry(u"巧妙", u"コウミョウ", 10, 4000),
      entry(u"人口", u"ジンコウ", 10, 6000),    entry(u"に", u"ニ", 40, 1000),       entry(u"金", u"カネ", 10, 1000),
      entry(u"成る", u"ナル", 50, 1000),        entry(u"木", u"キ", 10, 1000),       entry(u"鐘のなる気", u"カネノナルキ", 10, 2000),
      entry(u"下", u"シタ", 10, 1000),          entry(u"階", u"カイ", 10, 1000),
      entry(u"いい", u"イイ", 20, 500),         entry(u"良い", u"イイ", 20, 2000),     entry(u"天気", u"テンキ", 10, 1000),
      entry(u"アクセス", u"アクセス", 11, 1000), entry(u"件", u"ケン", 10, 1500),        entry(u"権", u"ケン", 12, 2000)};
  EdictCostParameters p;
  p.classQuantile = 1.0;
  p.commonBonus = 1000;
  p.uncommonPenalty = 2000;
  p.lengthBonus = 100;
  p.readingMargin = 3000;
  p.phraseBonus = 1000;
  p.phraseCeiling = 9000;
  const std::vector<EdictWord> words = {
      {u"怪我の功名", u"ケガノコウミョウ", WordClass::kNoun, false, true},  // 3000 + 500 + 5000 - 1000, joins as 怪我
      {u"人口に膾炙する", u"ジンコウニカイシャスル", WordClass::kNoun, false, true, PhraseEnd::kSuru},  // no 膾炙: the ceiling
      {u"金の成る木", u"カネノナルキ", WordClass::kNoun, false, true},  // chain 3500 - 1000, but 鐘のなる気 + 3000 at least
      {u"二の句が継げない", u"ニノクガツゲナイ", WordClass::kNoun, true, true, PhraseEnd::kAdjective},  // no pieces either
      // A noun with kana between its kanji that the listed words spell stays out; one they cannot, in.
      {u"下の階", u"シタノカイ", WordClass::kNoun, false, true, PhraseEnd::kNone, true},
      {u"下の間", u"シタノマ", WordClass::kNoun, false, true, PhraseEnd::kNone, true},
      // Led by katakana it comes in all the same, or the search pairs the loanword with 件.
      {u"アクセス権", u"アクセスケン", WordClass::kNoun, false, true, PhraseEnd::kNone, true},
      // The search gives いい天気 from the same words: the phrase would only take the kana away.
      {u"良い天気", u"イイテンキ", WordClass::kNoun, false, true},
  };
  {
    auto entries = listed;
    EXPECT_EQ(addEdictPhrases(entries, words, ids, p, &ends), 6u);
    const Added added[] = {{u"怪我の功名", 7500, 30, 10},
                           {u"人口に膾炙する", 9000, 10, 100 + static_cast<int>(PhraseEnd::kSuru)},
                           {u"金の成る木", 5000, 10, 10},
                           {u"二の句が継げない", 9000, 10, 100 + static_cast<int>(PhraseEnd::kAdjective)},
                           {u"下の間", 9000, 10, 10},
                           {u"アクセス権", 2000, 11, 12}};
    expectAdded(entries, listed.size(), added);
  }
  // Without the verb and adjective ids the phrases ending in one stay out; a negative bonus adds none.
  auto entries = listed;
  EXPECT_EQ(addEdictPhrases(entries, words, ids, p), 4u);
  p.phraseBonus = -1;
  entries = listed;
  EXPECT_EQ(addEdictPhrases(entries, words, ids, p, &ends), 0u);
  // The plain-word import passes them by.
  entries = listed;
  EXPECT_EQ(addEdictWords(entries, words, ids, p), 0u);
}

TEST(EdictWordsTest, AVerbPhraseComesInTheFormsItsWordsSpell) {
  ClassIds ids = classIdsFromTen();
  constexpr size_t ku = static_cast<size_t>(PhraseEnd::kGodanKu);
  constexpr size_t ichidan = static_cast<size_t>(PhraseEnd::kIchidan);
  PhraseEndIds ends;
  ends.right[ku] = 50;
  ends.forms[ku] = {{1, u"イ", {51}}, {1, u"カ", {52}}, {1, u"キ", {53}}};
  ends.right[ichidan] = 60;
  ends.forms[ichidan] = {{1, u"", {61}}, {1, u"レ", {62}}};
  const auto entry = listedEntry;
  const std::vector<DicdataElement> listed = {
      entry(u"風邪", u"カゼ", 10, 2000), entry(u"を", u"ヲ", 40, 500),   entry(u"引く", u"ヒク", 50, 1000),
      entry(u"引い", u"ヒイ", 51, 1500), entry(u"引か", u"ヒカ", 52, 1800),
      entry(u"引き", u"ヒキ", 10, 300),  // only a noun: 風邪を引き would join as one
      entry(u"目", u"メ", 10, 1000),     entry(u"が", u"ガ", 41, 500),   entry(u"さめる", u"サメル", 60, 1000),
      entry(u"さめ", u"サメ", 61, 900),  entry(u"さめれ", u"サメレ", 62, 1200)};
  EdictCostParameters p;
  p.readingMargin = -1;
  p.commonReadingMargin = -1;
  p.phraseBonus = 1000;
  p.phraseCeiling = 9000;
  const std::vector<EdictWord> words = {{u"風邪を引く", u"カゼヲヒク", WordClass::kNoun, false, true, PhraseEnd::kGodanKu},
                                        {u"目がさめる", u"メガサメル", WordClass::kNoun, false, true, PhraseEnd::kIchidan}};
  auto entries = listed;
  EXPECT_EQ(addEdictPhrases(entries, words, ids, p, &ends), 5u);
  struct Added {
    std::u16string_view word, ruby;
    int cost, rcid;
  };
  // Each at its own chain less the bonus; 目がさめ reads in four kana with one kanji, too few for a phrase.
  const Added added[] = {{u"風邪を引く", u"カゼヲヒク", 2500, 50},
                         {u"風邪を引い", u"カゼヲヒイ", 3000, 51},
                         {u"風邪を引か", u"カゼヲヒカ", 3300, 52},
                         {u"目がさめる", u"メガサメル", 1500, 60},
                         {u"目がさめれ", u"メガサメレ", 1700, 62}};
  ASSERT_EQ(entries.size(), listed.size() + std::size(added));
  for (size_t i = 0; i < std::size(added); ++i) {
    const auto& e = entries[listed.size() + i];
    SCOPED_TRACE(i);
    EXPECT_EQ(e.word, added[i].word);
    EXPECT_EQ(e.ruby, added[i].ruby);
    EXPECT_NEAR(-e.baseValue * ipadic::kCostScale, added[i].cost, 0.5);
    EXPECT_EQ(e.lcid, 10);
    EXPECT_EQ(e.rcid, added[i].rcid);
  }
}

TEST(EdictWordsTest, AVerbIpadicLacksComesInEveryFormItsPiecesSpell) {
  ClassIds ids = classIdsFromTen();
  constexpr size_t ichidan = static_cast<size_t>(PhraseEnd::kIchidan);
  PhraseEndIds ends;
  ends.right[ichidan] = 60;
  ends.forms[ichidan] = {{1, u"", {61}}, {1, u"レ", {62}}};
  const auto entry = listedEntry;
  const std::vector<DicdataElement> listed = {
      entry(u"生き", u"イキ", 61, 1000), entry(u"続ける", u"ツヅケル", 60, 1000), entry(u"続け", u"ツヅケ", 61, 900),
      entry(u"続けれ", u"ツヅケレ", 62, 1200),
      entry(u"生き続け", u"イキツヅケ", 10, 5000),    // a noun: the verb's own form still comes in
      entry(u"生き続けれ", u"イキツヅケレ", 62, 5000),  // that form itself: it stays
      entry(u"長", u"ナガ", 10, 1000), entry(u"すぎる", u"スギル", 60, 500), entry(u"すぎ", u"スギ", 61, 400),
      // The search writes 焼きつける; neither kanji spelling may take its kana away.
      entry(u"焼き", u"ヤキ", 61, 1000), entry(u"灼き", u"ヤキ", 61, 3000), entry(u"つける", u"ツケル", 60, 500),
      entry(u"付ける", u"ツケル", 60, 900)};
  EdictCostParameters p;
  p.readingMargin = -1;
  p.commonReadingMargin = -1;
  p.phraseBonus = 1000;
  p.phraseCeiling = 9000;
  auto verb = [](std::u16string surface, std::u16string reading) {
    return EdictWord{std::move(surface), std::move(reading), WordClass::kNoun, false, true, PhraseEnd::kIchidan, false, true};
  };
  const std::vector<EdictWord> words = {verb(u"生き続ける", u"イキツヅケル"), verb(u"長すぎる", u"ナガスギル"),
                                        verb(u"焼き付ける", u"ヤキツケル"), verb(u"灼き付ける", u"ヤキツケル")};
  auto entries = listed;
  EXPECT_EQ(addEdictPhrases(entries, words, ids, p, &ends), 4u);
  // 長すぎ reads in four kana with one kanji, which a phrase's form could not; a verb's can.
  const Added added[] = {{u"生き続ける", 1000, 61, 60}, {u"生き続け", 900, 61, 61}, {u"長すぎる", 500, 10, 60}, {u"長すぎ", 400, 10, 61}};
  expectAdded(entries, listed.size(), added);
}

TEST(EdictWordsTest, PhraseFormsTakeTheIdsOfThatFormOfEveryVerbOfTheClass) {
  TempDir dir;
  // Every dictionary form the reader needs, one 連用タ接続 of the class in general and one of a verb
  // of its own (as ipadic gives 行く), and a noun that must not be taken for a form.
  std::u16string ids = u"0 BOS/EOS,*,*,*,*,*,*\n";
  int id = 1;
  auto number = [](int n) {
    std::u16string out;
    for (const char c : std::to_string(n)) out += static_cast<char16_t>(c);
    return out;
  };
  for (const std::u16string_view c : {u"一段", u"五段・ラ行", u"五段・カ行イ音便", u"五段・カ行促音便", u"五段・サ行", u"五段・ワ行促音便",
                                      u"五段・タ行", u"五段・マ行", u"五段・ガ行", u"五段・バ行", u"五段・ナ行", u"カ変・来ル"})
    ids += number(id++) + u" 動詞,自立,*,*," + std::u16string(c) + u",基本形,*\n";
  ids += u"13 動詞,自立,*,*,サ変・スル,基本形,する\n14 形容詞,自立,*,*,形容詞・アウオ段,基本形,*\n"
         u"15 形容詞,自立,*,*,形容詞・イ段,基本形,*\n"
         u"20 動詞,自立,*,*,五段・カ行促音便,連用タ接続,*\n21 動詞,自立,*,*,五段・カ行促音便,連用タ接続,行く\n"
         u"22 名詞,一般,*,*,五段・カ行促音便,連用タ接続,*\n23 形容詞,自立,*,*,形容詞・イ段,連用タ接続,*\n";
  writeBytes(dir.path() / "right-id.def", toEucJp(ids));
  const PhraseEndIds found = readPhraseEndIds(dir.path());
  EXPECT_EQ(found.right[static_cast<size_t>(PhraseEnd::kGodanIku)], 4);
  EXPECT_EQ(found.right[static_cast<size_t>(PhraseEnd::kSuru)], 13);
  const auto& iku = found.forms[static_cast<size_t>(PhraseEnd::kGodanIku)];
  ASSERT_EQ(iku.size(), 1u);  // the file names no other form of the class
  EXPECT_EQ(iku[0].ending, u"ッ");
  EXPECT_EQ(iku[0].drop, 1u);
  EXPECT_EQ(iku[0].right, (std::vector<int>{20, 21}));
  const auto& adjective = found.forms[static_cast<size_t>(PhraseEnd::kAdjectiveI)];
  ASSERT_EQ(adjective.size(), 1u);
  EXPECT_EQ(adjective[0].ending, u"カッ");
  EXPECT_TRUE(found.forms[static_cast<size_t>(PhraseEnd::kGodanKu)].empty());
}

TEST(EdictWordsTest, TheSearchsSpellingMayWriteThePhrasesKanjiInKana) {
  struct Case {
    std::u16string_view found, phrase;
    bool inKana;
  };
  const Case cases[] = {
      {u"良く考えたら", u"良く考えたら", true},  {u"よく考えたら", u"良く考えたら", true},
      {u"かまいません", u"構いません", true},    {u"名前をつける", u"名前を付ける", true},
      {u"名前を付ける", u"名前をつける", false}, {u"ここロココにあらず", u"心ここにあらず", false},
      {u"や部から棒に", u"藪から棒に", false},   {u"個とここに至る", u"事ここに至る", false},
      {u"いい天気です", u"良い天気", false},     {u"", u"良い天気", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(writesPhraseInKana(c.found, c.phrase), c.inKana) << toUtf8(c.found) << " " << toUtf8(c.phrase);
  }
}

TEST(EdictWordsTest, TheSearchTakesTheCheapestPathWithItsConnections) {
  const WordsBySpelling byReading = {{u"ケガ", {{u"怪我", 3000, 1, 1}}},
                                     {u"ノ", {{u"の", 500, 2, 2}}},
                                     {u"コウミョウ", {{u"功名", 5000, 3, 3}, {u"巧妙", 4000, 4, 4}}},
                                     {u"ケガノ", {{u"毛蟹野", 2000, 5, 5}}}};
  EXPECT_EQ(bestSpelling(u"ケガノコウミョウ", byReading, nullptr), u"毛蟹野巧妙");
  // 毛蟹野 dearly followed by either noun, 巧妙 dearly after の.
  ipadic::Matrix m;
  m.rows = m.columns = 6;
  m.costs.assign(36, 0);
  m.costs[5 * 6 + 3] = m.costs[5 * 6 + 4] = 3000;
  m.costs[2 * 6 + 4] = 2000;
  EXPECT_EQ(bestSpelling(u"ケガノコウミョウ", byReading, &m), u"怪我の功名");
  EXPECT_EQ(bestSpelling(u"ケガノコウメイ", byReading, &m), u"");
}

TEST(EdictWordsTest, AChainSpellsTheWholePhraseWithTwoWordsOrMore) {
  const WordsBySpelling words = {{u"怪我", {{u"ケガ", 3000, 1}}},
                                 {u"の", {{u"ノ", 1000, 2}, {u"ノ", 400, 3}}},
                                 {u"功名", {{u"コウミョウ", 5000, 4}}},
                                 {u"怪我の功名", {{u"ケガノコウミョウ", 10, 5}}}};
  const auto chain = cheapestChain(u"怪我の功名", u"ケガノコウミョウ", words);
  ASSERT_TRUE(chain);
  EXPECT_DOUBLE_EQ(chain->cost, 8400);
  EXPECT_EQ(chain->lcid, 1);
  EXPECT_FALSE(cheapestChain(u"怪我の功名", u"ケガノコウメイ", words));  // no word fits the reading
  EXPECT_FALSE(cheapestChain(u"怪我の巧妙", u"ケガノコウミョウ", words));  // no word spells 巧妙
  EXPECT_FALSE(cheapestChain(u"怪我", u"ケガ", words));                    // one word is no chain
}

TEST(EdictWordsTest, AChainMeansWhatItsLastContentWordMeans) {
  // Particles have a meaning id but set none of their own; a content word sets its own, none too.
  const WordsBySpelling words = {{u"藪", {{u"ヤブ", 1000, 1, 1, 7, true}}},
                                 {u"から", {{u"カラ", 100, 2, 2, ipadic::kMeaningId, false}}},
                                 {u"棒", {{u"ボウ", 1000, 1, 1, 9, true}}},
                                 {u"に", {{u"ニ", 100, 2, 2, ipadic::kMeaningId, false}}},
                                 {u"ある", {{u"アル", 100, 3, 3, kNoMeaning, true}}}};
  const struct {
    std::u16string_view surface, reading;
    int mid;
  } cases[] = {
      {u"藪から棒に", u"ヤブカラボウニ", 9},
      {u"藪から", u"ヤブカラ", 7},
      {u"からに", u"カラニ", ipadic::kMeaningId},  // the first word's, as the engine starts a clause
      {u"棒にある", u"ボウニアル", kNoMeaning},
  };
  for (const auto& c : cases) {
    const auto chain = cheapestChain(c.surface, c.reading, words);
    ASSERT_TRUE(chain) << toUtf8(c.surface);
    EXPECT_EQ(chain->mid, c.mid) << toUtf8(c.surface);
  }
}

TEST(EdictWordsTest, APhraseReadsInFiveKanaOrInFourWithTwoKanji) {
  const struct {
    std::u16string_view surface, reading;
    bool enough;
  } cases[] = {
      {u"目を覚ます", u"メヲサマス", true},  {u"手を振る", u"テヲフル", true}, {u"気に入る", u"キニイル", true},
      {u"気がする", u"キガスル", false},    {u"ことに", u"コトニ", false},     {u"手に手", u"テニテ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(phraseReadingLongEnough(c.surface, c.reading), c.enough) << toUtf8(c.surface);
}

TEST(EdictWordsTest, TheImportAddsThemBeforeItsWritingAndKanjiPenalties) {
  // A small ipadic, edict and kanjidic: edict's 見事 makes ipadic's 見ごと the dearer spelling, and
  // its 筐体 pays for the rare 筐 like any ipadic word.
  TempDir dir;
  const std::u16string ids = u"1281 副詞,一般,*,*,*,*,*\n1283 名詞,サ変接続,*,*,*,*,*\n"
                             u"1285 名詞,一般,*,*,*,*,*\n1287 名詞,形容動詞語幹,*,*,*,*,*\n"
                             u"1314 名詞,副詞可能,*,*,*,*,*\n560 接頭詞,名詞接続,*,*,*,*,*\n"
                             u"1298 名詞,接尾,一般,*,*,*,*\n1300 名詞,接尾,助数詞,*,*,*,*\n";
  writeBytes(dir.path() / "ipadic" / "left-id.def", toEucJp(ids));
  writeBytes(dir.path() / "ipadic" / "right-id.def", toEucJp(ids));
  writeBytes(dir.path() / "ipadic" / "Noun.csv",
             toEucJp(u"中央,1285,1285,4000,名詞,一般,*,*,*,*,中央,チュウオウ,チューオー\n"
                   u"見ごと,1285,1285,6000,名詞,一般,*,*,*,*,見ごと,ミゴト,ミゴト\n"));
  writeBytes(dir.path() / "edict", toEucJp(u"見事 [みごと] /(n) splendid/(P)/\n筐体 [きょうたい] /(n) casing/(P)/\n"
                                        u"中央 [ちゅうおう] /(n) centre/(P)/\n"));
  writeBytes(dir.path() / "kanjidic", toEucJp(u"見 3138 U898b G1 F200\n事 3B76 U4e8b G3 F80\n中 4366 U4e2d G1 F11\n"
                                           u"央 317B U592e G3 F742\n体 424E U4f53 G2 F88\n"));
  const auto words = readEdictWords(dir.path() / "edict");
  const ClassIds classIds = readClassIds(dir.path() / "ipadic");
  ipadic::CleanupParameters cleanup;
  cleanup.kanjiFile = dir.path() / "kanjidic";
  cleanup.addWords = [&](std::vector<DicdataElement>& entries, const std::vector<std::u16string>&) {
    return addEdictWords(entries, words, classIds);
  };
  ipadic::ImportReport report;
  const auto entries = ipadic::importEntries(dir.path() / "ipadic", report, {}, {}, cleanup);
  EXPECT_EQ(report.wordsAdded, 2u);  // 中央 is ipadic's already
  std::map<std::u16string, double> cost;
  for (const auto& e : entries) cost[e.word] = -e.baseValue * ipadic::kCostScale;
  ASSERT_EQ(cost.size(), 4u);
  EXPECT_LT(cost[u"見事"], cost[u"見ごと"]);
  EXPECT_NEAR(cost[u"見ごと"], 6000 + cleanup.mixedWritingPenalty, 0.5);
  // (P) at the class's cost less the bonus, plus the rare-kanji penalty.
  const EdictCostParameters p;
  EXPECT_NEAR(cost[u"筐体"], 4000 - p.commonBonus + cleanup.rareKanjiPenalty, 0.5);
}

}  // namespace
}  // namespace kanakanji::edict
