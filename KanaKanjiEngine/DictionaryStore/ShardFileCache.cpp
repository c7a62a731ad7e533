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
    if (node >= 0) byShard[node >> 11].push_back(node & 2047);
  }
  std::vector<DicdataElement> out;
  for (const auto& [number, slots] : byShard) {
    const MappedFile* file = shard(folder, stem, number);
    if (!file) continue;
    auto words = LOUDS::readLoudstxt3Entries(file->bytes(), slots, stem + std::to_string(number) + ".loudstxt3");
    out.insert(out.end(), std::make_move_iterator(words.begin()), std::make_move_iterator(words.end()));
  }
  return out;
}

}  // namespace kanakanji
