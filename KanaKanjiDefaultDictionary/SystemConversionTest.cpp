// Lookups and conversions over the system dictionary the build put into the bundle.
#include <gtest/gtest.h>

#include <span>

#include "ConverterUtils/CharacterUtils.h"
#include "ConverterUtils/TextEncoding.h"
#include "KanaKanjiEngine/Converter/Kana2Kanji.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"
#include "KanaKanjiEngine/DictionaryStore/testdata/DictionaryTestSupport.h"

namespace kanakanji {
namespace {

namespace fs = std::filesystem;
using Range = DicdataStore::LookupRange;

const fs::path kDictionary = fs::path(NORVANTA_BUNDLE_DIR) / "Resources" / "Dictionary";

ComposingText directText(std::u16string_view text) {
  ComposingText t;
  t.insertAtCursorPosition(text, InputStyle::direct());
  return t;
}

size_t countWord(const std::vector<LatticeNodePtr>& nodes, std::u16string_view w) {
  return static_cast<size_t>(std::count_if(nodes.begin(), nodes.end(), [&](const auto& n) { return n->data.word == w; }));
}

struct ReadingCase {
  std::u16string_view reading, expected;
};

class SystemConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kDictionary / "louds" / "charID.chid")) GTEST_SKIP() << "no system dictionary in the bundle";
    store = std::make_unique<DicdataStore>(kDictionary);
    state = store->prepareState();
  }
  // Each reading's best conversion is its expected text.
  void expectBest(std::span<const ReadingCase> cases) {
    const Kana2Kanji converter{*store};
    for (const ReadingCase& c : cases) {
      const auto result = converter.buildLattice(directText(c.reading), 10, false, *state);
      const auto best = converter.bestCandidate(*result.result);
      ASSERT_TRUE(best) << toUtf8(c.reading);
      EXPECT_EQ(best->text, c.expected) << toUtf8(c.reading) << " became " << toUtf8(best->text);
    }
  }
  std::unique_ptr<DicdataStore> store;
  std::unique_ptr<DicdataStoreState> state;
};

TEST_F(SystemConversionTest, LookupFindsDictionaryWords) {
  const auto nodes = store->lookupDicdata(directText(u"きょうは"), std::nullopt, Range{0, std::nullopt}, false, *state);
  EXPECT_GE(countWord(nodes, u"今日"), 1u);
  EXPECT_GE(countWord(nodes, u"京"), 1u);
  for (const auto& n : nodes) {
    ASSERT_EQ(n->range.from, 0);
    ASSERT_EQ(n->prevs.size(), 1u);
  }
  const auto later = store->lookupDicdata(directText(u"きょうは"), std::nullopt, Range{3, std::nullopt}, false, *state);
  EXPECT_GE(countWord(later, u"は"), 1u);
  EXPECT_GE(countWord(later, u"葉"), 1u);
}

TEST_F(SystemConversionTest, LearnedWordInTheTemporaryMemory) {
  testing::TempDir memory;
  state->updateLearningConfig(LearningConfig{LearningType::inputAndOutput, 1000, memory.path()});
  const std::vector<DicdataElement> choice{
      DicdataElement(u"響庵", u"キョウアン", 1285, 1285, 501, -30, 0, DicdataElementMetadata::empty)};
  const auto text = directText(u"きょうあん");
  ASSERT_EQ(countWord(store->lookupDicdata(text, std::nullopt, Range{0, std::nullopt}, false, *state), u"響庵"), 0u);
  state->learningMemoryManager->updateMemory({}, choice);
  EXPECT_EQ(countWord(store->lookupDicdata(text, std::nullopt, Range{0, std::nullopt}, false, *state), u"響庵"), 1u);
  // Only the whole reading is admissible: the learned word is the shortest reading and still comes.
  EXPECT_EQ(countWord(store->lookupDicdata(text, std::nullopt, Range{0, std::pair{4, 5}}, false, *state), u"響庵"), 1u);
  // The converter ranks the learned word among the whole-reading paths.
  const Kana2Kanji converter{*store};
  const auto result = converter.buildLattice(text, 10, false, *state);
  bool found = false;
  for (const auto& path : result.result->getCandidateData()) found = found || converter.makeCandidate(path).text == u"響庵";
  EXPECT_TRUE(found);
  state->updateLearningConfig(LearningConfig{LearningType::nothing, 1000, memory.path()});
  EXPECT_EQ(countWord(store->lookupDicdata(text, std::nullopt, Range{0, std::nullopt}, false, *state), u"響庵"), 0u);
}

TEST_F(SystemConversionTest, BestPathsCoverTheWholeReading) {
  const Kana2Kanji converter{*store};
  for (std::u16string_view reading : {u"きょうはいいてんきですね", u"わたしはにほんごをべんきょうしています",
                                      u"にせんにじゅうろくねん", u"あ"}) {
    const auto result = converter.buildLattice(directText(reading), 10, false, *state);
    const auto paths = result.result->getCandidateData();
    ASSERT_FALSE(paths.empty());
    float bestValue = -1e30f;
    for (size_t i = 0; i < paths.size(); ++i) {
      const auto& path = paths[i];
      const Candidate c = converter.makeCandidate(path);
      EXPECT_EQ(converter.candidateValue(*result.result->prevs[i]), c.value);
      bestValue = std::max(bestValue, c.value);
      std::u16string ruby;
      for (const auto& e : c.data) ruby += e.ruby;
      EXPECT_EQ(ruby, toKatakana(reading));
      EXPECT_EQ(c.composingCount, ComposingCount::surfaceCount(static_cast<int>(reading.size())));
    }
    EXPECT_EQ(converter.bestCandidate(*result.result)->value, bestValue);
  }
}

// Spelled-out numbers and counted things become numerals, sound changes and all, while the particles
// and words that share a numeral's reading stay what they are. A one-digit count of what text counts
// in digits comes in digits (3本, 4人); a word of its own (二人, 三日) and the longer numbers stay kanji.
TEST_F(SystemConversionTest, NumbersAndCountedThingsConvertAsWritten) {
  const ReadingCase cases[] = {
      {u"いちまん", u"一万"},
      {u"いつつ", u"五つ"},  // ipadic lists ５つ far cheaper: typed kana asks for no digit
      {u"むっつ", u"六つ"},
      {u"いちおく", u"一億"},
      {u"にせんえん", u"二千円"},
      {u"さんぜんえん", u"三千円"},
      {u"はっぴゃくえん", u"八百円"},
      {u"はっせんにん", u"八千人"},
      {u"さんぜんごひゃくまんえん", u"三千五百万円"},
      {u"いちまんにせんえん", u"一万二千円"},
      {u"さんじゅっぷん", u"三十分"},
      {u"じゅうごふん", u"十五分"},
      {u"にじゅっぷんかかります", u"二十分かかります"},
      {u"よんぷん", u"四分"},
      {u"にじゅうさい", u"二十歳"},
      {u"じゅっさい", u"十歳"},
      {u"ごじゅうねん", u"五十年"},
      {u"にねんまえ", u"二年前"},
      {u"さんねんまえにかいた", u"三年前に書いた"},
      {u"ひゃくねんいじょうまえ", u"百年以上前"},
      {u"よじかん", u"4時間"},
      {u"にじゅうよじかん", u"二十四時間"},
      {u"いっぽん", u"一本"},
      {u"ろっぽん", u"6本"},
      {u"なんぼん", u"何本"},
      {u"さんびき", u"三匹"},
      {u"ろっかい", u"6回"},
      {u"じゅっかい", u"十回"},
      {u"なんがい", u"何階"},
      {u"さんびゃくにん", u"三百人"},
      {u"ぺーじのいっぽんのせん", u"ページの一本の線"},
      {u"ごごにじに", u"午後2時に"},
      {u"さんにんめ", u"3人目"},
      {u"にどと", u"二度と"},           // text writes 二度 in kanji
      {u"にじゅうになる", u"二重になる"},  // and 二重
      {u"みっかかん", u"三日間"},
      // Counted things before the rare words of their reading.
      {u"せんえん", u"千円"},
      {u"せんえんです", u"千円です"},
      {u"さんかい", u"3回"},
      {u"さんかいめ", u"3回目"},
      {u"さんぼん", u"3本"},
      {u"よにん", u"4人"},
      {u"じゅうねん", u"十年"},
      {u"ごまいください", u"5枚ください"},
      {u"ふつか", u"二日"},
      {u"むいか", u"六日"},
      {u"ここのか", u"九日"},
      {u"よっか", u"四日"},
      {u"りんごをいっこください", u"りんごを一個ください"},
      {u"ふつかめ", u"二日目"},
      {u"くがつここのか", u"九月九日"},
      {u"ふたりでいく", u"二人で行く"},
      {u"にせんにじゅうろくねん", u"二千二十六年"},
      {u"にじゅうさん", u"二十三"},
      {u"にせんまんえん", u"二千万円"},
      // Particles, prefixes and words read like numerals.
      {u"しんぼるをまえにおく", u"シンボルを前に置く"},
      {u"たなかさんにあう", u"田中さんに会う"},
      {u"ごりようください", u"ご利用ください"},
      {u"えきにせんろがある", u"駅に線路がある"},
      {u"せかいじゅうにてんざいしている", u"世界中に点在している"},  // not 世界十二点在
      {u"まちにさんぽにでる", u"街に散歩に出る"},
      {u"かいじょうきごう", u"階乗記号"},
      {u"りようしゃがさんかした", u"利用者が参加した"},
      {u"さいかいする", u"再開する"},
      {u"いちおうできた", u"一応できた"},
      {u"じゅうにんがすむ", u"住人が住む"},
      {u"まんえんしている", u"蔓延している"},
      {u"ごかいをとく", u"誤解を解く"},
      {u"せんど", u"鮮度"},
      {u"せんぱつ", u"先発"},
      {u"うみとおかがみえる", u"海と丘が見える"},
      {u"けいざいのはってんには", u"経済の発展には"},
      {u"はっけんもある", u"発見もある"},
      // a common word before a numeral and counter no dictionary lists, even when the corpus shows it
      // only a few times (会議は午後3時からです still holds against 惨事: edict lists 三時)
      {u"くじょう", u"苦情"},
      {u"まんかい", u"満開"},
      {u"ごにん", u"誤認"},
      {u"ごてん", u"御殿"},
      // たい opens a phrase only after a verb's stem, and then dearer than a word of its own
      {u"たいぐう", u"待遇"},
      {u"たいこ", u"太鼓"},
      // a noun, not an adjective's literary form nobody writes
      {u"くらし", u"暮らし"},
      {u"あかし", u"証"},
      // a common word, not a homophone the corpus never writes
      {u"びょうどう", u"平等"},
      {u"ためいき", u"ため息"},
      {u"はっしょう", u"発祥"},
  };
  expectBest(cases);
}

// The honorific prefix comes out in kana, as text writes it today, beside ipadic's 御 spellings.
TEST_F(SystemConversionTest, SetPhrasesComeWholeAndOrdinaryTextStaysOrdinary) {
  // edict's expressions and idioms typed whole, against the homophone pieces they used to come out
  // as (怪我の巧妙, 符行中の幸い, や部から棒に); then sentences of the same words that must not turn
  // into an idiom's spelling (良い天気, 兎や角言う, を基にして).
  const ReadingCase cases[] = {
      {u"けがのこうみょう", u"怪我の功名"},
      {u"ふこうちゅうのさいわい", u"不幸中の幸い"},
      {u"ふこうちゅうのさいわいだった", u"不幸中の幸いだった"},
      {u"やぶからぼうに", u"藪から棒に"},
      {u"やぶからぼうにいわれても", u"藪から棒に言われても"},
      {u"にのくがつげない", u"二の句が継げない"},
      {u"こころここにあらず", u"心ここにあらず"},
      {u"ことここにいたる", u"事ここに至る"},
      {u"いいてんき", u"いい天気"},
      {u"きょうはいいてんきですね", u"今日はいい天気ですね"},
      {u"とやかくいう", u"とやかく言う"},
      {u"かれらはそれをもとにしてつくった", u"彼らはそれを元にして作った"},
      {u"したのかいにすんでいる", u"下の階に住んでいる"},
      {u"しかたがないことだ", u"仕方がないことだ"},
      {u"わたしはそれをしらない", u"私はそれを知らない"},
      {u"してはいけません", u"してはいけません"},  // the dependent verb, not 活け
      {u"へいかのごめいれいです", u"陛下のご命令です"},  // the common word the corpus never shows, not 併科
      {u"かいぎはごごさんじからです", u"会議は午後3時からです"},  // not ご|誤算|時
      {u"こどもがないている", u"子供が泣いている"},  // no plain form before て (ない|て)
      {u"きのしたでやすむ", u"木の下で休む"},  // not the company キノシタ
      {u"せんせいがいった", u"先生が言った"},  // not 炒った, whose class joins が and た cheaper
      {u"したいばあいは", u"したい場合は"},  // a form of する may begin a phrase: not 死体
      {u"したくない", u"したくない"},          // not 支度内
      {u"ましょうか", u"ましょうか"},          // ます, たい and です may begin one too: not 魔障か
      {u"たいです", u"たいです"},              // not 対です
      {u"やすむけんりのため", u"休む権利のため"},  // but not ます's dialect row: not やす|無権利
      {u"てください", u"てください"},          // and て after a verb: not 手管債
      {u"てきがきた", u"敵が来た"},            // though not so cheaply that 敵 reads て|き
      {u"なさい", u"なさい"},                  // nor なさい after a verb: not な際
      {u"たたかわなければならん", u"戦わなければならん"},  // 並ん of 並んで cannot end a phrase
      {u"ならんでいる", u"並んでいる"},        // where it stands before で, it is still the word
      {u"あめがふったら", u"雨が降ったら"},    // but たら may end one
      {u"あらう", u"洗う"},                    // a form before ございます cannot end one either: not 粗う
      {u"おおう", u"覆う"},                    // not 多う
      {u"おいしゅうございます", u"美味しゅうございます"},  // where ございます follows, it is the form
      {u"さむうございます", u"寒うございます"},
      // A set phrase ending in a verb or adjective comes in its other forms too: not 風を引いた.
      {u"かぜをひいた", u"風邪を引いた"},
      {u"おなかがすいたので", u"お腹が空いたので"},  // edict's set phrase お腹が空く, either spelling of it right
      {u"みがきをかけた", u"磨きをかけた"},
      {u"きがどうてんしている", u"気が動転している"},
      {u"てをふった", u"手を振った"},  // four kana, but two kanji: not 手を降った
      {u"はなびをみにいく", u"花火を見に行く"},
      {u"てにいれたちえ", u"手に入れた知恵"},  // the phrase means what 入れる does: not 智慧
      // A verb form general text rates far rarer loses to the common verb's same form: not 駆った.
      {u"かった", u"買った"},
      {u"しあいにかった", u"試合に勝った"},
      {u"ふくをきる", u"服を着る"},  // though a smaller gap stays the context's to decide
  };
  expectBest(cases);
}

// A phrase may begin with a dependent noun (以下の, 以外の, 未満に, ことが, はずです), which ipadic's
// matrix prices as if it never began a sentence, and 以下 may follow a particle; words of the same
// readings stay where they are the word meant.
TEST_F(SystemConversionTest, APhraseMayBeginWithADependentNoun) {
  const ReadingCase cases[] = {
      {u"いかのせってい", u"以下の設定"},
      {u"いかをおこなってください", u"以下を行ってください"},
      {u"いがいのようそに", u"以外の要素に"},
      {u"みまんにしないでください", u"未満にしないでください"},
      {u"けっかはいかのようになります", u"結果は以下のようになります"},  // after a particle, not 廃家
      {u"それいがいはつかえません", u"それ以外は使えません"},
      {u"ことができる", u"ことができる"},
      {u"はずです", u"はずです"},
      {u"いかがですか", u"いかがですか"},
      {u"いかりをかんじる", u"怒りを感じる"},
      {u"いがいとかんたん", u"意外と簡単"},
      {u"ためになるはなし", u"ためになる話"},
      {u"うえをみる", u"上を見る"},
      {u"なかにはいる", u"中に入る"},
      {u"ときどきあめ", u"時々雨"},
      // 年 read とし, which the analysis gave every standalone counter 年, does not take 都市's place
      {u"としまでもどる", u"都市まで戻る"},
      {u"ことしのなつ", u"今年の夏"},
      // 行 read ぎょう, which the analysis read くだり every time
      {u"つぎのぎょうに", u"次の行に"},
      {u"てきすとのくだり", u"テキストの行"},
  };
  expectBest(cases);
}

// A phrase typed after a noun or Latin text may begin with a particle, but a two-kana word typed
// alone is the word, not は and a final particle or は twice.
TEST_F(SystemConversionTest, APhraseMayBeginWithAParticleButAShortWordStaysAWord) {
  const ReadingCase cases[] = {
      {u"にせっていします", u"に設定します"},
      {u"をしていした", u"を指定した"},
      {u"はべんりです", u"は便利です"},
      {u"もつかえます", u"も使えます"},
      {u"はありません", u"はありません"},
      {u"はな", u"花"},
      {u"はは", u"母"},
      {u"はね", u"羽根"},
      {u"はなし", u"話"},
      {u"もより", u"最寄り"},
      {u"すな", u"砂"},  // not the classical す of する and a final particle
      {u"とおす", u"通す"},   // verbs typed alone, not と|押す, に|ラム, の|バス
      {u"にらむ", u"睨む"},
      {u"のばす", u"伸ばす"},
      {u"へいじ", u"平時"},
      // the common spelling, not a variant of it, in every form
      {u"うちあける", u"打ち明ける"},
      {u"しめきった", u"締め切った"},
      {u"あおじろかった", u"青白かった"},
      {u"はらいもどす", u"払い戻す"},
      // verbs written in kana alone as after て, where the kanji spelling is for their other senses
      {u"ほんをもらう", u"本をもらう"},
      {u"いただく", u"いただく"},
      {u"まうすをおく", u"マウスを置く"},
      // not spellings only ipadic gives, at its default cost (心得える, 食さがる, 突ぱる)
      {u"こころえる", u"心得る"},
      {u"くいさがる", u"食い下がる"},
      {u"つっぱる", u"突っ張る"},
      // the common spelling, where edict gives no variant line for the dictionary's own (持越す, 名だかい)
      {u"もちこす", u"持ち越す"},
      {u"なだかい", u"名高い"},
      {u"とびあがる", u"飛び上がる"},  // 飛あがる writes 上 in kana and leaves out び
  };
  expectBest(cases);
}

// いる, みる and いける join a て, not a verb's 連用形 as 続ける does: 率いる is not 引き|いる.
TEST_F(SystemConversionTest, ADependentVerbOfTeDoesNotJoinAVerbStem) {
  const ReadingCase cases[] = {
      {u"ひきいます", u"率います"},
      {u"しいられる", u"強いられる"},
      {u"ききいる", u"聞き入る"},
      {u"よんでいる", u"読んでいる"},
      {u"たべてみる", u"食べてみる"},
      {u"してはいけない", u"してはいけない"},
      {u"しなければいけない", u"しなければいけない"},
      {u"しないといけない", u"しないといけない"},
      {u"やっていける", u"やっていける"},
      {u"いけない", u"いけない"},
      {u"かきつづける", u"書き続ける"},
      {u"たべすぎた", u"食べすぎた"},
  };
  expectBest(cases);
}

// Speech drops the い of ている (してた, 読んでる); the contracted forms convert as typed, and a word
// after a plain て keeps its て.
TEST_F(SystemConversionTest, ContractedTeiruFormsConvertAsTyped) {
  const ReadingCase cases[] = {
      {u"してた", u"してた"},
      {u"みてた", u"見てた"},
      {u"いってた", u"言ってた"},
      {u"まってたよ", u"待ってたよ"},
      {u"しってる", u"知ってる"},
      {u"よんでる", u"読んでる"},
      {u"しんでる", u"死んでる"},
      {u"ねてたら", u"寝てたら"},
      {u"してたいへん", u"して大変"},
      {u"みてたのしい", u"見て楽しい"},
      {u"しらべてたしかめる", u"調べて確かめる"},
  };
  expectBest(cases);
}

// A godan verb's euphonic stem takes た and て, or だ and で, by its conjugation, never the other: あいだ
// is no 空い|だ, and かいだ is 嗅いだ, not 書いだ.
TEST_F(SystemConversionTest, AEuphonicStemTakesThePastOfItsOwnVoicing) {
  const ReadingCase cases[] = {
      {u"ふたつのあいだ", u"二つのあいだ"},
      {u"においをかいだ", u"匂いを嗅いだ"},
      {u"でんわをとりついだ", u"電話を取り次いだ"},
      {u"かわでおよいだ", u"川で泳いだ"},
      {u"いぬとあそんだ", u"犬と遊んだ"},
      {u"てがみをかいた", u"手紙を書いた"},
  };
  expectBest(cases);
}

// The contracted past (てた, でた) and たり after a euphonic stem the corpus seldom shows them with:
// rare in a small pool is not the same as never taken, and the voicing stems' でた (遊ん|で|た) joins
// as the form's other stems do.
TEST_F(SystemConversionTest, AEuphonicStemKeepsTheRareJoinsOfItsOwnVoicing) {
  const ReadingCase cases[] = {
      {u"みちをあるいてた", u"道を歩いてた"},
      {u"しんでた", u"死んでた"},
      {u"およいでた", u"泳いでた"},
      {u"きづいてた", u"気付いてた"},
      {u"めだったり", u"目立ったり"},
      {u"かれはずっとまってた", u"彼はずっと待ってた"},
      {u"ともだちとあそんでた", u"友達と遊んでた"},
      {u"ほんをえらんでた", u"本を選んでた"},
      {u"ここにすんでた", u"ここに住んでた"},
  };
  expectBest(cases);
}

// A verb's volitional form is two words (刺そ|う) that ipadic joins cheaply; a far more common
// verb of the same reading comes first, and the volitionals without such a rival stay.
TEST_F(SystemConversionTest, AVolitionalFormDoesNotTakeTheReadingOfACommonerVerb) {
  const ReadingCase cases[] = {
      {u"さそう", u"誘う"},
      {u"ともだちをさそう", u"友達を誘う"},
      {u"かれとあらそう", u"彼と争う"},
      {u"いっしょにいこう", u"一緒に行こう"},
      {u"がんばろう", u"頑張ろう"},
      {u"つくろう", u"作ろう"},
      {u"もっとべんきょうしよう", u"もっと勉強しよう"},
      {u"ほんをよもう", u"本を読もう"},
  };
  expectBest(cases);
}

// A symbol or letter read by a word's reading is a candidate, not the conversion.
TEST_F(SystemConversionTest, ASymbolReadAsAWordDoesNotBeatTheWord) {
  const ReadingCase cases[] = {
      {u"たす", u"足す"}, {u"にたす", u"に足す"}, {u"わい", u"ワイ"},  {u"ぱい", u"パイ"},
      {u"えん", u"円"},   {u"べーた", u"ベータ"}, {u"えっくす", u"エックス"},
  };
  expectBest(cases);
}

// A phrase typed after a name or digits may begin with a person's suffix or a counter, and the
// words that read like one stay what they are.
TEST_F(SystemConversionTest, APhraseMayBeginWithAPersonSuffixOrACounter) {
  const ReadingCase cases[] = {
      {u"さんのじょうたいは", u"さんの状態は"},
      {u"さんとのかいわ", u"さんとの会話"},
      {u"ちゃんとする", u"ちゃんとする"},
      {u"さんかする", u"参加する"},
      {u"さんにんで", u"3人で"},
      {u"かいをかさねる", u"回を重ねる"},
      {u"ほんをよむ", u"本を読む"},
      {u"まいにち", u"毎日"},
      {u"にんげん", u"人間"},
  };
  expectBest(cases);
}

// A phrase that ends in the sentence-final の stays a clause (していたの, not 指定|他|の), and the
// sentence-final particles stay out of the middle of words.
TEST_F(SystemConversionTest, APhraseMayEndInASentenceFinalParticle) {
  const ReadingCase cases[] = {
      {u"なにをしていたの", u"何をしていたの"},
      {u"まっていたの", u"待っていたの"},
      {u"あそんでいたの", u"遊んでいたの"},
      {u"そうなの", u"そうなの"},
      {u"ほんとうなの", u"本当なの"},
      {u"いたのか", u"いたのか"},
      {u"よそうちのはんい", u"予想値の範囲"},
      {u"さばく", u"砂漠"},
      {u"さらばだ", u"さらばだ"},
      {u"いいよ", u"いいよ"},
      {u"そうですね", u"そうですね"},
      {u"いたのしたに", u"板の下に"},
  };
  expectBest(cases);
}

TEST_F(SystemConversionTest, TheHonorificPrefixIsWrittenInKana) {
  const ReadingCase cases[] = {
      {u"おさけをのみすぎた", u"お酒を飲みすぎた"},
      {u"おふろにはいる", u"お風呂に入る"},
      {u"ばんごはんをたべた", u"晩ご飯を食べた"},
      {u"おちゃをのむ", u"お茶を飲む"},
  };
  expectBest(cases);
}

// A noun suffix after a noun stays the suffix (可能性, 騎士団, 機械化), and the words and phrases that
// read like a noun and a suffix stay what they are (組織に属する, 金属, 軍を率いる, オークの群れ):
// pricing suffixes against their homophones must not let one swallow the start of the next word.
TEST_F(SystemConversionTest, NounSuffixesAndTheirLookAlikes) {
  const ReadingCase cases[] = {
      {u"かのうせい", u"可能性"},
      {u"あんぜんせい", u"安全性"},
      {u"きしだん", u"騎士団"},
      {u"りようしゃ", u"利用者"},
      {u"ぎじゅつしゃ", u"技術者"},
      {u"がいこくじん", u"外国人"},
      {u"きかいか", u"機械化"},
      {u"ぐたいてき", u"具体的"},
      {u"がくせいたち", u"学生たち"},
      {u"まぞく", u"魔族"},
      {u"そしきにぞくする", u"組織に属する"},
      {u"きんぞく", u"金属"},
      {u"かぞく", u"家族"},
      {u"ぐんをひきいる", u"軍を率いる"},
      {u"ぶたい", u"部隊"},
      {u"ほへい", u"歩兵"},
      {u"おーくのむれ", u"オークの群れ"},
      {u"わたしたちのいえ", u"私たちの家"},
  };
  expectBest(cases);
}

// Whole names typed whole come out as the name, not assembled from other names' pieces or ordinary
// words, while the phrases that share a name's reading stay ordinary.
TEST_F(SystemConversionTest, WholeNamesTypedWholeComeOutAsTheName) {
  const ReadingCase cases[] = {
      {u"さかもとりゅういち", u"坂本龍一"},  // not 坂本|隆一
      {u"くわたけいすけ", u"桑田佳祐"},      // 祐, a kanji of names, takes no penalty
      {u"さいじょうひでき", u"西城秀樹"},
      {u"みやざきはやお", u"宮崎駿"},
      {u"むらかみはるきのしょうせつをよんだ", u"村上春樹の小説を読んだ"},
      {u"あおぞらぎんこう", u"あおぞら銀行"},
      {u"あしきたぐん", u"葦北郡"},
      {u"しぶやえき", u"渋谷駅"},  // not シブヤ|液
      {u"こうせいろうどうしょう", u"厚生労働省"},  // the ministry, not its minister 厚生労働相 at the same cost
      // Phrases of a name's reading: 日野陽仁, 島野町, 草野康太, 朝日野駅, 唐生智 and (four morae) 両島
      // and 尚泰 are names too.
      {u"ひのようじん", u"火の用心"},
      {u"しまのまち", u"島の街"},
      {u"くさのこうた", u"草の小唄"},
      {u"あさひのえき", u"朝日の駅"},
      {u"とうせいち", u"統制値"},
      {u"しゅうりょうしますか", u"終了しますか"},
      {u"しょうたいされています", u"招待されています"},
      {u"ようえきをまぜる", u"溶液を混ぜる"},
      // A famous person's name in katakana comes whole (not ど|レーク), and hiragana words stay.
      {u"どれーくです", u"ドレークです"},
      {u"なぽれおんは", u"ナポレオンは"},
      {u"ねるまえに", u"寝る前に"},
      {u"たれすぎる", u"垂れすぎる"},
      {u"あいすをたべる", u"アイスを食べる"},
  };
  expectBest(cases);
}

// A surname spelt in katakana is mostly a company named after it: where that spelling costs more
// than the kanji name, the company's class no longer puts it first after は or before です. A company
// spelling that is the commoner word keeps its place.
TEST_F(SystemConversionTest, ASurnameIsNotTheCompanyOfItsName) {
  const ReadingCase cases[] = {
      {u"わたしのなまえはたなかです", u"私の名前は田中です"},
      {u"たなかさん", u"田中さん"},
      {u"たなかです", u"田中です"},
      {u"とよたのくるま", u"トヨタの車"},
  };
  expectBest(cases);
}

// Prefectures and cities general text knows well come out as the place, typed alone or in a phrase,
// not as a rare surname (隈本), a homophone only the software corpus shows (教徒) or a chain of
// particles (名がの); the ordinary phrases of a place's reading stay ordinary.
TEST_F(SystemConversionTest, WellKnownPlacesBeatRareNamesAndOrdinaryTextStaysOrdinary) {
  const ReadingCase cases[] = {
      {u"くまもと", u"熊本"},
      {u"ながの", u"長野"},
      {u"きょうと", u"京都"},
      {u"かごしま", u"鹿児島"},
      {u"くまもととながの", u"熊本と長野"},
      {u"ながのにいきます", u"長野に行きます"},
      {u"きょうとのおてら", u"京都のお寺"},
      {u"おおさかとこうべ", u"大阪と神戸"},
      {u"さくらのはながさいています", u"桜の花が咲いています"},  // the town 佐倉 does not take 桜's place
      {u"こんごともよろしく", u"今後ともよろしく"},  // コンゴ, a katakana country, keeps its penalty
      {u"こんごのよてい", u"今後の予定"},
      {u"にほんにすむ", u"日本に住む"},
      {u"がめんのはいち", u"画面の配置"},  // not ハイチ
      {u"とちをかう", u"土地を買う"},      // not 栃木's pieces
      {u"しがつになった", u"四月になった"},
      {u"みえるところ", u"見えるところ"},  // not 三重
      {u"せんだがや", u"千駄ヶ谷"},        // a known name with が in it stays whole
      {u"つるがおか", u"鶴ケ岡"},
  };
  expectBest(cases);
}

// A loanword typed in kana comes out in katakana, not as a rare kanji word of its reading, and so does
// a word text writes in katakana; a native word the corpus happens to write in katakana keeps its kanji.
TEST_F(SystemConversionTest, LoanwordsComeInKatakanaAndNativeWordsInKanji) {
  const ReadingCase cases[] = {
      {u"ましん", u"マシン"},        // not ましん, with 真芯 ahead of it
      {u"ろご", u"ロゴ"},            // not 露語
      {u"あんぷ", u"アンプ"},        // not 暗譜
      {u"びーる", u"ビール"},        // not 麦酒
      {u"たいや", u"タイヤ"},        // not たい|や
      {u"ふらんす", u"フランス"},    // not 仏
      {u"ろんどん", u"ロンドン"},
      {u"こいん", u"コイン"},        // not 濃い|ん
      {u"ごみをすてる", u"ゴミを捨てる"},  // not ご|身を捨てる
      {u"ぱい", u"パイ"},                  // not the letter π
      {u"ねこ", u"猫"},
      {u"いぬ", u"犬"},
      {u"くま", u"熊"},
      {u"いかのとおり", u"以下の通り"},  // not the game text's イカ
  };
  expectBest(cases);
}

// A rare word neither the corpus nor general text knows does not cut or swallow a phrase of common words.
TEST_F(SystemConversionTest, ARareUnseenWordDoesNotSplitAPhraseOfCommonWords) {
  const ReadingCase cases[] = {
      {u"じてんしゃでがっこうにかよう", u"自転車で学校に通う"},  // not 学校似通う
      {u"そこはふかすぎて", u"そこは深すぎて"},                  // not 蒸す|技手
      {u"はるになるとさくらがさく", u"春になると桜が咲く"},      // not the place 桜ケ作
  };
  expectBest(cases);
}

// A noun typed alone is the noun, though the corpus shows its reading only as a word and a particle.
TEST_F(SystemConversionTest, ANounTypedAloneIsNoWordAndParticle) {
  const ReadingCase cases[] = {
      {u"くろうと", u"玄人"},  // not 苦労と
      {u"ふもと", u"麓"},      // not 不元
      {u"がくや", u"楽屋"},    // not 額や
  };
  expectBest(cases);
}

// A word people mostly write in kana comes in kana, though only a kanji spelling is a word elsewhere.
TEST_F(SystemConversionTest, AWordMostlyWrittenInKanaComesInKana) {
  const ReadingCase cases[] = {
      {u"おぬしにもちょうしょはある", u"おぬしにも長所はある"},  // not お主
      {u"おぬしのいうとおりだ", u"おぬしの言うとおりだ"},
  };
  expectBest(cases);
}

// A noun only ipadic lists does not swallow a particle and a word, nor beat the word typed alone.
TEST_F(SystemConversionTest, ANounOnlyOneDictionaryListsIsNoEverydayWord) {
  const ReadingCase cases[] = {
      {u"にわにはいわがある", u"庭には岩がある"},    // not 庭に俳話がある
      {u"やまにはいわがおおい", u"山には岩が多い"},  // not 山に俳話が多い
      {u"すもうとり", u"相撲取り"},                  // not 角力取
      {u"まゆげ", u"眉毛"},                          // not マユ毛
      {u"ちりとり", u"ちりとり"},                    // not 塵取
  };
  expectBest(cases);
}

// A clause pair the text shows far more often than chance keeps its whole weight against a rarer
// word of the same reading.
TEST_F(SystemConversionTest, AStrongMeaningPairCarriesItsClause) {
  const ReadingCase cases[] = {
      {u"ちかふかくのどうくつから", u"地下深くの洞窟から"},  // not 地下不覚の
      {u"ちょうきかぶんぷをかえします", u"超幾何分布を返します"},  // not 長期か分布
  };
  expectBest(cases);
}

// A verb form the text never shows is still the verb the text shows in its other forms.
TEST_F(SystemConversionTest, AnUnseenFormOfAVerbTheTextShowsIsNoRareWord) {
  const ReadingCase cases[] = {
      {u"れいをあげれば", u"例を挙げれば"},        // not 揚げれば
      {u"わたしにてをかせだと", u"私に手を貸せだと"},  // not かせ in kana
  };
  expectBest(cases);
}

// So is one spelt in kana: the text writes ふざける and ひどい, and their unseen forms stay theirs.
TEST_F(SystemConversionTest, AnUnseenFormOfAWordSpeltInKanaIsNoRareWord) {
  const ReadingCase cases[] = {
      {u"ふざけないで", u"ふざけないで"},        // not ふざけ内で
      {u"くたびれない", u"くたびれない"},        // not くたびれ内
      {u"よろしくて", u"よろしくて"},            // not よろしく手
      {u"わかりにくさ", u"分かりにくさ"},        // not 分かりに草
  };
  expectBest(cases);
}

}  // namespace
}  // namespace kanakanji
