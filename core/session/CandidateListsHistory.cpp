/*
 * Reads the learned translations of a reading from the history in the options, giving an empty
 * list when no history is set.
 */
#include "core/learning/TranslationHistory.h"
#include "core/session/CandidateLists.h"

namespace vastrel {

std::vector<std::pair<std::u16string, int32_t>> CandidateLists::LearnedTranslations(const CompositionOptions& options,
                                                                                  std::u16string_view reading) {
  if (!options.TranslationHistory) return {};
  return options.TranslationHistory->Get(reading);
}

}  // namespace vastrel
