/*
 * Answers requests for dictionary entries by node number from two layers of cache. entries() looks
 * for parsed slots first and calls shard() only when one is absent; shard() in turn opens a file
 * only on the first request for its path, keeping failures as null too.
 */
#include "KanaKanjiEngine/DictionaryStore/ShardFileCache.h"

#include <map>

#include "KanaKanjiEngine/DictionaryStore/LOUDS.h"

namespace kanakanji {

const MappedFile* ShardFileCache::shard(const std::filesystem::path& folder, const std::string& stem, int shard) {
  if (!isValidDictionaryStem(stem) || shard < 0) return nullptr;
  const std::string name = stem + std::to_string(shard) + ".loudstxt3";
  std::string key = folder.string();
  key.push_back('/');
  key += name;
  auto it = files_.find(key);
  if (it == files_.end()) it = files_.emplace(std::move(key), MappedFile::open(folder / name)).first;
  return it->second.get();
}

std::vector<DicdataElement> ShardFileCache::entries(const std::filesystem::path& folder, const std::string& stem,
                                                    std::span<const int> nodeIndices) {
  std::map<int, std::vector<int>> byShard;
  for (int node : nodeIndices) {
    // The upper bits pick the shard and the low 11 bits the slot: node 4100 is slot 4 of shard 2.
    // The map yields shards in ascending order.
    if (node >= 0) byShard[node >> 11].push_back(node & 2047);
  }
  std::vector<DicdataElement> out;
  if (byShard.empty()) return out;
  // Checked once, before the reference into parsed_ is taken, since clearing during the loop would
  // leave it dangling. A single call may therefore go past the bound.
  if (parsedSlots_ >= maxParsedSlots_) {
    parsed_.clear();
    parsedSlots_ = 0;
  }
  std::string key = folder.string();
  key.push_back('/');
  key += stem;
  auto& slotsOfStem = parsed_[key];
  for (const auto& [number, slots] : byShard) {
    const MappedFile* file = nullptr;
    for (const int slot : slots) {
      const int node = (number << 11) | slot;
      auto it = slotsOfStem.find(node);
      if (it == slotsOfStem.end()) {
        if (!file) file = shard(folder, stem, number);
        // Without the file, no further slot of this shard is tried, and nothing is kept for them.
        if (!file) break;
        const int one[] = {slot};
        it = slotsOfStem.emplace(node, LOUDS::readLoudstxt3Entries(file->bytes(), one,
                                                                   stem + std::to_string(number) + ".loudstxt3"))
                 .first;
        ++parsedSlots_;
      }
      out.insert(out.end(), it->second.begin(), it->second.end());
    }
  }
  return out;
}

}  // namespace kanakanji
