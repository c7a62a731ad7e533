/*
 * Checks the lattice on small hand-made nodes: where word lists are placed, the order of search
 * positions, how links are built and what a reset clears. The node helper fixes everything but
 * range and word, so expected numbers such as a starting value of -3 can be read from it. Every
 * test builds its own data, and none depends on another having run.
 */
#include "KanaKanjiEngine/Converter/Lattice.h"

#include <gtest/gtest.h>

namespace kanakanji {
namespace {

using DualIndex = LatticeDualIndexMap::DualIndex;

LatticeNodePtr node(LatticeRange r, std::u16string word = u"w") {
  return std::make_shared<LatticeNode>(
      DicdataElement(std::move(word), u"ワ", 10, 10, 501, -3, 0, DicdataElementMetadata::empty), r);
}

TEST(LatticeTest, PlacesListsByTheirFirstNode) {
  auto a = node(LatticeRange::input(1, 2)), b = node(LatticeRange::surface(0, 1)), c = node(LatticeRange::input(1, 3));
  // The first list goes where its first node, a, starts, so the surface node b lands in input slot
  // 1 too. The empty list is skipped and c is appended, making three.
  Lattice lattice(3, 2, {{a, b}, {}, {c}});
  ASSERT_EQ(lattice.inputIndexedNodes[1].size(), 3u);
  EXPECT_EQ(lattice.inputIndexedNodes[1][1], b) << "a list is never split by the kinds of its nodes";
  EXPECT_EQ(lattice.inputIndexedNodes[1][2], c) << "lists for one slot concatenate in order";
  EXPECT_TRUE(lattice.surfaceIndexedNodes[0].empty());
  const auto elements = lattice.elements();
  ASSERT_EQ(elements.size(), 5u);
  EXPECT_TRUE(elements[0].inputIndexedNodes.empty());
  // The two surface slots come first, so element 3 is input slot 3 - 2 = 1.
  EXPECT_EQ(elements[3].inputIndexedNodes.size(), 3u);
}

TEST(LatticeTest, SearchPositions) {
  ComposingText identity;
  identity.insertAtCursorPosition(u"あいう", InputStyle::direct());
  const LatticeDualIndexMap map(identity);
  EXPECT_TRUE(map.isIdentity());
  EXPECT_EQ(map.indices(3, 3), (std::vector<DualIndex>{DualIndex::both(0, 0), DualIndex::both(1, 1), DualIndex::both(2, 2)}));
  EXPECT_TRUE(LatticeDualIndexMap(ComposingText()).indices(0, 0).empty());

  // Input 1 has no partner and is listed alone. The pair 3→3 lies past the three inputs being
  // listed, so surface 3 also appears alone, yet direct lookups still find the pair.
  const LatticeDualIndexMap merged({{0, 0}, {2, 1}, {3, 3}}, false);
  EXPECT_EQ(merged.indices(3, 4), (std::vector<DualIndex>{DualIndex::both(0, 0), DualIndex::input(1), DualIndex::both(2, 1),
                                                          DualIndex::surface(2), DualIndex::surface(3)}));
  EXPECT_EQ(merged.inputIndex(3), 3);
  EXPECT_FALSE(merged.surfaceIndex(1));

  ComposingText romaji;
  romaji.insertAtCursorPosition(u"ka", InputStyle::roman2kana());
  const LatticeDualIndexMap romajiMap(romaji);
  EXPECT_FALSE(romajiMap.isIdentity());
  // Two typed elements become one character, so the end position 2 on the input side meets 1 on
  // the surface side.
  EXPECT_EQ(romajiMap.surfaceIndex(2), 1);

  Lattice lattice(3, 4, {});
  EXPECT_TRUE(lattice.nodeArray(DualIndex::both(0, 0)).first);
  EXPECT_FALSE(lattice.nodeArray(DualIndex::input(0)).first);
  EXPECT_FALSE(lattice.nodeArray(DualIndex::surface(0)).first);
}

TEST(LatticeTest, RegisteredNodes) {
  auto n = node(LatticeRange::surface(0, 1), std::u16string(30000, u'あ'));  // 90000 UTF-8 bytes
  EXPECT_EQ(n->values, std::vector<float>{-3});
  n->prevs.push_back(RegisteredNode::makeBOSNode());
  const auto link = n->getRegisteredNode(0, -7);
  EXPECT_EQ(link->candidateUTF8Count, 65535);
  EXPECT_EQ(link->totalValue, -7);
  EXPECT_EQ(link->prev, n->prevs[0]);
  EXPECT_EQ(n->getRegisteredNode(0, -8)->payload, link->payload) << "one payload per node";
  // An explicit count replaces the computed one and is clamped as well: -5 becomes 0.
  EXPECT_EQ(n->getRegisteredNode(0, -8, 3, -5)->candidateUTF8Count, 0);
  EXPECT_EQ(n->getRegisteredNode(0, -8, 3, 9)->constraintMatchedUTF8Count, 3);

  auto positive = std::make_shared<LatticeNode>(
      DicdataElement(u"w", u"ワ", 10, 10, 501, std::numeric_limits<float>::quiet_NaN(), 0, DicdataElementMetadata::empty),
      LatticeRange::surface(0, 1));
  EXPECT_EQ(positive->values, std::vector<float>{0});
}

TEST(LatticeTest, ResetForReuse) {
  auto start = node(LatticeRange::input(0, 1)), later = node(LatticeRange::surface(1, 2));
  // Given a predecessor beforehand so that the reset has something to remove; this node starts at
  // 1 and must end up with none.
  later->prevs.push_back(RegisteredNode::makeBOSNode());
  Lattice lattice(2, 2, {{start}, {later}});
  lattice.resetForReuse();
  ASSERT_EQ(start->prevs.size(), 1u);
  EXPECT_EQ(start->prevs[0]->totalValue, 0);
  EXPECT_TRUE(start->values.empty());
  EXPECT_TRUE(later->prevs.empty());
}

}  // namespace
}  // namespace kanakanji
