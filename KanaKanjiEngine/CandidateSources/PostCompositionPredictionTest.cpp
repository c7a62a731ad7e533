// Next-word predictions: joining onto the committed candidate, and the completion of the committed
// candidate's last one to three words, over a fixture dictionary made by the dictionary builder.
#include "KanaKanjiEngine/CandidateSources/PostCompositionPrediction.h"

#include <gtest/gtest.h>

#include "KanaKanjiEngine/Converter/Kana2Kanji.h"
#include "KanaKanjiEngine/Converter/testdata/ConverterTestSupport.h"

namespace kanakanji {
namespace {

using testing::TempDir;
using testing::word;
using PredictionType = PostCompositionPredictionCandidate::PredictionType;

DicdataElement postWord(std::u16string w, std::u16string ruby, int cid, float value, int mid = 501) {
  return word(std::move(w), std::move(ruby), cid, value, mid);
}

Candidate committed(std::vector<DicdataElement> data, float value, int lastMid = 501) {
  std::u16string text;
  for (const auto& e : data) text += e.word;
  return Candidate(text, value, ComposingCount::inputCount(3), lastMid, std::move(data), {}, true, false);
}

TEST(PostCompositionJoinTest, Cases) {
  const Candidate base = committed({postWord(u"東", u"ヒガシ", 1285, -3, 10), postWord(u"京", u"キョウ", 1285, -3, 20)}, -6);
  struct Case {
    const char* name;
    PredictionType type;
    std::u16string text;
    size_t dataCount;
    int lastMid;
  };
  const Case cases[] = {
      {"additional", PredictionType::additional({postWord(u"駅", u"エキ", 1285, -1, 30)}), u"東京駅", 3, 30},
      // A particle takes no part in the meaning score: the committed candidate's class stays.
      {"additional particle", PredictionType::additional({postWord(u"に", u"ニ", 200, -1, 30)}), u"東京に", 3, 501},
      // Nothing to append: only the value and the count change.
      {"empty additional", PredictionType::additional({}), u"東京", 2, 501},
      {"replacement", PredictionType::replacement({base.data[1]}, {postWord(u"京都", u"キョウト", 1293, -4, 40)}), u"東京都", 2, 40},
      // No remaining element takes part in the meaning score.
      {"replacement without meaning", PredictionType::replacement(base.data, {postWord(u"に", u"ニ", 200, -1, 30)}), u"に", 1, 500},
  };
  for (const auto& c : cases) {
    const auto joined = PostCompositionPredictionCandidate(u"x", -9, c.type).join(base);
    EXPECT_EQ(joined.text, c.text) << c.name;
    EXPECT_EQ(joined.data.size(), c.dataCount) << c.name;
    EXPECT_EQ(joined.lastMid, c.lastMid) << c.name;
    EXPECT_FLOAT_EQ(joined.value, -9) << c.name;
    EXPECT_EQ(joined.composingCount, ComposingCount::surfaceCount(base.rubyCount())) << c.name;
    EXPECT_EQ(joined.rubyCount(), base.rubyCount()) << c.name;
    EXPECT_FALSE(joined.isLearningTarget) << c.name;
  }
  EXPECT_EQ(base.text, u"東京");  // the argument stays as it was
}

TEST(PostCompositionJoinTest, TerminalTextsAndLastData) {
  for (const auto& [text, terminal] : std::vector<std::pair<std::u16string, bool>>{
           {u"。", true}, {u".", true}, {u"．", true}, {u"。。", false}, {u"", false}, {u"です。", false}}) {
    EXPECT_EQ(PostCompositionPredictionCandidate(text, 0, PredictionType::additional({})).isTerminal, terminal);
  }
  EXPECT_FALSE(PredictionType::replacement({postWord(u"a", u"a", 1, 0)}, {}).lastData().has_value());
  EXPECT_EQ(PredictionType::additional({postWord(u"a", u"a", 1, 0), postWord(u"b", u"b", 1, 0)}).lastData()->word, u"b");
  EXPECT_NE(PredictionType::additional({}), PredictionType::replacement({}, {}));
  EXPECT_NE(PredictionType::additional({}).hash(), PredictionType::replacement({}, {}).hash());
}

TEST(PostCompositionUniqueTest, LaterEntryWinsOnlyWithAHigherValue) {
  const std::vector<PostCompositionPredictionCandidate> list{
      {u"a", -3, PredictionType::additional({})}, {u"b", -2, PredictionType::additional({})}, {u"a", -3, PredictionType::replacement({}, {})},
      {u"a", -1, PredictionType::replacement({}, {})}, {u"", 0, PredictionType::additional({})}, {u"seen", 0, PredictionType::additional({})}};
  const auto unique = uniquePostCompositionPredictions(list, {u"seen"});
  ASSERT_EQ(unique.size(), 2u);
  EXPECT_EQ(unique[0].text, u"a");
  EXPECT_FLOAT_EQ(unique[0].value, -1);
  EXPECT_EQ(unique[0].type.kind, PredictionType::Kind::replacement);
  EXPECT_EQ(unique[1].text, u"b");
}

class ReplacementPredictionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::writeFixtureDictionary(
        dir.path(),
        {postWord(u"名", u"ナ", 10, -8), postWord(u"名前", u"ナマエ", 10, -6), postWord(u"名前!", u"ナマエ", 10, -6),
         postWord(u"な", u"ナ", 10, -5), postWord(u"田圃", u"タンボ", 10, -4), postWord(u"木田川", u"キタガワ", 10, -4),
         postWord(u"名木田町", u"ナキタマチ", 10, -4), postWord(u"蚊名木田村", u"カナキタムラ", 10, -1),
         postWord(u"名前形", u"ナマエ", 13, -1)},
        {{0, {-1, {}}}, {10, {-2, {}}}});
    store = std::make_unique<DicdataStore>(dir.path());
    state = store->prepareState();
  }
  TempDir dir;
  std::unique_ptr<DicdataStore> store;
  std::unique_ptr<DicdataStoreState> state;
};

TEST_F(ReplacementPredictionTest, OneWordRunsOneStepFromTheSentenceStart) {
  const Kana2Kanji converter{*store};
  const auto result = converter.postCompositionPredictionCandidates(committed({postWord(u"名", u"ナ", 10, -8)}, -8), 15, *state);
  // 名前 and 名前! tie; the one the search found first stays ahead. な does not begin with 名, and
  // the unusable class is left out.
  ASSERT_EQ(testing::candidateTexts(result), (std::vector<std::u16string>{u"木田町", u"前", u"前!"}));
  // -8 less the word (-8) and its connection from the start (-1), plus the start's connection to
  // the new word (-1) and its value (-6).
  EXPECT_FLOAT_EQ(result[1].value, -6);
  EXPECT_EQ(result[1].type.targetData.size(), 1u);
  EXPECT_EQ(result[1].type.replacementData.front().word, u"名前");
  const auto order = store->getPredictionDicdata(u"ナ", *state, false);
  const auto first = std::find_if(order.begin(), order.end(), [](const DicdataElement& e) { return e.word.starts_with(u"名前"); });
  EXPECT_EQ(first->word, u"名前");
  // Limit 2: the tie does not push the first of the two out.
  EXPECT_EQ(testing::candidateTexts(converter.postCompositionPredictionCandidates(committed({postWord(u"名", u"ナ", 10, -8)}, -8), 2, *state)),
            (std::vector<std::u16string>{u"木田町", u"前"}));
  EXPECT_TRUE(converter.postCompositionPredictionCandidates(committed({}, -8), 15, *state).empty());
}

TEST_F(ReplacementPredictionTest, FiveWordsRunThreeSteps) {
  const Kana2Kanji converter{*store};
  const Candidate five = committed({postWord(u"蚊", u"カ", 10, -7), postWord(u"蚊", u"カ", 10, -7), postWord(u"名", u"ナ", 10, -8),
                                    postWord(u"木", u"キ", 10, -7), postWord(u"田", u"タ", 10, -7)},
                                   -30);
  const auto texts = testing::candidateTexts(converter.postCompositionPredictionCandidates(five, 15, *state));
  for (const auto* t : {u"圃", u"川", u"町"}) EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), u"村"), texts.end());  // would need the last four words
  // A higher score pushes the last one out of a full list.
  const auto two = converter.postCompositionPredictionCandidates(five, 2, *state);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_GE(two[0].value, two[1].value);
}

}  // namespace
}  // namespace kanakanji
