// A typed ASCII word or number in the letter styles of the Mathematical Alphanumeric Symbols block.
#pragma once

#include "KanaKanjiEngine/CandidateSources/SpecialCandidateProvider.h"

namespace kanakanji {

class TypographySpecialCandidateProvider final : public SpecialCandidateProvider {
 public:
  std::vector<Candidate> provideCandidates(const KanaKanjiConverter* converter, const ComposingText& inputData,
                                           const SpecialCandidateOptions& options) const override;
};

}  // namespace kanakanji
