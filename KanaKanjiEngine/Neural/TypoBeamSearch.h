// The typo-correction beam search: expands corrected readings key by key with substitutions by
// keyboard neighbours, extra key presses and swapped keys, and ranks them by language-model
// log-probability minus the channel cost of the assumed errors.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "KanaKanjiEngine/Neural/TypoLMScorer.h"

namespace kanakanji {

struct TypoExpansion {
  std::vector<TulmaiTypoHypothesis> hypotheses;
  std::vector<TulmaiTypoDeferredRequest> requests;
};

TulmaiTypoInputTransitionValue typoTransition(std::u16string_view pending, const Character& newCharacter,
                                              const TypoGenerationConfig& generation, TulmaiTypoGenerationCache& cache);
TypoExpansion expandTypoHypothesis(const TulmaiTypoHypothesis& h, int index,
                                   const std::vector<TypoObservedElement>& observed,
                                   const TypoGenerationConfig& generation, bool restrictsToTopCharacters,
                                   TypoLMScorer& scorer, TulmaiTypoGenerationCache& cache,
                                   const ExperimentalTypoCorrectionConfig& config);
// The hypothesis completed with the rest of the input exactly as typed, or none when the model cannot score it.
std::optional<TulmaiTypoHypothesis> completeTypoHypothesisWithObservedInput(
    const TulmaiTypoHypothesis& h, const std::vector<TypoObservedElement>& observed,
    const TypoGenerationConfig& generation, TypoLMScorer& scorer, TulmaiTypoGenerationCache& cache);

// The number of search steps: maxSteps when given, else 2n + 8 for n observed elements, saturated.
int typoStepLimit(int observedCount, std::optional<int> maxSteps);
// How many distinct corrected inputs the candidate walk takes: 3 x nBest, saturated.
size_t typoCandidateWalkLimit(int nBest);

// Best first, at most nBest; empty for empty input or a model that cannot answer. Over a context
// with a finite history (the n-gram model) answers are shared by that history under the context's
// namespace; over one that reads the whole text (the neural model, whose inference lock the caller
// holds) only through the state trie, and what an n-gram request left is dropped first.
std::vector<TulmaiTypoCandidate> generateTypoCandidates(const TypoLanguageModelContext& context,
                                                        std::u16string_view leftSideContext,
                                                        const ComposingText& composingText,
                                                        const InputStyle& inputStyle,
                                                        const ExperimentalTypoCorrectionConfig& config,
                                                        TulmaiTypoGenerationCache& cache);

// The searches the converter uses: the beam search over the n-gram model or over the neural model.
class LanguageModelTypoCorrectionSearches final : public TypoCorrectionSearches {
 public:
  std::vector<TulmaiTypoCandidate> ngramTypoCandidates(const NGramContext& context, std::u16string_view leftSideContext,
                                                       const ComposingText& composingText, const InputStyle& inputStyle,
                                                       const ExperimentalTypoCorrectionConfig& config,
                                                       TulmaiTypoGenerationCache& cache) override {
    return generateTypoCandidates(NGramTypoLanguageModelContext(context), leftSideContext, composingText, inputStyle,
                                  config, cache);
  }
  std::vector<TulmaiTypoCandidate> modelTypoCandidates(Tulm& model, std::u16string_view leftSideContext,
                                                       const ComposingText& composingText, const InputStyle& inputStyle,
                                                       const ExperimentalTypoCorrectionConfig& config,
                                                       TulmaiTypoGenerationCache& cache) override;
};

}  // namespace kanakanji
