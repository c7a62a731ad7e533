// What may follow a committed candidate: words placed after it (additional) or its last words
// completed into a longer word that begins with them (replacement).
#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "KanaKanjiEngine/Converter/Candidate.h"

namespace kanakanji {

struct PostCompositionPredictionCandidate {
  struct PredictionType {
    enum class Kind : uint8_t { additional, replacement };
    Kind kind = Kind::additional;
    std::vector<DicdataElement> data;             // additional: the elements to append
    std::vector<DicdataElement> targetData;       // replacement: the committed elements taken over
    std::vector<DicdataElement> replacementData;  // replacement: what takes their place

    static PredictionType additional(std::vector<DicdataElement> data) { return {Kind::additional, std::move(data), {}, {}}; }
    static PredictionType replacement(std::vector<DicdataElement> targetData, std::vector<DicdataElement> replacementData) {
      return {Kind::replacement, {}, std::move(targetData), std::move(replacementData)};
    }
    // The element that becomes the left context of the next learning call.
    std::optional<DicdataElement> lastData() const;
    friend bool operator==(const PredictionType&, const PredictionType&) = default;
    size_t hash() const;
  };

  PostCompositionPredictionCandidate(std::u16string text, float value, PredictionType type);

  std::u16string text;
  float value;
  PredictionType type;
  bool isTerminal;  // the text is a full stop ("。", "." or "．")

  static bool isTerminalText(std::u16string_view text);
  // The committed candidate with this prediction included; the argument is left unchanged. A
  // replacement that takes over more elements than the candidate has replaces all of them.
  Candidate join(const Candidate& candidate) const;
};

// First position of each text; a later entry of the same text replaces it only with a strictly higher
// value. Texts in `seenTexts` and empty texts are left out.
std::vector<PostCompositionPredictionCandidate> uniquePostCompositionPredictions(
    const std::vector<PostCompositionPredictionCandidate>& candidates,
    const std::unordered_set<std::u16string>& seenTexts = {});

// Inserts into a list kept best first with at most `limit` entries: after every entry of greater or
// equal value (so the earlier of equal values stays ahead); an entry that would land at the limit is
// dropped, and a full list loses its last entry to make room.
template <class T, class Value>
void insertRanked(std::vector<T>& ranked, T item, size_t limit, Value valueOf) {
  const float v = valueOf(item);
  size_t at = ranked.size();
  // From the end: the list is sorted, and most entries of a long search land at the end or not at all.
  while (at > 0 && valueOf(ranked[at - 1]) < v) --at;
  if (at >= limit) return;
  if (ranked.size() >= limit) ranked.pop_back();
  ranked.insert(ranked.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
}

}  // namespace kanakanji
