/*
 * Checks how model handles are shared, loaded and used, mostly against a fake runtime that records
 * loads, live contexts and decoded tokens. The sharing tests rest on a cache that keeps one handle
 * at a time, so what stays alive depends on both that entry and the local pointers. The remaining
 * tests cover greedy decoding, the placeholder runtime's error, the thread-count rule and the file
 * URL.
 */
#include "KanaKanjiEngine/Neural/Tulm.h"

#include <gtest/gtest.h>

#include "KanaKanjiEngine/Neural/PlaceholderModelRuntime.h"
#include "KanaKanjiEngine/Neural/testdata/FakeRuntimeFixture.h"

namespace kanakanji {
namespace tulm_handle_test {
namespace {

using TulmSharing = FakeRuntimeTest;

TEST_F(TulmSharing, OneHandleAndOneLoadPerModelFile) {
  auto a = Tulm::shared("/models/a.gguf");
  auto again = Tulm::shared("/models/a.gguf");
  EXPECT_EQ(a.get(), again.get());
  EXPECT_EQ(fake->loadCalls, std::vector<std::string>{"/models/a.gguf"});
  EXPECT_EQ(fake->backendInits, 1);
  ASSERT_TRUE(a->tulmContext());
  // Evaluation and prediction need sequences of their own, or one would overwrite the tokens
  // cached for the other.
  EXPECT_NE(TulmContext::evalSeqId, TulmContext::inputPredictionSeqId);
}

TEST_F(TulmSharing, ASecondFileReplacesTheFirstWhoseHandleStaysAliveWithItsUser) {
  auto a = Tulm::shared("/models/a.gguf");
  auto b = Tulm::shared("/models/b.gguf");
  EXPECT_NE(a.get(), b.get());
  EXPECT_EQ(fake->liveContexts.size(), 2u);  // a still in use here
  // The old handle is still alive in a, but the lookup sees only the cached entry, which is b.
  // This call also pushes b out of the cache.
  auto aAgain = Tulm::shared("/models/a.gguf");
  EXPECT_NE(aAgain.get(), a.get());  // the cache held only b: a new handle, a new load
  EXPECT_EQ(fake->loadCalls, (std::vector<std::string>{"/models/a.gguf", "/models/b.gguf", "/models/a.gguf"}));
  a.reset();
  b.reset();
  EXPECT_EQ(fake->liveContexts.size(), 1u);  // a's old context went with its last user; b's with the cache entry
}

TEST_F(TulmSharing, AFailedLoadStoresNothingSoALaterLoadCanSucceed) {
  try {
    Tulm::shared("/models/missing.gguf");
    ADD_FAILURE() << "loaded a missing model";
  } catch (const TulmLoadError& e) {
    EXPECT_EQ(std::string(e.what()), "the fake has no model at /models/missing.gguf");
  }
  // The same path now loads. Two recorded load calls show that the second request reached the
  // runtime instead of repeating a remembered failure.
  fake->loadablePaths.insert("/models/missing.gguf");
  EXPECT_TRUE(Tulm::shared("/models/missing.gguf"));
  EXPECT_EQ(fake->loadCalls.size(), 2u);
}

TEST_F(TulmSharing, AHandleWithoutAContextAnswersItsEmptyResults) {
  // The model file still loads and only the context is missing, so shared returns a handle and
  // does not throw. Each call on it must then cope with the null context.
  fake->contextFails = true;
  auto handle = Tulm::shared("/models/a.gguf");
  EXPECT_EQ(handle->tulmContext(), nullptr);
  EXPECT_EQ(handle->pureGreedyDecoding(u"あ", 5), u"");
  TulmaiMemoizationCache caches;
  const Candidate c(u"亜", 0, ComposingCount::inputCount(1), 501, {}, {}, true, true);
  EXPECT_EQ(handle->evaluateCandidateWithModel(u"あ", std::nullopt, {c}, false, {}, std::nullopt,
                                               ConvertRequestOptions::TulmaiVersionDependentMode::makeV3({}), caches),
            CandidateEvaluationResult::error());
}

TEST(TulmPlaceholder, EveryLoadFailsNamingThePath) {
  // A plain TEST without the fixture, so the shared handle cache and the runtime have to be set up
  // here by hand.
  SharedTulmCache::resetForTesting();
  installModelRuntime(nullptr);  // the product's runtime
  try {
    Tulm::shared("/no/such/model.gguf");
    ADD_FAILURE() << "the placeholder loaded a model";
  } catch (const TulmLoadError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot load the model file /no/such/model.gguf: this build has no model runtime");
  }
}

TEST_F(TulmSharing, GreedyDecodingFollowsTheModelAndReusesTheCachedPrefix) {
  auto handle = Tulm::shared("/models/a.gguf");
  // The sequence starts as the single token of "a". Lengths 1, 2 and 3 answer x and length 4
  // answers the end token, which gives xxx well before the limit of 10.
  fake->script = [](const std::vector<int32_t>& seq) -> std::optional<int32_t> {
    return seq.size() < 4 ? std::optional<int32_t>(FakeModelRuntime::byteToken('x')) : FakeModelRuntime::eos;
  };
  const int before = fake->decodedTokens;
  EXPECT_EQ(handle->pureGreedyDecoding(u"a", 10), u"xxx");
  // One token of input, then one new token per step: the cached prefix is never decoded again.
  EXPECT_EQ(fake->decodedTokens - before, 4);
  EXPECT_EQ(fake->positionMismatches, 0);
}

// A performance count is used when it lies between 1 and the active count; 0, -1 and 5 of 4 are
// ignored. The other rows agree with three quarters of the active count, rounded up and held
// between 1 and 8: 3 gives 2.25 and so 3, 16 gives 12 and so 8.
TEST(TulmThreads, ThreadCountRule) {
  const struct {
    int active;
    std::optional<int32_t> performance;
    int expected;
  } cases[] = {
      {10, 6, 6}, {8, std::nullopt, 6}, {4, std::nullopt, 3}, {2, std::nullopt, 2}, {16, 0, 8},
      {1, std::nullopt, 1}, {0, std::nullopt, 1}, {4, 5, 3}, {6, 6, 6}, {3, -1, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(inferenceThreadCount(c.active, c.performance), c.expected) << c.active;
  }
  EXPECT_GE(inferenceThreadCount(), 1);
  EXPECT_LE(inferenceThreadCount(), 8);
}

TEST(TulmURL, AbsoluteStringOfAModelFile) {
  // The space is percent-encoded while the slashes stay, and the path's own leading slash makes
  // the third one after the scheme.
  EXPECT_EQ(tulmURLAbsoluteString("/models/a b.gguf"), "file:///models/a%20b.gguf");
}

}  // namespace
}  // namespace tulm_handle_test
}  // namespace kanakanji
