#include "KanaKanjiEngine/Console/BrindoCandidateWindow.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace kanakanji {

BrindoCandidateWindow candidateWindow(int64_t page, int64_t pageSize, size_t count) {
  int64_t start = 0;
  if (__builtin_mul_overflow(page, pageSize, &start)) {
    // The sign of the true product decides which side of the list the window lies on.
    start = (page < 0) != (pageSize < 0) ? INT64_MIN : INT64_MAX;
  }
  int64_t last = 0;
  if (__builtin_add_overflow(start, pageSize, &last)) {
    last = pageSize < 0 ? INT64_MIN : INT64_MAX;
  }
  size_t end = 0;
  if (last > 0) {
    end = std::min(static_cast<uint64_t>(last), static_cast<uint64_t>(count));
  }
  return {start, end};
}

std::optional<double> candidateEntropy(const std::vector<double>& values) {
  if (values.empty()) return std::nullopt;
  // Relative to the mean, so large values do not overflow exp.
  const double mean = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
  std::vector<double> weights;
  weights.reserve(values.size());
  for (double v : values) weights.push_back(std::exp(v - mean));
  const double sum = std::accumulate(weights.begin(), weights.end(), 0.0);
  if (!(sum > 0)) return std::nullopt;
  double entropy = 0;
  for (double w : weights) {
    const double p = w / sum;
    if (p > 0) entropy -= p * std::log(p);
  }
  return entropy;
}

}  // namespace kanakanji
