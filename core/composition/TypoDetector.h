// Whether a run of typed letters is one keystroke away from a Japanese word in romaji.
#pragma once

#include <string_view>
#include <vector>

#include "core/composition/WordList.h"

namespace vastrel {

class Contribution;

class TypoDetector final {
 public:
  // Shorter input is never judged.
  static constexpr size_t MinLength = 5;

  // The list is only read and must outlive the detector.
  explicit TypoDetector(const WordList& japaneseWords) : japaneseWords_(japaneseWords) {}

  // Appends at most one finding: the first word (in list order, same first letter) whose
  // start is within one edit of the letters.
  void Evaluate(std::u16string_view letters, std::vector<Contribution>& output) const;

  // As Evaluate, and says whether the words were compared and none was near. Then no longer
  // letters that start with these are near a word either: a start within one edit of the
  // longer letters, less its last letter, is within one edit of these.
  bool EvaluateFindsNone(std::u16string_view letters, std::vector<Contribution>& output) const;

  // The edit distance, or max + 1 as soon as it is known to exceed max.
  static int Levenshtein(std::u16string_view a, std::u16string_view b, int max);

 private:
  const WordList& japaneseWords_;
};

}  // namespace vastrel
