// The neural model as the typo search's language model: its tokenizer, and next-token
// log-probabilities from one decode of the prompt and the emitted tokens on the evaluation sequence.
// The caller holds the model's inference lock for as long as the context is used.
#pragma once

#include <string>

#include "KanaKanjiEngine/Neural/Tulm.h"
#include "KanaKanjiEngine/Neural/TypoLMScorer.h"

namespace kanakanji {

class TulmTypoLanguageModelContext final : public TypoLanguageModelContext {
 public:
  TulmTypoLanguageModelContext(TulmContext& context, std::u16string cacheNamespace)
      : context_(context), namespace_(std::move(cacheNamespace)) {}

  std::vector<int> encode(std::u16string_view text) const override;
  // The normalised prompt after the model's start token.
  std::vector<int> encodePrompt(std::u16string_view prompt) const override;
  // Empty unless the tokens' bytes form complete UTF-8: a token holding part of a kana stands for no
  // character of its own.
  std::u16string decode(const std::vector<int>& tokens) const override;
  // None when the text no longer fits the model's window or the decode fails.
  std::optional<std::vector<float>> nextTokenLogProbabilities(std::span<const int> prompt,
                                                              std::span<const int> emitted) const override;
  std::u16string cacheNamespace() const override { return namespace_; }
  int historyTokenLimit() const override { return 0; }
  int vocabularySize() const override { return context_.vocabSize(); }
  bool hasFiniteHistory() const override { return false; }
  bool splitsCharactersIntoTokens() const override { return true; }

 private:
  TulmContext& context_;
  std::u16string namespace_;
};

}  // namespace kanakanji
