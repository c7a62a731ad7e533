/*
 * Works out what is left of an earlier prediction after more input has been typed, or nothing if
 * the input has left the predicted path.
 */
#include "KanaKanjiEngine/Neural/NextInputPrediction.h"

#include "ConverterUtils/Character.h"
#include "KanaKanjiEngine/Neural/TulmPrompts.h"

namespace kanakanji {

std::optional<std::u16string> NextInputCacheEntry::continuation(std::u16string_view convertTarget,
                                                                int maxCount) const {
  if (maxCount <= 0) return std::nullopt;
  const size_t total = characterCount(originalConvertTarget);
  // With original "abc", suffixCount 1 and prediction "cde", the base is "ab"; a target of "abcd"
  // has typed "cd" of the prediction, leaving "e".
  const size_t k = suffixCount < 0 ? 0 : std::min(static_cast<size_t>(suffixCount), total);
  const std::u16string_view base =
      std::u16string_view(originalConvertTarget).substr(0, characterOffset(originalConvertTarget, total - k));
  if (!convertTarget.starts_with(base)) return std::nullopt;
  const std::u16string_view typed = convertTarget.substr(base.size());
  if (!std::u16string_view(predictedText).starts_with(typed)) return std::nullopt;
  const std::u16string rest = firstCharacters(std::u16string_view(predictedText).substr(typed.size()), maxCount);
  if (rest.empty()) return std::nullopt;
  return rest;
}

}  // namespace kanakanji
