// One clause of the current conversion: what it converts, its candidates and the selection.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vastrel {

class Clause final {
 public:
  Clause(std::u16string reading, bool isEnglish, std::vector<std::u16string> candidates)
      : Reading(std::move(reading)), Candidates(std::move(candidates)), _isEnglish(isEnglish) {}

  std::u16string Reading;
  bool IsEnglish() const { return _isEnglish; }
  std::vector<std::u16string> Candidates;
  // Kept a valid position of Candidates by every operation that edits the list.
  int32_t Index = 0;
  bool Changed = false;
  // Space showed this choice with the letters as typed selected; no key has chosen since.
  bool Offered = false;
  bool Expanded = false;
  // The typed letters behind a Japanese clause; English clauses keep them in Reading.
  std::optional<std::u16string> Raw;
  // The kana reading of an English clause's segment.
  std::optional<std::u16string> Kana;
  std::set<std::u16string> Translations;
  bool IsCompletion = false;

  // The selected candidate; empty for a clause without candidates.
  std::u16string Text() const {
    if (Index < 0 || static_cast<size_t>(Index) >= Candidates.size()) return {};
    return Candidates[static_cast<size_t>(Index)];
  }

 private:
  bool _isEnglish;
};

}  // namespace vastrel
