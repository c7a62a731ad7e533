// Next-input prediction's records: its answer and the per-session cache of the last prediction with
// the context it was made for.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "KanaKanjiEngine/Composition/InputStyle.h"
#include "KanaKanjiEngine/Converter/ConvertRequestOptions.h"

namespace kanakanji {

struct NextInputPredictionResult {
  std::u16string predictedText;
  int suffixCount = 0;  // characters at the end of the convert target the prediction replaces
  friend bool operator==(const NextInputPredictionResult&, const NextInputPredictionResult&) = default;
};

struct NextInputCacheContext {
  std::u16string leftSideContext;
  InputStyle inputStyle = InputStyle::direct();
  std::filesystem::path weightURL;
  ConvertRequestOptions::TulmaiVersionDependentMode versionDependentConfig;
  friend bool operator==(const NextInputCacheContext&, const NextInputCacheContext&) = default;
};

struct NextInputCacheEntry {
  NextInputCacheContext context;
  std::u16string originalConvertTarget;
  int suffixCount = 0;
  std::u16string predictedText;

  // While the new target extends the original one (without its pending letters) along the
  // prediction: at most `maxCount` characters of what the prediction still has to offer.
  std::optional<std::u16string> continuation(std::u16string_view convertTarget, int maxCount) const;
};

}  // namespace kanakanji
