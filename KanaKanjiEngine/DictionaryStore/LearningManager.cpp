#include "KanaKanjiEngine/DictionaryStore/LearningManager.h"

#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"

namespace kanakanji {

LearningManager::LearningManager(const std::filesystem::path& dictionaryURL) {
  if (auto map = readCharIDTable(dictionaryURL / "louds" / "charID.chid")) char2UInt8_ = std::move(*map);
}

bool LearningManager::applyConfig(const LearningConfig& config) {
  const bool changed = config.memoryURL != config_.memoryURL || config.learningType != config_.learningType;
  config_ = config;
  memoryCollapsed_ = false;
  if (config_.learningType != LearningType::nothing && config_.memoryURL) {
    std::error_code ec;
    memoryCollapsed_ = std::filesystem::exists(*config_.memoryURL / ".pause", ec);
  }
  return changed;
}

void LearningManager::updateMemory(std::span<const DicdataElement> context, std::span<const DicdataElement> elements) {
  if (config_.learningType != LearningType::inputAndOutput) return;
  for (const auto& e : elements) {
    if (DicdataStore::needWValueMemory(e)) temporary_.push_back(e);
  }
}

}  // namespace kanakanji
