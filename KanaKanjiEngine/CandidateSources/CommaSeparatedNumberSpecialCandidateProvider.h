// A typed number of four or more integer digits with thousands separators (1234567.89 to 1,234,567.89).
#pragma once

#include "KanaKanjiEngine/CandidateSources/SpecialCandidateProvider.h"

namespace kanakanji {

class CommaSeparatedNumberSpecialCandidateProvider final : public SpecialCandidateProvider {
 public:
  std::vector<Candidate> provideCandidates(const KanaKanjiConverter* converter, const ComposingText& inputData,
                                           const SpecialCandidateOptions& options) const override;
};

}  // namespace kanakanji
