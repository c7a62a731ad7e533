/*
 * Looks up what the conversion history holds for a reading; without a history, Choice simply goes
 * on to its next rule.
 */
#include "core/learning/ConversionHistory.h"
#include "core/session/ClauseBuilder.h"

namespace vastrel {

std::optional<std::u16string> ClauseBuilder::LearnedChoice(const CompositionOptions& options,
                                                           std::u16string_view reading) {
  if (!options.History) return std::nullopt;
  return options.History->Get(reading);
}

}  // namespace vastrel
