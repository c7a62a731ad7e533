/*
 * Checks the scorer's arithmetic and, through a query counter, when it may answer without asking
 * the model. Most tests run on a fake context whose next-token scores are set per last emitted
 * token, with scorer, cache and metrics wired together by a fixture. Each one prepares a prompt,
 * scores some text, then changes the prompt, the style, the vocabulary size or the model's
 * willingness to answer and looks at what was reused. The last test repeats the basics over the
 * real n-gram context.
 */
#include "KanaKanjiEngine/Neural/TypoLMScorer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "ConverterUtils/TextEncoding.h"

namespace kanakanji {
namespace typo_lm_scorer_test {
namespace {

// One token per character of a small alphabet (ids from 1), plus token 0 decoding to two characters.
// The distribution is programmable per last emitted token; everything else is very unlikely.
struct FakeTypoContext final : TypoLanguageModelContext {
  // Position plus one is the token id: ア is 1, カ 2, キ 3, ク 4, ケ 5, コ 6 and ン 7.
  std::u16string alphabet = u"アカキクケコンニチハワ";
  std::map<int, std::map<int, float>> preferred;  // last token (-1: nothing emitted) → token → log-prob
  // One token of history fits the table above, which looks at the last emitted token only.
  int history = 1;
  bool answers = true;
  // Mutable because the counted query is a const method of the interface.
  mutable int queries = 0;

  std::vector<int> encode(std::u16string_view text) const override {
    std::vector<int> ids;
    for (char16_t c : text) {
      const auto at = alphabet.find(c);
      // Characters outside the alphabet all share the id 5999, which decodes to no text.
      ids.push_back(at == std::u16string::npos ? 5999 : static_cast<int>(at) + 1);
    }
    return ids;
  }
  std::u16string decode(const std::vector<int>& tokens) const override {
    std::u16string text;
    for (int t : tokens) {
      if (t == 0) text += u"アア";
      else if (t <= static_cast<int>(alphabet.size())) text += alphabet[t - 1];
    }
    return text;
  }
  std::optional<std::vector<float>> nextTokenLogProbabilities(std::span<const int>,
                                                              std::span<const int> emitted) const override {
    // Counted before the refusal below, so unanswered queries show up too.
    ++queries;
    if (!answers) return std::nullopt;
    // e^-30 is about 1e-13, small enough to vanish beside the programmed scores.
    std::vector<float> values(TypoLMScorer::vocabSize, -30.0f);
    const int last = emitted.empty() ? -1 : emitted.back();
    if (const auto it = preferred.find(last); it != preferred.end()) {
      for (const auto& [token, logProb] : it->second) values[token] = logProb;
    }
    return values;
  }
  std::u16string cacheNamespace() const override { return u"fake"; }
  int historyTokenLimit() const override { return history; }
};

struct TypoScorerFixture : ::testing::Test {
  FakeTypoContext context;
  TulmaiTypoGenerationCache cache;
  TulmaiTypoMetricsRecorder metrics;
  TypoGenerationConfig generation = makeTypoGenerationConfig(InputStyle::roman2kana());
  // Declared last because it is built from references to the members above.
  TypoLMScorer scorer{context, cache, &metrics, generation};
  int token(char16_t c) const { return context.encode(std::u16string(1, c))[0]; }
};

TEST_F(TypoScorerFixture, AdvanceSumsTokenLogProbabilitiesAndSharesStates) {
  context.preferred[-1] = {{token(u'コ'), -1.0f}};
  context.preferred[token(u'コ')] = {{token(u'ン'), -0.5f}};
  scorer.preparePrompt(u"");
  const auto a = scorer.advance(cache.lmRootState, u"コン");
  ASSERT_TRUE(a);
  // -1.0 for コ from the root plus -0.5 for ン after コ.
  EXPECT_FLOAT_EQ(a->second, -1.5f);
  EXPECT_EQ(a->first->emittedTokenIDs, (std::vector<int>{token(u'コ'), token(u'ン')}));
  const int asked = context.queries;
  const auto again = scorer.advance(cache.lmRootState, u"コン");
  EXPECT_EQ(again->first, a->first);  // one trie node per emitted path
  EXPECT_EQ(context.queries, asked);
  EXPECT_EQ(metrics.value.lmEvaluationCount, 2);
  // Each walk over コン asks two states, the root and the one after コ. The first walk evaluates both
  // and the second finds both cached, hence four requests, two evaluations and two hits.
  EXPECT_EQ(metrics.value.lmRequestCount, 4);
  EXPECT_EQ(metrics.value.lmCacheHitCount, 2);
  // The empty text stays put without asking the model.
  const auto same = scorer.advance(a->first, u"");
  EXPECT_EQ(same->first, a->first);
  EXPECT_EQ(same->second, 0.0f);
  EXPECT_EQ(context.queries, asked);
  // A model that cannot answer makes the advance fail, and nothing is cached for it.
  context.answers = false;
  // The state after ン has no distribution yet, since advance() asks only the states it leaves. The
  // refusal is not remembered, so the second try queries again.
  EXPECT_FALSE(scorer.advance(a->first, u"ニ"));
  EXPECT_FALSE(scorer.advance(a->first, u"ニ"));
  EXPECT_EQ(context.queries, asked + 2);
}

TEST_F(TypoScorerFixture, FiniteHistoriesShareOneQueryAcrossPromptsAndResets) {
  // No token decides the next distribution, so all states share the entry with the empty history.
  context.history = 0;
  scorer.preparePrompt(u"");
  ASSERT_TRUE(scorer.advance(cache.lmRootState, u"カキク"));
  EXPECT_EQ(context.queries, 1);  // every state has the empty history
  const auto root = cache.lmRootState;
  scorer.preparePrompt(u"");
  // The same left context yields the same prompt, and the trie must survive.
  EXPECT_EQ(cache.lmRootState, root);
  scorer.preparePrompt(u"前");
  EXPECT_NE(cache.lmRootState, root);
  // The new trie has evaluated nothing yet, although the history entry is still held.
  EXPECT_EQ(cache.lmCachedDistributionCount, 0);
  ASSERT_TRUE(scorer.advance(cache.lmRootState, u"カ"));
  EXPECT_EQ(context.queries, 1);  // the finite-history distribution outlives the prompt
  cache.resetLanguageModelCaches();
  ASSERT_TRUE(scorer.advance(cache.lmRootState, u"カ"));
  // This reset also drops the history entries but keeps the prompt tokens, so scoring works
  // without another preparePrompt() and costs one new query.
  EXPECT_EQ(context.queries, 2);
}

TEST_F(TypoScorerFixture, VocabularyChangeResetsTheWholeCacheButANewCacheIsKept) {
  cache.inputTransitionCache[{u"k", Character(u'a')}] = {u"カ", u""};
  scorer.preparePrompt(u"");
  EXPECT_EQ(cache.vocabSize, TypoLMScorer::vocabSize);
  EXPECT_FALSE(cache.inputTransitionCache.empty());
  // Pretends the cache was filled for another vocabulary. The prompt is unchanged, so only the
  // size check can trigger the reset.
  cache.vocabSize = 32000;
  scorer.preparePrompt(u"");
  EXPECT_TRUE(cache.inputTransitionCache.empty());
  EXPECT_EQ(cache.vocabSize, TypoLMScorer::vocabSize);
}

TEST_F(TypoScorerFixture, TopCharactersSkipMultiCharacterTokensAndAreMemoised) {
  // Token 0 is the likeliest but decodes to two characters, so it is passed over. Asking for 2
  // characters holds eight tokens, ids 0 to 7 here, because later ones at -30 are not strictly
  // likelier; カ and キ come out first.
  context.preferred[-1] = {{0, -0.1f}, {token(u'カ'), -0.2f}, {token(u'キ'), -0.3f}, {token(u'ク'), -0.4f}};
  scorer.preparePrompt(u"");
  const auto top = scorer.topCharacters(*cache.lmRootState, 2);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].text(), u"カ");
  EXPECT_EQ(top[1].text(), u"キ");
  ASSERT_TRUE(cache.lmRootState->distribution->topCharacters.contains(2));
  // The rejection is remembered as an empty entry, so the token need not be decoded again.
  EXPECT_FALSE(cache.tokenCharCache.at(0).has_value());
  // Huge counts saturate instead of overflowing the selection size.
  EXPECT_GE(scorer.topCharacters(*cache.lmRootState, std::numeric_limits<int>::max()).size(), 4u);
  context.answers = false;
  // A state without a distribution and a model that refuses give an empty list, not an error.
  EXPECT_TRUE(scorer.topCharacters(*TypoLMScorer::child(*cache.lmRootState, token(u'カ')), 3).empty());
}

TEST_F(TypoScorerFixture, ProxyProbabilityOfPendingKeysSumsTheReachableFirstTokens) {
  context.preferred[-1] = {{token(u'カ'), std::log(0.2f)}, {token(u'キ'), std::log(0.1f)}};
  scorer.preparePrompt(u"");
  scorer.updateInputStyle(InputStyle::roman2kana());
  // "k" leads to カ, キ, ク, ケ, コ (and more); the proxy is the log of their total probability.
  const float proxy = scorer.proxyLogProbability(u"k", *cache.lmRootState);
  // ク, ケ and コ keep the default score of -30, so the expected total is 0.2 + 0.1 plus a negligible
  // rest.
  const float rest = 3 * std::exp(-30.0f);
  EXPECT_NEAR(proxy, std::log(0.3f + rest), 1e-4f);
  EXPECT_EQ(cache.lmRootState->distribution->pendingProxyLogProbs.at(u"k"), proxy);
  EXPECT_EQ(scorer.proxyLogProbability(u"", *cache.lmRootState), 0.0f);
  // Nothing reachable is minus infinity, and never stored.
  EXPECT_EQ(scorer.proxyLogProbability(u"q!", *cache.lmRootState), -std::numeric_limits<float>::infinity());
  EXPECT_FALSE(cache.lmRootState->distribution->pendingProxyLogProbs.contains(u"q!"));
  // Same style again keeps the style caches.
  scorer.updateInputStyle(InputStyle::roman2kana());
  EXPECT_TRUE(cache.pendingFirstTokenIDsCache.contains(u"k"));
  // Only the caches react to the new style; the scorer still holds the generation it was
  // constructed with.
  scorer.updateInputStyle(InputStyle::direct());
  EXPECT_TRUE(cache.pendingFirstTokenIDsCache.empty());
}

// The real n-gram context is uniform: every emitted token costs log(1/6000), whatever came before.
TEST(TypoScorerOverTheNGramContext, UniformModelScoresEveryTokenAlike) {
  std::string why;
  auto tokenizer = TulmTokenizer::load(true, &why);
  ASSERT_TRUE(tokenizer) << why;
  // The typo context below keeps a reference to this object, so it must outlive both context and
  // scorer.
  const NGramContext ngram{CompactNGram(u"", 3, 0.75, *tokenizer), *tokenizer, u"ngram", 2};
  const NGramTypoLanguageModelContext context(ngram);
  TulmaiTypoGenerationCache cache;
  const auto generation = makeTypoGenerationConfig(InputStyle::roman2kana());
  // Metrics are optional: with a null recorder the counters are skipped.
  TypoLMScorer scorer(context, cache, nullptr, generation);
  scorer.preparePrompt(u"今日は");
  EXPECT_FALSE(cache.promptTokenIDs.empty());
  const auto a = scorer.advance(cache.lmRootState, u"コンニチハ");
  const auto b = scorer.advance(cache.lmRootState, u"コンニチワ");
  ASSERT_TRUE(a && b);
  const float perToken = std::log(1.0f / 6000.0f);
  // The number of tokens per text is left to the tokenizer, so the expected sum is taken from the
  // tokens actually emitted.
  EXPECT_NEAR(a->second, perToken * static_cast<float>(a->first->emittedTokenIDs.size()), 1e-3f);
  EXPECT_NEAR(b->second, perToken * static_cast<float>(b->first->emittedTokenIDs.size()), 1e-3f);
  // A history entry is stored only after a model evaluation, which also raises the counter, so the
  // counter cannot fall behind.
  EXPECT_LE(cache.finiteHistoryDistributions.size(), static_cast<size_t>(cache.lmCachedDistributionCount));
  // Where scores tie, no later token displaces an earlier one, so a uniform model leaves the first
  // twelve ids held for a count of 3; at least one must decode to a single character.
  EXPECT_FALSE(scorer.topCharacters(*cache.lmRootState, 3).empty());
}

}  // namespace
}  // namespace typo_lm_scorer_test
}  // namespace kanakanji
