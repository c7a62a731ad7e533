// Scores corrected readings for the typo search by how likely a language model finds the text they
// produce. Every answer is kept in the session's generation cache, so hypotheses that share emitted
// tokens share one model query.
#pragma once

#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CompactNGram/NGramContext.h"
#include "KanaKanjiEngine/Neural/TypoCorrection.h"
#include "KanaKanjiEngine/Neural/TypoObservedInput.h"

namespace kanakanji {

// What the scorer needs of a language model: its tokenizer, next-token log-probabilities (natural
// logs, one per vocabulary entry, or none), the name its cached distributions go under, and how many
// recent tokens decide the next distribution (0: none do).
class TypoLanguageModelContext {
 public:
  virtual ~TypoLanguageModelContext() = default;
  virtual std::vector<int> encode(std::u16string_view text) const = 0;
  virtual std::u16string decode(const std::vector<int>& tokens) const = 0;
  virtual std::optional<std::vector<float>> nextTokenLogProbabilities(std::span<const int> prompt,
                                                                      std::span<const int> emitted) const = 0;
  virtual std::u16string cacheNamespace() const = 0;
  virtual int historyTokenLimit() const = 0;
  // The prompt's tokens; a model that expects a start token adds it here.
  virtual std::vector<int> encodePrompt(std::u16string_view prompt) const { return encode(prompt); }
  // The length of every answered distribution.
  virtual int vocabularySize() const { return TulmTokenizer::vocabSize; }
  // False for a model that reads the whole text: its answers are shared only through the state trie,
  // never by a finite history.
  virtual bool hasFiniteHistory() const { return true; }
  // True for a vocabulary that splits a kana into several tokens (bytes). The proxy of pending keys
  // then counts the first token of each reachable kana instead of dropping every such kana, and
  // direct kana are not restricted to the model's most likely characters, which no token is.
  virtual bool splitsCharactersIntoTokens() const { return false; }
};

class NGramTypoLanguageModelContext final : public TypoLanguageModelContext {
 public:
  explicit NGramTypoLanguageModelContext(const NGramContext& context) : context_(context) {}
  std::vector<int> encode(std::u16string_view text) const override { return context_.tokenizer.encode(text); }
  std::u16string decode(const std::vector<int>& tokens) const override { return context_.tokenizer.decode(tokens); }
  std::optional<std::vector<float>> nextTokenLogProbabilities(std::span<const int> prompt,
                                                              std::span<const int> emitted) const override {
    return context_.nextTokenLogProbabilities(prompt, emitted);
  }
  std::u16string cacheNamespace() const override { return context_.cacheNamespace; }
  int historyTokenLimit() const override { return context_.historyTokenLimit; }

 private:
  const NGramContext& context_;
};

class TypoLMScorer {
 public:
  // The n-gram model's vocabulary; a context may answer another size.
  static constexpr int vocabSize = TulmTokenizer::vocabSize;

  TypoLMScorer(const TypoLanguageModelContext& context, TulmaiTypoGenerationCache& cache,
               TulmaiTypoMetricsRecorder* metrics, const TypoGenerationConfig& generation)
      : context_(context), cache_(cache), metrics_(metrics), generation_(generation) {}

  // Brings prompt, prompt tokens and root state up to date; an unchanged prompt keeps every state.
  void preparePrompt(std::u16string_view leftSideContext);
  // Drops the style-dependent caches and the checkpoint when the style changed.
  void updateInputStyle(const InputStyle& inputStyle);
  const std::vector<int>& encode(std::u16string_view text);
  // The state's next-token log-probabilities, or none when the model cannot answer.
  const std::vector<float>* distribution(TulmaiTypoLMState& state);
  static std::shared_ptr<TulmaiTypoLMState> child(TulmaiTypoLMState& state, int token);
  // The state after emitting the text and the sum of its tokens' log-probabilities.
  std::optional<std::pair<std::shared_ptr<TulmaiTypoLMState>, float>> advance(std::shared_ptr<TulmaiTypoLMState> state,
                                                                             std::u16string_view text);
  // Up to `count` distinct single-character tokens, most likely first.
  std::vector<Character> topCharacters(TulmaiTypoLMState& state, int count);
  const std::vector<int>& pendingFirstTokenIDs(std::u16string_view pending);
  // How likely the next token starts an output the pending keys can still produce; -inf when none can.
  float proxyLogProbability(std::u16string_view pending, TulmaiTypoLMState& state);

 private:
  void count(int TulmaiTypoGenerationMetrics::*counter) {
    if (metrics_ && metrics_->value.*counter < std::numeric_limits<int>::max()) ++(metrics_->value.*counter);
  }

  const TypoLanguageModelContext& context_;
  TulmaiTypoGenerationCache& cache_;
  TulmaiTypoMetricsRecorder* metrics_;
  const TypoGenerationConfig& generation_;
};

}  // namespace kanakanji
