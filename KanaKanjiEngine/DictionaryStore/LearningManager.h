// The engine's learning memory as one dictionary-store state drives it: the configuration, the
// temporary memory of words learned since the last commit, the character-id table that turns
// readings into trie paths, and the flag that keeps a half-replaced long-term memory out of lookups.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <span>
#include <vector>

#include "KanaKanjiEngine/DictionaryStore/CharIDTable.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataElement.h"
#include "KanaKanjiEngine/DictionaryStore/LearningConfig.h"
#include "KanaKanjiEngine/DictionaryStore/LongTermLearningMemory.h"
#include "KanaKanjiEngine/DictionaryStore/TemporalLearningMemoryTrie.h"

namespace kanakanji {

class LearningManager {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  // Reads the character table of the dictionary folder (an unreadable one leaves it empty). The
  // clock gives the day of every learning and update; the system clock when none is given.
  explicit LearningManager(const std::filesystem::path& dictionaryURL, Clock clock = {});
  LearningManager(const LearningManager&) = delete;
  LearningManager& operator=(const LearningManager&) = delete;

  // Fills the table from "louds/charID.chid"; an unreadable or invalid file leaves it as it is.
  void loadCharIDTable(const std::filesystem::path& dictionaryURL);

  // Adopts the configuration and finishes an interrupted update of the files. True when the store
  // must drop a memory trie it loaded: the memory folder changed or the files were rewritten.
  bool applyConfig(const LearningConfig& config);
  // Learns the chosen elements (after `context`, which only bounds the clause pairs).
  void updateMemory(std::span<const DicdataElement> context, std::span<const DicdataElement> elements);
  // Merges the temporary memory into the files (or finishes an interrupted replacement). True when
  // an update of the files was attempted.
  bool commitToLongTermMemory();
  // Why the last attempted update left the learned words out of the files (they stay in the
  // temporary memory for the next one); none when it reached them.
  const std::optional<std::string>& lastUpdateError() const { return lastUpdateError_; }
  // Removes the words from both memories.
  void forget(std::span<const DicdataElement> elements);
  // Empties the temporary memory and deletes the memory files.
  void reset();

  const LearningConfig& config() const { return config_; }
  bool memoryCollapsed() const { return memoryCollapsed_; }
  const CharIDMap& char2UInt8() const { return char2UInt8_; }
  const TemporalLearningMemoryTrie& temporaryMemory() const { return temporaryMemory_; }
  // Words whose forgetting has not yet reached the files (the update failed); the next update forgets them.
  const std::vector<DicdataElement>& pendingForget() const { return pendingForget_; }
  uint16_t today() const { return LongTermLearningMemory::dayNumber(clock_()); }

  // Tests stop file updates at chosen steps through this hook.
  void setFaultHook(LongTermLearningMemory::FaultHook hook) { faultHook_ = std::move(hook); }

 private:
  void record(const DicdataElement& element);
  // Runs one update of the files; true when its new files were complete on disk, even if replacing
  // the live files failed after that (the next update finishes it). An earlier failure is left in
  // lastUpdateError for the caller to report.
  bool runUpdate(const TemporalLearningMemoryTrie& trie, std::span<const DicdataElement> forget);
  void checkPause();

  CharIDMap char2UInt8_;
  TemporalLearningMemoryTrie temporaryMemory_;
  LearningConfig config_;
  bool memoryCollapsed_ = false;
  std::vector<DicdataElement> pendingForget_;
  Clock clock_;
  LongTermLearningMemory::FaultHook faultHook_;
  std::optional<std::string> lastUpdateError_;
};

}  // namespace kanakanji
