// The learned vocabulary on disk: the trie "memory" in the memory folder with its entry shards and a
// metadata file of days and counts, rewritten by merging the temporary memory into it with aging,
// forgetting and a size cap, and replaced crash-safely under the ".pause" marker.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "KanaKanjiEngine/DictionaryStore/CharIDTable.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataElement.h"
#include "KanaKanjiEngine/DictionaryStore/Loudstxt3Builder.h"
#include "KanaKanjiEngine/DictionaryStore/TemporalLearningMemoryTrie.h"

namespace kanakanji {

struct LongTermLearningMemory {
  enum class UpdateError {
    pauseFileExist,  // ".pause" was already there when new files were to be written
    lockBusy,        // another writer holds the memory folder
  };
  class UpdateFailure : public std::runtime_error {
   public:
    explicit UpdateFailure(UpdateError error);
    UpdateError error() const { return error_; }

   private:
    UpdateError error_;
  };

  // The points of an update at which an injected fault can stop it, in the order they are passed.
  enum class UpdateStep {
    wroteBitFile,
    wroteCharFile,
    wroteMetadataFile,
    wroteShard,
    createdPause,
    replacedCharFile,
    replacedMetadataFile,
    replacedShard,
    replacedBitFile,
    removedPause,
  };
  // Called after each step; a hook that throws stops the update there, as a crash would.
  using FaultHook = std::function<void(UpdateStep)>;

  static constexpr int nodesPerShard = 2048;
  // The metadata file counts the words of a reading in one byte.
  static constexpr int maxWordsPerReading = 255;
  static constexpr int firstDay = 19000;  // days since 1970-01-01 of day 0, 2022-01-08

  struct MetadataBlock {
    std::vector<MetadataElement> metadata;
    // The count as one byte, then per element lastUsedDay, lastUpdatedDay (2 bytes each) and count.
    std::string encoded() const;
  };
  struct DataBlock {
    std::u16string ruby;
    std::vector<Loudstxt3Builder::Row> data;
    explicit DataBlock(std::span<const DicdataElement> elements);
  };

  // Whole days since 1970-01-01 UTC minus 19000, clamped to 0 ... 65535 so a clock far off never wraps.
  static uint16_t dayNumber(std::chrono::system_clock::time_point time);
  static uint16_t currentDayNumber();
  // A stored word's record on day `today` after aging; none when the word is dropped.
  static std::optional<MetadataElement> aged(MetadataElement record, uint16_t today);

  // Merges the stored words (aged, without the forgotten words, up to maxCount words once exceeded)
  // into a copy of `trie` and writes the result. Finishes an interrupted replacement first. Holds the
  // folder's lock throughout; throws UpdateFailure(lockBusy) when another writer has it, and file errors.
  static void updateLongTermMemory(const TemporalLearningMemoryTrie& trie, std::span<const DicdataElement> forget,
                                   const std::filesystem::path& directoryURL, int maxCount, const CharIDMap& char2UInt8,
                                   uint16_t today, const FaultHook& hook = {});
  // Writes the ".2" files of the trie, sets ".pause" and replaces the live files.
  static void writeFiles(const std::vector<TemporalLearningMemoryTrie::Node>& nodes,
                         const std::vector<DicdataElement>& dicdata, const std::vector<MetadataElement>& metadata,
                         const std::filesystem::path& directoryURL, const FaultHook& hook = {});

  struct ReplaceRequest {
    std::optional<std::filesystem::path> bitsSource;      // default "memory.louds.2"
    std::optional<std::filesystem::path> charsSource;     // default "memory.loudschars2.2"
    std::optional<std::filesystem::path> metadataSource;  // default "memory.memorymetadata.2"
    int shardCount = 0;
    bool findShardsByListing = true;  // copy every "memory<N>.loudstxt3.2" found in the folder
    bool removePause = true;
  };
  // Copies the new files over the live ones, the bit file last.
  static void replaceMemoryFiles(const std::filesystem::path& directoryURL, const ReplaceRequest& request,
                                 const FaultHook& hook = {});
  // Replaces `to` by a copy of `from` in one rename; a failed copy leaves `to` as it was.
  static void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to);
  // Deletes the memory's own files (never other files of the folder), under the folder's lock.
  static void deleteMemoryFiles(const std::filesystem::path& directoryURL);

  // "memory.louds", "memory.loudschars2", "memory.memorymetadata", "memory" + N + ".loudstxt3", each
  // possibly with ".2"; ".pause"; any of those with the ".tmp" or ".tmp-XXXXXX" of an interrupted write;
  // "learningMemory.txt"; and the copy of any of them kept aside when it was damaged (".broken",
  // ".broken-N").
  static bool isMemoryFileName(std::string_view name);
};

}  // namespace kanakanji
