/*
 * Checks the built-in layouts against hand-worked neighbour distances, then checks properties that
 * hold across whole tables, and finally the conversion between layouts and their names. The tables
 * come from KeyTopology::shared, so the tests exercise the same objects other callers get.
 */
#include "KanaKanjiEngine/Neural/KeyTopology.h"

#include <gtest/gtest.h>

#include <map>

namespace kanakanji {
namespace key_topology_test {
namespace {

using ID = KeyTopology::ID;

std::map<char16_t, float> ordered(const KeyTopology::NeighborDistances& d) { return {d.begin(), d.end()}; }

// The expected distances follow from the key centres: on the Mac layout t is at (4, 1) and f at
// (3.25, 2), which gives sqrt(0.5625 + 1) = 1.25.
TEST(KeyTopology, NeighbourDistanceTables) {
  const struct {
    ID id;
    char16_t key;
    std::map<char16_t, float> neighbours;
  } cases[] = {
      // b (about 1.845 from f) and the digit row lie outside the radius.
      {ID::macOSStandardQwerty, u'f',
       {{u'd', 1.0f}, {u'g', 1.0f}, {u'r', 1.0308f}, {u'c', 1.0966f}, {u'v', 1.1413f}, {u't', 1.25f}, {u'e', 1.6008f}}},
      {ID::macOSStandardQwerty, u'1', {{u'2', 1.25f}, {u'q', 1.4142f}}},
      {ID::macOSStandardQwerty, u'q',
       {{u'w', 1.0f}, {u'2', 1.0308f}, {u'a', 1.0308f}, {u'1', 1.4142f}, {u'3', 1.6008f}, {u's', 1.6008f}}},
      {ID::iOSStandardQwerty, u'f', {{u'd', 1.0f}, {u'g', 1.0f}, {u'c', 1.5f}, {u'r', 1.5811f}, {u't', 1.5811f}}},
      {ID::iOSStandardQwerty, u'q', {{u'w', 1.0f}, {u'a', 1.5811f}}},
      {ID::iOSStandardFlickTenkey, u'カ', {{u'キ', 1.0f}, {u'ク', 1.0f}, {u'ケ', 1.0f}, {u'コ', 1.0f}}},
      {ID::iOSStandardFlickTenkey, u'ャ', {{u'ュ', 1.0f}, {u'ョ', 1.0f}}},
      {ID::iOSStandardFlickTenkey, u'ー', {{u'ワ', 1.0f}, {u'ヲ', 1.0f}, {u'ン', 1.0f}}},
      // Small vowels and the small tsu are on no key of their own; digits are not on the phone keyboard.
      {ID::iOSStandardFlickTenkey, u'ァ', {}},
      {ID::iOSStandardFlickTenkey, u'ッ', {}},
      {ID::iOSStandardQwerty, u'1', {}},
  };
  for (const auto& c : cases) {
    const auto& topology = KeyTopology::shared(c.id);
    EXPECT_EQ(topology.id(), c.id);
    const auto actual = ordered(topology.neighborDistances(c.key));
    // Equal sizes plus the presence of each expected key below prove the two sets equal; without
    // the size check an extra neighbour would go unnoticed.
    ASSERT_EQ(actual.size(), c.neighbours.size()) << static_cast<int>(c.key);
    for (const auto& [neighbour, distance] : c.neighbours) {
      ASSERT_TRUE(actual.contains(neighbour)) << static_cast<int>(c.key) << " lacks " << static_cast<int>(neighbour);
      // The table holds distances rounded to four decimals, such as 1.0308 for sqrt(1.0625), so
      // exact equality would fail.
      EXPECT_NEAR(actual.at(neighbour), distance, 1e-3f);
    }
  }
  // Voiced and plain rows are different keys.
  EXPECT_FALSE(KeyTopology::shared(ID::iOSStandardFlickTenkey).neighborDistances(u'カ').contains(u'ガ'));
}

TEST(KeyTopology, NoKeyIsItsOwnNeighbourAndDistancesAreSymmetric) {
  for (ID id : {ID::macOSStandardQwerty, ID::iOSStandardQwerty, ID::iOSStandardFlickTenkey}) {
    const auto& all = KeyTopology::shared(id).neighborDistancesByCharacter();
    for (const auto& [key, neighbours] : all) {
      EXPECT_FALSE(neighbours.contains(key));
      for (const auto& [other, distance] : neighbours) {
        // A neighbour needs an entry of its own before the reverse distance can be read.
        ASSERT_TRUE(all.contains(other));
        // Exact comparison works here: seen from the other key, dx and dy change only their sign,
        // and squaring removes it.
        EXPECT_EQ(all.at(other).at(key), distance);
      }
    }
  }
}

TEST(KeyTopology, RawValuesRoundTripAndUnknownNamesYieldNothing) {
  for (ID id : {ID::macOSStandardQwerty, ID::iOSStandardQwerty, ID::iOSStandardFlickTenkey}) {
    EXPECT_EQ(KeyTopology::fromRawValue(KeyTopology::rawValue(id)), id);
  }
  EXPECT_EQ(KeyTopology::rawValue(ID::iOSStandardFlickTenkey), u"iOSStandardFlickTenkey");
  // Matching is exact: wrong case, a trailing space or a part of a name must not be accepted.
  for (std::u16string_view bad : {u"", u"macosstandardqwerty", u"iOSStandardQwerty ", u"flick"}) {
    EXPECT_FALSE(KeyTopology::fromRawValue(bad).has_value());
  }
}

}  // namespace
}  // namespace key_topology_test
}  // namespace kanakanji
