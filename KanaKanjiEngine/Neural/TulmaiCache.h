// What one conversion session keeps between two model-assisted conversions of the same composition:
// the constraint and candidate the last one settled on, a candidate the user accepted, and the
// lattice already built, so the next keystroke starts from them instead of from nothing.
#pragma once

#include <optional>
#include <string_view>

#include "KanaKanjiEngine/Composition/ComposingText.h"
#include "KanaKanjiEngine/Converter/Candidate.h"
#include "KanaKanjiEngine/Converter/Lattice.h"
#include "KanaKanjiEngine/Neural/PrefixConstraint.h"

namespace kanakanji {

struct TulmaiCache {
  PrefixConstraint prefixConstraint;
  std::optional<Candidate> satisfyingCandidate;
  std::optional<Candidate> evaluatedSatisfyingCandidate;
  std::optional<Candidate> prefixCandidate;  // accepted by the user; becomes the fixed prefix
  ComposingText inputData;
  // Present together, and only for a complete lattice.
  std::optional<Lattice> cachedLattice;
  std::optional<ComposingText> cachedLatticeInputData;

  // The three candidate fields become the accepted candidate; everything else stays.
  TulmaiCache acceptingCandidate(const Candidate& candidate) const;
  // The cache a session without one gets when the user accepts a candidate.
  static TulmaiCache afterFirstAcceptance(const Candidate& candidate, const ComposingText& previousInput);
  // The accepted candidate while the input still starts with its readings.
  std::optional<Candidate> validPrefixCandidate(std::u16string_view convertTarget) const;
  // The constraint a new conversion of the convert target starts from.
  PrefixConstraint startingConstraint(std::u16string_view convertTarget) const;
  // After a whole result came from the resolved-conversion cache.
  TulmaiCache replacingResult(const ComposingText& newInput, const PrefixConstraint& constraint,
                              const Candidate& satisfying) const;
};

}  // namespace kanakanji
