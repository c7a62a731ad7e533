/*
 * Exports entry lists into temporary folders and checks what lands there, either against literal
 * bytes or by reading the entries back through LOUDS, which ties writer and reader together. The
 * trie gives a reading its node number, and that number picks both the shard file and the slot
 * inside it, so a fault in one file shows as missing or wrong entries. Other cases check that a
 * refused export leaves the folder alone and that a repeated one drops outdated shards.
 */
#include "KanaKanjiEngine/DictionaryStore/DictionaryBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "KanaKanjiEngine/DictionaryStore/LOUDS.h"
#include "KanaKanjiEngine/DictionaryStore/Loudstxt3Builder.h"
#include "KanaKanjiEngine/DictionaryStore/MappedFile.h"
#include "KanaKanjiEngine/DictionaryStore/TextHelpers.h"
#include "KanaKanjiEngine/DictionaryStore/testdata/DictionaryTestSupport.h"

namespace kanakanji {
namespace {

namespace fs = std::filesystem;
using testing::hex;
using testing::readBytes;
using testing::TempDir;

// Uses one id for both sides and fixes mid at 501. The default id 1285 is 0x0505, which reads the
// same in either byte order; 501, or 0x01F5, is what reveals the order in the byte tests.
DicdataElement e(std::u16string word, std::u16string ruby, float value = -5, float adjust = 0, int cid = 1285) {
  return DicdataElement(std::move(word), std::move(ruby), cid, cid, 501, value, adjust, DicdataElementMetadata::empty);
}

std::set<std::string> filesIn(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir)) files[entry.path().filename().string()] = readBytes(entry.path());
  return files;
}

// The entries of every reading read back through the reader, keyed by reading.
std::vector<DicdataElement> readBack(const fs::path& dir, const std::string& stem, const std::u16string& reading,
                                     const CharIDMap& map) {
  auto louds = LOUDS::loadLOUDSFiles(dir / (stem + ".loudschars2"), dir / (stem + ".louds"));
  // Every failure, from an unreadable file to an unknown reading, gives an empty list, so callers
  // must check the size before indexing.
  if (!louds) return {};
  const auto ids = charIDs(reading, map);
  if (!ids) return {};
  const auto node = louds->searchNodeIndex(*ids);
  if (!node) return {};
  // Splits the node number with the default shift of 11: node 2050 is slot 2 of shard 1. Files
  // exported with another shift cannot be read back this way.
  const auto shard = MappedFile::open(dir / (stem + std::to_string(*node >> 11) + ".loudstxt3"));
  if (!shard) return {};
  const std::vector<int> slot{*node & 2047};
  return LOUDS::readLoudstxt3Entries(shard->bytes(), slot);
}

// Only the three exact names stay as they are, so "User" with a capital is escaped. U+1F600 is two
// UTF-16 units and gives two groups.
TEST(DictionaryBuilderTest, EscapedIdentifiers) {
  const std::vector<std::pair<std::u16string, std::string>> cases = {
      {u"user", "user"},          {u"user_shortcuts", "user_shortcuts"}, {u"memory", "memory"},
      {u"あ", "[3042]"},          {u"ユ", "[30E6]"},                   {u"ab", "[0061_0062]"},
      {u"\U0001F600", "[D83D_DE00]"}, {u"", "[]"},                     {u"/", "[002F]"},
      {u"..", "[002E_002E]"},     {u"User", "[0055_0073_0065_0072]"},
  };
  for (const auto& [id, stem] : cases) {
    EXPECT_EQ(DictionaryBuilder::escapedIdentifier(id), stem);
    EXPECT_TRUE(isValidDictionaryStem(stem)) << stem;
  }
}

TEST(DictionaryBuilderTest, EmptyExportIsTheRootAlone) {
  TempDir dir;
  DictionaryBuilder::exportDictionary({}, dir.path(), "user", false, CharIDMap{});
  // Bits fill a 64-bit word from the top and the word is stored low byte first, so the last byte
  // holds the first bits. 9F is 1001 1111: "10" leads to the root, "0" says it has no children,
  // and the rest is filler.
  EXPECT_EQ(hex(readBytes(dir.path() / "user.louds")), "FF FF FF FF FF FF FF 9F");
  EXPECT_EQ(hex(readBytes(dir.path() / "user.loudschars2")), "00 00");
  EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"user.louds", "user.loudschars2"}));
}

TEST(DictionaryBuilderTest, OneEntryByteForByte) {
  TempDir dir;
  const CharIDMap map{{u"ア", 5}};
  DictionaryBuilder::exportDictionary({e(u"亜", u"ア", -3.5f)}, dir.path(), "user", false, map);
  // A7 is 1010 0111: "10" leads to the root, "10" gives it one child, "0" ends that child, then
  // filler. The child is node 2, so its label 05 follows two zero labels.
  EXPECT_EQ(hex(readBytes(dir.path() / "user.louds")), "FF FF FF FF FF FF FF A7");
  EXPECT_EQ(hex(readBytes(dir.path() / "user.loudschars2")), "00 00 05");
  const std::string shard = readBytes(dir.path() / "user0.loudstxt3");
  // 2048 slots; slot 2 holds the entry, every other slot is 00 00.
  const size_t table = 2 + 4 * 2048;
  ASSERT_EQ(shard.size(), table + 2047 * 2 + (2 + 10 + 3 + 1 + 3));
  EXPECT_EQ(hex(shard.substr(0, 2)), "00 08");
  EXPECT_EQ(hex(shard.substr(2, 12)), "02 20 00 00 04 20 00 00 06 20 00 00");  // 8194, 8196, 8198
  // Slots 0 and 1 are empty and take two bytes each, so slot 2 starts four bytes after the offset
  // table.
  const std::string slot2 = shard.substr(table + 4, 2 + 10 + 7);
  // count 1; lcid 1285 (05 05), rcid 1285, mid 501 (F5 01), -3.5f (00 00 60 C0); "ア" "\t" "亜"
  EXPECT_EQ(hex(slot2), "01 00 05 05 05 05 F5 01 00 00 60 C0 E3 82 A2 09 E4 BA 9C");
  EXPECT_EQ(hex(shard.substr(table, 4)), "00 00 00 00");
}

TEST(DictionaryBuilderTest, MakeBinaryIsDenseAndWordsEqualToTheReadingAreEmpty) {
  // Data begins at 2 + 4 × 2 = 10 (0A). The first slot takes 2 + 2 × 10 + 5 = 27 bytes, so the
  // second begins at 37 (25). The text is the reading once, then a tab per row with nothing after
  // it, as both words equal the reading.
  const std::string bin = Loudstxt3Builder::makeBinary({{u"カ", {{u"カ", 1, 2, 3, 0}, {u"カ", 4, 5, 6, -1}}}, {}});
  EXPECT_EQ(hex(bin), "02 00 0A 00 00 00 25 00 00 00 "
                      "02 00 01 00 02 00 03 00 00 00 00 00 04 00 05 00 06 00 00 00 80 BF E3 82 AB 09 09 "
                      "00 00");
}

TEST(DictionaryBuilderTest, InputOrderChangesNoTrieByte) {
  CharIDMap map{{u"カ", 1}, {u"ン", 2}, {u"ジ", 3}, {u"キ", 4}};
  TempDir a;
  TempDir b;
  DictionaryBuilder::exportDictionary({e(u"漢字", u"カンジ"), e(u"缶", u"カン"), e(u"木", u"キ")}, a.path(), "user", false, map);
  DictionaryBuilder::exportDictionary({e(u"木", u"キ"), e(u"漢字", u"カンジ"), e(u"缶", u"カン")}, b.path(), "user", false, map);
  EXPECT_EQ(readBytes(a.path() / "user.louds"), readBytes(b.path() / "user.louds"));
  EXPECT_EQ(readBytes(a.path() / "user.loudschars2"), readBytes(b.path() / "user.loudschars2"));
}

TEST(DictionaryBuilderTest, SlotsRowsPrefixesAndScores) {
  CharIDMap map{{u"カ", 1}, {u"ン", 2}, {u"ジ", 3}};
  TempDir dir;
  // The last reading starts with カ plus a combining mark, one character that has no id, so the
  // entry is left out instead of landing under カン. The first entry's stored score is the sum -12.5
  // + -0.5 = -13.
  DictionaryBuilder::exportDictionary(
      {e(u"漢字", u"カンジ", -12.5f, -0.5f), e(u"缶", u"カン", 2.0f), e(u"感じ", u"カンジ", -8), e(u"x", u"カ゚ン")},
      dir.path(), "user", false, map);
  const auto kanji = readBack(dir.path(), "user", u"カンジ", map);
  ASSERT_EQ(kanji.size(), 2u);
  EXPECT_EQ(kanji[0].word, u"漢字");  // input order inside a slot
  EXPECT_EQ(kanji[0].baseValue, -13);
  EXPECT_EQ(kanji[1].word, u"感じ");
  const auto kan = readBack(dir.path(), "user", u"カン", map);  // a prefix of another reading: an inner node
  ASSERT_EQ(kan.size(), 1u);
  EXPECT_EQ(kan[0].baseValue, 0);  // positive values are stored as 0
  EXPECT_TRUE(readBack(dir.path(), "user", u"カ", map).empty());
}

TEST(DictionaryBuilderTest, ShardedExportNamesFilesByEscapedFirstCharacter) {
  CharIDMap map{{u"あ", 1}, {u"い", 2}, {u"う", 3}};
  TempDir dir;
  // The base name plays no part when sharding by first character, so "ignored" must not appear
  // among the files.
  DictionaryBuilder::exportDictionary({e(u"胃", u"い"), e(u"愛", u"あい"), e(u"上", u"うえ", -5, 0)}, dir.path(), "ignored",
                                      true, CharIDMap{{u"あ", 1}, {u"い", 2}});
  EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"[3042].louds", "[3042].loudschars2", "[3042]0.loudstxt3",
                                                         "[3044].louds", "[3044].loudschars2", "[3044]0.loudstxt3",
                                                         // う has no id: its trie is the root alone
                                                         "[3046].louds", "[3046].loudschars2"}));
  EXPECT_EQ(readBack(dir.path(), "[3042]", u"あい", map).at(0).word, u"愛");
}

TEST(DictionaryBuilderTest, RoundTripAcrossWordAndShardBoundaries) {
  // 60 first characters × 60 second characters: 3,661 nodes, so shards 0 and 1 and many 64-bit words.
  CharIDMap map;
  for (int c = 0; c < 60; ++c) map[std::u16string(1, static_cast<char16_t>(0x30A1 + c))] = static_cast<uint8_t>(c + 1);
  std::vector<DicdataElement> entries;
  for (int a = 0; a < 60; ++a) {
    for (int b = 0; b < 60; ++b) {
      const std::u16string r{static_cast<char16_t>(0x30A1 + a), static_cast<char16_t>(0x30A1 + b)};
      entries.push_back(e(u"w" + r, r, -static_cast<float>(a + b) / 10, 0, (a * 60 + b) % 1316));
      // Such a word is stored as empty text, so the reader has to put the reading back in its
      // place.
      if (b % 7 == 0) entries.push_back(e(r, r, -1));  // word equal to the reading
    }
    entries.push_back(e(u"one", std::u16string(1, static_cast<char16_t>(0x30A1 + a))));
  }
  TempDir dir;
  DictionaryBuilder::exportDictionary(entries, dir.path(), "memory", false, map);
  EXPECT_TRUE(fs::exists(dir.path() / "memory1.loudstxt3"));
  // Shard 0 is complete even though node 2048 went to shard 1.
  EXPECT_EQ(readBytes(dir.path() / "memory0.loudstxt3").substr(0, 2), std::string("\x00\x08", 2));
  // Rows are gathered in input order, which is also the order expected inside a slot, so they can
  // be compared index by index. The pointers stay valid because the vector no longer grows.
  std::map<std::u16string, std::vector<const DicdataElement*>> expected;
  for (const auto& x : entries) expected[x.ruby].push_back(&x);
  for (const auto& [reading, want] : expected) {
    const auto got = readBack(dir.path(), "memory", reading, map);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i], *want[i]);
      EXPECT_EQ(got[i].baseValue, want[i]->value());
    }
  }
}

TEST(DictionaryBuilderTest, AFailedExportLeavesTheFolderAsItWas) {
  CharIDMap map{{u"ア", 1}, {u"イ", 2}};
  TempDir dir;
  DictionaryBuilder::exportDictionary({e(u"亜", u"ア"), e(u"胃", u"イ")}, dir.path(), "x", true, map);
  testing::writeBytes(dir.path() / "user.louds", "keep");  // a neighbour that is not ours
  const auto before = snapshot(dir.path());
  // The second file set is refused (a tab in a word) after the first was already built.
  EXPECT_THROW(DictionaryBuilder::exportDictionary({e(u"阿", u"ア"), e(u"a\tb", u"イ")}, dir.path(), "x", true, map),
               std::invalid_argument);
  // The first set would have replaced 亜 with 阿, so moving it in before the second was checked
  // would change bytes here. A leftover temporary folder would show as an extra name.
  EXPECT_EQ(snapshot(dir.path()), before);
}

TEST(DictionaryBuilderTest, ReexportRemovesShardsTheNewTrieDoesNotHave) {
  CharIDMap map;
  for (int c = 0; c < 60; ++c) map[std::u16string(1, static_cast<char16_t>(0x30A1 + c))] = static_cast<uint8_t>(c + 1);
  std::vector<DicdataElement> many;
  for (int a = 0; a < 60; ++a) {
    for (int b = 0; b < 60; ++b) many.push_back(e(u"w", {static_cast<char16_t>(0x30A1 + a), static_cast<char16_t>(0x30A1 + b)}));
  }
  TempDir dir;
  DictionaryBuilder::exportDictionary(many, dir.path(), "user", false, map);
  // This name also begins with "user" but belongs to another dictionary, so removing old shards by
  // bare prefix would wrongly delete it.
  testing::writeBytes(dir.path() / "user_shortcuts0.loudstxt3", "other");
  ASSERT_TRUE(fs::exists(dir.path() / "user1.loudstxt3"));
  DictionaryBuilder::exportDictionary({e(u"亜", u"ァ")}, dir.path(), "user", false, map);
  EXPECT_EQ(filesIn(dir.path()), (std::set<std::string>{"user.louds", "user.loudschars2", "user0.loudstxt3",
                                                         "user_shortcuts0.loudstxt3"}));
}

TEST(DictionaryBuilderTest, InputBeyondTheFormatIsRefusedBeforeWriting) {
  CharIDMap map{{u"ア", 1}};
  struct Case {
    const char* name;
    std::vector<DicdataElement> entries;
    CharIDMap map;
    std::optional<int> shift;
  };
  DicdataElement bigId = e(u"亜", u"ア");
  bigId.lcid = 70000;
  std::vector<DicdataElement> tooMany(65536, e(u"亜", u"ア"));
  // The tab has an id in the first case because an entry with an unknown character would merely be
  // left out. In the shared-id case no entry uses イ, so it is the map itself that is refused.
  const std::vector<Case> cases = {
      {"tab in a reading", {e(u"亜", u"ア\tア")}, CharIDMap{{u"ア", 1}, {u"\t", 2}}, std::nullopt},
      {"id beyond 16 bits", {bigId}, map, std::nullopt},
      {"more than 65,535 rows", tooMany, map, std::nullopt},
      {"two characters with one id", {e(u"亜", u"ア")}, CharIDMap{{u"ア", 1}, {u"イ", 1}}, std::nullopt},
      {"shard shift 16", {e(u"亜", u"ア")}, map, 16},
      {"negative shard shift", {e(u"亜", u"ア")}, map, -1},
  };
  for (const auto& c : cases) {
    TempDir dir;
    EXPECT_THROW(DictionaryBuilder::exportDictionary(c.entries, dir.path(), "user", false, c.map, c.shift), std::exception)
        << c.name;
    EXPECT_TRUE(filesIn(dir.path()).empty()) << c.name;
  }
  TempDir dir;
  EXPECT_THROW(DictionaryBuilder::exportDictionary({e(u"亜", u"ア")}, dir.path(), "user", false, dir.path() / "missing.chid"),
               std::exception);
  EXPECT_THROW(DictionaryBuilder::exportDictionary({e(u"亜", u"ア")}, dir.path(), "../user", false, map), std::invalid_argument);
  EXPECT_TRUE(filesIn(dir.path()).empty());
}

TEST(DictionaryBuilderTest, CharacterTableFile) {
  TempDir dir;
  testing::writeBytes(dir.path() / "charID.chid", "アイ\n");
  // Ids count from 0 by position: ア is 0, イ is 1. The third 00 in the labels is therefore ア
  // itself, which shows that 0 is a usable id.
  DictionaryBuilder::exportDictionary({e(u"亜", u"ア"), e(u"改行", u"\n")}, dir.path(), "user", false, dir.path() / "charID.chid");
  // The line break is a character of its own with id 2.
  EXPECT_EQ(hex(readBytes(dir.path() / "user.loudschars2")), "00 00 00 02");
  std::string error;
  EXPECT_FALSE(parseCharIDTable("ああ", &error));
  EXPECT_EQ(error, "a character appears twice");
  std::string big;
  // Each of these characters takes three UTF-8 bytes, so the cut at 256 × 3 below keeps exactly
  // 256, the most that 8-bit ids can number.
  for (int i = 0; i < 257; ++i) big += detail::toUtf8(std::u16string(1, static_cast<char16_t>(0x4E00 + i)));
  EXPECT_FALSE(parseCharIDTable(big));
  EXPECT_EQ(parseCharIDTable(big.substr(0, 256 * 3))->size(), 256u);
  // A grapheme cluster is one character: カ and a combining handakuten share one id.
  EXPECT_EQ(parseCharIDTable("カ\u309Aア")->at(u"ア"), 1);
}

TEST(DictionaryBuilderTest, BitPackingFillsTheTailWithOnes) {
  std::vector<bool> bits(65, false);
  bits[0] = true;
  // Bit 0 is the top bit of the first word. Bit 64, a zero, tops the second word, and the 63
  // unused places below it become ones.
  EXPECT_EQ(DictionaryBuilder::bitWords(bits), (std::vector<uint64_t>{0x8000000000000000ULL, 0x7FFFFFFFFFFFFFFFULL}));
  EXPECT_EQ(DictionaryBuilder::bitsData(bits).size(), 16u);
  EXPECT_EQ(DictionaryBuilder::charsData({0, 0, 7}), std::string("\0\0\7", 3));
}

}  // namespace
}  // namespace kanakanji
