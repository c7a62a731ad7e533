// The composition the host shows: marked text, candidates, clauses and hints.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vastrel {

struct CompositionView final {
  std::u16string Text;                  // the composition as displayed
  std::vector<std::u16string> Candidates;  // empty when no list is open
  int32_t SelectedIndex = 0;
  bool Converting = false;
  std::u16string Hint;                  // the key help line; may be empty
  std::optional<std::vector<std::u16string>> Clauses;
  int32_t SelectedClause = 0;
  // One note per candidate; entries may be absent.
  std::optional<std::vector<std::optional<std::u16string>>> Notes;
  std::optional<std::u16string> Meaning;
  std::optional<std::u16string> Suggestion;
  // The last three stay inside the core: the JSON leaves them out.
  std::optional<std::vector<std::u16string>> Predictions;
  int32_t SelectedPrediction = 0;
  std::optional<std::u16string> Typed;

  bool operator==(const CompositionView&) const = default;
};

}  // namespace vastrel
