/*
 * Checks the two orders that callers of OrderedMap can see: where a key lands in the store after
 * removals, and which entries go when the map is cut down.
 */
#include "core/learning/OrderedMap.h"

#include <gtest/gtest.h>

namespace vastrel {
namespace {

using Keys = std::vector<std::u16string>;

TEST(OrderedMapTest, StoreOrderReusesTheLastFreedSlot) {
  OrderedMap<int> m;
  for (const char16_t* k : {u"a", u"b", u"c", u"d"}) m.Set(k, 0);
  m.Remove(u"b");
  m.Remove(u"d");
  m.Set(u"e", 1);  // takes d's place
  m.Set(u"f", 2);  // takes b's place
  m.Set(u"a", 3);  // an existing key keeps its place
  EXPECT_EQ(m.Keys(), (Keys{u"a", u"f", u"c", u"e"}));
  EXPECT_EQ(*m.Find(u"a"), 3);
}

TEST(OrderedMapTest, TrimDropsTheOldestWithTiesInStoreOrder) {
  OrderedMap<int> m;
  const std::pair<const char16_t*, int> items[] = {{u"a", 5}, {u"b", 1}, {u"c", 1}, {u"d", 3}, {u"e", 1}};
  for (const auto& [k, v] : items) m.Set(k, v);
  m.TrimOldest(3, [](int v) { return v; });
  // b, c and e tie at 1, so the first two in store order go and e stays.
  EXPECT_EQ(m.Keys(), (Keys{u"a", u"d", u"e"}));
  m.TrimOldest(5, [](int v) { return v; });
  EXPECT_EQ(m.Size(), 3u);
}

}  // namespace
}  // namespace vastrel
