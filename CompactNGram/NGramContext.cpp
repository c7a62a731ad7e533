/*
 * Joins two stretches of history, asks the model for the next token's distribution and converts it
 * to normalised natural logarithms in float.
 */
#include "CompactNGram/NGramContext.h"

#include <algorithm>
#include <cmath>

namespace kanakanji {

std::optional<std::vector<float>> normalisedLogProbabilities(const std::vector<double>& p) {
  // The check also rules out an empty vector, for which max_element would give no element to read.
  if (p.size() != static_cast<size_t>(TulmTokenizer::vocabSize)) return std::nullopt;
  std::vector<float> l(p.size());
  for (size_t i = 0; i < p.size(); ++i) l[i] = std::log(std::max(static_cast<float>(p[i]), 1e-20f));
  const float m = *std::max_element(l.begin(), l.end());
  float s = 0;
  // Subtracting the maximum makes the largest term exp(0) = 1, so the sum cannot vanish through
  // underflow.
  for (const float v : l) s += std::exp(v - m);
  const float shift = m + std::log(s);
  for (float& v : l) v -= shift;
  return l;
}

std::optional<std::vector<float>> NGramContext::nextTokenLogProbabilities(std::span<const int> prefix,
                                                                          std::span<const int> further) const {
  std::vector<int> history(prefix.begin(), prefix.end());
  history.insert(history.end(), further.begin(), further.end());
  return normalisedLogProbabilities(model.bulkPredict(history));
}

}  // namespace kanakanji
