// The request and result records of the language-model typo correction, the per-session cache its
// searches keep, and the seam through which the converter reaches the searches. Until the searches
// are built, the default answers every request with no candidates.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "CompactNGram/NGramCache.h"
#include "CompactNGram/NGramContext.h"
#include "KanaKanjiEngine/Composition/ComposingText.h"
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

// What the typo searches of one conversion session keep between requests. The searches own its
// contents; the converter only resets its language-model side when it takes another model.
class TulmaiTypoGenerationCache {
 public:
  virtual ~TulmaiTypoGenerationCache() = default;
  virtual void resetLanguageModelCaches() {}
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
