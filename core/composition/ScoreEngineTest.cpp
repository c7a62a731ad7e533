/*
 * Checks the detectors one at a time over tiny word lists, then the engine built on such
 * detectors, and last the engine over the packaged lists. Many expectations compare whole
 * contribution lists, which pins the source, both scores, the reason text and the order together,
 * so a reworded reason fails here too. The engine tests share a fixture whose settings are read
 * again on each evaluation, so a test can change them between runs.
 */
#include <gtest/gtest.h>

#include "core/composition/PackagedListsTestSupport.h"
#include "core/composition/DictionaryDetector.h"
#include "core/composition/DictionarySource.h"
#include "core/composition/EnglishDetector.h"
#include "core/composition/KanaDetector.h"
#include "core/composition/RomajiDetector.h"
#include "core/composition/ScoreEngine.h"
#include "core/composition/TypoDetector.h"
#include "core/session/Log.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

using Words = std::vector<std::u16string>;
using Out = std::vector<Contribution>;

TEST(DetectorEvaluate, DictionaryContributions) {
  RomajiDetector romaji;
  DictionaryDetector detector(Words{u"sakura", u"arigatou"}, romaji);
  // The score falls with the match: 5 for the whole word, 4 for four letters of it, 3 for three,
  // nothing for two. After a particle only a whole word counts, so "wasakura" earns 4 and "wasak"
  // nothing.
  struct Case {
    std::u16string letters;
    Out expected;
  } cases[] = {
      {u"sa", {}},
      {u"sakura", {{u"Dictionary", 5, 0, u"日本語辞書の語と一致"}}},
      {u"saku", {{u"Dictionary", 4, 0, u"日本語辞書の語の先頭と一致"}}},
      {u"sak", {{u"Dictionary", 3, 0, u"日本語辞書の語の先頭と一致"}}},
      {u"wasakura", {{u"Dictionary", 4, 0, u"助詞「wa」+ 日本語辞書の語"}}},
      {u"wasak", {}},
      {u"kuruma", {}},
  };
  for (const auto& c : cases) {
    Out out;
    detector.Evaluate(c.letters, out);
    EXPECT_EQ(out, c.expected) << ToUtf8(c.letters);
  }
}

TEST(DetectorEvaluate, EnglishContributions) {
  EnglishDetector detector(Words{u"sushi"});
  Out out;
  detector.Evaluate(u"s", out);
  EXPECT_TRUE(out.empty());
  // The detector appends and does not clear, so one vector collects these calls; "xyz" adds
  // nothing and leaves two entries.
  detector.Evaluate(u"sushi", out);
  detector.Evaluate(u"sus", out);
  detector.Evaluate(u"xyz", out);
  EXPECT_EQ(out, (Out{{u"English", 0, 4, u"英語辞書の語と一致"}, {u"English", 0, 3, u"英語辞書の語の先頭と一致"}}));
}

TEST(DetectorEvaluate, KanaContributions) {
  RomajiDetector romaji;
  KanaDetector detector(Words{u"sakura", u"gohan"}, romaji);
  using Keys = std::vector<int32_t>;
  // The returned flag and the findings are separate: 0x33 is accepted without a score, while さくら
  // with one more さ is refused without a reason. Keys and kana need not match in number, as the
  // four keys of ごはん give three kana, 0xC0 adding the voicing mark to こ.
  struct Case {
    Keys keys;
    bool result;
    Out expected;
  } cases[] = {
      {{}, true, {}},
      {{0x20}, false, {{u"Kana", 0, 0, u"かな配列として読めない"}}},
      {{0x59, 0x58}, false, {{u"Kana", 0, 0, u"「んさ」は語頭として不自然"}}},
      {{0x58, 0x48, 0x4F}, true, {{u"Kana", 5, 0, u"かな入力「さくら」が辞書の語と一致"}}},
      {{0x42, 0xC0, 0x46, 0x59}, true, {{u"Kana", 5, 0, u"かな入力「ごはん」が辞書の語と一致"}}},
      {{0x58, 0x48}, true, {{u"Kana", 2, 0, u"かな入力「さく」"}}},
      {{0x58, 0x48, 0x4F, 0x58}, false, {}},
      {{0x33}, true, {}},
      {{0x33, 0x33}, true, {}},
  };
  for (const auto& c : cases) {
    Out out;
    EXPECT_EQ(detector.Evaluate(c.keys, out), c.result);
    EXPECT_EQ(out, c.expected);
  }
  // A three-kana prefix of a longer word.
  KanaDetector longer(Words{u"sakuranbo"}, romaji);
  Out out;
  EXPECT_TRUE(longer.Evaluate(Keys{0x58, 0x48, 0x4F}, out));
  EXPECT_EQ(out, (Out{{u"Kana", 4, 0, u"かな入力「さくら」が辞書の語の先頭と一致"}}));
}

class ScoreEngineTest : public ::testing::Test {
 protected:
  // The order matters: the dictionary and kana detectors are built from the romaji detector, and
  // the typo detector from the dictionary's words.
  ScoreEngineTest() {
    romaji = std::make_shared<RomajiDetector>();
    Words japanese{u"sakura", u"arigatou", u"watashi"};
    dictionary = std::make_shared<DictionaryDetector>(japanese, *romaji);
    typo = std::make_shared<TypoDetector>(dictionary->Words());
    english = std::make_shared<EnglishDetector>(Words{u"sushi", u"karaoke", u"token"});
    kana = std::make_shared<KanaDetector>(japanese, *romaji);
  }
  // The settings function captures the fixture, so an engine sees later changes to the settings
  // and must not outlive the test.
  ScoreEngine Engine(UserEvaluator user = nullptr) {
    return ScoreEngine(romaji, kana, english, dictionary, typo, std::move(user), [this] { return settings; });
  }
  // Builds a fresh engine without a user evaluator for each call.
  DetectionResult Run(std::u16string letters, bool final = false, std::vector<int32_t> keys = {}) {
    return Engine().Evaluate(DetectionInput{std::move(letters), std::move(keys), final});
  }

  std::shared_ptr<RomajiDetector> romaji;
  std::shared_ptr<DictionaryDetector> dictionary;
  std::shared_ptr<TypoDetector> typo;
  std::shared_ptr<EnglishDetector> english;
  std::shared_ptr<KanaDetector> kana;
  DetectionSettings settings;
};

TEST_F(ScoreEngineTest, EmptyInput) {
  auto open = Run(u"");
  EXPECT_EQ(open.Verdict, Verdict::Undecided);
  EXPECT_EQ(open.Summary, u"入力なし");
  EXPECT_TRUE(open.Contributions.empty());
  // With nothing typed, only the end of the input separates Unknown from Undecided.
  auto final = Run(u"", true);
  EXPECT_EQ(final.Verdict, Verdict::Unknown);
  EXPECT_TRUE(final.Contributions.empty());
}

TEST_F(ScoreEngineTest, ObviousEnglishKeyOnlyForRomajiInput) {
  auto x = Run(u"x");
  EXPECT_EQ(x.Verdict, Verdict::English);
  EXPECT_EQ(x.Summary, u"明らかな英字キー");
  settings.InputStyle = 2;
  // 0x58 reads as さ, so the run is still possible Japanese and waits for more keys.
  auto both = Run(u"x", false, {0x58});
  EXPECT_EQ(both.Verdict, Verdict::Undecided);
  // Invalid romaji earns English points only while kana input is off.
  EXPECT_EQ(both.Contributions.front(), Contribution(u"Romaji", 0, 0, u"「x」はローマ字として成立しない"));
}

TEST_F(ScoreEngineTest, InvalidRomajiWithoutKanaIsEnglish) {
  auto r = Run(u"thx");
  EXPECT_EQ(r.Verdict, Verdict::English);
  EXPECT_EQ(r.Summary, u"日本語の入力として成立しない");
  // All 5 points come from the failed romaji reading, since "thx" is not in the word list. The
  // summary shows that the verdict came from the unreadable input and not from the score.
  EXPECT_EQ(r.EnglishScore, 5);
}

TEST_F(ScoreEngineTest, ThresholdIsAtLeastTwo) {
  for (int32_t t : {0, 1}) {
    settings.EffectiveJapaneseThreshold = t;
    auto r = Run(u"kou");  // one point for the long vowel
    EXPECT_EQ(r.JapaneseScore, 1);
    EXPECT_EQ(r.Verdict, Verdict::Undecided) << t;
  }
  // "kya" earns 3 points for its contracted sound, which passes the raised threshold of 2 but
  // would miss the default of 4.
  settings.EffectiveJapaneseThreshold = 0;
  EXPECT_EQ(Run(u"kya").Verdict, Verdict::Japanese);
}

TEST_F(ScoreEngineTest, LongReadableLettersEarnPoints) {
  const std::u16string reason = u"5 文字以上がすべてローマ字として成立し、英単語にも当たらない";
  // Comparing the whole list also shows that no dictionary or typo finding joins in for these
  // letters.
  EXPECT_EQ(Run(u"kamio").Contributions, (Out{{u"Romaji", 3, 0, reason}}));
  EXPECT_EQ(Run(u"kamiso").Contributions, (Out{{u"Romaji", 4, 0, reason}}));
  // The start of an English word earns nothing for reading as romaji.
  EXPECT_EQ(Run(u"karao").Contributions, (Out{{u"English", 0, 3, u"英語辞書の語の先頭と一致"}}));
  EXPECT_EQ(Run(u"kamis").Contributions, (Out{}));  // an unfinished tail
}

TEST_F(ScoreEngineTest, Verdicts) {
  auto arigatou = Run(u"arigatou");
  EXPECT_EQ(arigatou.Verdict, Verdict::Japanese);
  // 5 for the dictionary word, 1 for the long vowel "ou" and 4 for six or more readable letters.
  EXPECT_EQ(arigatou.JapaneseScore, 10);
  EXPECT_EQ(arigatou.Summary, u"日本語スコアが閾値を超えた");
  // It also reads as romaji, but the Japanese points stay under 4 while the word match gives 4 for
  // English.
  auto sushi = Run(u"sushi");
  EXPECT_EQ(sushi.Verdict, Verdict::English);
  EXPECT_EQ(sushi.Summary, u"英語の語と一致");
  // A particle with a short tail may still become Japanese while typing.
  EXPECT_EQ(Run(u"toke").Verdict, Verdict::Undecided);
  // Ending the input removes the allowance for the particle, so the 3 points for the start of
  // "token" decide.
  EXPECT_EQ(Run(u"toke", true).Verdict, Verdict::English);
  auto pending = Run(u"kamo");
  // Four letters without any finding wait, being fewer than the default limit of 6 pending keys.
  EXPECT_EQ(pending.Verdict, Verdict::Undecided);
  EXPECT_EQ(pending.Summary, u"判定材料を収集中");
  auto unknown = Run(u"kamo", true);
  EXPECT_EQ(unknown.Verdict, Verdict::Unknown);
  EXPECT_EQ(unknown.Summary, u"判断できない");
  // Letters are judged after the c-row reading.
  EXPECT_EQ(Run(u"coco").Text, u"koko");
}

TEST_F(ScoreEngineTest, TypoAndUserModelFollowTheirSettings) {
  const Contribution typoFinding(u"Typo", 3, 0, u"「sakura」の打ち間違いに近い");
  auto withTypo = Run(u"sakira");
  // Searched for instead of compared as a whole list, because the six readable letters earn a
  // finding of their own.
  EXPECT_NE(std::find(withTypo.Contributions.begin(), withTypo.Contributions.end(), typoFinding),
            withTypo.Contributions.end());
  settings.TypoEnabled = false;
  auto without = Run(u"sakira");
  EXPECT_EQ(std::find(without.Contributions.begin(), without.Contributions.end(), typoFinding),
            without.Contributions.end());

  int calls = 0;
  auto user = [&](std::u16string_view letters, Out& out) {
    ++calls;
    out.emplace_back(u"User", 0, 2, u"「" + std::u16string(letters) + u"」");
  };
  auto engine = Engine(user);
  auto r = engine.Evaluate(DetectionInput{u"kamo", {}, false});
  // The user evaluator runs after the detectors, so its finding is the last entry.
  EXPECT_EQ(r.Contributions.back(), Contribution(u"User", 0, 2, u"「kamo」"));
  EXPECT_EQ(r.EnglishScore, 2);
  settings.LearningEnabled = false;
  // The same engine picks up the changed setting, and the call count stays at 1.
  engine.Evaluate(DetectionInput{u"kamo", {}, false});
  EXPECT_EQ(calls, 1);
}

TEST(DetectionResult, Describe) {
  DetectionResult r;
  r.Verdict = Verdict::Japanese;
  r.Text = u"kyaku";
  r.JapaneseScore = 3;
  r.Summary = u"s";
  // The recording flag is shared by the whole process, so it is saved here and put back at the end
  // for the tests that follow.
  const bool before = Log::RecordText();
  Log::SetRecordText(false);
  EXPECT_EQ(ToUtf8(r.Describe()), "Japanese " + ToUtf8(Log::Text(u"kyaku")) + " JP=3 EN=0 s");
  // The line prints the stored totals and does not add up the list: these entries sum to 2 and 5,
  // yet JP=3 EN=0 stays.
  r.Contributions = {{u"Romaji", 3, 0, u"x"}, {u"English", -1, 5, u"y"}};
  EXPECT_EQ(ToUtf8(r.Describe()),
            "Japanese " + ToUtf8(Log::Text(u"kyaku")) + " JP=3 EN=0 s | Romaji(JP+3 EN0), English(JP-1 EN+5)");
  Log::SetRecordText(true);
  // The full form leaves out a side that scored zero and adds the reason; the short form above
  // prints the zero as EN0.
  EXPECT_EQ(ToUtf8(r.Describe()),
            "Japanese " + ToUtf8(Log::Text(u"kyaku")) + " JP=3 EN=0 s | Romaji(JP+3: x), English(JP-1 EN+5: y)");
  Log::SetRecordText(before);
}

TEST(ScoreEngine, CreateDefaultOverThePackagedLists) {
  // Stops here when a packaged list is unavailable, since the verdict below depends on their
  // words.
  ASSERT_TRUE(testing::Packaged({"japanese.txt", "english.txt", "propernouns.txt"}));
  // The null settings function stands for the defaults, and no user directory or evaluator takes
  // part.
  auto engine = ScoreEngine::CreateDefault(nullptr, nullptr, std::nullopt, Words{});
  EXPECT_EQ(engine.Evaluate(DetectionInput{u"arigatou", {}, true}).Verdict, Verdict::Japanese);
}

}  // namespace
}  // namespace vastrel
