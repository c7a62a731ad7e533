// Next-input prediction's answer. The session keeps the last prediction as the completions' own
// cache entry (PredictiveInputCacheEntry), so both read a continuation the same way.
#pragma once

#include <string>

namespace kanakanji {

struct NextInputPredictionResult {
  std::u16string predictedText;
  int suffixCount = 0;  // characters at the end of the convert target the prediction replaces
  friend bool operator==(const NextInputPredictionResult&, const NextInputPredictionResult&) = default;
};

}  // namespace kanakanji
