// The model-assisted conversion: the lattice search proposes its best candidate, a judge (the model
// in the product) agrees, asks for another candidate of the same search, or fixes the start of the
// text, and the search runs again under that constraint, until the judge is satisfied or the
// budget of judgements is spent.
#pragma once

#include <optional>
#include <string_view>

#include "KanaKanjiEngine/Composition/ComposingText.h"
#include "KanaKanjiEngine/Converter/Candidate.h"
#include "KanaKanjiEngine/Converter/Kana2Kanji.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataStoreState.h"
#include "KanaKanjiEngine/Neural/CandidateEvaluationResult.h"
#include "KanaKanjiEngine/Neural/PrefixConstraint.h"
#include "KanaKanjiEngine/Neural/TulmaiCache.h"
#include "KanaKanjiEngine/Neural/TulmaiMemoizationCache.h"

namespace kanakanji {

// Judges one candidate for the whole convert target (`alignmentPosition`: the cursor, none when it
// is at the end) under the constraint already agreed.
class TulmaiCandidateEvaluator {
 public:
  virtual ~TulmaiCandidateEvaluator() = default;
  virtual CandidateEvaluationResult evaluate(std::u16string_view input, std::optional<int> alignmentPosition,
                                             const Candidate& candidate, const PrefixConstraint& constraint) = 0;
};

struct TulmaiConversionRequest {
  int inferenceLimit = 0;  // the most judgements the call makes
  bool requestRichCandidates = false;
  bool hasPersonalization = false;
  // The converter's answers of earlier calls (none: every call converts and judges afresh). They
  // are consulted only when nothing personal can change an answer: no rich candidates, no
  // personalisation, and a dictionary state without learning or user words.
  TulmaiMemoizationCache* memoization = nullptr;
  ConvertRequestOptions::TulmaiVersionDependentMode versionDependentMode;
};

struct TulmaiConversionResult {
  LatticeNodePtr result;  // end node: the judged candidates' paths, newest first
  Lattice lattice;
  TulmaiCache cache;  // the session's cache for the next conversion
};

TulmaiConversionResult convertWithModelConstraint(const Kana2Kanji& converter, const ComposingText& composingText,
                                                  TulmaiCandidateEvaluator& evaluator,
                                                  const std::optional<TulmaiCache>& sessionCache,
                                                  const TulmaiConversionRequest& request, DicdataStoreState& state);

}  // namespace kanakanji
