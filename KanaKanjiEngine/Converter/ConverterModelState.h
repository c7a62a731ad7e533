// What the converter keeps for the neural assist: the model handle and its status text, the
// memoisation shared by the sessions, the personalisation models, and per session the n-gram slot,
// the typo-search cache and the last next-input prediction.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "CompactNGram/CompactNGram.h"
#include "CompactNGram/NGramCache.h"
#include "CompactNGram/TulmTokenizer.h"
#include "KanaKanjiEngine/CandidateSources/InputPrediction.h"
#include "KanaKanjiEngine/Converter/ConvertRequestOptions.h"
#include "KanaKanjiEngine/Converter/KanaKanjiConverter.h"
#include "KanaKanjiEngine/Neural/NextInputPrediction.h"
#include "KanaKanjiEngine/Neural/Tulm.h"
#include "KanaKanjiEngine/Neural/TulmaiCache.h"
#include "KanaKanjiEngine/Neural/TulmaiMemoizationCache.h"
#include "KanaKanjiEngine/Neural/TypoBeamSearch.h"
#include "KanaKanjiEngine/Neural/TypoCorrection.h"

namespace kanakanji {

struct TulmaiPersonalization {
  ConvertRequestOptions::TulmaiMode::PersonalizationMode mode;
  CompactNGram baseModel;
  CompactNGram personalModel;
};

struct ModelSessionState {
  NGramCache ngramCache;
  std::unique_ptr<TulmaiTypoGenerationCache> tulmaiTypoCache;
  std::optional<PredictiveInputCacheEntry> predictiveInputCache;
  // What the model-assisted conversion settled on for this composition; absent in a fresh session.
  std::optional<TulmaiCache> tulmaiCache;
};

struct ConverterModelState {
  std::shared_ptr<Tulm> tulm;
  std::string tulmStatus;
  std::shared_ptr<TulmaiMemoizationCache> tulmaiMemoizationCache = std::make_shared<TulmaiMemoizationCache>();
  std::optional<TulmaiPersonalization> tulmaiPersonalization;
  std::unique_ptr<TypoCorrectionSearches> typoSearches = std::make_unique<LanguageModelTypoCorrectionSearches>();
  std::map<ConversionSessionID, ModelSessionState> sessions;
};

}  // namespace kanakanji
