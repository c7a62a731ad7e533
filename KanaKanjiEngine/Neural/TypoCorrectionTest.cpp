/*
 * Pins down the value semantics of the typo search's records and the reset rules of its generation
 * cache. The first tests build configurations, candidates, hypotheses and states that differ in
 * one chosen respect and check equality, ordering and hashing. The later ones share a fixture
 * whose fill() populates the cache, so that each reset can be checked for what it drops and what
 * it keeps. The last test follows how the cache picks the entry count it reports.
 */
#include "KanaKanjiEngine/Neural/TypoCorrection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kanakanji {
namespace typo_correction_records_test {
namespace {

using Config = ExperimentalTypoCorrectionConfig;

Config ngramConfig(int n = 3, float alpha = 1) {
  return Config({Config::NGramLanguageModel{u"/m/lm", n, 0.5}}, 8, 16, 4, std::nullopt, alpha, 1, 1);
}

TEST(TypoCorrectionConfig, SizesBelowOneAreRaisedAndTheRestIsStoredAsGiven) {
  const struct {
    int beam, topK, nBest;
    // The first two rows mix zero, negative and smallest-int sizes, which all come out as 1; the
    // third is in range and must pass through unchanged. The smallest int is written as a
    // subtraction because 2147483648 does not fit in an int literal.
    int wantBeam, wantTopK, wantNBest;
  } cases[] = {{0, -3, 1, 1, 1, 1}, {-2147483647 - 1, 0, -1, 1, 1, 1}, {32, 64, 5, 32, 64, 5}};
  for (const auto& c : cases) {
    const Config config({Config::TulmLanguageModel{}}, c.beam, c.topK, c.nBest, -4, -1.5f, 0, -2);
    EXPECT_EQ(config.beamSize, c.wantBeam);
    EXPECT_EQ(config.topK, c.wantTopK);
    EXPECT_EQ(config.nBest, c.wantNBest);
    // Only the three sizes have a lower bound: a negative step bound and a negative alpha are
    // kept.
    EXPECT_EQ(config.maxSteps, -4);
    EXPECT_EQ(config.alpha, -1.5f);
    EXPECT_FALSE(config.collectsPerformanceMetrics);
    EXPECT_TRUE(config.usesIncrementalCheckpoint);
  }
}

TEST(TypoCorrectionConfig, EqualityAndHashingGoFieldByField) {
  const Config base = ngramConfig();
  Config noCheckpoint = base;
  noCheckpoint.usesIncrementalCheckpoint = false;
  Config withSteps = base;
  // Zero is a real bound, so it must not be confused with the absent one in base.
  withSteps.maxSteps = 0;
  Config negativeZero = ngramConfig(3, 0.0f);
  Config positiveZero = ngramConfig(3, -0.0f);
  const Config tulm({Config::TulmLanguageModel{}}, 8, 16, 4, std::nullopt, 1, 1, 1);

  EXPECT_EQ(base, ngramConfig());
  EXPECT_EQ(std::hash<Config>{}(base), std::hash<Config>{}(ngramConfig()));
  EXPECT_NE(base, noCheckpoint);
  EXPECT_NE(base, withSteps);  // an absent bound equals only an absent one
  EXPECT_NE(base, tulm);
  // Order 0 and 1 resolve to the same files but are different configurations.
  EXPECT_NE(ngramConfig(0), ngramConfig(1));
  EXPECT_EQ(negativeZero, positiveZero);
  // 0.0f and -0.0f compare equal although their bits differ. The hash must therefore fold them, or
  // equal configurations could land in different buckets of a hashed container.
  EXPECT_EQ(std::hash<Config>{}(negativeZero), std::hash<Config>{}(positiveZero));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // NaN is unequal to itself, so a configuration holding one does not match even an identically
  // built one.
  EXPECT_FALSE(ngramConfig(3, nan) == ngramConfig(3, nan));
  EXPECT_EQ(typoHashValue(Config::LanguageModel{Config::TulmLanguageModel{}}),
            typoHashValue(tulm.languageModel));
  // Unequal values may in general share a hash; this expects only that these two do not collide.
  EXPECT_NE(typoHashValue(base.languageModel), typoHashValue(tulm.languageModel));
}

TEST(TypoCorrectionCandidate, EqualityAndHashingCoverEveryField) {
  const TulmaiTypoCandidate a{u"konnichiha", u"コンニチハ", -3, -2, 1, 1};
  TulmaiTypoCandidate b = a;
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<TulmaiTypoCandidate>{}(a), std::hash<TulmaiTypoCandidate>{}(b));
  b.prominence = 0.5f;
  EXPECT_NE(a, b);
  // Start again from a, so that the next inequality can come from convertedText alone.
  b = a;
  b.convertedText = u"コンニチワ";
  EXPECT_NE(a, b);
  TulmaiTypoGenerationMetrics m;
  EXPECT_EQ(m, TulmaiTypoGenerationMetrics{});
  m.lmCacheEntryCount = 1;
  EXPECT_NE(m, TulmaiTypoGenerationMetrics{});
}

TEST(TypoSearchRecords, OrderingsLookAtTheScoreAloneAndStatesFoldSignedZero) {
  auto root = std::make_shared<TulmaiTypoLMState>();
  TulmaiTypoHypothesis a = TulmaiTypoHypothesis::initial(root);
  TulmaiTypoHypothesis b = a;
  // The hypotheses now differ, yet the scored pairs below still compare equal because their scores
  // do.
  b.correctedInput = u"ka";
  const TulmaiTypoScoredHypothesis sa{a, -1.0f}, sb{b, -1.0f}, better{b, -0.5f};
  EXPECT_TRUE(sa == sb);
  EXPECT_FALSE(sa < sb);
  EXPECT_FALSE(sb < sa);
  EXPECT_TRUE(sa < better);

  const TulmaiTypoTokenLogProb t1{1, -2.0f}, t2{2, -2.0f};
  EXPECT_FALSE(t1 < t2);
  EXPECT_FALSE(t2 < t1);
  // Unlike scored hypotheses, tokens with the same score tie in the ordering but stay unequal,
  // since equality also looks at the token id.
  EXPECT_NE(t1, t2);

  const TulmaiTypoGeneratorState zero{u"k", std::nullopt, 0.0f}, minusZero{u"k", std::nullopt, -0.0f};
  EXPECT_EQ(zero, minusZero);
  EXPECT_EQ(std::hash<TulmaiTypoGeneratorState>{}(zero), std::hash<TulmaiTypoGeneratorState>{}(minusZero));
  const TulmaiTypoGeneratorState nanState{u"k", std::nullopt, std::numeric_limits<float>::quiet_NaN()};
  EXPECT_FALSE(nanState == nanState);
  // A separator as the second member is distinct from having none, even with the same text and
  // score.
  const TulmaiTypoGeneratorState separated{u"k", InputPiece::compositionSeparator(), 0.0f};
  EXPECT_NE(zero, separated);

  // The start of every search.
  EXPECT_EQ(a.emittedLMState, root);
  // Nothing is consumed or emitted at the start, but a generator state is already present, with
  // empty text and score zero.
  EXPECT_EQ(a.j, 0);
  EXPECT_FALSE(a.prevEmittedChar.has_value());
  ASSERT_TRUE(a.generatorState.has_value());
  EXPECT_EQ(*a.generatorState, (TulmaiTypoGeneratorState{u"", std::nullopt, 0.0f}));
}

struct TypoCacheFixture : ::testing::Test {
  TulmaiTypoGenerationCache cache;
  const TulmaiTypoInputTransitionKey key{u"k", Character(u'a')};

  // A cache as a search of the roman-to-kana style with an n-gram model leaves it.
  void fill() {
    cache.prompt = u"prompt";
    cache.promptTokenIDs = {1, 2};
    cache.vocabSize = 6;
    // One entry for each of the six tokens in vocabSize; -1.8 is roughly log(1/6), a uniform
    // model.
    auto distribution = std::make_shared<TulmaiTypoLMDistribution>(std::vector<float>(6, -1.8f));
    cache.lmRootState->distribution = distribution;
    cache.lmRootState->children[3] = std::make_shared<TulmaiTypoLMState>(std::vector<int>{3});
    cache.lmCachedDistributionCount = 1;
    cache.encodeCache[u"カ"] = {3};
    cache.tokenCharCache[3] = Character(u'カ');
    cache.cachedInputStyle = InputStyle::roman2kana();
    cache.inputTransitionCache[key] = {u"カ", u""};
    cache.pendingFirstTokenIDsCache[u"k"] = {3};
    cache.finiteHistoryCacheNamespace = u"ngram:/m/lm:3";
    // The same distribution object hangs off the root and is filed under the history {1, 2}, which
    // is the prompt's tokens with nothing emitted. A reset has to release both routes to it.
    cache.finiteHistoryDistributions[{1, 2}] = distribution;
    // The checkpoint's hypothesis shares ownership of the root state, so a leftover checkpoint
    // would keep the old trie in use.
    cache.incrementalCheckpoint = TulmaiTypoIncrementalCheckpoint{u"prompt", InputStyle::roman2kana(), ngramConfig(), {}, {},
                                                                  {TulmaiTypoHypothesis::initial(cache.lmRootState)}, 1};
    cache.lastMetrics.stepCount = 9;
  }
  // The outcome both resets have in common. The root state must still exist afterwards, only
  // without children or distribution, and the metrics of the last run survive.
  void expectLanguageModelSideCleared() {
    EXPECT_TRUE(cache.lmRootState->children.empty());
    EXPECT_FALSE(cache.lmRootState->distribution);
    EXPECT_EQ(cache.lmCachedDistributionCount, 0);
    EXPECT_TRUE(cache.encodeCache.empty());
    EXPECT_TRUE(cache.tokenCharCache.empty());
    EXPECT_TRUE(cache.pendingFirstTokenIDsCache.empty());
    EXPECT_FALSE(cache.finiteHistoryCacheNamespace.has_value());
    EXPECT_TRUE(cache.finiteHistoryDistributions.empty());
    EXPECT_FALSE(cache.incrementalCheckpoint.has_value());
    EXPECT_EQ(cache.lastMetrics.stepCount, 9);
  }
};

TEST_F(TypoCacheFixture, LanguageModelResetKeepsThePromptAndTheInputTransitions) {
  fill();
  cache.resetLanguageModelCaches();
  expectLanguageModelSideCleared();
  EXPECT_EQ(cache.prompt, u"prompt");
  EXPECT_EQ(cache.promptTokenIDs, (std::vector<int>{1, 2}));
  EXPECT_EQ(cache.vocabSize, 6);
  EXPECT_EQ(cache.cachedInputStyle, InputStyle::roman2kana());
  // Transitions follow from the input style and not from the model, so they stay; the pending
  // first tokens hold token ids and go with the model's side.
  ASSERT_TRUE(cache.inputTransitionCache.contains(key));
  EXPECT_EQ(cache.inputTransitionCache.at(key), (TulmaiTypoInputTransitionValue{u"カ", u""}));
}

TEST_F(TypoCacheFixture, FullResetDropsEverythingButTheLastMetrics) {
  fill();
  cache.reset();
  expectLanguageModelSideCleared();
  EXPECT_TRUE(cache.prompt.empty());
  EXPECT_TRUE(cache.promptTokenIDs.empty());
  EXPECT_EQ(cache.vocabSize, 0);
  EXPECT_FALSE(cache.cachedInputStyle.has_value());
  EXPECT_FALSE(cache.inputTransitionCache.contains(key));
}

TEST_F(TypoCacheFixture, RecordedMetricsCountTheDistributionsOfTheActiveSide) {
  TulmaiTypoMetricsRecorder recorder;
  // A deliberately wrong count: recordMetrics must replace it with the cache's own figure while
  // copying stepCount as it is.
  recorder.value.lmCacheEntryCount = 7;
  recorder.value.stepCount = 4;
  cache.recordMetrics(&recorder);
  EXPECT_EQ(cache.lastMetrics.lmCacheEntryCount, 0);  // nothing cached yet
  EXPECT_EQ(cache.lastMetrics.stepCount, 4);

  cache.finiteHistoryCacheNamespace = u"ngram";
  cache.lmCachedDistributionCount = 5;  // the trie side does not count while a namespace is set
  for (int i = 0; i < 3; ++i) {
    // Three different one-token histories give three entries, against the 5 set for the trie side.
    cache.finiteHistoryDistributions[{i}] = std::make_shared<TulmaiTypoLMDistribution>(std::vector<float>{0});
  }
  cache.recordMetrics(&recorder);
  EXPECT_EQ(cache.lastMetrics.lmCacheEntryCount, 3);

  cache.finiteHistoryCacheNamespace.reset();
  cache.recordMetrics(&recorder);
  // With the namespace gone the trie counter is reported again, although the three history entries
  // are still there.
  EXPECT_EQ(cache.lastMetrics.lmCacheEntryCount, 5);

  const auto before = cache.lastMetrics;
  // Without a recorder there is nothing to copy, and the previous metrics must stay.
  cache.recordMetrics(nullptr);
  EXPECT_EQ(cache.lastMetrics, before);
}

}  // namespace
}  // namespace typo_correction_records_test
}  // namespace kanakanji
