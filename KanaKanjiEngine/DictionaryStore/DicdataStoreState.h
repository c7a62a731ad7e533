// Everything of the dictionaries that belongs to one converter and one user: keyboard language, the
// dynamic user dictionary, the user-dictionary folder, the learning memory and the per-user tries.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "KanaKanjiEngine/DictionaryStore/DicdataElement.h"
#include "KanaKanjiEngine/DictionaryStore/KeyboardLanguage.h"
#include "KanaKanjiEngine/DictionaryStore/LOUDS.h"
#include "KanaKanjiEngine/DictionaryStore/LearningManager.h"

namespace kanakanji {

class DicdataStoreState {
 public:
  explicit DicdataStoreState(const std::filesystem::path& dictionaryURL);
  DicdataStoreState(const DicdataStoreState&) = delete;
  DicdataStoreState& operator=(const DicdataStoreState&) = delete;

  // Follows the request options (any type with the fields keyboardLanguage, learningType,
  // maxMemoryCount, memoryDirectoryURL and sharedContainerURL).
  template <class Options>
  void apply(const Options& options) {
    if (options.keyboardLanguage != keyboardLanguage) keyboardLanguage = options.keyboardLanguage;
    updateUserDictionaryURL(options.sharedContainerURL, false);
    updateLearningConfig(LearningConfig{options.learningType, options.maxMemoryCount, options.memoryDirectoryURL});
  }

  void importDynamicUserDictionary(std::vector<DicdataElement> dictionary, std::vector<DicdataElement> shortcuts);
  void updateUserDictionaryURL(const std::filesystem::path& url, bool forceReload);
  void updateLearningConfig(const LearningConfig& config);

  // Hands a confirmed candidate (any type with isLearningTarget and data), preceded by the element
  // committed before it in the same session, to the learning memory.
  template <class Candidate>
  void updateLearningData(const Candidate& candidate, const std::optional<DicdataElement>& previous) {
    if (!candidate.isLearningTarget) return;
    std::vector<DicdataElement> elements;
    elements.reserve(candidate.data.size() + 1);
    if (previous) elements.push_back(*previous);
    elements.insert(elements.end(), candidate.data.begin(), candidate.data.end());
    learningMemoryManager->updateMemory({}, elements);
  }

  bool isStaticConversionCacheEligible();

  // Empties the learning-memory trie so the next lookup reads it again.
  void resetMemoryLOUDS() {
    memoryLOUDS.reset();
    memoryHasLoaded = false;
  }

  KeyboardLanguage keyboardLanguage = KeyboardLanguage::ja_JP;
  std::vector<DicdataElement> dynamicUserDictionary;
  std::vector<DicdataElement> dynamicUserShortcuts;
  std::unique_ptr<LearningManager> learningMemoryManager;
  std::optional<std::filesystem::path> userDictionaryURL;
  bool userDictionaryHasLoaded = false;
  std::shared_ptr<const LOUDS> userDictionaryLOUDS;
  bool userShortcutsHasLoaded = false;
  std::shared_ptr<const LOUDS> userShortcutsLOUDS;
  bool memoryHasLoaded = false;
  std::shared_ptr<const LOUDS> memoryLOUDS;

 private:
  std::optional<bool> staticConversionCacheEligibility;
};

}  // namespace kanakanji
