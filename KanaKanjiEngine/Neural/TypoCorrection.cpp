/*
 * Computes hashes for the typo-correction records and manages the lifetime of the session cache.
 * Each hash feeds its fields in a fixed order into one running state. The cache side clears either
 * everything or only what the language model produced, and copies a request's counters out at its
 * end.
 */
#include "KanaKanjiEngine/Neural/TypoCorrection.h"

#include <bit>
#include <cstdint>
#include <functional>

namespace kanakanji {

namespace {

struct TypoRecordHasher {
  std::size_t state = 0xcbf29ce484222325ULL;
  void feed(std::uint64_t v) { state = (state ^ v) * 0x100000001b3ULL + (state >> 29); }
  void feed(const std::u16string& text) {
    // The length goes in ahead of the content hash, as a separate value.
    feed(static_cast<std::uint64_t>(text.size()));
    feed(std::hash<std::u16string>{}(text));
  }
  void feedInt(long long v) { feed(static_cast<std::uint64_t>(v)); }
  void feedFloat(float v) { feed(v == 0.0f ? 0u : std::bit_cast<std::uint32_t>(v)); }
  void feedDouble(double v) { feed(v == 0.0 ? 0u : std::bit_cast<std::uint64_t>(v)); }
};

// The leading 1 or 0 tells the alternatives apart; only the n-gram model has fields to add.
void typoFeedModel(TypoRecordHasher& h, const ExperimentalTypoCorrectionConfig::LanguageModel& model) {
  if (const auto* ngram = std::get_if<ExperimentalTypoCorrectionConfig::NGramLanguageModel>(&model)) {
    h.feedInt(1);
    h.feed(ngram->prefix);
    h.feedInt(ngram->n);
    h.feedDouble(ngram->d);
  } else {
    h.feedInt(0);
  }
}

}  // namespace

std::size_t typoHashValue(const ExperimentalTypoCorrectionConfig::LanguageModel& model) {
  TypoRecordHasher h;
  typoFeedModel(h, model);
  return h.state;
}

std::size_t typoHashValue(const ExperimentalTypoCorrectionConfig& c) {
  TypoRecordHasher h;
  typoFeedModel(h, c.languageModel);
  h.feedInt(c.beamSize);
  h.feedInt(c.topK);
  h.feedInt(c.nBest);
  // The flag separates an unset limit, fed as 0, from a limit of zero, fed as 1 and then 0.
  h.feedInt(c.maxSteps ? 1 : 0);
  if (c.maxSteps) h.feedInt(*c.maxSteps);
  h.feedFloat(c.alpha);
  h.feedFloat(c.beta);
  h.feedFloat(c.gamma);
  h.feedInt(c.collectsPerformanceMetrics);
  h.feedInt(c.usesIncrementalCheckpoint);
  return h.state;
}

std::size_t typoHashValue(const TulmaiTypoCandidate& c) {
  TypoRecordHasher h;
  h.feed(c.correctedInput);
  h.feed(c.convertedText);
  h.feedFloat(c.score);
  h.feedFloat(c.lmScore);
  h.feedFloat(c.channelCost);
  h.feedFloat(c.prominence);
  return h.state;
}

std::size_t typoHashValue(const TulmaiTypoGeneratorState& s) {
  TypoRecordHasher h;
  h.feed(s.pending);
  h.feedInt(s.prevInputPiece ? 1 : 0);
  if (s.prevInputPiece) h.feed(static_cast<std::uint64_t>(s.prevInputPiece->hash()));
  h.feedFloat(s.proxyLogp);
  return h.state;
}

void TulmaiTypoGenerationCache::reset() {
  prompt.clear();
  promptTokenIDs.clear();
  vocabSize = 0;
  cachedInputStyle.reset();
  inputTransitionCache.clear();
  // The qualified name bypasses virtual dispatch, so an override in a derived cache does not run
  // from here.
  TulmaiTypoGenerationCache::resetLanguageModelCaches();
}

void TulmaiTypoGenerationCache::resetLanguageModelCaches() {
  // A new root replaces the old one, so nodes still held by hypotheses elsewhere stay valid.
  lmRootState = std::make_shared<TulmaiTypoLMState>();
  lmCachedDistributionCount = 0;
  encodeCache.clear();
  tokenCharCache.clear();
  pendingFirstTokenIDsCache.clear();
  finiteHistoryCacheNamespace.reset();
  finiteHistoryDistributions.clear();
  // The checkpoint's beam points into the old trie and carries scores from the old model, so it
  // must go too.
  incrementalCheckpoint.reset();
}

void TulmaiTypoGenerationCache::recordMetrics(TulmaiTypoMetricsRecorder* recorder) {
  // Without a recorder the previous metrics stay in place.
  if (!recorder) return;
  recorder->value.lmCacheEntryCount = finiteHistoryCacheNamespace
                                          ? static_cast<int>(finiteHistoryDistributions.size())
                                          : lmCachedDistributionCount;
  lastMetrics = recorder->value;
}

}  // namespace kanakanji
