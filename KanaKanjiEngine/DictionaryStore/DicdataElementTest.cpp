/*
 * Pins down the behaviour of dictionary entries: the capped score, identity and hashing without
 * the score, the constructors, the metadata flags as a bit set, and the exact debug text. A last
 * test fixes the numeric ids behind the named context and meaning ids. Most entry tests build
 * their data through one helper that varies only the score.
 */
#include "KanaKanjiEngine/DictionaryStore/DicdataElement.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "KanaKanjiEngine/DictionaryStore/CIDData.h"

namespace kanakanji {
namespace {

using M = DicdataElementMetadata;

// Word, reading and ids are fixed, so two results differ only in score and compare equal until a
// test changes a field.
DicdataElement entry(float value, float adjust) {
  return DicdataElement(u"漢字", u"カンジ", 1285, 1285, 501, value, adjust, M::empty);
}

TEST(DicdataElementTest, ValueIsTheSumCappedAtZero) {
  // -10 + 15 gives 5, which the cap turns into 0; the two negative sums pass through unchanged.
  EXPECT_EQ(entry(-10, 15).value(), 0);
  EXPECT_EQ(entry(-10, -3).value(), -13);
  EXPECT_EQ(entry(-10, 0).value(), -10);
}

TEST(DicdataElementTest, AdjustedDataAddsToAdjustOnly) {
  DicdataElement e = entry(-10, 1);
  e.metadata = M::isLearned;
  const DicdataElement a = e.adjustedData(-2);
  EXPECT_EQ(a.adjust, -1);
  EXPECT_EQ(a.baseValue, -10);
  EXPECT_EQ(a.word, u"漢字");
  EXPECT_EQ(a.metadata, M::isLearned);
  EXPECT_EQ(e.adjust, 1);  // the original is untouched
}

TEST(DicdataElementTest, IdentityIgnoresTheScore) {
  const DicdataElement a = entry(-10, 0);
  const DicdataElement b = entry(-3, 2);
  EXPECT_EQ(a, b);
  EXPECT_EQ(std::hash<DicdataElement>()(a), std::hash<DicdataElement>()(b));
  DicdataElement c = a;
  c.mid = 40;
  EXPECT_NE(a, c);
  EXPECT_EQ(std::hash<DicdataElement>()(a), std::hash<DicdataElement>()(c));  // mid is not hashed
  DicdataElement d = a;
  d.metadata = M::isFromUserDictionary;
  EXPECT_NE(a, d);
  // b equals a and is dropped; c differs in mid and d in metadata, so three entries stay. c shares
  // its hash with a, so equality has to separate them.
  std::unordered_set<DicdataElement> set{a, b, c, d};
  EXPECT_EQ(set.size(), 3u);
}

TEST(DicdataElementTest, Initialisers) {
  // The form without a separate word uses the reading for both texts, and a single cid fills the
  // left and the right id.
  const DicdataElement one(u"アイ", 1288, 501, -5, 0, M::empty);
  EXPECT_EQ(one.word, u"アイ");
  EXPECT_EQ(one.ruby, u"アイ");
  EXPECT_EQ(one.lcid, 1288);
  EXPECT_EQ(one.rcid, 1288);
  const DicdataElement two(u"愛", u"アイ", 1285, 501, -5, 0, M::empty);
  EXPECT_EQ(two.lcid, 1285);
  EXPECT_EQ(two.rcid, 1285);
}

TEST(DicdataElementTest, MetadataSetOperations) {
  const M both{M::isLearned, M::isFromUserDictionary};
  // The flags are bits 1 and 2, so their union is 3; removing or toggling bit 1 below leaves 2.
  EXPECT_EQ(both.rawValue, 3u);
  EXPECT_TRUE(both.contains(M::isLearned));
  EXPECT_TRUE(M::isLearned.isSubset(both));
  EXPECT_TRUE(both.isSuperset(M::isFromUserDictionary));
  EXPECT_TRUE(M::isLearned.isDisjoint(M::isFromUserDictionary));
  EXPECT_EQ(both.subtracting(M::isLearned), M::isFromUserDictionary);
  EXPECT_EQ(both.symmetricDifference(M::isLearned), M::isFromUserDictionary);
  EXPECT_EQ(both.intersection(M::isLearned), M::isLearned);
  EXPECT_TRUE(M::empty.isEmpty());
  M m;
  m.insert(M::isLearned);
  m.remove(M::isLearned);
  EXPECT_TRUE(m.isEmpty());
}

TEST(DicdataElementTest, DebugDescriptionNamesEveryField) {
  const std::string d = DicdataElement(u"漢字", u"カンジ", 1285, 1286, 501, -10, 1, M::isLearned).debugDescription();
  // The value part shows base, adjust and capped sum; the two flags print as learned first, then
  // user dictionary.
  EXPECT_EQ(d, "(ruby: カンジ, word: 漢字, cid: (1285, 1286), mid: 501, value: -10+1=-9, metadata: (true, false))");
}

TEST(CIDDataTest, NamedIdsAndParticles) {
  EXPECT_EQ(cid(CIDData::BOS), 0);
  EXPECT_EQ(cid(CIDData::係助詞ハ), 261);
  EXPECT_EQ(cid(CIDData::数), 1295);
  EXPECT_EQ(cid(CIDData::EOS), 1316);
  // 147 and 368 are the inclusive ends of the particle range; 146 and 369 lie just outside it.
  EXPECT_TRUE(isJoshi(147));
  EXPECT_TRUE(isJoshi(368));
  EXPECT_FALSE(isJoshi(146));
  EXPECT_FALSE(isJoshi(369));
  EXPECT_EQ(mid(MIDData::BOS), mid(MIDData::EOS));
  EXPECT_NE(MIDData::BOS, MIDData::EOS);  // cases compare by case, not by id
  EXPECT_EQ(mid(MIDData::絵文字), 501);
  EXPECT_EQ(mid(MIDData::数), 452);
}

}  // namespace
}  // namespace kanakanji
