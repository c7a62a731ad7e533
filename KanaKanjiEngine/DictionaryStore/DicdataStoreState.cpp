/*
 * Tracks where one user's dictionaries come from and drops a cached trie when its source changes.
 * Nothing here loads a trie: clearing the pointer together with its loaded flag leaves that to a
 * later lookup. The methods that change a source also clear the remembered eligibility answer,
 * which is worked out again when next asked for.
 */
#include "KanaKanjiEngine/DictionaryStore/DicdataStoreState.h"

namespace kanakanji {

DicdataStoreState::DicdataStoreState(const std::filesystem::path& dictionaryURL)
    : learningMemoryManager(std::make_unique<LearningManager>(dictionaryURL)) {}

// Replaces both lists whole. The metadata is overwritten, not combined, so an entry that arrives
// marked as learned keeps just the user-dictionary flag.
void DicdataStoreState::importDynamicUserDictionary(std::vector<DicdataElement> dictionary,
                                                    std::vector<DicdataElement> shortcuts) {
  staticConversionCacheEligibility.reset();
  for (auto& e : dictionary) e.metadata = DicdataElementMetadata::isFromUserDictionary;
  for (auto& e : shortcuts) e.metadata = DicdataElementMetadata::isFromUserDictionary;
  dynamicUserDictionary = std::move(dictionary);
  dynamicUserShortcuts = std::move(shortcuts);
}

// The same folder is a no-op unless forceReload is set, which is the way to pick up files
// rewritten in place.
void DicdataStoreState::updateUserDictionaryURL(const std::filesystem::path& url, bool forceReload) {
  const bool changed = !userDictionaryURL || *userDictionaryURL != url;
  if (!changed && !forceReload) return;
  userDictionaryURL = url;
  staticConversionCacheEligibility.reset();
  userDictionaryLOUDS.reset();
  userShortcutsLOUDS.reset();
  userDictionaryHasLoaded = false;
  userShortcutsHasLoaded = false;
}

void DicdataStoreState::updateLearningConfig(const LearningConfig& config) {
  const LearningConfig& current = learningMemoryManager->config();
  if (config == current) return;
  // Node numbers of a trie from the old folder would select wrong entries from the new folder's
  // shards, so a new folder or learning type drops the loaded memory trie.
  const bool folderOrTypeChanged = config.memoryURL != current.memoryURL || config.learningType != current.learningType;
  staticConversionCacheEligibility.reset();
  // The folder and type comparison is made before this call, while the manager still holds the old
  // settings.
  const bool reloaded = learningMemoryManager->applyConfig(config);
  if (folderOrTypeChanged || reloaded) resetMemoryLOUDS();
}

// The answer is remembered, so a file added to or removed from the user folder later goes
// unnoticed until a setter clears it.
bool DicdataStoreState::isStaticConversionCacheEligible() {
  if (staticConversionCacheEligibility) return *staticConversionCacheEligibility;
  bool answer = true;
  if (learningMemoryManager->config().learningType != LearningType::nothing || !dynamicUserDictionary.empty() ||
      !dynamicUserShortcuts.empty()) {
    answer = false;
  } else if (userDictionaryURL) {
    for (const char* name : {"user.loudschars2", "user.louds", "user_shortcuts.loudschars2", "user_shortcuts.louds"}) {
      std::error_code ec;
      // With the error_code overload a failed check counts as an absent file instead of throwing.
      if (std::filesystem::exists(*userDictionaryURL / name, ec)) {
        answer = false;
        break;
      }
    }
  }
  staticConversionCacheEligibility = answer;
  return answer;
}

}  // namespace kanakanji
