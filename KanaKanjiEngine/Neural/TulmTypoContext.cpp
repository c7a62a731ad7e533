/*
 * Lets the typo search use the neural model as its language model: text becomes tokens, tokens
 * become text, and a prompt with the emitted tokens becomes scores for the next token. Everything
 * goes through the one TulmContext referred to, whose evaluation sequence is overwritten by
 * scoring.
 */
#include "KanaKanjiEngine/Neural/TulmTypoContext.h"

#include "ConverterUtils/TextEncoding.h"
#include "KanaKanjiEngine/Neural/TulmPrompts.h"

namespace kanakanji {

std::vector<int> TulmTypoLanguageModelContext::encode(std::u16string_view text) const {
  const auto tokens = context_.tokenize(text, false);
  return {tokens.begin(), tokens.end()};
}

std::vector<int> TulmTypoLanguageModelContext::encodePrompt(std::u16string_view prompt) const {
  const auto tokens = context_.tokenize(normalizeTulmPrompt(prompt), true);
  return {tokens.begin(), tokens.end()};
}

std::u16string TulmTypoLanguageModelContext::decode(const std::vector<int>& tokens) const {
  std::string bytes;
  for (const int t : tokens) bytes += context_.piece(t);
  std::u16string text = toUtf16(bytes);
  // Incomplete UTF-8 does not survive the round trip: one byte of the three in カ gives an empty
  // text.
  if (toUtf8(text) != bytes) return {};
  return text;
}

std::optional<std::vector<float>> TulmTypoLanguageModelContext::nextTokenLogProbabilities(
    std::span<const int> prompt, std::span<const int> emitted) const {
  std::vector<int32_t> tokens(prompt.begin(), prompt.end());
  tokens.insert(tokens.end(), emitted.begin(), emitted.end());
  // The evaluation sequence now holds the typo prompt, not the conversion prompt it may have held.
  context_.prevPromptBySeq.erase(TulmContext::evalSeqId);
  auto rows = context_.evaluate(TulmContext::evalSeqId, tokens, 1);
  if (!rows || rows->empty()) return std::nullopt;
  auto logProbs = tulmLogSoftmax(rows->back());
  // A row of another length counts as a failure, so callers get one value per vocabulary token or
  // none.
  if (static_cast<int>(logProbs.size()) != context_.vocabSize()) return std::nullopt;
  return logProbs;
}

}  // namespace kanakanji
