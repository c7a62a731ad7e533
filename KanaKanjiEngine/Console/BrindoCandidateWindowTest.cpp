/*
 * Checks the page arithmetic at ordinary, empty and overflowing bounds, and the entropy of
 * candidate values at numeric extremes.
 */
#include "KanaKanjiEngine/Console/BrindoCandidateWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kanakanji {
namespace {

// begin is compared only for windows that are not empty; in the other rows it has no effect.
struct ConsoleWindowCase {
  int64_t page;
  int64_t pageSize;
  size_t count;
  size_t begin;
  size_t end;
  bool empty;
};

// The last row multiplies two negatives, so start saturates upward to INT64_MAX; adding the page
// size then gives -1, and end becomes 0.
TEST(BrindoCandidateWindow, PagesSaturateAndLieWithinTheList) {
  const std::vector<ConsoleWindowCase> cases = {
      {0, 3, 10, 0, 3, false},
      {1, 3, 10, 3, 6, false},
      {3, 3, 10, 9, 10, false},  // the last page is short
      {4, 3, 10, 12, 10, true},  // past the end
      {0, 0, 10, 0, 0, true},    // no window at all
      {0, -2, 10, 0, 0, true},
      {0, 3, 0, 0, 0, true},
      {INT64_MAX, INT64_MAX, 10, static_cast<size_t>(INT64_MAX), 10, true},
      {2, INT64_MAX, 10, static_cast<size_t>(INT64_MAX), 10, true},
      {1, INT64_MAX, 10, static_cast<size_t>(INT64_MAX), 10, true},
      {0, INT64_MAX, 10, 0, 10, false},
      {INT64_MIN, 3, 10, 0, 0, true},
      {-1, 3, 10, 0, 0, true},
      {INT64_MIN, INT64_MIN, 10, static_cast<size_t>(INT64_MAX), 0, true},
  };
  for (const auto& c : cases) {
    const auto w = candidateWindow(c.page, c.pageSize, c.count);
    EXPECT_EQ(w.empty(), c.empty) << c.page << " x " << c.pageSize;
    EXPECT_EQ(w.end, c.end) << c.page << " x " << c.pageSize;
    if (!w.empty()) {
      EXPECT_EQ(w.begin(), c.begin) << c.page << " x " << c.pageSize;
    }
  }
}

// Subtracting the mean turns four values of -1e6 into weights of 1, where exp(-1e6) itself would
// be 0. A NaN makes the sum fail its greater-than-zero test, hence no result.
TEST(BrindoCandidateWindow, EntropyOfTheSoftmaxOfValues) {
  EXPECT_EQ(candidateEntropy({}), std::nullopt);
  EXPECT_DOUBLE_EQ(*candidateEntropy({-12.5}), 0.0);
  EXPECT_NEAR(*candidateEntropy({-3.0, -3.0}), std::log(2.0), 1e-12);
  EXPECT_NEAR(*candidateEntropy({-1e6, -1e6, -1e6, -1e6}), std::log(4.0), 1e-12);  // no underflow
  EXPECT_LT(*candidateEntropy({0.0, -50.0}), 1e-15 + 1e-18);
  EXPECT_EQ(candidateEntropy({std::numeric_limits<double>::quiet_NaN()}), std::nullopt);
}

}  // namespace
}  // namespace kanakanji
