// What answers the core's conversion, candidate and learning callbacks: the engine adapter.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norvanta {

using ClausePair = std::pair<std::u16string, std::u16string>;  // reading, converted text

class ConversionService {
 public:
  virtual ~ConversionService() = default;
  // The clauses of the best whole-reading conversion; empty when there is none.
  virtual std::vector<ClausePair> segment(std::u16string_view reading) = 0;
  // Up to 30 distinct candidate texts for the whole reading.
  virtual std::vector<std::u16string> topCandidates(std::u16string_view reading) = 0;
  // Confirmed conversions, in order; called on the main thread.
  virtual void learn(const std::vector<ClausePair>& pairs) = 0;
};

// Answers nothing, so the core keeps its own text; stands in until the engine is bound.
class NoConversionService final : public ConversionService {
 public:
  std::vector<ClausePair> segment(std::u16string_view) override { return {}; }
  std::vector<std::u16string> topCandidates(std::u16string_view) override { return {}; }
  void learn(const std::vector<ClausePair>&) override {}
};

}  // namespace norvanta
