// The request and result records of the language-model typo correction, the per-session cache its
// searches keep, and the seam through which the converter reaches the searches. Until the searches
// are built, the default answers every request with no candidates.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "CompactNGram/NGramCache.h"
#include "CompactNGram/NGramContext.h"
#include "KanaKanjiEngine/Composition/ComposingText.h"
#include "KanaKanjiEngine/Composition/InputPiece.h"
#include "KanaKanjiEngine/Composition/InputStyle.h"

namespace kanakanji {

class Tulm;

struct ExperimentalTypoCorrectionConfig {
  struct NGramLanguageModel {
    std::u16string prefix;
    int n = 5;
    double d = 0.75;
    friend bool operator==(const NGramLanguageModel&, const NGramLanguageModel&) = default;
  };
  struct TulmLanguageModel {
    friend bool operator==(const TulmLanguageModel&, const TulmLanguageModel&) = default;
  };
  using LanguageModel = std::variant<TulmLanguageModel, NGramLanguageModel>;

  // Beam size, top-k and n-best below 1 are raised to 1.
  ExperimentalTypoCorrectionConfig(LanguageModel languageModel, int beamSize, int topK, int nBest,
                                   std::optional<int> maxSteps, float alpha, float beta, float gamma)
      : languageModel(std::move(languageModel)), beamSize(beamSize < 1 ? 1 : beamSize), topK(topK < 1 ? 1 : topK),
        nBest(nBest < 1 ? 1 : nBest), maxSteps(maxSteps), alpha(alpha), beta(beta), gamma(gamma) {}

  LanguageModel languageModel;
  int beamSize;
  int topK;
  int nBest;
  std::optional<int> maxSteps;
  float alpha;
  float beta;
  float gamma;
  bool collectsPerformanceMetrics = false;
  bool usesIncrementalCheckpoint = true;
  friend bool operator==(const ExperimentalTypoCorrectionConfig&, const ExperimentalTypoCorrectionConfig&) = default;
};

struct TulmaiTypoCandidate {
  std::u16string correctedInput;
  std::u16string convertedText;
  float score = 0;
  float lmScore = 0;
  float channelCost = 0;
  float prominence = 0;
  friend bool operator==(const TulmaiTypoCandidate&, const TulmaiTypoCandidate&) = default;
};

// Counters a search collects when its configuration asks for them; all start at 0.
struct TulmaiTypoGenerationMetrics {
  int inputElementCount = 0;
  int stepCount = 0;
  int peakBeamSize = 0;
  int expandedHypothesisCount = 0;
  int beamPrunedHypothesisCount = 0;
  int upperBoundPrunedHypothesisCount = 0;
  int lmRequestCount = 0;
  int lmCacheHitCount = 0;
  int lmEvaluationCount = 0;
  int lmCacheEntryCount = 0;
  friend bool operator==(const TulmaiTypoGenerationMetrics&, const TulmaiTypoGenerationMetrics&) = default;
};

// One per request that collects metrics; every counting component holds the same recorder so that
// all counts of the request land in one value.
struct TulmaiTypoMetricsRecorder {
  TulmaiTypoGenerationMetrics value;
};

// Field-by-field hashes in declaration order; floats hash their bit pattern with -0 as 0, so that
// values equal under == hash alike.
std::size_t typoHashValue(const ExperimentalTypoCorrectionConfig::LanguageModel& model);
std::size_t typoHashValue(const ExperimentalTypoCorrectionConfig& config);
std::size_t typoHashValue(const TulmaiTypoCandidate& candidate);

// A next-token distribution (natural logs, index = token id) with what was derived from it.
struct TulmaiTypoLMDistribution {
  explicit TulmaiTypoLMDistribution(std::vector<float> nextLogProbs) : nextLogProbs(std::move(nextLogProbs)) {}
  const std::vector<float> nextLogProbs;
  std::unordered_map<std::u16string, float> pendingProxyLogProbs;
  std::unordered_map<int, std::vector<Character>> topCharacters;
};

// A node of the trie of tokens emitted after the prompt. Hypotheses that emitted the same tokens
// share the node, so each language-model query happens once per path.
struct TulmaiTypoLMState {
  TulmaiTypoLMState() = default;
  explicit TulmaiTypoLMState(std::vector<int> emittedTokenIDs) : emittedTokenIDs(std::move(emittedTokenIDs)) {}
  const std::vector<int> emittedTokenIDs{};
  std::shared_ptr<TulmaiTypoLMDistribution> distribution;
  std::unordered_map<int, std::shared_ptr<TulmaiTypoLMState>> children;
};

// The input-table state of a hypothesis: keys typed but not yet converted.
struct TulmaiTypoGeneratorState {
  std::u16string pending;
  std::optional<InputPiece> prevInputPiece;
  float proxyLogp = 0;
  friend bool operator==(const TulmaiTypoGeneratorState&, const TulmaiTypoGeneratorState&) = default;
};
std::size_t typoHashValue(const TulmaiTypoGeneratorState& state);

struct TulmaiTypoHypothesis {
  std::u16string correctedInput;
  std::u16string emittedText;
  std::shared_ptr<TulmaiTypoLMState> emittedLMState;
  int j = 0;
  std::optional<Character> prevEmittedChar;
  float score = 0;
  float lmScore = 0;
  float channelCost = 0;
  // A hypothesis without one is finished and not expanded further.
  std::optional<TulmaiTypoGeneratorState> generatorState;

  // Where every search starts: nothing consumed or emitted, at the given root state.
  static TulmaiTypoHypothesis initial(std::shared_ptr<TulmaiTypoLMState> root) {
    TulmaiTypoHypothesis h;
    h.emittedLMState = std::move(root);
    h.generatorState = TulmaiTypoGeneratorState{};
    return h;
  }
};

// Ordered and compared by score alone, so stable sorts keep the insertion order of ties.
struct TulmaiTypoScoredHypothesis {
  TulmaiTypoHypothesis hypothesis;
  float score = 0;
  friend bool operator<(const TulmaiTypoScoredHypothesis& a, const TulmaiTypoScoredHypothesis& b) {
    return a.score < b.score;
  }
  friend bool operator==(const TulmaiTypoScoredHypothesis& a, const TulmaiTypoScoredHypothesis& b) {
    return a.score == b.score;
  }
};

// An expansion whose language-model scoring waits until it is known whether it can still enter the beam.
struct TulmaiTypoDeferredRequest {
  int parentIndex = 0;
  std::u16string correctedAppend;
  int observedCount = 1;
  float channelAdd = 0;
  std::u16string emitted;
  std::u16string pending;
  InputPiece lastInputPiece = InputPiece::compositionSeparator();
  float upperBoundScore = 0;
};

// Ordered by probability alone; equal only with the same token too.
struct TulmaiTypoTokenLogProb {
  int token = 0;
  float logProb = 0;
  friend bool operator<(const TulmaiTypoTokenLogProb& a, const TulmaiTypoTokenLogProb& b) { return a.logProb < b.logProb; }
  friend bool operator==(const TulmaiTypoTokenLogProb&, const TulmaiTypoTokenLogProb&) = default;
};

struct TulmaiTypoInputTransitionKey {
  std::u16string pending;
  Character newCharacter;
  friend bool operator==(const TulmaiTypoInputTransitionKey&, const TulmaiTypoInputTransitionKey&) = default;
};
struct TulmaiTypoInputTransitionKeyHash {
  std::size_t operator()(const TulmaiTypoInputTransitionKey& k) const {
    return std::hash<std::u16string>{}(k.pending) * 31u + CharacterHash{}(k.newCharacter);
  }
};
struct TulmaiTypoInputTransitionValue {
  std::u16string emitted;
  std::u16string pending;
  friend bool operator==(const TulmaiTypoInputTransitionValue&, const TulmaiTypoInputTransitionValue&) = default;
};

// What a later search of the same session needs to resume instead of starting over.
struct TulmaiTypoIncrementalCheckpoint {
  std::u16string prompt;
  InputStyle inputStyle = InputStyle::direct();
  ExperimentalTypoCorrectionConfig config;
  std::vector<InputPiece> observedInputPieces;
  std::vector<Character> observedCharacters;
  std::vector<TulmaiTypoHypothesis> beam;
  int completedStepCount = 0;
};

// What the typo searches of one conversion session keep between requests, so that a request after
// one more typed key costs only the new work. Not safe for concurrent use: requests of one session
// must not overlap.
class TulmaiTypoGenerationCache {
 public:
  TulmaiTypoGenerationCache() = default;
  virtual ~TulmaiTypoGenerationCache() = default;

  // Everything back to its start value except the last metrics (for a change of vocabulary size).
  void reset();
  // Drops what depends on the language-model context (for another model or namespace); the prompt,
  // vocabulary size, input style, input transitions and last metrics stay.
  virtual void resetLanguageModelCaches();
  // Leaves the recorder's counts as the last metrics, with the number of cached distributions.
  void recordMetrics(TulmaiTypoMetricsRecorder* recorder);

  std::u16string prompt;
  std::vector<int> promptTokenIDs;
  int vocabSize = 0;
  std::shared_ptr<TulmaiTypoLMState> lmRootState = std::make_shared<TulmaiTypoLMState>();
  int lmCachedDistributionCount = 0;
  std::unordered_map<std::u16string, std::vector<int>> encodeCache;
  std::unordered_map<int, std::optional<Character>> tokenCharCache;
  std::optional<InputStyle> cachedInputStyle;
  std::unordered_map<TulmaiTypoInputTransitionKey, TulmaiTypoInputTransitionValue, TulmaiTypoInputTransitionKeyHash>
      inputTransitionCache;
  std::unordered_map<std::u16string, std::vector<int>> pendingFirstTokenIDsCache;
  std::optional<std::u16string> finiteHistoryCacheNamespace;
  // Keyed by the whole token history (prompt included), so entries stay valid across prompts.
  std::map<std::vector<int>, std::shared_ptr<TulmaiTypoLMDistribution>> finiteHistoryDistributions;
  std::optional<TulmaiTypoIncrementalCheckpoint> incrementalCheckpoint;
  TulmaiTypoGenerationMetrics lastMetrics;
};

// The searches behind the converter's typo correction. The default has none and answers no
// candidates, which is the answer the converter gives without a usable model.
class TypoCorrectionSearches {
 public:
  virtual ~TypoCorrectionSearches() = default;
  virtual std::unique_ptr<TulmaiTypoGenerationCache> makeSessionCache() {
    return std::make_unique<TulmaiTypoGenerationCache>();
  }
  virtual std::vector<TulmaiTypoCandidate> ngramTypoCandidates(const NGramContext& context,
                                                               std::u16string_view leftSideContext,
                                                               const ComposingText& composingText,
                                                               const InputStyle& inputStyle,
                                                               const ExperimentalTypoCorrectionConfig& config,
                                                               TulmaiTypoGenerationCache& cache) {
    (void)context, (void)leftSideContext, (void)composingText, (void)inputStyle, (void)config, (void)cache;
    return {};
  }
  // Called with the model's inference lock held and an inference context at hand.
  virtual std::vector<TulmaiTypoCandidate> modelTypoCandidates(Tulm& model, std::u16string_view leftSideContext,
                                                               const ComposingText& composingText,
                                                               const InputStyle& inputStyle,
                                                               const ExperimentalTypoCorrectionConfig& config,
                                                               TulmaiTypoGenerationCache& cache) {
    (void)model, (void)leftSideContext, (void)composingText, (void)inputStyle, (void)config, (void)cache;
    return {};
  }
};

}  // namespace kanakanji

template <>
struct std::hash<kanakanji::ExperimentalTypoCorrectionConfig> {
  std::size_t operator()(const kanakanji::ExperimentalTypoCorrectionConfig& c) const { return kanakanji::typoHashValue(c); }
};
template <>
struct std::hash<kanakanji::TulmaiTypoGeneratorState> {
  std::size_t operator()(const kanakanji::TulmaiTypoGeneratorState& s) const { return kanakanji::typoHashValue(s); }
};
template <>
struct std::hash<kanakanji::TulmaiTypoCandidate> {
  std::size_t operator()(const kanakanji::TulmaiTypoCandidate& c) const { return kanakanji::typoHashValue(c); }
};
