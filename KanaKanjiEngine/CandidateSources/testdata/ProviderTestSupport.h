// Shared pieces of the provider tests: typed compositions and readable views of candidate lists.
#pragma once

#include <string>
#include <vector>

#include "KanaKanjiEngine/CandidateSources/SpecialCandidateProvider.h"
#include "KanaKanjiEngine/DictionaryStore/TextHelpers.h"

namespace kanakanji::testing_support {

// Starts from an empty composition and inserts the text in one call, so the cursor ends up behind
// it. With the default direct style each character becomes one input element.
inline ComposingText typed(std::u16string_view text, const InputStyle& style = InputStyle::direct()) {
  ComposingText c;
  c.insertAtCursorPosition(text, style);
  return c;
}

// The converter is passed as null, so this helper suits only providers that work without one.
inline std::vector<Candidate> provide(const SpecialCandidateProvider& provider, std::u16string_view text,
                                      const SpecialCandidateOptions& options = {}) {
  return provider.provideCandidates(nullptr, typed(text), options);
}

inline std::vector<std::string> texts(const std::vector<Candidate>& candidates) {
  std::vector<std::string> out;
  for (const auto& c : candidates) out.push_back(detail::toUtf8(c.text));
  return out;
}

// Keeps the order of the candidates, so a test can compare scores and ranking in one step.
inline std::vector<float> values(const std::vector<Candidate>& candidates) {
  std::vector<float> out;
  for (const auto& c : candidates) out.push_back(c.value);
  return out;
}

inline std::string utf8(std::u16string_view text) { return detail::toUtf8(text); }

}  // namespace kanakanji::testing_support
