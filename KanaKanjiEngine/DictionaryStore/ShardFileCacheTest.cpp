/*
 * Checks the cache against real dictionaries exported to a temporary folder. Each dictionary has
 * enough readings to spread over two shards, so that requests can mix nodes from both. One test
 * covers grouping, missing files and refused stems; the other compares caches of different bounds
 * with a fresh one.
 */
#include "KanaKanjiEngine/DictionaryStore/ShardFileCache.h"

#include <gtest/gtest.h>

#include <optional>

#include "KanaKanjiEngine/DictionaryStore/DictionaryBuilder.h"
#include "KanaKanjiEngine/DictionaryStore/LOUDS.h"
#include "KanaKanjiEngine/DictionaryStore/testdata/DictionaryTestSupport.h"

namespace kanakanji {
namespace {

// Holds a loaded dictionary of all 3,600 two-character readings over 60 characters. With a node
// for each first character as well, that is over 3,600 nodes, more than the 2,048 one shard
// covers.
struct TwoShardDictionary {
  testing::TempDir dir;
  CharIDMap map;
  std::optional<LOUDS> louds;
  TwoShardDictionary() {
    // The characters run from ァ (0x30A1) to ボ (0x30DC), with ids 1 to 60.
    for (int c = 0; c < 60; ++c) map[std::u16string(1, static_cast<char16_t>(0x30A1 + c))] = static_cast<uint8_t>(c + 1);
    std::vector<DicdataElement> entries;
    for (int a = 0; a < 60; ++a) {
      for (int b = 0; b < 60; ++b) {
        entries.emplace_back(u"w", std::u16string{static_cast<char16_t>(0x30A1 + a), static_cast<char16_t>(0x30A1 + b)},
                             1285, 1285, 501, static_cast<float>(-a - b), 0, DicdataElementMetadata::empty);
      }
    }
    DictionaryBuilder::exportDictionary(entries, dir.path(), "user", false, map);
    louds = LOUDS::loadUserDictionary(dir.path());
  }
  // Dereferences without checking, so louds must have loaded and the reading must be one of those
  // exported.
  int node(std::u16string_view reading) const { return *louds->searchNodeIndex(*charIDs(reading, map)); }
};

TEST(ShardFileCacheTest, GroupsNodesByShardAndMapsEachShardOnce) {
  CharIDMap map;
  for (int c = 0; c < 60; ++c) map[std::u16string(1, static_cast<char16_t>(0x30A1 + c))] = static_cast<uint8_t>(c + 1);
  std::vector<DicdataElement> entries;
  for (int a = 0; a < 60; ++a) {
    for (int b = 0; b < 60; ++b) {
      entries.emplace_back(u"w", std::u16string{static_cast<char16_t>(0x30A1 + a), static_cast<char16_t>(0x30A1 + b)},
                           1285, 1285, 501, -1, 0, DicdataElementMetadata::empty);
    }
  }
  testing::TempDir dir;
  DictionaryBuilder::exportDictionary(entries, dir.path(), "user", false, map);
  const auto louds = LOUDS::loadUserDictionary(dir.path());
  ASSERT_TRUE(louds);
  const int early = *louds->searchNodeIndex(*charIDs(u"ァァ", map));
  const int late = *louds->searchNodeIndex(*charIDs(u"ボボ", map));  // the last reading: past node 2048
  // The grouping below proves something only if the two nodes lie in different shards.
  ASSERT_LT(early >> 11, late >> 11);
  ShardFileCache cache;
  // The later shard is asked for first, so the result shows the reordering. Node 1 adds no
  // entries, hence two results for three nodes.
  const std::vector<int> nodes{late, early, 1};
  const auto found = cache.entries(dir.path(), "user", nodes);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].ruby, u"ァァ");  // shard order, then node order
  EXPECT_EQ(found[1].ruby, u"ボボ");
  // A shard that is gone after it was mapped still reads from the mapping.
  std::filesystem::remove(dir.path() / "user0.loudstxt3");
  EXPECT_EQ(cache.entries(dir.path(), "user", nodes).size(), 2u);
  EXPECT_EQ(cache.shard(dir.path(), "user", 9), nullptr);
  EXPECT_EQ(cache.shard(dir.path(), "../user", 0), nullptr);  // never a path from raw text
}

// Parsed slots are kept up to a bound: whatever is kept or dropped, every read gives what a fresh
// cache reads.
TEST(ShardFileCacheTest, KeptSlotsReadAsFreshOnes) {
  TwoShardDictionary d;
  ASSERT_TRUE(d.louds);
  // The requests overlap, so a cache meets both kept and new slots, and their order differs from
  // shard order.
  const std::vector<std::vector<int>> requests{{d.node(u"ボボ"), d.node(u"ァァ")},
                                               {d.node(u"ァァ"), d.node(u"ァア"), d.node(u"ボボ")},
                                               {d.node(u"アァ")},
                                               {d.node(u"ァア"), d.node(u"アァ"), d.node(u"ァァ"), d.node(u"ボボ")}};
  auto summary = [](const std::vector<DicdataElement>& list) {
    std::vector<std::pair<std::u16string, float>> out;
    for (const auto& e : list) out.emplace_back(e.ruby, e.value());
    return out;
  };
  ShardFileCache unbounded;
  // With a bound of 2, the first request fills the cache, the second clears it and reads three
  // slots, the third clears it again and reads one, and the fourth reuses that one and reads three
  // more.
  ShardFileCache tiny(2);
  // In the second round the unbounded cache already holds every slot, while the tiny one starts by
  // clearing.
  for (int round = 0; round < 2; ++round) {
    for (const auto& nodes : requests) {
      const auto expected = summary(ShardFileCache().entries(d.dir.path(), "user", nodes));
      // Each reading has one word, so one entry per node is expected; this also rules out
      // comparing empty lists.
      ASSERT_EQ(expected.size(), nodes.size());
      EXPECT_EQ(summary(unbounded.entries(d.dir.path(), "user", nodes)), expected);
      EXPECT_EQ(summary(tiny.entries(d.dir.path(), "user", nodes)), expected);
    }
  }
}

}  // namespace
}  // namespace kanakanji
