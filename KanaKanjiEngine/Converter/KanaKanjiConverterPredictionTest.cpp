// The converter's prediction entry points over a fixture dictionary made by the dictionary builder:
// next-word lists, accepting a completion, completions and their cache across keystrokes, learning
// an accepted next word, and conversion after a committed part.
#include <gtest/gtest.h>

#include "KanaKanjiEngine/Converter/KanaKanjiConverter.h"
#include "KanaKanjiEngine/Converter/testdata/ConverterTestSupport.h"

namespace kanakanji {
namespace {

using testing::TempDir;
using testing::word;
using Options = ConvertRequestOptions;

ComposingText composed(std::u16string_view keys, InputStyle style = InputStyle::direct()) {
  ComposingText t;
  t.insertAtCursorPosition(keys, style);
  return t;
}

Options predictionOptions(const std::filesystem::path& folder, Options::PredictionMode mode, TextReplacer replacer = {}) {
  return Options(10, mode, Options::PredictionMode::disabled, KeyboardLanguage::ja_JP, false, false, false,
                 LearningType::nothing, 0, false, folder, folder, std::move(replacer), SpecialCandidateProviderList{},
                 Options::TulmaiMode::off(), false, false, Options::TypoCorrectionMode::automatic, std::nullopt);
}

class ConverterPredictionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::writeFixtureDictionary(
        dir.path(),
        {word(u"仮名", u"カナ", 1285, -5), word(u"仮名遣い", u"カナヅカイ", 1285, -6), word(u"金", u"カネ", 1285, -6),
         word(u"蚊", u"カ", 1285, -7), word(u"木", u"キ", 1285, -7), word(u"気", u"キ", 20, -8), word(u"猫", u"ネコ", 1285, -5),
         word(u"猫舌", u"ネコジタ", 1285, -6)},
        {{0, {-1, {}}}, {1285, {-2, {}}}, {30, {-10, {{20, 0}}}}});
    // After a noun: five particles and three nouns.
    testing::writeBytes(dir.path() / "p" / "pc_1285.csv",
                        "が,ガ,150,150,501,-1\nを,ヲ,151,151,501,-1.5\nに,ニ,152,152,501,-2\nは,ハ,153,153,501,-2.5\n"
                        "も,モ,154,154,501,-3\n好き,スキ,1285,1285,501,-4\n科学,カガク,1285,1285,501,-4\n"
                        "学校,ガッコウ,1285,1285,501,-6\n");
    converter = std::make_unique<KanaKanjiConverter>(std::make_shared<DicdataStore>(dir.path()));
  }
  Candidate committedWord(std::u16string w, std::u16string ruby, int cid, float value) {
    return Candidate(w, value, ComposingCount::inputCount(static_cast<int>(ruby.size())), 501,
                     {word(w, ruby, cid, value)}, {}, true, true);
  }
  TempDir dir;
  std::unique_ptr<KanaKanjiConverter> converter;
};

TEST_F(ConverterPredictionTest, NextWordRowsRankedAfterTheCandidate) {
  const Candidate neko = committedWord(u"猫", u"ネコ", 1285, -5);
  const auto rows = converter->nextWordCandidates({neko}, 4, converter->dicdataStore());
  // Candidate value + connection from 1285 (-2) + the row's value, best first, at most 4.
  ASSERT_EQ(testing::candidateTexts(rows), (std::vector<std::u16string>{u"が", u"を", u"に", u"は"}));
  EXPECT_FLOAT_EQ(rows[0].value, -5 - 2 - 1);
  EXPECT_EQ(rows[0].type.kind, PostCompositionPredictionCandidate::PredictionType::Kind::additional);
  // Equal scores keep the file's order; a candidate without data has no rows.
  const auto tie = converter->nextWordCandidates({neko}, 8, converter->dicdataStore());
  EXPECT_EQ(tie[5].text, u"好き");
  EXPECT_EQ(tie[6].text, u"科学");
  EXPECT_TRUE(converter->nextWordCandidates({Candidate(u"x", 0, ComposingCount::inputCount(1), 501, {}, {}, true, true)}, 8,
                                            converter->dicdataStore())
                  .empty());
}

TEST_F(ConverterPredictionTest, RequestMixesEmojiCompletionsAndAtMostThreeParticles) {
  const auto replacer = TextReplacer::fromText("🐈\t猫\t\n🐱\t猫,ねこ\t\n😺\t猫\t\n😸\t猫\t\n", "test");
  const auto result = converter->requestPostCompositionPredictionCandidates(
      committedWord(u"猫", u"ネコ", 1285, -5), predictionOptions(dir.path(), Options::PredictionMode::autoMix, replacer));
  const auto texts = testing::candidateTexts(result);
  // The last three emoji first, then the completion of 猫 into 猫舌, then the rows with three particles.
  EXPECT_EQ(texts, (std::vector<std::u16string>{u"🐱", u"😺", u"😸", u"舌", u"が", u"を", u"に", u"好き", u"科学", u"学校"}));
  EXPECT_LE(result.size(), 10u);
  EXPECT_EQ(result[3].type.kind, PostCompositionPredictionCandidate::PredictionType::Kind::replacement);
  EXPECT_FLOAT_EQ(result[0].value, -3);
  EXPECT_EQ(result[0].type.lastData()->ruby, u"エモジ");
}

TEST_F(ConverterPredictionTest, AcceptingACompletionTypesTheRestOfItsReading) {
  const Candidate kanazukai(u"仮名遣い", -6, ComposingCount::surfaceCount(2), 501, {word(u"仮名遣い", u"カナヅカイ", 1285, -6)},
                            {}, true, true);
  struct Case {
    const char* name;
    ComposingText text;
    bool accepted;
    std::u16string after;
  };
  ComposingText cursorInside = composed(u"かな");
  cursorInside.moveCursorFromCursorPosition(-1);
  const Case cases[] = {
      {"direct", composed(u"かな"), true, u"かなづかい"},
      {"pending romaji is replaced", composed(u"kanaz", InputStyle::roman2kana()), true, u"かなづかい"},
      {"empty", ComposingText(), false, u""},
      {"cursor not at the end", cursorInside, false, u"かな"},
      {"reading not continued", composed(u"かね"), false, u"かね"},
      {"nothing left to type", composed(u"かなづかい"), false, u"かなづかい"},
  };
  for (auto c : cases) {
    EXPECT_EQ(converter->acceptPredictionCandidate(kanazukai, c.text), c.accepted) << c.name;
    EXPECT_EQ(c.text.convertTarget(), c.after) << c.name;
  }
}

TEST_F(ConverterPredictionTest, CompletionsAreCachedWhileTheyStillFit) {
  const auto o = predictionOptions(dir.path(), Options::PredictionMode::autoMix);
  const auto first = converter->requestCandidates(composed(u"かな"), o);
  ASSERT_FALSE(first.predictionResults.empty());
  EXPECT_EQ(first.predictionResults.front().text, u"仮名遣い");
  // autoMix: the completion is also in the first block of the main list.
  const auto main = testing::candidateTexts(first.mainResults);
  EXPECT_NE(std::find(main.begin(), main.begin() + std::min<size_t>(5, main.size()), u"仮名遣い"), main.end());
  ASSERT_TRUE(converter->stablePredictionCandidateCache().has_value());
  // One more kana it continues: offered again, re-counted to the new reading.
  const auto next = converter->requestCandidates(composed(u"かなづ"), o);
  ASSERT_FALSE(next.predictionResults.empty());
  EXPECT_EQ(next.predictionResults.front().text, u"仮名遣い");
  EXPECT_EQ(next.predictionResults.front().composingCount, ComposingCount::surfaceCount(3));
  // A kana it does not continue: nothing to reuse.
  converter->requestCandidates(composed(u"かね"), o);
  const auto& cache = converter->stablePredictionCandidateCache();
  EXPECT_TRUE(!cache || std::none_of(cache->candidates.begin(), cache->candidates.end(),
                                     [](const Candidate& c) { return c.text == u"仮名遣い"; }));
  // Completion switched off clears it.
  converter->requestCandidates(composed(u"かな"), predictionOptions(dir.path(), Options::PredictionMode::disabled));
  EXPECT_FALSE(converter->stablePredictionCandidateCache().has_value());
  converter->requestCandidates(composed(u"かな"), o);
  converter->resetStablePredictionCandidateCache();
  EXPECT_FALSE(converter->stablePredictionCandidateCache().has_value());
}

TEST_F(ConverterPredictionTest, LongReadingStillCompletesItsEnd) {
  // Many clauses that complete nowhere before the last: the passes stop early, and the end completes.
  const auto result =
      converter->requestCandidates(composed(std::u16string(300, u'き') + u"かな"), predictionOptions(dir.path(), Options::PredictionMode::autoMix));
  const auto texts = testing::candidateTexts(result.predictionResults);
  ASSERT_FALSE(texts.empty());
  EXPECT_TRUE(texts.front().ends_with(u"仮名遣い"));
}

TEST_F(ConverterPredictionTest, LearningAnAcceptedNextWordMovesTheContext) {
  const Candidate neko = committedWord(u"猫", u"ネコ", 1285, -5);
  const auto predictions = converter->requestPostCompositionPredictionCandidates(
      neko, predictionOptions(dir.path(), Options::PredictionMode::autoMix));
  ASSERT_FALSE(predictions.empty());
  converter->updateLearningData(neko, predictions.front());
  ASSERT_TRUE(converter->lastData().has_value());
  EXPECT_EQ(converter->lastData()->word, predictions.front().type.lastData()->word);
  const auto joined = predictions.front().join(neko);
  EXPECT_TRUE(joined.text.starts_with(u"猫"));
}

TEST_F(ConverterPredictionTest, TheRestAfterACommitContinuesFromTheCommittedWord) {
  const auto o = predictionOptions(dir.path(), Options::PredictionMode::disabled);
  // From a sentence start 木 is the better き.
  EXPECT_EQ(converter->requestCandidates(composed(u"き"), o).mainResults.front().text, u"木");
  converter->stopComposition();
  converter->requestCandidates(composed(u"かき"), o);
  // か was committed as a word whose right id (30) joins 気 (left id 20) for nothing and 木 dearly.
  DicdataElement committed = word(u"蚊", u"カ", 1285, -7);
  committed.rcid = 30;
  converter->setCompletedData(Candidate(u"蚊", -7, ComposingCount::inputCount(1), 501, {committed}, {}, true, true));
  EXPECT_EQ(converter->requestCandidates(composed(u"き"), o).mainResults.front().text, u"気");
  // Typing on in the same composition keeps that start; a new composition starts afresh.
  EXPECT_EQ(converter->requestCandidates(composed(u"き"), o).mainResults.front().text, u"気");
  converter->stopComposition();
  EXPECT_EQ(converter->requestCandidates(composed(u"き"), o).mainResults.front().text, u"木");
}

}  // namespace
}  // namespace kanakanji
