/*
 * Pins down the learning value formula and the behaviour of the temporary trie through small
 * hand-built tries. Short id sequences such as {1, 2} stand for readings; the trie follows those
 * ids and uses the ruby text just for its length, so the two need not correspond. Several tests
 * look into nodes, dicdata and metadata directly, because unlinking, saturation and merging are
 * not fully visible through the lookups.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "KanaKanjiEngine/DictionaryStore/TemporalLearningMemoryTrie.h"

namespace kanakanji {
namespace {

using ::testing::ElementsAre;
using Chars = std::vector<uint8_t>;

// One id is passed for both context ids, so a test that changes cid changes the pair that record
// and mergeStoredEntry match on.
DicdataElement element(std::u16string word, std::u16string ruby, int cid = 1285, float value = -10) {
  return DicdataElement(std::move(word), std::move(ruby), cid, cid, 501, value, 0, DicdataElementMetadata::empty);
}

// Keeps the order of the list, which lets the tests check the traversal order as well as the
// contents.
std::vector<std::u16string> words(const std::vector<DicdataElement>& list) {
  std::vector<std::u16string> out;
  for (const auto& e : list) out.push_back(e.word);
  return out;
}

TEST(LearningValueTest, Table) {
  struct Case {
    int count;
    size_t length;
    float expected;
  };
  // With length 3 the fixed part is -4/3 - 1 = -2.333333. Count 10 gives t = 245/255, whose cube
  // times 3 is about 2.660718, hence -4.994052; at count 255 the cubic part is zero. The last row
  // requires length 0 to behave as length 1.
  const Case cases[] = {
      {1, 2, -5.964844f}, {1, 3, -5.298177f}, {10, 3, -4.994052f},         {255, 3, -2.3333333f},
      {255, 1, -5.0f},    {255, 4, -2.0f},    {1, 0, learningValue(1, 1)},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(learningValue(c.count, c.length), c.expected, 1e-6) << c.count << " " << c.length;
  }
  // The cubic term of one choice, exactly as the formula gives it in double precision.
  EXPECT_FLOAT_EQ(learningValue(1, 2), static_cast<float>(-3.0 - 2.964844109731551));
}

TEST(MetadataElementTest, DebugDescription) {
  // The parentheses around the braces keep their commas from splitting the macro's arguments. The
  // count must print as the number 200 and not as a character, although it is a uint8_t.
  EXPECT_EQ((MetadataElement{12, 3, 200}).debugDescription(), "(lastUsedDay: 12, lastUpdatedDay: 3, count: 200)");
}

TEST(TemporalLearningMemoryTrieTest, RecordingCountsUpAndSaturates) {
  TemporalLearningMemoryTrie trie;
  const Chars kana{1, 2};
  trie.record(element(u"仮名", u"カナ"), kana, 100);
  trie.record(element(u"仮名", u"カナ"), kana, 105);
  ASSERT_EQ(trie.dicdata.size(), 1u);
  // The second choice moves the last used day to 105 and leaves the last updated day at 100.
  EXPECT_EQ(trie.metadata[0], (MetadataElement{105, 100, 2}));
  EXPECT_FLOAT_EQ(trie.dicdata[0].value(), learningValue(2, 2));
  EXPECT_EQ(trie.dicdata[0].metadata, DicdataElementMetadata::isLearned);
  // The count is already 2, so 253 of these rounds bring it to 255 and the remaining 47 must leave
  // it there.
  for (int i = 0; i < 300; ++i) trie.record(element(u"仮名", u"カナ"), kana, 106);
  EXPECT_EQ(trie.metadata[0].count, 255);
  EXPECT_EQ(trie.metadata[0].lastUsedDay, 106);
  EXPECT_FLOAT_EQ(trie.dicdata[0].value(), learningValue(255, 2));
}

TEST(TemporalLearningMemoryTrieTest, MatchingComparesWordAndContextIdsOnly) {
  TemporalLearningMemoryTrie trie;
  const Chars kana{1, 2};
  trie.record(element(u"仮名", u"カナ", 1285, -10), kana, 1);
  // Another base value and mid: the same entry; the adjust follows the incoming base value.
  auto other = element(u"仮名", u"カナ", 1285, -20);
  other.mid = 12;
  trie.record(other, kana, 1);
  ASSERT_EQ(trie.dicdata.size(), 1u);
  EXPECT_EQ(trie.dicdata[0].mid, 501);
  EXPECT_FLOAT_EQ(trie.dicdata[0].baseValue, -10);
  EXPECT_FLOAT_EQ(trie.dicdata[0].adjust, learningValue(2, 2) + 20);
  // Other context ids make another entry.
  trie.record(element(u"仮名", u"カナ", 1290), kana, 1);
  EXPECT_EQ(trie.dicdata.size(), 2u);
}

// An empty id sequence makes walkCreating return node 0 without adding a node.
TEST(TemporalLearningMemoryTrieTest, EmptyReadingSitsAtTheRootAndIsNeverAlongAPath) {
  TemporalLearningMemoryTrie trie;
  trie.record(element(u"x", u""), {}, 1);
  trie.record(element(u"カ", u"カ"), Chars{1}, 1);
  EXPECT_THAT(trie.nodes[0].dataIndices, ElementsAre(0));
  EXPECT_TRUE(std::isfinite(trie.dicdata[0].value()));
  const auto [found, last] = trie.entriesAlongPath(Chars{1}, 0, 100);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(words(found.at(0)), std::vector<std::u16string>{u"カ"});
  // Here 0 is the position of a real match. The same number is returned when nothing matches, so
  // the map is what tells the two apart.
  EXPECT_EQ(last, 0);
}

TEST(TemporalLearningMemoryTrieTest, EntriesAlongPath) {
  TemporalLearningMemoryTrie trie;
  trie.record(element(u"a", u"ア"), Chars{1}, 1);
  trie.record(element(u"abc", u"アイウ"), Chars{1, 2, 3}, 1);  // node for 1,2 holds nothing
  // Each path is walked over the two readings recorded above, {1} and {1, 2, 3}.
  struct Case {
    Chars path;
    int minDepth, maxDepth;
    std::vector<int> positions;
    int last;
  };
  const Case cases[] = {
      {{1, 2, 9}, 0, 100, {0, 1}, 1},  // third character has no child
      {{9, 1}, 0, 100, {}, 0},         // first character has no child
      {{1, 2, 3}, 0, 100, {0, 1, 2}, 2},
      {{1, 2, 3}, 1, 2, {1}, 2},  // depth bounds select, the walk still goes on
  };
  for (const auto& c : cases) {
    const auto [found, last] = trie.entriesAlongPath(c.path, c.minDepth, c.maxDepth);
    std::vector<int> positions;
    for (const auto& [p, list] : found) positions.push_back(p);
    EXPECT_EQ(positions, c.positions);
    EXPECT_EQ(last, c.last);
  }
  const auto [found, last] = trie.entriesAlongPath(Chars{1, 2, 3}, 0, 100);
  // Position 1 is present with an empty list, because the node for {1, 2} exists as a step towards
  // the longer reading.
  EXPECT_TRUE(found.at(1).empty());
  EXPECT_EQ(words(found.at(2)), std::vector<std::u16string>{u"abc"});
}

TEST(TemporalLearningMemoryTrieTest, PrefixEntriesWithAlternatives) {
  TemporalLearningMemoryTrie trie;
  // Recorded under the root, this word must stay out of the results for the alternatives below.
  trie.record(element(u"root", u""), {}, 1);
  trie.record(element(u"aX", u"aX"), Chars{10, 20}, 1);
  trie.record(element(u"a", u"a"), Chars{10}, 1);
  trie.record(element(u"A", u"A"), Chars{11}, 1);
  trie.record(element(u"AY", u"AY"), Chars{11, 21}, 1);
  trie.record(element(u"b", u"b"), Chars{12}, 1);
  const std::vector<std::vector<uint8_t>> aOrA{{10, 11}};
  // Exact matches of every choice first (in choice order), then the longer readings.
  EXPECT_THAT(words(trie.prefixEntries(aOrA, 700)), ElementsAre(u"a", u"A", u"AY", u"aX"));
  // The two exact matches use up the limit, so the descent below them does not begin.
  EXPECT_THAT(words(trie.prefixEntries(aOrA, 2)), ElementsAre(u"a", u"A"));
  EXPECT_THAT(words(trie.prefixEntries(aOrA, 3)), ElementsAre(u"a", u"A", u"AY"));
  EXPECT_TRUE(trie.prefixEntries(aOrA, 0).empty());
  EXPECT_TRUE(trie.prefixEntries({{99}}, 700).empty());
  // No positions: the root's words, then all others up to the count.
  const auto all = trie.prefixEntries(std::vector<std::vector<uint8_t>>{}, 700);
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[0].word, u"root");
  // The root's word counts towards the limit, which leaves room for three of the others.
  EXPECT_EQ(trie.prefixEntries(std::vector<std::vector<uint8_t>>{}, 4).size(), 4u);

  // The overload for a single reading has no limit and lists the reading's own words before the
  // longer ones.
  EXPECT_THAT(words(trie.prefixEntries(Chars{10})), ElementsAre(u"a", u"aX"));
  EXPECT_TRUE(trie.prefixEntries(Chars{10, 99}).empty());
}

TEST(TemporalLearningMemoryTrieTest, RemoveTakesEveryIdOfTheWordUnderThatReadingOnly) {
  TemporalLearningMemoryTrie trie;
  trie.record(element(u"仮名", u"カナ", 1285), Chars{1, 2}, 1);
  trie.record(element(u"仮名", u"カナ", 1290), Chars{1, 2}, 1);
  trie.record(element(u"かな", u"カナ", 1285), Chars{1, 2}, 1);
  trie.record(element(u"仮名", u"カ", 1285), Chars{1}, 1);
  // Context id 7 belongs to no recorded element, yet both variants of the word go, since removal
  // compares the word alone.
  EXPECT_TRUE(trie.remove(element(u"仮名", u"カナ", 7), Chars{1, 2}));
  EXPECT_THAT(words(trie.prefixEntries(Chars{1, 2})), ElementsAre(u"かな"));
  // The same word under the shorter reading sits in another node and is untouched.
  EXPECT_THAT(words(trie.entriesAlongPath(Chars{1}, 0, 1).first.at(0)), ElementsAre(u"仮名"));
  EXPECT_FALSE(trie.remove(element(u"仮名", u"カナ"), Chars{1, 3}));
  // The three nodes are the root, {1} and {1, 2}; the lookup of {1, 3} ends at the missing child
  // 3.
  EXPECT_EQ(trie.nodes.size(), 3u);    // a failed removal creates no node
  EXPECT_EQ(trie.dicdata.size(), 4u);  // removal only unlinks
}

TEST(TemporalLearningMemoryTrieTest, MergeStoredEntry) {
  TemporalLearningMemoryTrie trie;
  const Chars kana{1, 2};
  trie.record(element(u"仮名", u"カナ"), kana, 50);
  // The record is set by hand so that each side supplies one of the larger days, 50 from the trie
  // and 30 from the stored record, and the counts add up to 300, above the cap.
  trie.metadata[0] = MetadataElement{50, 20, 200};
  auto stored = element(u"仮名", u"カナ", 1285, -3);
  stored.mid = 7;
  const DicdataElement storedWords[] = {stored, element(u"かな", u"カナ")};
  const MetadataElement storedRecords[] = {{40, 30, 100}, {10, 10, 3}};
  trie.mergeStoredEntry(storedWords, kana, storedRecords);
  ASSERT_EQ(trie.dicdata.size(), 2u);
  EXPECT_EQ(trie.metadata[0], (MetadataElement{50, 30, 255}));  // larger days, sum capped
  EXPECT_EQ(trie.dicdata[0].mid, 7);                            // the stored element replaces it
  // At count 255 the cubic part is zero, so for two characters this is -4/2 - 1 = -3.
  EXPECT_FLOAT_EQ(trie.dicdata[0].baseValue, learningValue(255, 2));
  // The adjust that record had computed is gone, because the whole element was overwritten.
  EXPECT_FLOAT_EQ(trie.dicdata[0].adjust, 0);
  EXPECT_EQ(trie.dicdata[0].metadata, DicdataElementMetadata::isLearned);
  EXPECT_EQ(trie.metadata[1], (MetadataElement{10, 10, 3}));
  EXPECT_EQ(trie.dicdata[1].metadata, DicdataElementMetadata::isLearned);
  // Only as many words as there are records are taken.
  const MetadataElement one[] = {{1, 1, 1}};
  const DicdataElement two[] = {element(u"x", u"カナ"), element(u"y", u"カナ")};
  trie.mergeStoredEntry(two, kana, one);
  // One record admits x and leaves y out, so the two earlier elements become three.
  EXPECT_EQ(trie.dicdata.size(), 3u);
}

}  // namespace
}  // namespace kanakanji
