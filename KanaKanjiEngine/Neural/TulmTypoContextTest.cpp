#include "KanaKanjiEngine/Neural/TulmTypoContext.h"

#include <gtest/gtest.h>

#include <cmath>

#include "ConverterUtils/TextEncoding.h"
#include "KanaKanjiEngine/Neural/TulmPrompts.h"
#include "KanaKanjiEngine/Neural/TypoBeamSearch.h"
#include "KanaKanjiEngine/Neural/testdata/FakeRuntimeFixture.h"

namespace kanakanji {
namespace tulm_typo_context_test {
namespace {

ComposingText typedKeys(std::u16string_view keys, const InputStyle& style = InputStyle::roman2kana()) {
  ComposingText t;
  t.insertAtCursorPosition(keys, style);
  return t;
}

ExperimentalTypoCorrectionConfig modelConfig(int beam = 32, int topK = 64, int nBest = 5) {
  return ExperimentalTypoCorrectionConfig({ExperimentalTypoCorrectionConfig::TulmLanguageModel{}}, beam, topK, nBest,
                                          std::nullopt, 1.0f, 1.5f, 1.0f);
}

// The fake model (byte tokens) after the typo prompt: it prefers, byte by byte, the UTF-8 of one
// spelling while what was emitted is a start of it, and then the end; elsewhere every token is alike.
class ModelTypoSearch : public FakeRuntimeTest {
 protected:
  void SetUp() override {
    FakeRuntimeTest::SetUp();
    model = Tulm::shared("/models/a.gguf");
    ASSERT_NE(model->tulmContext(), nullptr);
  }
  void prefer(std::u16string_view spelling) {
    fake->expect(toUtf8(normalizeTulmPrompt(makeTulmTypoCorrectionPrompt(u""))), toUtf8(spelling));
  }
  std::vector<TulmaiTypoCandidate> search(std::u16string_view keys, const ExperimentalTypoCorrectionConfig& config,
                                          const InputStyle& style = InputStyle::roman2kana()) {
    std::lock_guard lock(model->inferenceLock());
    return searches.modelTypoCandidates(*model, u"", typedKeys(keys, style), style, config, cache);
  }
  std::shared_ptr<Tulm> model;
  LanguageModelTypoCorrectionSearches searches;
  TulmaiTypoGenerationCache cache;
};

TEST_F(ModelTypoSearch, TheModelsScoresRankTheCorrections) {
  // The model that prefers コンニチハ pulls the p typed for its neighbour o back.
  prefer(u"コンニチハ");
  const auto preferred = search(u"kpnnnichiha", modelConfig());
  ASSERT_FALSE(preferred.empty());
  EXPECT_EQ(preferred[0].correctedInput, u"konnnichiha");
  EXPECT_EQ(preferred[0].convertedText, u"コンニチハ");
  EXPECT_NEAR(preferred[0].channelCost, 1.0f, 1e-4f);
  EXPECT_EQ(preferred[0].prominence, 1.0f);
  for (size_t i = 1; i < preferred.size(); ++i) EXPECT_LE(preferred[i].score, preferred[i - 1].score);

  // A model without preference charges every byte alike (log 1/259): dropping a key as an extra
  // press saves a kana's three bytes for less than their cost, so short readings lead.
  fake->forgetRules();
  TulmaiTypoGenerationCache fresh;
  std::swap(cache, fresh);
  const auto plain = search(u"kpnnnichiha", modelConfig());
  ASSERT_FALSE(plain.empty());
  EXPECT_NE(plain[0].correctedInput, u"konnnichiha");
  EXPECT_LT(toUtf8(plain[0].convertedText).size(), toUtf8(u"コンニチハ").size());
  for (const auto& c : plain) {
    EXPECT_NEAR(c.lmScore, -std::log(259.0f) * static_cast<float>(toUtf8(c.convertedText).size()), 1e-2f);
  }
}

TEST_F(ModelTypoSearch, DirectKanaAreCorrectedAmongFlickNeighboursThoughNoTokenIsAKana) {
  prefer(u"カキ");
  const auto candidates = search(u"かけ", modelConfig(), InputStyle::direct());
  ASSERT_FALSE(candidates.empty());
  EXPECT_EQ(candidates[0].correctedInput, u"カキ");
}

TEST_F(ModelTypoSearch, AnswersAreSharedThroughTheStateTrieAndCounted) {
  prefer(u"コンニチハ");
  auto config = modelConfig(8, 16, 3);
  config.collectsPerformanceMetrics = true;
  // What an n-gram request left belongs to another model.
  cache.finiteHistoryCacheNamespace = u"/m/lm|n=3|d=0";
  cache.finiteHistoryDistributions[{1, 2}] = std::make_shared<TulmaiTypoLMDistribution>(std::vector<float>(6000, -1.0f));
  cache.vocabSize = 6000;

  const auto first = search(u"kpnnnichiha", config);
  ASSERT_FALSE(first.empty());
  EXPECT_FALSE(cache.finiteHistoryCacheNamespace.has_value());
  EXPECT_TRUE(cache.finiteHistoryDistributions.empty());
  EXPECT_EQ(cache.vocabSize, FakeModelRuntime::vocabularySize);
  const auto& m = cache.lastMetrics;
  EXPECT_EQ(m.inputElementCount, 11);
  EXPECT_GT(m.lmEvaluationCount, 0);
  EXPECT_EQ(m.lmRequestCount, m.lmCacheHitCount + m.lmEvaluationCount);
  EXPECT_EQ(m.lmCacheEntryCount, cache.lmCachedDistributionCount);

  // The same request again finds every answer in the trie: the model is not asked.
  const int decodes = fake->decodeCalls;
  const auto again = search(u"kpnnnichiha", config);
  EXPECT_EQ(fake->decodeCalls, decodes);
  EXPECT_EQ(cache.lastMetrics.lmEvaluationCount, 0);
  ASSERT_EQ(again.size(), first.size());
  EXPECT_EQ(again[0], first[0]);

  // Without metrics the counts of the earlier request are gone.
  search(u"kpnnnichiha", modelConfig(8, 16, 3));
  EXPECT_EQ(cache.lastMetrics, TulmaiTypoGenerationMetrics{});
}

TEST_F(ModelTypoSearch, ATokenHoldingPartOfAKanaDecodesToNothing) {
  const TulmTypoLanguageModelContext lm(*model->tulmContext(), u"tulm");
  const auto ka = lm.encode(u"カ");
  ASSERT_EQ(ka.size(), 3u);  // the fake's tokens are bytes
  EXPECT_EQ(lm.decode(ka), u"カ");
  EXPECT_EQ(lm.decode({ka[0]}), u"");
  EXPECT_EQ(lm.decode(lm.encode(u"k")), u"k");
  EXPECT_EQ(lm.encodePrompt(u"a").front(), FakeModelRuntime::bos);
  EXPECT_EQ(lm.vocabularySize(), FakeModelRuntime::vocabularySize);
}

TEST_F(ModelTypoSearch, AModelWithoutAnInferenceContextGivesNoCandidates) {
  fake->contextFails = true;
  const auto handle = std::make_shared<Tulm>("/models/b.gguf");
  ASSERT_EQ(handle->tulmContext(), nullptr);
  std::lock_guard lock(handle->inferenceLock());
  EXPECT_TRUE(searches.modelTypoCandidates(*handle, u"", typedKeys(u"ka"), InputStyle::roman2kana(), modelConfig(), cache)
                  .empty());
}

}  // namespace
}  // namespace tulm_typo_context_test
}  // namespace kanakanji
