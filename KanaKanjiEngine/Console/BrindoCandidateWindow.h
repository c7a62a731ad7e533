// The page of candidates a console session shows, and the spread of its main candidates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kanakanji {

// Candidates [start, end) of a list; empty when start is not below end.
struct BrindoCandidateWindow {
  int64_t start = 0;
  size_t end = 0;
  size_t begin() const { return start < 0 ? 0 : static_cast<size_t>(start); }
  bool empty() const { return start < 0 || begin() >= end; }
  friend bool operator==(const BrindoCandidateWindow&, const BrindoCandidateWindow&) = default;
};

// Page `page` of `pageSize` candidates out of `count`. The bounds saturate instead of overflowing,
// so huge, negative or extreme pages and sizes give a window past (or before) the list: empty.
BrindoCandidateWindow candidateWindow(int64_t page, int64_t pageSize, size_t count);

// Entropy in nats of the softmax of the candidates' values; absent for an empty list.
std::optional<double> candidateEntropy(const std::vector<double>& values);

}  // namespace kanakanji
