// A clock time for three or four typed digits (930 to 9:30, 0930 to 09:30).
#pragma once

#include "KanaKanjiEngine/CandidateSources/SpecialCandidateProvider.h"

namespace kanakanji {

class TimeExpressionSpecialCandidateProvider final : public SpecialCandidateProvider {
 public:
  std::vector<Candidate> provideCandidates(const KanaKanjiConverter* converter, const ComposingText& inputData,
                                           const SpecialCandidateOptions& options) const override;
};

}  // namespace kanakanji
