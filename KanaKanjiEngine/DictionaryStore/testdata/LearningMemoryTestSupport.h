// Helpers for the learning-memory tests: a character table, and a reader that loads the live memory
// files the way the dictionary store does and checks that they agree with each other.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "KanaKanjiEngine/DictionaryStore/ByteOrder.h"
#include "KanaKanjiEngine/DictionaryStore/CharIDTable.h"
#include "KanaKanjiEngine/DictionaryStore/LOUDS.h"
#include "KanaKanjiEngine/DictionaryStore/MappedFile.h"
#include "KanaKanjiEngine/DictionaryStore/TemporalLearningMemoryTrie.h"
#include "KanaKanjiEngine/DictionaryStore/TextHelpers.h"

namespace kanakanji::testing {

// 80 katakana, ids in this order.
inline const char* kKatakana =
    "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン"
    "ガギグゲゴザジズゼゾダヂヅデドバビブベボパピプペポァィゥェォッャュョー";

inline CharIDMap katakanaTable() { return *parseCharIDTable(kKatakana); }

struct StoredWord {
  std::u16string word;
  int lcid = 0;
  int rcid = 0;
  int mid = 0;
  float value = 0;
  MetadataElement record;
};

// reading -> its words in stored order.
using StoredMemory = std::map<std::u16string, std::vector<StoredWord>>;

// Reads the live memory through the trie, every node's entry and the metadata. Fails the test (and
// gives none) when the files disagree: node counts, record counts, a reading under the wrong node.
inline std::optional<StoredMemory> readLiveMemory(const std::filesystem::path& folder, const CharIDMap& table) {
  StoredMemory out;
  if (!std::filesystem::exists(folder / "memory.louds")) return out;  // no memory yet
  const auto louds = LOUDS::loadMemory(folder);
  if (!louds) {
    ADD_FAILURE() << "the memory trie does not load";
    return std::nullopt;
  }
  const auto metadata = readWholeFile(folder / "memory.memorymetadata");
  if (!metadata || metadata->size() < 4) {
    ADD_FAILURE() << "no metadata";
    return std::nullopt;
  }
  const uint32_t blocks = detail::readU32(metadata->data());
  if (blocks != static_cast<uint32_t>(louds->nodeCount())) {
    ADD_FAILURE() << "metadata counts " << blocks << " nodes, the trie has " << louds->nodeCount();
    return std::nullopt;
  }
  size_t at = 4;
  std::map<int, std::vector<uint8_t>> shards;
  for (int node = 0; node < louds->nodeCount(); ++node) {
    if (at >= metadata->size()) {
      ADD_FAILURE() << "metadata ends at node " << node;
      return std::nullopt;
    }
    const size_t n = (*metadata)[at];
    if (at + 1 + 5 * n > metadata->size()) {
      ADD_FAILURE() << "metadata block of node " << node << " is cut off";
      return std::nullopt;
    }
    const int shard = node >> 11;
    if (!shards.count(shard)) {
      auto bytes = readWholeFile(folder / ("memory" + std::to_string(shard) + ".loudstxt3"));
      if (!bytes) {
        ADD_FAILURE() << "shard " << shard << " missing";
        return std::nullopt;
      }
      shards[shard] = std::move(*bytes);
    }
    const int local = node & 2047;
    const auto entry = LOUDS::readLoudstxt3Entries(shards[shard], std::span<const int>(&local, 1));
    if (entry.size() != n || ((node == 0 || node == 1) && n != 0)) {
      ADD_FAILURE() << "node " << node << " has " << entry.size() << " words and " << n << " records";
      return std::nullopt;
    }
    for (size_t j = 0; j < n; ++j) {
      const uint8_t* r = metadata->data() + at + 1 + 5 * j;
      const auto& e = entry[j];
      const auto ids = charIDs(e.ruby, table);
      if (!ids || louds->searchNodeIndex(*ids) != node) {
        ADD_FAILURE() << "a word of node " << node << " has a reading of another node";
        return std::nullopt;
      }
      out[e.ruby].push_back({e.word, e.lcid, e.rcid, e.mid, e.baseValue,
                             MetadataElement{detail::readU16(r), detail::readU16(r + 2), r[4]}});
    }
    at += 1 + 5 * n;
  }
  if (at != metadata->size()) {
    ADD_FAILURE() << "metadata has bytes after the last node";
    return std::nullopt;
  }
  return out;
}

// The words of a stored memory as (reading, word, count) triples, for comparisons.
inline std::vector<std::tuple<std::u16string, std::u16string, int>> wordCounts(const StoredMemory& memory) {
  std::vector<std::tuple<std::u16string, std::u16string, int>> out;
  for (const auto& [reading, list] : memory) {
    for (const auto& w : list) out.emplace_back(reading, w.word, w.record.count);
  }
  return out;
}

inline std::u16string u16(std::string_view utf8) { return detail::toUtf16(utf8); }

}  // namespace kanakanji::testing
