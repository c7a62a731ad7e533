// Entry shard files mapped once and kept: mapping a file for every fetch costs far more than reading
// the slot (the unmapping flushes the TLB), and mapped shards cost no heap. The entries of recently
// read slots are kept parsed too (a bounded number; the system files never change while mapped):
// every conversion request reads the same few hundred slots again.
#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "KanaKanjiEngine/DictionaryStore/DicdataElement.h"
#include "KanaKanjiEngine/DictionaryStore/MappedFile.h"

namespace kanakanji {

class ShardFileCache final {
 public:
  // At most `maxParsedSlots` parsed slots are kept; past it the parsed entries are dropped and read again.
  explicit ShardFileCache(size_t maxParsedSlots = 16384) : maxParsedSlots_(maxParsedSlots) {}

  // The entries of the given nodes of the trie `stem` in `folder`, grouped by shard (node >> 11) and
  // read slot by slot (node & 2047), in node order within each shard. A missing shard adds nothing.
  std::vector<DicdataElement> entries(const std::filesystem::path& folder, const std::string& stem,
                                      std::span<const int> nodeIndices);
  // The mapped shard, or null when it cannot be read (remembered, so a missing file is asked for once)
  // or `stem` is not an escaped identifier.
  const MappedFile* shard(const std::filesystem::path& folder, const std::string& stem, int shard);

 private:
  std::unordered_map<std::string, std::shared_ptr<const MappedFile>> files_;
  // Per folder and stem, per node index: the slot's entries.
  std::unordered_map<std::string, std::unordered_map<int, std::vector<DicdataElement>>> parsed_;
  size_t maxParsedSlots_;
  size_t parsedSlots_ = 0;
};

}  // namespace kanakanji
