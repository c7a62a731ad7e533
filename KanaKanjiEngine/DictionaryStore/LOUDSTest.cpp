/*
 * Checks the trie's searches and the shard reader against small inputs built in memory or in
 * temporary folders. Bit strings and readings become tries through the builder, and the searches
 * are compared with node numbers worked out by hand or looked up in the same trie. Slot blocks and
 * shards are put together byte by byte, so that one field at a time can be made wrong. The later
 * tests feed damaged tables and seeded random damage, where the rule is a warning and no result
 * for the damaged part.
 */
#include "KanaKanjiEngine/DictionaryStore/LOUDS.h"

#include <gtest/gtest.h>

#include <random>

#include "KanaKanjiEngine/DictionaryStore/ByteOrder.h"
#include "KanaKanjiEngine/DictionaryStore/DictionaryBuilder.h"
#include "KanaKanjiEngine/DictionaryStore/Loudstxt3Builder.h"
#include "KanaKanjiEngine/DictionaryStore/testdata/DictionaryTestSupport.h"

namespace kanakanji {
namespace {

using testing::CapturedWarnings;
using testing::TempDir;
using testing::writeBytes;

// Only the characters 0 and 1 count, so the callers can put spaces between the nodes' groups: "10
// 1110 0 0 0" gives nine bits.
std::vector<uint64_t> words(const std::string& bitText) {
  std::vector<bool> bits;
  for (char c : bitText) {
    if (c == '0' || c == '1') bits.push_back(c == '1');
  }
  return DictionaryBuilder::bitWords(bits);
}

// Lower case gets the ids 1 to 26 and upper case 30 to 55. The ranges do not meet, so "a" and "A"
// are separate children of the root.
CharIDMap asciiMap() {
  CharIDMap map;
  for (int c = 0; c < 26; ++c) {
    map[std::u16string(1, static_cast<char16_t>(u'a' + c))] = static_cast<uint8_t>(1 + c);
    map[std::u16string(1, static_cast<char16_t>(u'A' + c))] = static_cast<uint8_t>(30 + c);
  }
  return map;
}

// Only the readings shape the trie, so all entries share the same ids and value and have no word
// of interest.
LOUDS trieOf(const std::vector<std::u16string>& readings, const CharIDMap& map) {
  std::vector<DicdataElement> entries;
  for (const auto& r : readings) entries.emplace_back(r, 1285, 501, -5, 0, DicdataElementMetadata::empty);
  auto [bits, labels] = DictionaryBuilder::buildTrie(entries, map);
  auto louds = LOUDS::make(DictionaryBuilder::bitWords(bits), labels);
  EXPECT_TRUE(louds.has_value());
  return *louds;
}

// Every character of the text must be in the map, because the optional is opened unchecked. A
// reading that is absent from the trie is fine as long as its letters have ids.
std::vector<uint8_t> ids(std::u16string_view text, const CharIDMap& map) { return *charIDs(text, map); }

TEST(LOUDSTest, RootWithThreeLeaves) {
  // The group 10 is the super-root, node 0, with the root as its one child. 1110 gives the root,
  // node 1, the children 2, 3 and 4, and the three zeros are their empty groups. The first two
  // labels belong to the super-root and the root.
  const auto louds = LOUDS::make(words("10 1110 0 0 0"), {0, 0, 1, 2, 3});
  ASSERT_TRUE(louds);
  EXPECT_EQ(louds->childNodeIndices(1), (LOUDS::NodeRange{2, 5}));
  // A leaf has an empty range that still has a position: 5 is where its first child would have
  // been numbered.
  EXPECT_EQ(louds->childNodeIndices(2), (LOUDS::NodeRange{5, 5}));
  // A node number past the five nodes gives an empty range instead of a read beyond the bits.
  EXPECT_TRUE(louds->childNodeIndices(99).empty());
  // An empty path takes no step and so ends at the root, which is node 1 and not 0.
  EXPECT_EQ(louds->searchNodeIndex({}), 1);
  const std::vector<uint8_t> two{2};
  EXPECT_EQ(louds->searchNodeIndex(two), 3);
  // The first id leads to node 3, a leaf, so the second step fails. The search gives none then,
  // not the node reached so far.
  const std::vector<uint8_t> missingSecond{2, 1};
  EXPECT_EQ(louds->searchNodeIndex(missingSecond), std::nullopt);
  EXPECT_EQ(louds->searchCharNodeIndex(1, 9), std::nullopt);
}

TEST(LOUDSTest, SearchesOverABuiltTrie) {
  const auto map = asciiMap();
  const auto louds = trieOf({u"ab", u"abc", u"abd", u"b", u"abce", u"ba"}, map);
  const auto ab = louds.searchNodeIndex(ids(u"ab", map));
  ASSERT_TRUE(ab);
  // Descendants never include the node itself; the node's children come first, then each child's expansion.
  const auto all = louds.prefixNodeIndices(ids(u"ab", map), 10, 100);
  // The node numbers are looked up, so the expectation fixes the order of the result without
  // depending on how the builder numbers the nodes.
  const int abc = *louds.searchNodeIndex(ids(u"abc", map));
  const int abd = *louds.searchNodeIndex(ids(u"abd", map));
  const int abce = *louds.searchNodeIndex(ids(u"abce", map));
  EXPECT_EQ(all, (std::vector<int>{abc, abd, abce}));
  // maxDepth 0 gives exactly the children, even beyond maxCount.
  EXPECT_EQ(louds.prefixNodeIndices(ids(u"ab", map), 0, 1), (std::vector<int>{abc, abd}));
  // No reading starts with z, so there is no node to expand and the result is empty.
  EXPECT_TRUE(louds.prefixNodeIndices(ids(u"zz", map), 5, 5).empty());
}

TEST(LOUDSTest, AlternativesListExactNodesFirstAndStayWithinMaxCount) {
  const auto map = asciiMap();
  const auto louds = trieOf({u"a", u"A", u"ab", u"Ab", u"abc"}, map);
  const uint8_t lower = map.at(u"a");
  const uint8_t upper = map.at(u"A");
  const int a = *louds.searchNodeIndex(ids(u"a", map));
  const int A = *louds.searchNodeIndex(ids(u"A", map));
  // The list has one position with two allowed ids, so two nodes match it exactly, and both must
  // come before any longer reading.
  const auto result = louds.prefixNodeIndices(std::vector<std::vector<uint8_t>>{{lower, upper}}, 10);
  ASSERT_GE(result.size(), 2u);
  EXPECT_EQ(result[0], a);
  EXPECT_EQ(result[1], A);
  EXPECT_EQ(result.size(), 5u);  // a, A, ab, abc, Ab
  // Here the limit holds strictly: the two exact nodes leave room for one descendant. The overload
  // for a single path may go past its limit, as the test above shows with maxDepth 0.
  EXPECT_EQ(louds.prefixNodeIndices(std::vector<std::vector<uint8_t>>{{lower, upper}}, 3).size(), 3u);
  // A limit of 0 leaves out even the exact match.
  EXPECT_TRUE(louds.prefixNodeIndices(std::vector<std::vector<uint8_t>>{{lower}}, 0).empty());
  EXPECT_TRUE(louds.prefixNodeIndices(std::vector<std::vector<uint8_t>>{{map.at(u"z")}}, 10).empty());
}

TEST(LOUDSTest, ManyNodesAcrossWordBoundaries) {
  // Thousands of nodes: every search must agree with the readings inserted.
  CharIDMap map;
  // The ids start at 0, so here the label that the super-root and the root carry elsewhere also
  // stands for a real character.
  for (int c = 0; c < 40; ++c) map[std::u16string(1, static_cast<char16_t>(0x30A1 + c))] = static_cast<uint8_t>(c);
  std::vector<std::u16string> readings;
  // The fixed seed gives the same readings on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int i = 0; i < 3000; ++i) {
    std::u16string r;
    const int len = 1 + static_cast<int>(rng() % 5);
    for (int k = 0; k < len; ++k) r.push_back(static_cast<char16_t>(0x30A1 + rng() % 40));
    readings.push_back(r);
  }
  const auto louds = trieOf(readings, map);
  // A trie of n nodes takes 2n - 1 bits, a one for each node but the super-root and a zero for
  // each node. More than 4000 nodes therefore need at least 8001 bits, which spread over 126
  // words.
  EXPECT_GT(louds.nodeCount(), 4000);
  for (const auto& r : readings) {
    const auto node = louds.searchNodeIndex(ids(r, map));
    ASSERT_TRUE(node);
    // Walking back along labels reproduces the last character.
    EXPECT_EQ(louds.label(*node), map.at(r.substr(r.size() - 1)));
  }
}

// Lays out a slot block: a 16-bit record count, ten bytes per record (three 16-bit ids and a
// float), then the reading and the words as text. The words and records are separate arguments, so
// a caller can make their numbers disagree.
std::string block(const std::string& ruby, const std::vector<std::string>& words,
                  const std::vector<std::array<uint16_t, 3>>& records, float value = -5) {
  std::string b;
  detail::appendU16(b, static_cast<uint16_t>(records.size()));
  for (const auto& r : records) {
    detail::appendU16(b, r[0]);
    detail::appendU16(b, r[1]);
    detail::appendU16(b, r[2]);
    detail::appendF32(b, value);
  }
  b += ruby;
  // The tab goes before each word, so the reading ends at the first tab and an empty word shows as
  // two tabs in a row.
  for (const auto& w : words) b += "\t" + w;
  return b;
}

// The view does not own the bytes. A temporary string may be passed only when the view is used up
// within the same full expression.
std::span<const uint8_t> span(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

TEST(LOUDSTest, ParseBinary) {
  // "R\t\tW": the empty field is the reading itself.
  const auto two = LOUDS::parseBinary(span(block("カン", {"", "缶"}, {{1, 2, 3}, {4, 5, 6}})));
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].word, u"カン");
  EXPECT_EQ(two[0].ruby, u"カン");
  EXPECT_EQ(two[1].word, u"缶");
  EXPECT_EQ(two[1].ruby, u"カン");
  EXPECT_EQ(two[1].lcid, 4);
  EXPECT_EQ(two[1].rcid, 5);
  EXPECT_EQ(two[1].mid, 6);
  EXPECT_EQ(two[1].baseValue, -5);
  EXPECT_EQ(two[1].adjust, 0);
  // A record count of zero is a sound block without entries. The explicit length is needed because
  // the literal would otherwise end at its first zero byte.
  EXPECT_TRUE(LOUDS::parseBinary(span(std::string("\0\0", 2))).empty());
  // Invalid UTF-8 is substituted, never rejected.
  const auto bad = LOUDS::parseBinary(span(block("\xFF", {"x"}, {{1, 1, 1}})));
  ASSERT_EQ(bad.size(), 1u);
  EXPECT_EQ(bad[0].ruby, u"\uFFFD");
}

TEST(LOUDSTest, ShardSlotsAndTheLastSlotRunsToTheEnd) {
  // Slot 1 stays empty on purpose: asking for it must add nothing and must not disturb the slots
  // around it.
  std::vector<Loudstxt3Builder::Slot> slots(3);
  slots[0] = {u"ア", {{u"亜", 1, 1, 501, -3}}};
  slots[2] = {u"イ", {{u"胃", 2, 2, 501, -4}, {u"イ", 3, 3, 501, -6}}};
  const std::string shard = Loudstxt3Builder::makeBinary(slots);
  // The slots are asked for backwards, so the result shows that entries follow the order of the
  // request and not that of the file. Slot 2 has no following offset to mark its end.
  const std::vector<int> order{2, 1, 0};
  const auto entries = LOUDS::readLoudstxt3Entries(span(shard), order);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].word, u"胃");
  EXPECT_EQ(entries[1].word, u"イ");
  EXPECT_EQ(entries[2].word, u"亜");
}

TEST(LOUDSTest, BitFileTailShorterThanAWordIsIgnored) {
  TempDir dir;
  const std::string bits = DictionaryBuilder::bitsData({true, false, true, true, true, false, false, false, false});
  // Three bytes cannot fill a 64-bit word. The loader must drop them and find the same five nodes
  // as without them.
  writeBytes(dir.path() / "louds" / "[0061].louds", bits + std::string("\x01\x02\x03", 3));
  writeBytes(dir.path() / "louds" / "[0061].loudschars2", std::string("\0\0\1\2\3", 5));
  const auto louds = LOUDS::load("[0061]", dir.path());
  ASSERT_TRUE(louds);
  EXPECT_EQ(louds->childNodeIndices(1), (LOUDS::NodeRange{2, 5}));
}

TEST(LOUDSTest, LoadRefusesStemsThatAreNotEscapedIdentifiers) {
  TempDir dir;
  CapturedWarnings warnings;
  // Each stem breaks the form in its own way: a path out of the folder, raw text, lower-case hex
  // digits, no closing bracket, an underscore with no group after it, a separator, and nothing at
  // all.
  for (const char* stem : {"../x", "ア", "[30a2]", "[30A2", "[30A2_]", "a/b", ""}) {
    EXPECT_FALSE(LOUDS::load(stem, dir.path())) << stem;
  }
  EXPECT_TRUE(isValidDictionaryStem("[30A2]"));
  EXPECT_TRUE(isValidDictionaryStem("[0061_0062]"));
  EXPECT_TRUE(isValidDictionaryStem("user_shortcuts"));
  EXPECT_FALSE(warnings.lines.empty());
}

// Damaged trie files: each gives no trie and a warning, never a crash.
TEST(LOUDSTest, CorruptTrieTable) {
  const std::string good = DictionaryBuilder::bitsData({true, false, true, true, true, false, false, false, false});
  const std::string goodLabels("\0\0\1\2\3", 5);
  struct Case {
    const char* name;
    std::string bits;
    std::string labels;
  };
  // Each case changes either the bits or the labels and keeps the other plausible. Where a child
  // comes before its parent the counts still agree, three ones and four labels, so only the
  // numbering gives the damage away.
  const std::vector<Case> cases = {
      {"empty bit file", "", goodLabels},
      {"bit file shorter than a word", good.substr(0, 5), goodLabels},
      {"labels name more nodes than the bits", good, goodLabels + "\4"},
      {"labels name fewer nodes than the bits", good, goodLabels.substr(0, 4)},
      {"no labels", good, ""},
      // A sequence that does not start with the root: 01...
      {"no root", DictionaryBuilder::bitsData({false, true, true, true, false, false, false, false, false}), goodLabels},
      // Node 2 claims node 2 as its own child: 10 1 0 1 0 0 -> children numbered before their parent.
      {"child before parent", DictionaryBuilder::bitsData({true, false, false, true, true, false, false}), std::string("\0\0\1\2", 4)},
      {"all zero words", std::string(16, '\0'), goodLabels},
  };
  for (const auto& c : cases) {
    TempDir dir;
    writeBytes(dir.path() / "louds" / "[0061].louds", c.bits);
    writeBytes(dir.path() / "louds" / "[0061].loudschars2", c.labels);
    CapturedWarnings warnings;
    EXPECT_FALSE(LOUDS::load("[0061]", dir.path())) << c.name;
    // One refused trie gives exactly one warning, so a failure is not reported again by each layer
    // it passes through.
    EXPECT_EQ(warnings.lines.size(), 1u) << c.name;
  }
  TempDir missing;
  EXPECT_FALSE(LOUDS::loadUserDictionary(missing.path()));
  EXPECT_FALSE(LOUDS::loadMemory(missing.path()));
}

// Damaged shard files and slot blocks: each gives a warning and nothing for the damaged part.
TEST(LOUDSTest, CorruptShardTable) {
  const std::string goodBlock = block("カ", {"蚊"}, {{1, 1, 501}});
  // Builds the header and then the blocks. With two blocks the header takes 2 + 4 * 2 = 10 bytes,
  // so the first offset is 10, and a first block of 19 bytes puts the second at 29.
  auto shardOf = [](const std::vector<std::string>& blocks) {
    std::string s;
    detail::appendU16(s, static_cast<uint16_t>(blocks.size()));
    uint32_t off = static_cast<uint32_t>(2 + 4 * blocks.size());
    for (const auto& b : blocks) {
      detail::appendU32(s, off);
      off += static_cast<uint32_t>(b.size());
    }
    for (const auto& b : blocks) s += b;
    return s;
  };
  // Overwrites one offset in a copy of the shard; slot 1's offset, for example, sits at byte 6.
  auto withOffset = [](std::string s, size_t slot, uint32_t value) {
    std::string v;
    detail::appendU32(v, value);
    s.replace(2 + 4 * slot, 4, v);
    return s;
  };
  const std::string good = shardOf({goodBlock, goodBlock});
  struct Case {
    const char* name;
    std::string shard;
    std::vector<int> slots;
  };
  float nan = std::numeric_limits<float>::quiet_NaN();
  // Slot 0 ends where slot 1 begins, so a wrong offset for slot 1 damages slot 0 as well. This is
  // why the cases that change the second offset still ask for the first slot.
  const std::vector<Case> cases = {
      {"one byte", "\x02", {0}},
      {"offset table past the end", std::string("\x10\x00\x00\x00", 4), {0}},
      {"slot beyond the slot count", good, {2}},
      {"negative slot", good, {-1}},
      {"offset past the end", withOffset(good, 1, 100000), {0}},
      {"offset inside the table", withOffset(good, 0, 3), {0}},
      {"offsets decreasing", withOffset(good, 1, 5), {0}},
      {"records past the block", shardOf({std::string("\x05\x00\x01\x00", 4)}), {0}},
      {"block of one byte", shardOf({std::string("\x01", 1)}), {0}},
      {"more words than records", shardOf({block("カ", {"蚊", "課"}, {{1, 1, 501}})}), {0}},
      {"fewer words than records", shardOf({block("カ", {"蚊"}, {{1, 1, 501}, {2, 2, 501}})}), {0}},
      {"records without text", shardOf({block("", {}, {{1, 1, 501}})}), {0}},
      {"context id out of range", shardOf({block("カ", {"蚊"}, {{5000, 1, 501}})}), {0}},
      {"meaning id out of range", shardOf({block("カ", {"蚊"}, {{1, 1, 502}})}), {0}},
      {"value not a number", shardOf({block("カ", {"蚊"}, {{1, 1, 501}}, nan)}), {0}},
  };
  for (const auto& c : cases) {
    CapturedWarnings warnings;
    EXPECT_TRUE(LOUDS::readLoudstxt3Entries(span(c.shard), c.slots, "x0.loudstxt3").empty()) << c.name;
    EXPECT_FALSE(warnings.lines.empty()) << c.name;
  }
  // A damaged slot takes nothing from its sound neighbours.
  CapturedWarnings warnings;
  const std::vector<int> both{0, 1};
  // The second block is one byte long and cannot even hold its record count, but its offset is
  // sound, so slot 0 still has a proper end and gives its entry.
  const auto mixed = LOUDS::readLoudstxt3Entries(span(shardOf({goodBlock, std::string("\x01", 1)})), both);
  EXPECT_EQ(mixed.size(), 1u);
}

TEST(LOUDSTest, ADamagedSlotIsReportedOnce) {
  CapturedWarnings warnings;
  const std::string shard("\x01\x00\x06\x00\x00\x00\x05", 7);  // one slot whose records run past the file
  const std::vector<int> slot{0};
  // The same damaged slot is read three times, as repeated lookups would do, and only the first
  // read may warn.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(LOUDS::readLoudstxt3Entries(span(shard), slot, "a0.loudstxt3").empty());
  EXPECT_EQ(warnings.lines.size(), 1u);
  EXPECT_EQ(warnings.lines[0].rfind("Warning: ", 0), 0u);
}

TEST(LOUDSTest, RandomDamageNeverCrashes) {
  std::vector<Loudstxt3Builder::Slot> slots(8);
  for (int i = 0; i < 8; ++i) slots[static_cast<size_t>(i)] = {u"カ", {{u"蚊", 1, 1, 501, -3}, {u"課", 2, 2, 501, -4}}};
  const std::string shard = Loudstxt3Builder::makeBinary(slots);
  const std::string bits = DictionaryBuilder::bitsData({true, false, true, true, true, false, true, false, false, false, false});
  CapturedWarnings warnings;
  std::mt19937 rng(42);
  const std::vector<int> all{0, 1, 2, 3, 4, 5, 6, 7};
  for (int round = 0; round < 3000; ++round) {
    std::string s = shard;
    const int flips = 1 + static_cast<int>(rng() % 4);
    for (int f = 0; f < flips; ++f) s[rng() % s.size()] = static_cast<char>(rng());
    // About one round in four also cuts the shard at a random length, which may be zero.
    if (rng() % 4 == 0) s.resize(rng() % s.size());
    (void)LOUDS::readLoudstxt3Entries(span(s), all);

    std::string b = bits;
    b[rng() % b.size()] = static_cast<char>(rng());
    std::vector<uint64_t> w(b.size() / 8);
    for (size_t i = 0; i < w.size(); ++i) w[i] = detail::readU64(reinterpret_cast<const uint8_t*>(b.data()) + 8 * i);
    // One to eight equal labels rarely match the damaged bits. When the counts do agree and a trie
    // is made, the equal labels let the path below go down more than one level.
    std::vector<uint8_t> labels(1 + rng() % 8, static_cast<uint8_t>(rng() % 3));
    if (auto louds = LOUDS::make(w, labels)) {
      const std::vector<uint8_t> path{labels.back(), labels.back()};
      (void)louds->prefixNodeIndices(std::span<const uint8_t>(path).first(1), 100, 100);
      (void)louds->searchNodeIndex(path);
    }
  }
  // The results are not compared with anything; the test passes by getting through all the rounds.
  SUCCEED();
}

}  // namespace
}  // namespace kanakanji
