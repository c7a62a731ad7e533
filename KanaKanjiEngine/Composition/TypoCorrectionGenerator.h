// The readings a stretch of typed input may have been meant as when a few keys were
// mistyped (a missing voicing mark, a large kana for a small one, an adjacent romaji
// key), each with where it ends and an accumulated penalty, in depth-first order.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "KanaKanjiEngine/Composition/ComposingText.h"

namespace kanakanji {

class TypoCorrectionGenerator final {
 public:
  using InputElement = ComposingText::InputElement;
  using Groups = std::vector<ComposingText::ConvertTargetElement>;

  struct ProcessRange {
    int leftIndex;
    // Half-open range of the input indices a reading may end at (its last element).
    int rightIndexLower;
    int rightIndexUpper;
    friend bool operator==(const ProcessRange&, const ProcessRange&) = default;
  };
  struct TypoCandidate {
    std::vector<InputElement> inputElements;
    float weight;
    friend bool operator==(const TypoCandidate&, const TypoCandidate&) = default;
  };
  // One reading. `endIndex` is the input index of its last element: the `input` case
  // of the lattice's index, which the lattice wraps.
  struct Result {
    std::vector<Character> characters;
    int endIndex;
    float penalty;
  };

  // A range outside 0 <= leftIndex < upper <= input count is clamped to the input;
  // an empty one yields no readings.
  TypoCorrectionGenerator(std::vector<InputElement> inputs, ProcessRange range);

  std::optional<Result> next();
  // Drops every pending reading whose settled text starts with the characters.
  void pruneStack(const std::vector<Character>& prefix);

  static bool convertTargetHasPrefix(const Groups& groups, const std::vector<Character>& target);
  static bool convertTargetExtends(const Groups& older, const Groups& newer);

  const std::vector<std::vector<TypoCandidate>>& nodes() const { return nodes_; }
  int count() const { return count_; }
  static constexpr float maxPenalty = 10.5f;

  static const std::unordered_map<std::u16string, std::vector<TypoCandidate>>& directTypoTable();
  static const std::unordered_map<std::u16string, std::vector<TypoCandidate>>& romanTypoTable();

 private:
  struct Entry {
    Groups convertTargetElements;
    int count;
    float penalty;
  };
  static std::vector<TypoCandidate> typoCandidates(std::span<const InputElement> window);

  std::vector<InputElement> inputs_;
  ProcessRange range_;
  std::vector<std::vector<TypoCandidate>> nodes_;
  int count_ = 0;
  std::vector<Entry> stack_;
};

}  // namespace kanakanji
