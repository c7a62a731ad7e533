// Completed e-mail addresses: the typed local part with each well-known mail domain that the typed domain begins.
#pragma once

#include "KanaKanjiEngine/CandidateSources/SpecialCandidateProvider.h"

namespace kanakanji {

class EmailAddressSpecialCandidateProvider final : public SpecialCandidateProvider {
 public:
  std::vector<Candidate> provideCandidates(const KanaKanjiConverter* converter, const ComposingText& inputData,
                                           const SpecialCandidateOptions& options) const override;

  // The domains, each with its leading "@", in offer order: the position lowers the value.
  static const std::vector<std::u16string_view>& domains();
};

}  // namespace kanakanji
