// What the model-assisted conversion does after the model judged a candidate: stop, judge another
// candidate of the same conversion, or convert again under the updated constraint.
#pragma once

#include <optional>
#include <vector>

#include "KanaKanjiEngine/Converter/Candidate.h"
#include "KanaKanjiEngine/Neural/CandidateEvaluationResult.h"
#include "KanaKanjiEngine/Neural/PrefixConstraint.h"

namespace kanakanji {

struct TulmaiNextAction {
  enum class Kind { returnResult, retry, continueSearch };
  Kind kind = Kind::continueSearch;
  // returnResult: the constraint the session keeps, the model's other continuations, and whether
  // the model passed the candidate.
  PrefixConstraint constraint;
  std::vector<CandidateEvaluationResult::AlternativeConstraint> alternativeConstraints;
  bool satisfied = false;
  int candidateIndex = -1;  // retry: a candidate of the list other than the judged one
};

// The bytes before the first alignment separator (U+EE08, which in the model's answers marks where
// the text up to the cursor ends); none when there is no separator.
std::optional<std::vector<uint8_t>> textBeforeAlignmentSeparator(const std::vector<uint8_t>& bytes);

// Maps the verdict on candidates[candidateIndex] onto the next step; may tighten or replace the
// constraint in place.
TulmaiNextAction decideNextAction(const CandidateEvaluationResult& verdict, int candidateIndex,
                                  const std::vector<Candidate>& candidates, PrefixConstraint& constraint);

}  // namespace kanakanji
