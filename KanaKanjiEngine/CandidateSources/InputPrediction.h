// Completions while the user is still typing: longer words whose reading begins with the end of the
// typed reading, placed after the best conversion of the part before it; the split of a pending
// romaji suffix, and the two per-session caches that let the next keystroke reuse what was offered.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "KanaKanjiEngine/Composition/ComposingText.h"
#include "KanaKanjiEngine/Composition/InputStyle.h"
#include "KanaKanjiEngine/Converter/Candidate.h"
#include "KanaKanjiEngine/Converter/ConvertRequestOptions.h"
#include "KanaKanjiEngine/Converter/Kana2Kanji.h"

namespace kanakanji {

struct PendingRomajiSplit {
  std::u16string stableText;               // the text without its pending romaji
  std::vector<std::u16string> possibleNexts;  // the kana the pending letters may still become
  int suffixCount = 0;                      // characters removed
};

// The trailing ASCII letters of a romaji-style text, when its table lists kana they may still
// become; direct text, and letters the table does not continue, are left as they are.
PendingRomajiSplit splitPendingRomaji(std::u16string_view text, const InputStyle& inputStyle);

struct StablePredictionCandidateCacheEntry {
  std::u16string originalConvertTarget;
  int suffixCount = 0;
  std::vector<Candidate> candidates;

  // The cached completions that still continue the new convert target (given whole and without its
  // pending romaji), re-counted to cover it; a completion of exactly what was typed is left out.
  std::vector<Candidate> reusableCandidates(std::u16string_view convertTarget, std::u16string_view stableConvertTarget,
                                            const std::vector<std::u16string>& possibleNexts) const;
};

struct PredictiveInputCacheContext {
  std::u16string leftSideContext;
  InputStyle inputStyle = InputStyle::direct();
  std::filesystem::path weightURL;
  ConvertRequestOptions::TulmaiVersionDependentMode versionDependentConfig;
  friend bool operator==(const PredictiveInputCacheContext&, const PredictiveInputCacheContext&) = default;
};

struct PredictiveInputCacheEntry {
  PredictiveInputCacheContext context;
  std::u16string originalConvertTarget;
  int suffixCount = 0;
  std::u16string predictedText;  // the continuation predicted after originalConvertTarget
  friend bool operator==(const PredictiveInputCacheEntry&, const PredictiveInputCacheEntry&) = default;

  // What is left of the predicted continuation once the new target has typed part of it, at most
  // maxCount characters; none when the target left the prediction or typed all of it.
  std::optional<std::u16string> continuation(std::u16string_view convertTarget, int maxCount) const;
};

// The search for completions of the ranges `targetRanges` (the clauses to complete) after the
// prefix clauses of one path (`prefixClauses`, formed by the leading elements of `data`), best
// first, at most `limit`.
std::vector<Candidate> makePredictionCandidates(const std::vector<ComposingText::InputElement>& input,
                                                std::u16string_view convertTarget,
                                                const std::vector<CandidateData::Clause>& prefixClauses,
                                                const std::vector<DicdataElement>& data,
                                                const std::vector<LatticeRange>& targetRanges, int limit,
                                                DicdataStoreState& state, const Kana2Kanji& converter);

}  // namespace kanakanji
