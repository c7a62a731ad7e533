/*
 * Wraps making and filling a translation history in functions, so the candidate list tests need
 * not include its header.
 */
#include "core/learning/TranslationHistory.h"

namespace vastrel {

std::shared_ptr<TranslationHistory> MakeTranslationHistory() { return std::make_shared<TranslationHistory>(std::nullopt); }

void RememberTranslation(TranslationHistory& history, std::u16string_view reading, std::u16string_view word) {
  history.Remember(reading, word);
}

}  // namespace vastrel
