#include "core/support/FlatU16Table.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace vastrel {
namespace {

// Random keys from a small alphabet, so many share prefixes, differ only in length or collide
// in their low hash bits; some are empty and some longer than one hashing step.
std::u16string RandomKey(std::mt19937& rng) {
  std::uniform_int_distribution<int> length(0, 11), letter(0, 3);
  std::u16string key;
  for (int n = length(rng); n > 0; --n) key += static_cast<char16_t>(u'a' + letter(rng));
  if (letter(rng) == 0 && !key.empty()) key[0] = u'\x3042';  // a kana among the letters
  return key;
}

TEST(FlatU16Table, AnswersAsAnOrderedMapThroughGrowthAndClear) {
  for (unsigned seed = 1; seed <= 8; ++seed) {
    std::mt19937 rng(seed);
    FlatU16Map<int> table;
    std::map<std::u16string, int> expected;
    for (int step = 0; step < 3000; ++step) {
      const std::u16string key = RandomKey(rng);
      if (step == 1500) {
        table.clear();
        expected.clear();
      }
      const auto [value, added] = table.Emplace(key, step);
      const auto [it, expectedAdded] = expected.emplace(key, step);
      ASSERT_EQ(added, expectedAdded) << "seed " << seed << " step " << step;
      ASSERT_EQ(*value, it->second);
      // A look-up through a slice of a longer text, as the detector asks.
      const std::u16string probe = u"#" + RandomKey(rng) + u"#";
      const std::u16string_view slice = std::u16string_view(probe).substr(1, probe.size() - 2);
      const auto found = expected.find(std::u16string(slice));
      const int* got = table.Find(slice);
      ASSERT_EQ(got != nullptr, found != expected.end()) << "seed " << seed << " step " << step;
      if (got) ASSERT_EQ(*got, found->second);
    }
    ASSERT_EQ(table.size(), expected.size());
    std::map<std::u16string, int> listed;
    table.ForEach([&](std::u16string_view key, int value) { listed.emplace(std::u16string(key), value); });
    EXPECT_EQ(listed, expected) << "seed " << seed;
  }
}

TEST(FlatU16Table, SetKeepsEachWordOnceAndTellsKeysApartByLengthAndUnits) {
  FlatU16Set set;
  struct Case {
    const char16_t* Key;
    bool AddedNow;
  };
  const Case cases[] = {
      {u"", true},          {u"", false},        {u"a", true},         {u"aa", true},
      {u"a", false},        {u"aaaa", true},     {u"aaaaa", true},     {u"aaaab", true},
      {u"baaaa", true},     {u"aaaab", false},   {u"\x3042", true},    {u"\x3042\x3044", true},
  };
  for (const Case& c : cases) EXPECT_EQ(set.Insert(c.Key), c.AddedNow) << std::u16string_view(c.Key).size();
  EXPECT_EQ(set.size(), 9u);
  for (const char16_t* absent : {u"aaa", u"b", u"aaaaaa", u"\x3044", u"aab"}) EXPECT_FALSE(set.Contains(absent));
  for (const Case& c : cases) EXPECT_TRUE(set.Contains(c.Key));
}

// Two words whose hashes agree in the slot's tag and in the low bits that pick a small table's
// slot: only their text tells them apart.
TEST(FlatU16Table, KeysWhoseTagsCollideStayApart) {
  const std::u16string_view first = u"cnfiaa", second = u"uzoyaa";
  const uint64_t a = HashU16Text(first), b = HashU16Text(second);
  ASSERT_EQ((a >> 32) | 1, (b >> 32) | 1);
  ASSERT_EQ(a & 255, b & 255);
  FlatU16Map<int> table;
  table.Emplace(first, 1);
  EXPECT_EQ(table.Find(second), nullptr);
  EXPECT_TRUE(table.Emplace(second, 2).second);
  ASSERT_NE(table.Find(first), nullptr);
  ASSERT_NE(table.Find(second), nullptr);
  EXPECT_EQ(*table.Find(first), 1);
  EXPECT_EQ(*table.Find(second), 2);
}

}  // namespace
}  // namespace vastrel
