/*
 * Checks the typo beam search with a scripted language model whose favourite spelling each test
 * chooses, and once with the real n-gram model. Most tests type romaji keys into a ComposingText,
 * run generateTypoCandidates with a small configuration, and compare the corrected keys, kana,
 * costs and metrics that come back. The cache passed in carries the distributions, checkpoint and
 * last metrics from one call to the next, so a test that compares separate runs gives each its own
 * cache. The order of calls matters where resuming is tested, since each request starts from what
 * the previous one left.
 */
#include "KanaKanjiEngine/Neural/TypoBeamSearch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "ConverterUtils/TextEncoding.h"

namespace kanakanji {
namespace typo_beam_search_test {
namespace {

// One token per character; the distribution after the last emitted token is programmable, so a test
// can make the model prefer one spelling. Anything not preferred is very unlikely.
struct SpellingContext final : TypoLanguageModelContext {
  std::u16string alphabet = u"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン";
  // Outer key: the id of the last emitted token, or -1 before the first one. Inner map: next token
  // to its natural log probability.
  std::map<int, std::map<int, float>> preferred;
  mutable int queries = 0;

  // The position in the alphabet plus one, so ア is 1, コ is 10 and ン is 46. Small and voiced kana
  // such as ッ or ガ are not in the alphabet and share the id 5999, which decode drops, so decoding
  // reverses encoding only for the kana listed.
  int id(char16_t c) const {
    const auto at = alphabet.find(c);
    return at == std::u16string::npos ? 5999 : static_cast<int>(at) + 1;
  }
  // Stores the text as a chain of token pairs. For コン it sets preferred[-1][10] and
  // preferred[10][46] to -0.1. Only the previous token is remembered, so a preferred pair also
  // counts inside another word: after コンニチハ, the step from チ to ハ is cheap in コンイチハ as well.
  void prefer(std::u16string_view text) {
    int last = -1;
    for (char16_t c : text) {
      preferred[last][id(c)] = -0.1f;
      last = id(c);
    }
  }
  std::vector<int> encode(std::u16string_view text) const override {
    std::vector<int> ids;
    for (char16_t c : text) ids.push_back(id(c));
    return ids;
  }
  std::u16string decode(const std::vector<int>& tokens) const override {
    std::u16string text;
    for (int t : tokens) {
      if (t >= 1 && t <= static_cast<int>(alphabet.size())) text += alphabet[t - 1];
    }
    return text;
  }
  std::optional<std::vector<float>> nextTokenLogProbabilities(std::span<const int>,
                                                              std::span<const int> emitted) const override {
    ++queries;
    // These values are not normalised to a distribution. The gap between -12 and -0.1 is what
    // matters: it is far wider than the channel costs of 1 to 1.5, so one preferred kana more
    // outweighs several assumed typos.
    std::vector<float> values(TypoLMScorer::vocabSize, -12.0f);
    // The prompt is ignored, so the answer depends on the last emitted token alone.
    if (const auto it = preferred.find(emitted.empty() ? -1 : emitted.back()); it != preferred.end()) {
      for (const auto& [token, logProb] : it->second) values[token] = logProb;
    }
    return values;
  }
  std::u16string cacheNamespace() const override { return u"spelling"; }
  // Must agree with nextTokenLogProbabilities, which looks back one token. Answers are shared
  // between paths with the same limited history, so a limit shorter than what the answer depends
  // on would mix up different distributions.
  int historyTokenLimit() const override { return 1; }
};

ComposingText romaji(std::u16string_view keys) {
  ComposingText t;
  t.insertAtCursorPosition(keys, InputStyle::roman2kana());
  return t;
}

// The last three arguments are alpha 1 for a neighbouring key, beta 1.5 for an extra press and
// gamma 1 for a swap. Without maxSteps the search may take 2n + 8 steps. The n-gram settings only
// fill the required field in tests that pass their own context to generateTypoCandidates.
ExperimentalTypoCorrectionConfig config(int beam = 32, int topK = 64, int nBest = 5, std::optional<int> maxSteps = {}) {
  return ExperimentalTypoCorrectionConfig({ExperimentalTypoCorrectionConfig::NGramLanguageModel{u"/m/lm", 3, 0.5}},
                                          beam, topK, nBest, maxSteps, 1.0f, 1.5f, 1.0f);
}

std::vector<std::u16string> converted(const std::vector<TulmaiTypoCandidate>& cs) {
  std::vector<std::u16string> out;
  for (const auto& c : cs) out.push_back(c.convertedText);
  return out;
}

TEST(TypoBeamSearch, TransitionsSplitTheTablesOutputAtTheKeysStillPendingAndAreMemoised) {
  const struct {
    InputStyle style;
    std::u16string pending, next, emitted, stillPending;
  } cases[] = {
      {InputStyle::roman2kana(), u"", u"k", u"", u"k"},      {InputStyle::roman2kana(), u"k", u"a", u"カ", u""},
      {InputStyle::roman2kana(), u"n", u"k", u"ン", u"k"},    {InputStyle::roman2kana(), u"n", u"n", u"ン", u""},
      {InputStyle::roman2kana(), u"k", u"k", u"ッ", u"k"},    {InputStyle::roman2kana(), u"ky", u"o", u"キョ", u""},
      {InputStyle::roman2kana(), u"n", u"y", u"", u"ny"},     {InputStyle::direct(), u"", u"カ", u"カ", u""},
  };
  for (const auto& c : cases) {
    const auto generation = makeTypoGenerationConfig(c.style);
    // A new cache for each case, so that the size check below sees exactly the one transition just
    // computed.
    TulmaiTypoGenerationCache cache;
    const auto t = typoTransition(c.pending, characters(c.next)[0], generation, cache);
    EXPECT_EQ(t.emitted, c.emitted) << toUtf8(c.pending + c.next);
    EXPECT_EQ(t.pending, c.stillPending) << toUtf8(c.pending + c.next);
    ASSERT_EQ(cache.inputTransitionCache.size(), 1u);
    EXPECT_EQ(cache.inputTransitionCache.begin()->second, t);
  }
}

TEST(TypoBeamSearch, TheLanguageModelPullsAMistypedKeyBackToTheLikelySpelling) {
  // Under the romaji table "nn" is ン, so コンニチハ takes the keys konnnichiha; p is typed for its neighbour o.
  const struct {
    std::u16string keys, corrected, text;
  } cases[] = {{u"kpnnnichiha", u"konnnichiha", u"コンニチハ"}, {u"kpnnichiha", u"konnichiha", u"コンイチハ"}};
  for (const auto& c : cases) {
    SpellingContext context;
    context.prefer(u"コンニチハ");
    TulmaiTypoGenerationCache cache;
    // For the first case the five preferred kana cost 0.1 each, giving an lmScore near -0.5, and
    // the one substitution brings the score to about -1.5. In the second, イ after ン and チ after イ
    // cost 12 each, yet コン at the start still makes the correction worthwhile.
    const auto candidates = generateTypoCandidates(context, u"", romaji(c.keys), InputStyle::roman2kana(), config(), cache);
    ASSERT_FALSE(candidates.empty());
    EXPECT_EQ(candidates[0].convertedText, c.text);
    EXPECT_EQ(candidates[0].correctedInput, c.corrected);
    EXPECT_NEAR(candidates[0].channelCost, 1.0f, 1e-4f);
    // Prominence is the exponential of the distance to the best score, so the best candidate has
    // exp(0) = 1 and the others cannot exceed it.
    EXPECT_EQ(candidates[0].prominence, 1.0f);
    EXPECT_FLOAT_EQ(candidates[0].score, candidates[0].lmScore - candidates[0].channelCost);
    for (size_t i = 1; i < candidates.size(); ++i) {
      EXPECT_LE(candidates[i].score, candidates[i - 1].score);
      EXPECT_LE(candidates[i].prominence, 1.0f);
    }
    EXPECT_LE(candidates.size(), 5u);

    // Without the preference the model does not pull towards コン.
    SpellingContext indifferent;
    // Both contexts report the namespace "spelling", so reusing the first cache would answer this
    // model with the distributions of the other one.
    TulmaiTypoGenerationCache fresh;
    const auto plain = generateTypoCandidates(indifferent, u"", romaji(c.keys), InputStyle::roman2kana(), config(), fresh);
    ASSERT_FALSE(plain.empty());
    EXPECT_NE(plain[0].correctedInput, c.corrected);
  }
}

// Under the romaji table ン before ニ takes nnn (n then n is always the rule nn), so コンニチハ needs at
// least ten keys with an n fifth; no substitution, dropped key or swap turns the fifth key i of
// kpnnichiha into n, and no edit inserts a key.
TEST(TypoBeamSearch, TenKeysKpnnichihaCannotSpellKonnichihaUnderTheRomajiTable) {
  SpellingContext context;
  context.prefer(u"コンニチハ");
  TulmaiTypoGenerationCache cache;
  // A beam of 512 and 200 results keep far more readings than the defaults, so that the missing
  // コンニチハ is not merely the effect of a narrow search.
  const auto candidates =
      generateTypoCandidates(context, u"", romaji(u"kpnnichiha"), InputStyle::roman2kana(), config(512, 64, 200), cache);
  ASSERT_FALSE(candidates.empty());
  for (const auto& c : candidates) EXPECT_NE(c.convertedText, u"コンニチハ") << toUtf8(c.correctedInput);
  EXPECT_EQ(candidates[0].convertedText, u"コンイチハ");
}

TEST(TypoBeamSearch, ANarrowBeamKeepsTheBestAndTheReadingAsTypedIsAlwaysConsidered) {
  SpellingContext context;
  context.prefer(u"コンニチハ");
  TulmaiTypoGenerationCache cache;
  const auto candidates =
      generateTypoCandidates(context, u"", romaji(u"kpnnnichiha"), InputStyle::roman2kana(), config(1, 64, 5), cache);
  // One candidate comes from the single place in the beam, the other from completing the input as
  // typed, which is added apart from the beam. Although nBest is 5, there is nothing else to
  // return.
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(candidates[0].correctedInput, u"konnnichiha");
  EXPECT_EQ(candidates[1].correctedInput, u"kpnnnichiha");  // lost by the beam of one, still offered
  EXPECT_EQ(candidates[1].channelCost, 0.0f);
  EXPECT_NEAR(candidates[1].prominence, std::exp(candidates[1].score - candidates[0].score), 1e-6f);
}

TEST(TypoBeamSearch, ZeroStepsOnlyCompletesTheReadingAsTypedAndStoresNoCheckpoint) {
  SpellingContext context;
  context.prefer(u"コンニチハ");
  TulmaiTypoGenerationCache cache;
  // With a limit of zero the beam never advances, so the only answer is the untouched start
  // completed with the ten typed keys.
  auto c = config(32, 64, 5, 0);
  c.collectsPerformanceMetrics = true;
  const auto candidates = generateTypoCandidates(context, u"", romaji(u"kpnnichiha"), InputStyle::roman2kana(), c, cache);
  ASSERT_EQ(candidates.size(), 1u);
  EXPECT_EQ(candidates[0].correctedInput, u"kpnnichiha");
  EXPECT_FALSE(cache.incrementalCheckpoint.has_value());
  EXPECT_EQ(cache.lastMetrics.stepCount, 0);
  EXPECT_EQ(cache.lastMetrics.inputElementCount, 10);
}

TEST(TypoBeamSearch, CheckpointResumesAfterOneMoreKeyOnly) {
  SpellingContext context;
  context.prefer(u"コンニチハ");
  TulmaiTypoGenerationCache cache;
  auto c = config(8, 16, 3);
  c.collectsPerformanceMetrics = true;
  generateTypoCandidates(context, u"", romaji(u"konnichi"), InputStyle::roman2kana(), c, cache);
  ASSERT_TRUE(cache.incrementalCheckpoint.has_value());
  // Copied now because the next request on this cache overwrites lastMetrics.
  const int stepsFromScratch = cache.lastMetrics.stepCount;
  const auto resumedFrom = cache.incrementalCheckpoint->completedStepCount;
  EXPECT_GT(resumedFrom, 0);

  const auto once = generateTypoCandidates(context, u"", romaji(u"konnichih"), InputStyle::roman2kana(), c, cache);
  const int resumedSteps = cache.lastMetrics.stepCount;
  // The nine keys are searched again on an empty cache, which gives both the answer and the step
  // count that the resumed search is measured against.
  TulmaiTypoGenerationCache scratch;
  const auto fresh = generateTypoCandidates(context, u"", romaji(u"konnichih"), InputStyle::roman2kana(), c, scratch);
  EXPECT_EQ(converted(once), converted(fresh));  // resuming changes the work, not the answer
  EXPECT_LT(resumedSteps, scratch.lastMetrics.stepCount);
  EXPECT_GT(stepsFromScratch, 0);

  // Fewer than three elements never leave a checkpoint.
  TulmaiTypoGenerationCache shortInput;
  generateTypoCandidates(context, u"", romaji(u"ko"), InputStyle::roman2kana(), c, shortInput);
  EXPECT_FALSE(shortInput.incrementalCheckpoint.has_value());

  // Two more keys (or a changed last key) start over.
  generateTypoCandidates(context, u"", romaji(u"konnichiha"), InputStyle::roman2kana(), c, cache);
  generateTypoCandidates(context, u"", romaji(u"konnichihaxy"), InputStyle::roman2kana(), c, cache);
  // The expected count is that of the same request on an empty cache; equal counts show that no
  // earlier step was reused.
  EXPECT_EQ(cache.lastMetrics.stepCount, [&] {
    TulmaiTypoGenerationCache other;
    generateTypoCandidates(context, u"", romaji(u"konnichihaxy"), InputStyle::roman2kana(), c, other);
    return other.lastMetrics.stepCount;
  }());
}

TEST(TypoBeamSearch, CandidatesAreDistinctPrunedByTheBeamAndCountedInTheMetrics) {
  SpellingContext context;
  context.prefer(u"コンニチハ");
  TulmaiTypoGenerationCache cache;
  auto c = config(4, 16, 3);
  c.collectsPerformanceMetrics = true;
  const auto candidates = generateTypoCandidates(context, u"", romaji(u"kpnnichiha"), InputStyle::roman2kana(), c, cache);
  std::set<std::u16string> inputs;
  // insert reports false for a string already in the set, so a repeated corrected input fails
  // here.
  for (const auto& x : candidates) EXPECT_TRUE(inputs.insert(x.correctedInput).second);
  EXPECT_LE(candidates.size(), 3u);
  const auto& m = cache.lastMetrics;
  EXPECT_LE(m.peakBeamSize, 4);
  EXPECT_GT(m.beamPrunedHypothesisCount, 0);
  EXPECT_GT(m.expandedHypothesisCount, 0);
  // Each request for a distribution is either answered from the cache or evaluated, so the two
  // counts must add up to the total.
  EXPECT_EQ(m.lmRequestCount, m.lmCacheHitCount + m.lmEvaluationCount);
  // The scripted context has a finite history, so recordMetrics reports the size of this map and
  // not the counter kept for the state trie.
  EXPECT_EQ(m.lmCacheEntryCount, static_cast<int>(cache.finiteHistoryDistributions.size()));
  // Deferred guesses whose bound cannot beat a full beam are never scored.
  EXPECT_GT(m.upperBoundPrunedHypothesisCount, 0);
  // An empty input touches nothing and answers nothing.
  EXPECT_TRUE(generateTypoCandidates(context, u"", ComposingText(), InputStyle::roman2kana(), c, cache).empty());
}

TEST(TypoBeamSearch, ACorrectedInputReachedTwiceIsKeptOnceWithItsBetterScore) {
  // u and i are neighbours: イウ comes from the swap (gamma 1) and from two substitutions (alpha 1 each).
  SpellingContext context;
  TulmaiTypoGenerationCache cache;
  // Both routes emit the same kana and so get the same lmScore; the cheaper swap, 1 against 2,
  // must therefore win. The wide beam and 50 results leave room for both routes to arrive.
  const auto candidates =
      generateTypoCandidates(context, u"", romaji(u"ui"), InputStyle::roman2kana(), config(64, 64, 50), cache);
  int swapped = 0;
  for (const auto& c : candidates) {
    if (c.correctedInput != u"iu") continue;
    ++swapped;
    EXPECT_NEAR(c.channelCost, 1.0f, 1e-6f);
  }
  EXPECT_EQ(swapped, 1);
}

TEST(TypoBeamSearch, ExtremeConfigurationValuesNeitherOverflowNorRunAway) {
  constexpr int most = std::numeric_limits<int>::max();
  constexpr int least = std::numeric_limits<int>::min();
  // 2 x 10 + 8 = 28. A given maxSteps is returned unchanged, even when negative, and a doubled
  // count too large for int stops at its maximum.
  EXPECT_EQ(typoStepLimit(10, std::nullopt), 28);
  EXPECT_EQ(typoStepLimit(most, std::nullopt), most);
  EXPECT_EQ(typoStepLimit(10, least), least);
  EXPECT_EQ(typoCandidateWalkLimit(5), 15u);
  EXPECT_EQ(typoCandidateWalkLimit(most), static_cast<size_t>(most));
  // An nBest below one counts as one, hence 3 x 1.
  EXPECT_EQ(typoCandidateWalkLimit(least), 3u);

  SpellingContext context;
  context.prefer(u"コン");
  const struct {
    int beam, topK, nBest;
    std::optional<int> maxSteps;
    float weight;
  } cases[] = {
      {most, most, most, most, std::numeric_limits<float>::max()},
      {most, most, most, std::nullopt, -std::numeric_limits<float>::max()},
      {least, least, least, least, 1.0f},  // set below one after construction: count as one, and no step runs
      {0, 0, 0, 0, 1.0f},
  };
  for (const auto& c : cases) {
    for (const auto& [keys, style] : {std::pair<std::u16string, InputStyle>{u"kpn", InputStyle::roman2kana()},
                                      std::pair<std::u16string, InputStyle>{u"かん", InputStyle::direct()}}) {
      auto x = config();
      // Assigned field by field because the constructor raises beam, topK and nBest below 1 to 1;
      // this way the search itself meets the raw values.
      x.beamSize = c.beam;
      x.topK = c.topK;
      x.nBest = c.nBest;
      x.maxSteps = c.maxSteps;
      x.alpha = x.beta = x.gamma = c.weight;
      x.collectsPerformanceMetrics = true;
      ComposingText text;
      text.insertAtCursorPosition(keys, style);
      TulmaiTypoGenerationCache cache;
      const auto candidates = generateTypoCandidates(context, u"", text, style, x, cache);
      ASSERT_FALSE(candidates.empty()) << c.beam << " " << toUtf8(keys);
      if (c.nBest < 1) EXPECT_EQ(candidates.size(), 1u);
      // 14 is the default limit for three keys. It has to hold even when maxSteps is the largest
      // int, so the search must run out of work by itself.
      EXPECT_LE(cache.lastMetrics.stepCount, 3 * 2 + 8);
      if (c.maxSteps && *c.maxSteps <= 0) EXPECT_EQ(cache.lastMetrics.stepCount, 0);
      // Two weights of the largest float add up to infinity, and subtracting one infinity from
      // another gives NaN, which would also break the ordering by score.
      for (const auto& candidate : candidates) EXPECT_FALSE(std::isnan(candidate.score));
    }
  }
}

TEST(TypoBeamSearch, DirectKanaIsCorrectedAmongFlickNeighboursTheModelFindsLikely) {
  SpellingContext context;
  context.prefer(u"カキ");
  TulmaiTypoGenerationCache cache;
  const auto candidates =
      generateTypoCandidates(context, u"", ComposingText(2, {}, u"かけ"), InputStyle::direct(), config(), cache);
  ASSERT_FALSE(candidates.empty());
  // カキ costs 0.1 twice before its substitution is charged, while カケ as typed costs 0.1 + 12.
  // Direct input is reported in katakana, so the corrected input equals the converted text
  // although hiragana went in.
  EXPECT_EQ(candidates[0].convertedText, u"カキ");
  EXPECT_EQ(candidates[0].correctedInput, u"カキ");
}

// Through the real, uniform n-gram model: every token costs log(1/6000), so readings that emit the
// same number of tokens are ordered by their channel cost, and fewer tokens score higher.
TEST(TypoBeamSearchOverTheNGramModel, UniformModelRanksByTokenCountThenChannelCost) {
  std::string why;
  auto tokenizer = TulmTokenizer::load(true, &why);
  ASSERT_TRUE(tokenizer) << why;
  const NGramContext ngram{CompactNGram(u"", 3, 0.75, *tokenizer), *tokenizer, u"ngram", 2};
  TulmaiTypoGenerationCache cache;
  LanguageModelTypoCorrectionSearches searches;
  auto c = config();
  c.collectsPerformanceMetrics = true;
  const auto candidates = searches.ngramTypoCandidates(ngram, u"", romaji(u"kpnnichiha"), InputStyle::roman2kana(), c, cache);
  ASSERT_GE(candidates.size(), 2u);
  for (size_t i = 1; i < candidates.size(); ++i) {
    EXPECT_LE(candidates[i].score, candidates[i - 1].score);
    // Channel costs are compared only between equal model scores, because a reading with fewer
    // tokens may rank higher despite costlier edits.
    if (candidates[i].lmScore == candidates[i - 1].lmScore) {
      EXPECT_GE(candidates[i].channelCost, candidates[i - 1].channelCost);
    }
  }
  EXPECT_GT(cache.lastMetrics.lmEvaluationCount, 0);
  // Fewer tokens first: four kana, with one key dropped as an extra press next to the one before
  // (beta 1.5) and two neighbours (alpha 1 each), beat the five of コンイチハ; equal costs keep the
  // order in which the neighbours were tried.
  const std::vector<std::u16string> expected = {u"kobichiha", u"komichiha", u"kojichiha", u"kohichiha", u"kobichiga"};
  std::vector<std::u16string> inputs;
  for (const auto& x : candidates) {
    inputs.push_back(x.correctedInput);
    EXPECT_NEAR(x.lmScore, 4 * std::log(1.0f / 6000), 1e-3f);
  }
  EXPECT_EQ(inputs, expected);
  EXPECT_NEAR(candidates[0].channelCost, 3.5f, 1e-4f);
}

}  // namespace
}  // namespace typo_beam_search_test
}  // namespace kanakanji
