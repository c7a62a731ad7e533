// The learning memory as the dictionary store state drives it. This is the store's side of the
// seam: configuration, the collapsed flag and the hand-over of confirmed words. The temporary trie
// and the long-term files live behind it.
#pragma once

#include <filesystem>
#include <span>
#include <vector>

#include "KanaKanjiEngine/DictionaryStore/CharIDTable.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataElement.h"
#include "KanaKanjiEngine/DictionaryStore/LearningConfig.h"

namespace kanakanji {

class LearningManager {
 public:
  // Reads the character table of the dictionary folder (an unreadable one leaves it empty).
  explicit LearningManager(const std::filesystem::path& dictionaryURL);
  LearningManager(const LearningManager&) = delete;
  LearningManager& operator=(const LearningManager&) = delete;

  const LearningConfig& config() const { return config_; }
  bool memoryCollapsed() const { return memoryCollapsed_; }
  const CharIDMap& char2UInt8() const { return char2UInt8_; }

  // Adopts the configuration. True when a memory trie loaded under the previous one must be dropped.
  bool applyConfig(const LearningConfig& config);
  // Records confirmed elements when the learning type is inputAndOutput.
  void updateMemory(std::span<const DicdataElement> context, std::span<const DicdataElement> elements);
  // The elements recorded and not yet written to the long-term files, in order.
  const std::vector<DicdataElement>& temporaryElements() const { return temporary_; }

 private:
  CharIDMap char2UInt8_;
  LearningConfig config_;
  bool memoryCollapsed_ = false;
  std::vector<DicdataElement> temporary_;
};

}  // namespace kanakanji
