// The character of a typed code point (u3042, U+3042 to あ).
#pragma once

#include "KanaKanjiEngine/CandidateSources/SpecialCandidateProvider.h"

namespace kanakanji {

class UnicodeSpecialCandidateProvider final : public SpecialCandidateProvider {
 public:
  std::vector<Candidate> provideCandidates(const KanaKanjiConverter* converter, const ComposingText& inputData,
                                           const SpecialCandidateOptions& options) const override;
};

}  // namespace kanakanji
