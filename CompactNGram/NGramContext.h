// The scoring context of an n-gram model for the typo search: the model, its tokenizer, the name its
// cached distributions go under, and how many history tokens decide the next distribution.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "CompactNGram/CompactNGram.h"
#include "CompactNGram/TulmTokenizer.h"

namespace kanakanji {

struct NGramContext {
  CompactNGram model;
  TulmTokenizer tokenizer;
  std::u16string cacheNamespace;
  int historyTokenLimit = 0;

  // Normalised natural-log probabilities of the next token, index = token id; none when the model
  // does not answer exactly TulmTokenizer::vocabSize probabilities.
  std::optional<std::vector<float>> nextTokenLogProbabilities(std::span<const int> prefix,
                                                              std::span<const int> further) const;
};

// The log-softmax of floored log-probabilities (probabilities below 1e-20 count as 1e-20); none for a
// distribution of another size than TulmTokenizer::vocabSize.
std::optional<std::vector<float>> normalisedLogProbabilities(const std::vector<double>& probabilities);

}  // namespace kanakanji
