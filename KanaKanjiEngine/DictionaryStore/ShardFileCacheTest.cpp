#include "KanaKanjiEngine/DictionaryStore/ShardFileCache.h"

#include <gtest/gtest.h>

#include "KanaKanjiEngine/DictionaryStore/DictionaryBuilder.h"
#include "KanaKanjiEngine/DictionaryStore/LOUDS.h"
#include "KanaKanjiEngine/DictionaryStore/testdata/DictionaryTestSupport.h"

namespace kanakanji {
namespace {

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
  ASSERT_LT(early >> 11, late >> 11);
  ShardFileCache cache;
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

}  // namespace
}  // namespace kanakanji
