// In-input completions over a fixture dictionary made by the dictionary builder: scores and ranking,
// pending romaji, the two session caches' reuse rules, and merging two candidates.
#include "KanaKanjiEngine/CandidateSources/InputPrediction.h"

#include <gtest/gtest.h>

#include "KanaKanjiEngine/Converter/testdata/ConverterTestSupport.h"

namespace kanakanji {
namespace {

using testing::TempDir;
using testing::word;

ComposingText typedText(std::u16string_view keys, InputStyle style) {
  ComposingText t;
  t.insertAtCursorPosition(keys, style);
  return t;
}

class InputPredictionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::writeFixtureDictionary(dir.path(),
                                    {word(u"愛", u"アイ", 10, -5), word(u"藍鵜", u"アイウ", 10, -3), word(u"哀", u"アイ", 10, -5),
                                     word(u"柿", u"カキ", 10, -4), word(u"書く", u"カク", 10, -4), word(u"蚊", u"カ", 10, -9),
                                     word(u"仮名", u"カナ", 11, -5), word(u"仮名遣い", u"カナヅカイ", 10, -6)},
                                    {{0, {-1, {}}}, {10, {-2, {}}}, {11, {-2, {{10, -0.5f}}}}});
    store = std::make_unique<DicdataStore>(dir.path());
    state = store->prepareState();
  }
  std::vector<Candidate> complete(const ComposingText& text, const std::vector<LatticeRange>& ranges, int limit = 5,
                                  const std::vector<CandidateData::Clause>& clauses = {},
                                  const std::vector<DicdataElement>& data = {}) {
    const Kana2Kanji converter{*store};
    return makePredictionCandidates(text.input(), text.convertTarget(), clauses, data, ranges, limit, *state, converter);
  }
  TempDir dir;
  std::unique_ptr<DicdataStore> store;
  std::unique_ptr<DicdataStoreState> state;
};

TEST_F(InputPredictionTest, ScoresWithoutPrefixAndEqualScoresKeepOrder) {
  // Reading ア, no prefix: P, Q are 0 and X is 0; the score is C + value − (length − 1) − B.
  const auto result = complete(typedText(u"あ", InputStyle::direct()), {LatticeRange::surface(0, 1)});
  ASSERT_EQ(testing::candidateTexts(result), (std::vector<std::u16string>{u"藍鵜", u"愛", u"哀"}));
  EXPECT_FLOAT_EQ(result[0].value, -1 - 3 - 2 + 1);
  EXPECT_FLOAT_EQ(result[1].value, -1 - 5 - 1 + 1);
  EXPECT_EQ(result[1].composingCount, ComposingCount::composite(ComposingCount::inputCount(0), ComposingCount::surfaceCount(1)));
  EXPECT_EQ(result[1].rubyCount(), 2);
  EXPECT_EQ(result[1].lastMid, 500);  // a word outside the meaning score keeps the empty prefix's class
  // The limit keeps the best; an equal score does not push out the one found first.
  EXPECT_EQ(testing::candidateTexts(complete(typedText(u"あ", InputStyle::direct()), {LatticeRange::surface(0, 1)}, 2)),
            (std::vector<std::u16string>{u"藍鵜", u"愛"}));
  EXPECT_TRUE(complete(typedText(u"あ", InputStyle::direct()), {}, 5).empty());
}

TEST_F(InputPredictionTest, PendingRomajiSearchesEachNextKana) {
  struct Case {
    std::u16string keys;
    InputStyle style;
    std::vector<std::u16string> texts;
  };
  const Case cases[] = {
      // か and a pending k: カカ... カコ searched with the reading itself included (柿 is exactly カキ).
      {u"kak", InputStyle::roman2kana(), {u"柿", u"書く"}},
      // Nothing before the pending letters: nothing to complete.
      {u"kk", InputStyle::roman2kana(), {}},
      // Direct text keeps its letters as they are.
      {u"かk", InputStyle::direct(), {}},
  };
  for (const auto& c : cases) {
    const auto text = typedText(c.keys, c.style);
    const int n = static_cast<int>(characterCount(text.convertTarget()));
    EXPECT_EQ(testing::candidateTexts(complete(text, {LatticeRange::surface(0, n)})), c.texts)
        << std::string(c.keys.begin(), c.keys.end());
  }
}

TEST_F(InputPredictionTest, CompletionAfterAPrefixClause) {
  // 蚊 then な: the completion of な connects to 蚊 (its right id 10) and replaces the connection the
  // prefix's value held into the next clause.
  const DicdataElement ka = word(u"蚊", u"カ", 10, -9);
  CandidateData::Clause clause{ClauseDataUnit{501, 10, u"蚊", {LatticeRange::surface(0, 1)}, 0}, -10};
  const auto result = complete(typedText(u"かな", InputStyle::direct()), {LatticeRange::surface(1, 2)}, 5, {clause},
                               {ka, word(u"な", u"ナ", 10, -5)});
  EXPECT_TRUE(result.empty());  // nothing reads ナ... in the fixture
  const auto kana = complete(typedText(u"かか", InputStyle::direct()), {LatticeRange::surface(1, 2)}, 5, {clause},
                             {ka, word(u"蚊", u"カ", 10, -9)});
  ASSERT_FALSE(kana.empty());
  EXPECT_EQ(kana.front().text.substr(0, 1), u"蚊");
  EXPECT_EQ(kana.front().data.front().word, u"蚊");
  EXPECT_EQ(kana.front().composingCount.kind(), ComposingCount::Kind::composite);
  // Clauses the data does not spell give nothing rather than a wrong prefix.
  EXPECT_TRUE(complete(typedText(u"かか", InputStyle::direct()), {LatticeRange::surface(1, 2)}, 5, {clause},
                       {word(u"化", u"カ", 10, -9)}).empty());
}

TEST(PendingRomajiSplitTest, Cases) {
  struct Case {
    std::u16string text;
    InputStyle style;
    std::u16string stable;
    bool hasNexts;
    int suffix;
  };
  const Case cases[] = {
      {u"かk", InputStyle::direct(), u"かk", false, 0},
      {u"かk", InputStyle::roman2kana(), u"か", true, 1},
      {u"かな", InputStyle::roman2kana(), u"かな", false, 0},
      {u"かnm", InputStyle::roman2kana(), u"かnm", false, 0},  // nm leads to no kana
      {u"", InputStyle::roman2kana(), u"", false, 0},
  };
  for (const auto& c : cases) {
    const auto split = splitPendingRomaji(c.text, c.style);
    EXPECT_EQ(split.stableText, c.stable);
    EXPECT_EQ(!split.possibleNexts.empty(), c.hasNexts);
    EXPECT_EQ(split.suffixCount, c.suffix);
  }
}

TEST(StablePredictionCacheTest, ReuseFollowsTheTypedKana) {
  auto cached = [](std::u16string text, std::u16string ruby) {
    return Candidate(text, -5, ComposingCount::surfaceCount(1), 501, {word(text, ruby, 10, -5)}, {}, true, true);
  };
  const StablePredictionCandidateCacheEntry entry{u"かn", 1, {cached(u"仮名", u"カナ"), cached(u"カナダ", u"カナダ"),
                                                             cached(u"感", u"カン"), Candidate(u"", 0, ComposingCount::inputCount(0), 500, {}, {}, true, true)}};
  // か + n → かな: the whole reading カナ itself is left out, カナダ continues it.
  auto kept = entry.reusableCandidates(u"かな", u"かな", {});
  ASSERT_EQ(testing::candidateTexts(kept), std::vector<std::u16string>{u"カナダ"});
  EXPECT_EQ(kept[0].composingCount, ComposingCount::surfaceCount(2));
  // Still pending: every kana n may become is a key.
  EXPECT_EQ(testing::candidateTexts(entry.reusableCandidates(u"かn", u"か", {u"ナ", u"ン"})),
            (std::vector<std::u16string>{u"仮名", u"カナダ", u"感"}));
  // The base か was left.
  EXPECT_TRUE(entry.reusableCandidates(u"きな", u"きな", {}).empty());
}

TEST(PredictiveInputCacheTest, ContinuationCases) {
  const PredictiveInputCacheEntry entry{{u"", InputStyle::direct(), {}, {}}, u"きょうh", 1, u"はれ"};
  const std::pair<std::u16string, std::optional<std::u16string>> cases[] = {
      {u"きょう", u"は"}, {u"きょうは", u"れ"}, {u"きょうはれ", std::nullopt}, {u"きょうか", std::nullopt}, {u"あした", std::nullopt}};
  for (const auto& [target, expected] : cases) EXPECT_EQ(entry.continuation(target, 1), expected);
  EXPECT_EQ(entry.continuation(u"きょう", 5), u"はれ");
  EXPECT_EQ(entry.continuation(u"きょう", 0), std::nullopt);
}

// Romaji input compares the typed kana with the prediction in hiragana; other styles compare it as
// it is. The converter's next-input prediction keeps its last answer in this same entry.
TEST(PredictiveInputCacheTest, OnlyRomajiInputComparesInHiragana) {
  const struct {
    InputStyle style;
    std::u16string predicted;
    std::u16string target;
    std::optional<std::u16string> expected;
  } cases[] = {
      {InputStyle::roman2kana(), u"ハレ", u"きょうは", u"レ"},
      {InputStyle::roman2kana(), u"はれ", u"きょうは", u"れ"},
      {InputStyle::roman2kana(), u"ハレ", u"きょうハ", std::nullopt},
      {InputStyle::direct(), u"ハレ", u"きょうは", std::nullopt},
      {InputStyle::direct(), u"ハレ", u"きょうハ", u"レ"},
  };
  for (const auto& c : cases) {
    const PredictiveInputCacheEntry entry{{u"", c.style, {}, {}}, u"きょう", 0, c.predicted};
    EXPECT_EQ(entry.continuation(c.target, 3), c.expected);
  }
}

TEST_F(InputPredictionTest, MergeConnectsFromTheLeftWordsRightId) {
  const Kana2Kanji converter{*store};
  // 仮名 has left id 11 and right id 10: the seam is priced from its right id (row 10's -2), not
  // from its left id (row 11's -0.5 into 10).
  DicdataElement left = word(u"仮名", u"カナ", 11, -5);
  left.rcid = 10;
  const Candidate a(u"仮名", -5, ComposingCount::surfaceCount(2), 501, {left}, {}, true, false);
  const Candidate b(u"柿", -4, ComposingCount::surfaceCount(2), 77, {word(u"柿", u"カキ", 10, -4)}, {}, true, false);
  const auto merged = converter.mergeCandidates(a, b);
  EXPECT_EQ(merged.text, u"仮名柿");
  EXPECT_FLOAT_EQ(merged.value, -2 + -5 + -4);
  EXPECT_EQ(merged.composingCount, ComposingCount::surfaceCount(4));
  EXPECT_EQ(merged.lastMid, 77);
  EXPECT_EQ(merged.rubyCount(), 4);
  EXPECT_TRUE(merged.isLearningTarget);
  // Without data on one side the values are simply added; counts of two kinds make a composite.
  const Candidate bare(u"x", -1, ComposingCount::inputCount(1), 501, {}, {}, true, true);
  const auto plain = converter.mergeCandidates(bare, b);
  EXPECT_FLOAT_EQ(plain.value, -5);
  EXPECT_EQ(plain.composingCount, ComposingCount::composite(ComposingCount::inputCount(1), ComposingCount::surfaceCount(2)));
}

}  // namespace
}  // namespace kanakanji
