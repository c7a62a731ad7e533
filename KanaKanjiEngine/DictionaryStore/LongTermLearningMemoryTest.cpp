/*
 * Checks how learned words age, how they are merged with the words already on disk, and what is
 * left after damage, interruption or a rival writer. Most tests build a temporary trie from a word
 * list, pass it with a day number through a complete update in a fresh folder, and read the live
 * files back as reading, word and count. The day is passed in, so results don't depend on the
 * clock. Successive updates in one test build on the files the previous one left, so the order of
 * calls matters. Larger cases use a second fixture whose memory spans two shards, where a record
 * paired with the wrong word would show up as a wrong count.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "KanaKanjiEngine/DictionaryStore/LongTermLearningMemory.h"
#include "KanaKanjiEngine/DictionaryStore/MemoryFolderLock.h"
#include "KanaKanjiEngine/DictionaryStore/testdata/DictionaryTestSupport.h"
#include "KanaKanjiEngine/DictionaryStore/testdata/LearningMemoryTestSupport.h"

namespace kanakanji {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using ::testing::ElementsAre;
using testing::readBytes;
using testing::readLiveMemory;
using testing::TempDir;
using testing::u16;
using testing::wordCounts;
using testing::writeBytes;
using Words = std::vector<std::tuple<std::u16string, std::u16string, int>>;
using LTLM = LongTermLearningMemory;

// The one cid is passed for both id arguments, and the fixed value -10 is what the block test
// later expects as the score. Tests pass another cid to make a word that must stay apart from one
// with the same text.
DicdataElement element(std::u16string word, std::u16string ruby, int cid = 1285) {
  return DicdataElement(std::move(word), std::move(ruby), cid, cid, 501, -10, 0, DicdataElementMetadata::empty);
}

// Each record is last used day, last updated day, count. For {190, 135, 10} on day 200 the gap is
// 65 days: the count halves to 5 and the update day moves to 167, which is still 33 days back, so
// it halves again to 2 and the day becomes 199. Halving rounds down, which is why a count of 1
// disappears.
TEST(LongTermLearningMemoryTest, AgingTable) {
  struct Case {
    MetadataElement record;
    uint16_t today;
    std::optional<MetadataElement> expected;
  };
  const Case cases[] = {
      {{73, 200, 5}, 200, MetadataElement{73, 200, 5}},      // last used 127 days ago survives
      {{72, 200, 5}, 200, std::nullopt},                     // 128 days ago is dropped
      {{190, 168, 10}, 200, MetadataElement{190, 168, 10}},  // a 32-day gap changes nothing
      {{190, 167, 10}, 200, MetadataElement{190, 199, 5}},   // 33 days halve once, w moves on by 32
      {{190, 135, 10}, 200, MetadataElement{190, 199, 2}},   // 65 days halve twice
      {{190, 134, 10}, 200, MetadataElement{190, 198, 2}},   // 66 days: w ends 2 days back
      {{190, 167, 1}, 200, std::nullopt},                    // a count of 1 halved away
      {{201, 150, 9}, 200, MetadataElement{200, 200, 1}},    // last used in the future: clock went back
      {{150, 250, 9}, 200, MetadataElement{200, 200, 1}},    // aged up to a future day
      {{0, 0, 255}, 0, MetadataElement{0, 0, 255}},
      {{65535, 65535, 3}, 65535, MetadataElement{65535, 65535, 3}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LTLM::aged(c.record, c.today), c.expected) << c.record.debugDescription() << " on " << c.today;
  }
}

// Clamping matters because the result is an unsigned 16-bit number: without it, one second before
// day 0 would become the largest day, and aging would see a record from the far future.
TEST(LongTermLearningMemoryTest, DayNumbersAreClampedToTheirRange) {
  const auto day = [](int64_t seconds) {
    return LTLM::dayNumber(system_clock::time_point(std::chrono::seconds(seconds)));
  };
  struct Case {
    int64_t seconds;
    uint16_t expected;
  };
  // The arithmetic is done in 64 bits because the last valid day lies at (19000 + 65535) * 86400 =
  // 7303824000 seconds, beyond a 32-bit integer.
  const int64_t d0 = int64_t{19000} * 86400;  // 2022-01-08
  const Case cases[] = {
      {d0, 0},
      {d0 + 86399, 0},
      {d0 + 86400, 1},
      {d0 - 1, 0},                           // before day 0: clamped, never wrapped to 65535
      {-86400 * 400, 0},                     // before 1970
      {d0 + int64_t{65535} * 86400, 65535},  // 2201-06-...: the last day
      {d0 + int64_t{70000} * 86400, 65535},  // beyond: clamped
  };
  for (const auto& c : cases) EXPECT_EQ(day(c.seconds), c.expected) << c.seconds;
}

TEST(LongTermLearningMemoryTest, MetadataBlockAndDataBlock) {
  // The first byte is the element count, then come five bytes per element with the low byte of
  // each day first: 0x0102 is written as 02 01 and 0x0304 as 04 03, followed by the count 07. A
  // block without elements is still one byte, so each node keeps its place in the file.
  const LTLM::MetadataBlock block{{{0x0102, 0x0304, 7}, {1, 2, 255}}};
  EXPECT_EQ(testing::hex(block.encoded()), "02 02 01 04 03 07 01 00 02 00 FF");
  EXPECT_EQ(testing::hex(LTLM::MetadataBlock{}.encoded()), "00");
  auto positive = element(u"b", u"カ");
  positive.baseValue = 3;
  // The first element has an empty reading, so the block has to look further for its ruby, and it
  // must stop at カ rather than go on to キ.
  const DicdataElement elements[] = {element(u"a", u""), positive, element(u"c", u"キ")};
  const LTLM::DataBlock data(elements);
  EXPECT_EQ(data.ruby, u"カ");  // the first non-empty reading
  ASSERT_EQ(data.data.size(), 3u);
  EXPECT_FLOAT_EQ(data.data[0].score, -10);
  EXPECT_FLOAT_EQ(data.data[1].score, 0);  // never positive
}

// Gives each test its own folder and one character table, used both for writing and for reading
// back; with different tables the ids in the files would stand for other characters.
class LongTermFilesTest : public ::testing::Test {
 protected:
  TempDir folder;
  CharIDMap table = testing::katakanaTable();

  // The result is dereferenced unchecked, so a reading may hold only characters that the katakana
  // table contains.
  std::vector<uint8_t> ids(std::u16string_view reading) { return *charIDs(reading, table); }
  // A word listed twice is recorded twice, which gives one entry with count 2. Readings are taken
  // from each word's ruby, and the whole list gets the same day.
  TemporalLearningMemoryTrie trieOf(const std::vector<DicdataElement>& words, uint16_t day) {
    TemporalLearningMemoryTrie trie;
    for (const auto& w : words) trie.record(w, ids(w.ruby), day);
    return trie;
  }
  void update(const TemporalLearningMemoryTrie& trie, uint16_t today, std::vector<DicdataElement> forget = {},
              int maxCount = 65536) {
    LTLM::updateLongTermMemory(trie, forget, folder.path(), maxCount, table, today);
  }
  // An unreadable memory and one without words both give an empty list. Tests that must tell them
  // apart call readLiveMemory themselves and check the result first.
  Words stored() {
    auto memory = readLiveMemory(folder.path(), table);
    return memory ? wordCounts(*memory) : Words{};
  }
};

TEST_F(LongTermFilesTest, WrittenFilesReadBackAndAgree) {
  update(
      trieOf({element(u"仮名", u"カナ"), element(u"蚊", u"カ"), element(u"かな", u"カナ"), element(u"木", u"キ")}, 100),
      100);
  const auto memory = readLiveMemory(folder.path(), table);
  ASSERT_TRUE(memory);
  // Readings come back in trie order, while words under one reading keep the order in which they
  // were learned: 仮名 was recorded before かな.
  EXPECT_EQ(wordCounts(*memory),
            (Words{{u"カ", u"蚊", 1}, {u"カナ", u"仮名", 1}, {u"カナ", u"かな", 1}, {u"キ", u"木", 1}}));
  const auto& kana = memory->at(u"カナ");
  EXPECT_EQ(kana[0].record, (MetadataElement{100, 100, 1}));
  EXPECT_FLOAT_EQ(kana[0].value, learningValue(1, 2));
  // Nodes: super-root, root, カ, キ, カナ; the first two blocks are empty.
  const std::string meta = readBytes(folder.path() / "memory.memorymetadata");
  // The first four bytes are the node count, low byte first, here 5. The two zero bytes after them
  // are the empty blocks of the super-root and the root, each just a count of 0.
  EXPECT_EQ(testing::hex(meta.substr(0, 6)), "05 00 00 00 00 00");
  EXPECT_FALSE(fs::exists(folder.path() / ".pause"));
  EXPECT_TRUE(fs::exists(folder.path() / "memory.louds.2"));  // the copies stay
}

TEST_F(LongTermFilesTest, WrittenFilesAreTheUsersAloneAndLeaveNoTemporary) {
  // An older version left the live files readable by everyone.
  writeBytes(folder.path() / "memory.louds", "old");
  fs::permissions(folder.path() / "memory.louds", fs::perms(0644));
  // The live file is replaced by renaming a new copy over it, so the mode 0644 set above must not
  // carry over to the result.
  update(trieOf({element(u"仮名", u"カナ")}, 100), 100);
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    const std::string name = entry.path().filename().string();
    // The lock file is not part of the stored memory, so neither its mode nor its presence counts
    // here.
    if (name == "memory.lock") continue;
    ++files;
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    EXPECT_EQ(entry.status().permissions() & fs::perms::all, fs::perms(0600)) << name;
  }
  EXPECT_GE(files, 8);  // four live files and their four copies
}

// The base memory has カナ/仮名 with count 2 and four other words with count 1, all of day 100. This
// lets one halving be told from a drop: on day 133 the count 2 becomes 1 while the ones vanish.
TEST_F(LongTermFilesTest, MergeAgingAndForgetRules) {
  update(trieOf({element(u"仮名", u"カナ"), element(u"仮名", u"カナ"), element(u"蚊", u"カ"), element(u"仮名", u"カ"),
                 element(u"可", u"カ", 1290), element(u"木", u"キ")},
                100),
         100);
  ASSERT_EQ(
      stored(),
      (Words{{u"カ", u"蚊", 1}, {u"カ", u"仮名", 1}, {u"カ", u"可", 1}, {u"カナ", u"仮名", 2}, {u"キ", u"木", 1}}));
  struct Case {
    const char* name;
    std::vector<DicdataElement> learned;
    uint16_t today;
    std::vector<DicdataElement> forget;
    Words expected;
  };
  // The expected lists depend on order as well as counts. Stored words are merged into a copy of
  // the learned trie, so within a reading a newly learned entry comes before the stored ones, as
  // with the two 蚊 entries that differ only in their ids. Forgetting applies to stored words only:
  // learning and forgetting 仮名 in one update leaves count 1, the new use, not 3.
  const Case cases[] = {
      {"same word and ids under the same reading merge: counts add",
       {element(u"仮名", u"カナ")},
       110,
       {},
       {{u"カ", u"蚊", 1}, {u"カ", u"仮名", 1}, {u"カ", u"可", 1}, {u"カナ", u"仮名", 3}, {u"キ", u"木", 1}}},
      {"other ids stay apart",
       {element(u"蚊", u"カ", 1290)},
       100,
       {},
       {{u"カ", u"蚊", 1},
        {u"カ", u"蚊", 1},
        {u"カ", u"仮名", 1},
        {u"カ", u"可", 1},
        {u"カナ", u"仮名", 2},
        {u"キ", u"木", 1}}},
      {"forgetting drops the word from every reading, whatever its ids",
       {element(u"菊", u"キク")},
       100,
       {element(u"仮名", u"ア", 7)},
       {{u"カ", u"蚊", 1}, {u"カ", u"可", 1}, {u"キ", u"木", 1}, {u"キク", u"菊", 1}}},
      {"a learned word survives its own forgetting",
       {element(u"仮名", u"カナ")},
       100,
       {element(u"仮名", u"カナ")},
       {{u"カ", u"蚊", 1}, {u"カ", u"可", 1}, {u"カナ", u"仮名", 1}, {u"キ", u"木", 1}}},
      {"33 days after the last aging counts halve, ones are dropped", {}, 133, {}, {{u"カナ", u"仮名", 1}}},
      {"128 days unused: dropped", {element(u"木", u"キ")}, 228, {}, {{u"キ", u"木", 1}}},
      {"the clock went back: every stored word counts once",
       {},
       50,
       {},
       {{u"カ", u"蚊", 1}, {u"カ", u"仮名", 1}, {u"カ", u"可", 1}, {u"カナ", u"仮名", 1}, {u"キ", u"木", 1}}},
  };
  const auto before = readBytes(folder.path() / "memory.memorymetadata");
  // Holds the files' bytes as they were after the first update, so that each case below can start
  // from the same memory.
  std::map<std::string, std::string> snapshot;
  for (const auto& entry : fs::directory_iterator(folder.path())) {
    snapshot[entry.path().filename().string()] = readBytes(entry.path());
  }
  for (const auto& c : cases) {
    // Without this restore a case would merge into the result of the one before it, and its counts
    // and days would depend on the order of the table.
    for (const auto& [name, bytes] : snapshot) writeBytes(folder.path() / name, bytes);
    update(trieOf(c.learned, c.today), c.today, c.forget);
    EXPECT_EQ(stored(), c.expected) << c.name;
  }
  // The merged word takes the larger days and the value of the summed count.
  for (const auto& [name, bytes] : snapshot) writeBytes(folder.path() / name, bytes);
  // The stored record {100, 100, 2} meets the learned {110, 110, 1}. Ten days are too few for a
  // halving, so the counts add up to 3.
  update(trieOf({element(u"仮名", u"カナ")}, 110), 110);
  const auto memory = readLiveMemory(folder.path(), table);
  const auto& word = memory->at(u"カナ").at(0);
  EXPECT_EQ(word.record, (MetadataElement{110, 110, 3}));
  EXPECT_FLOAT_EQ(word.value, learningValue(3, 2));
  // Readings whose words all aged away leave no nodes: only the super-root and the root remain.
  update(TemporalLearningMemoryTrie{}, 400);
  // By day 400 the most recent use, on day 110, is 290 days back, well past the 127 days a word
  // survives. What remains is a node count of 2 and two empty blocks.
  EXPECT_EQ(testing::hex(readBytes(folder.path() / "memory.memorymetadata")), "02 00 00 00 00 00");
}

TEST_F(LongTermFilesTest, CountsSaturateWhenMerging) {
  TemporalLearningMemoryTrie trie;
  // 200 uses fit the one-byte count, but the second update merges the same trie into its own
  // stored result, and 200 + 200 must stop at 255 instead of wrapping to 144.
  for (int i = 0; i < 200; ++i) trie.record(element(u"仮名", u"カナ"), ids(u"カナ"), 10);
  update(trie, 10);
  update(trie, 10);
  EXPECT_EQ(stored(), (Words{{u"カナ", u"仮名", 255}}));
}

TEST_F(LongTermFilesTest, WordsPerReadingAreCappedMostRecentFirst) {
  TemporalLearningMemoryTrie trie;
  for (int i = 0; i < 300; ++i) {
    // The word just recorded is the last entry of the trie's metadata, so the line below can
    // overwrite its days. The update day 1290 is only ten days before the merge and the oldest use
    // 100 days before it, so neither halving nor dropping disturbs the cap.
    trie.record(element(u"w" + u16(std::to_string(i)), u"カ"), ids(u"カ"), 1300);
    // Word i was last used on day 1200 + i / 3, so the 45 oldest are the ones left out.
    trie.metadata.back() = MetadataElement{static_cast<uint16_t>(1200 + i / 3), 1290, 1};
  }
  update(trie, 1300);
  const auto memory = readLiveMemory(folder.path(), table);
  ASSERT_TRUE(memory);
  const auto& list = memory->at(u"カ");
  ASSERT_EQ(list.size(), 255u);
  // Words 0 to 44 fill days 1200 to 1214, three to a day, and word 45 opens day 1215, so the cut
  // falls between two days and no tie has to be broken. Recency decides who stays, but those kept
  // remain in learned order.
  EXPECT_EQ(list.front().word, u"w45");
  EXPECT_EQ(list.back().word, u"w299");
  // A second update of the capped files keeps them within the cap.
  update(TemporalLearningMemoryTrie{}, 1300);
  EXPECT_EQ(readLiveMemory(folder.path(), table)->at(u"カ").size(), 255u);
}

// A tab inside the word, a cid of 4000 and a mid of 900 each cost only the word concerned: the
// update does not fail, and the good word under the same reading is still stored.
TEST_F(LongTermFilesTest, WordsTheReaderCannotReadAreNotWritten) {
  auto tab = element(u"a\tb", u"カ");
  auto farId = element(u"x", u"カ", 4000);
  auto farMid = element(u"y", u"カ");
  farMid.mid = 900;
  update(trieOf({tab, farId, farMid, element(u"蚊", u"カ")}, 5), 5);
  EXPECT_EQ(stored(), (Words{{u"カ", u"蚊", 1}}));
}

// A memory of more than one shard: 2100 readings of two characters below 46 first characters.
class TwoShardTest : public LongTermFilesTest {
 protected:
  std::vector<DicdataElement> words;
  void SetUp() override { build(); }
  // Can be called again within a test to get an undamaged memory, because it deletes the old files
  // before writing. The trie has 2 + 46 + 2100 = 2148 nodes, just over the 2048 of one shard, so
  // fewer readings could leave no second shard to test.
  void build() {
    LTLM::deleteMemoryFiles(folder.path());
    words.clear();
    const auto chars = kanakanji::detail::graphemeClusters(u16(testing::kKatakana));
    for (int i = 0; i < 2100; ++i) {
      const std::u16string reading = chars[static_cast<size_t>(i / 46)] + chars[static_cast<size_t>(i % 46)];
      words.push_back(element(u"w" + u16(std::to_string(i)), reading));
    }
    TemporalLearningMemoryTrie trie;
    for (int i = 0; i < 2100; ++i) {
      // Distinct counts, so a record paired with the wrong word would show.
      const int count = 1 + i % 7;
      // Recording a word repeatedly on one day only raises its count, and at most 7 uses stay far
      // from the limit of 255.
      for (int k = 0; k < count; ++k)
        trie.record(words[static_cast<size_t>(i)], ids(words[static_cast<size_t>(i)].ruby), 10);
    }
    update(trie, 10);
    // An ASSERT only leaves build(). After a failure in SetUp the test body is skipped, but a test
    // that calls build() itself would run on.
    ASSERT_TRUE(fs::exists(folder.path() / "memory1.loudstxt3"));
  }
  // Keyed by the word alone, so it needs words that are unique across readings; with duplicates
  // the last one read would win.
  std::map<std::u16string, int> countsByWord() {
    std::map<std::u16string, int> out;
    for (const auto& [reading, word, count] : stored()) out[word] = count;
    return out;
  }
  // Repeats the formula used in build(); the two must change together.
  int expectedCount(int i) { return 1 + i % 7; }
};

TEST_F(TwoShardTest, EveryWordKeepsItsOwnRecord) {
  // Updating with an empty trie on the same day ages nothing, so it purely reads both shards and
  // writes them again.
  update(TemporalLearningMemoryTrie{}, 10);
  const auto counts = countsByWord();
  ASSERT_EQ(counts.size(), 2100u);
  // The step 97 shares no factor with 7, so the samples run through all seven different counts.
  for (int i = 0; i < 2100; i += 97) EXPECT_EQ(counts.at(u"w" + u16(std::to_string(i))), expectedCount(i));
}

TEST_F(TwoShardTest, AnUnreadableShardCostsOnlyItsOwnWords) {
  for (const char* damage : {"missing", "short header"}) {
    // The previous round's update has already rewritten the memory without the lost words, so each
    // kind of damage needs a full memory again.
    build();
    if (std::string(damage) == "missing") {
      fs::remove(folder.path() / "memory0.loudstxt3");
    } else {
      writeBytes(folder.path() / "memory0.loudstxt3", "\xFF\x07\x01");
    }
    testing::CapturedWarnings warnings;
    update(TemporalLearningMemoryTrie{}, 10);
    const auto counts = countsByWord();
    // Without this check the loop below would pass on an empty memory without comparing anything.
    ASSERT_FALSE(counts.empty()) << damage;
    EXPECT_LT(counts.size(), 2100u);
    // Every word that is left has its own count, not a count of a word of the lost shard.
    for (const auto& [word, count] : counts) {
      // Drops the leading "w" to get the index back. This works because the update learned
      // nothing, so the memory holds only the words from build().
      const int i = std::stoi(kanakanji::detail::toUtf8(word.substr(1)));
      EXPECT_EQ(count, expectedCount(i)) << damage << " " << kanakanji::detail::toUtf8(word);
    }
    EXPECT_FALSE(warnings.lines.empty());
  }
}

TEST_F(TwoShardTest, TruncatedMetadataKeepsTheWordsBeforeTheCut) {
  const auto meta = readBytes(folder.path() / "memory.memorymetadata");
  // Only the metadata is cut and both shards stay whole. Words whose records lie behind the cut
  // must be dropped rather than given a record from elsewhere.
  writeBytes(folder.path() / "memory.memorymetadata", meta.substr(0, meta.size() / 2));
  testing::CapturedWarnings warnings;
  update(TemporalLearningMemoryTrie{}, 10);
  const auto counts = countsByWord();
  EXPECT_GT(counts.size(), 0u);
  EXPECT_LT(counts.size(), 2100u);
  for (const auto& [word, count] : counts) {
    EXPECT_EQ(count, expectedCount(std::stoi(kanakanji::detail::toUtf8(word.substr(1)))));
  }
  for (const char* bytes : {"", "\x05\x00"}) {
    writeBytes(folder.path() / "memory.memorymetadata", bytes);
    // The header is too short for the node count, so no stored word comes back. In the second
    // round the memory already holds 木 with count 1; a count of 2 here would mean that a record
    // had been read despite the damage.
    update(trieOf({element(u"木", u"キ")}, 10), 10);
    EXPECT_EQ(stored(), (Words{{u"キ", u"木", 1}}));
  }
}

TEST_F(TwoShardTest, TheCapStopsReadingShardsOnceExceeded) {
  // maxCount 0: the learned word is written, and of the stored words only shard 0's are read.
  update(trieOf({element(u"木", u"キ")}, 10), 10, {}, 0);
  const auto counts = countsByWord();
  EXPECT_EQ(counts.count(u"木"), 1u);
  EXPECT_GT(counts.size(), 1000u);
  EXPECT_LT(counts.size(), 2100u);
  // A cap the memory stays under reads everything.
  build();
  // The cap of 5000 is above the 2100 stored words, so both shards are read and the learned word
  // makes 2101.
  update(trieOf({element(u"木", u"キ")}, 10), 10, {}, 5000);
  EXPECT_EQ(countsByWord().size(), 2101u);
}

// A file the update finds damaged is kept as "<name>.broken" (then "-2", "-3") before the new
// files replace it; an undamaged memory leaves no copy.
TEST_F(LongTermFilesTest, DamagedFilesAreSetAsideBeforeTheyAreReplaced) {
  struct Case {
    const char* file;
    std::function<std::string(const std::string&)> damage;
  };
  // Byte strings that contain a zero are given an explicit length, since they would otherwise end
  // there. Three bytes cannot hold the four-byte node count, and cutting three bytes off the end
  // splits the last five-byte record.
  const Case cases[] = {
      {"memory.memorymetadata", [](const std::string&) { return std::string("\x05\x00\x00", 3); }},
      {"memory.memorymetadata", [](const std::string& bytes) { return bytes.substr(0, bytes.size() - 3); }},
      {"memory0.loudstxt3", [](const std::string&) { return std::string("\xFF\x07\x01", 3); }},
      {"memory0.loudstxt3",
       [](const std::string& bytes) {  // the last slot's offset points past the end
         std::string out = bytes;
         // A shard starts with two bytes followed by a four-byte offset per slot. The three words
         // learned below make five nodes, so the last slot is number 4 and its offset lies in
         // bytes 18 to 21. Learning other words there would move it.
         for (size_t i = 2 + 4 * 4; i < 2 + 4 * 5; ++i) out[i] = '\xFF';
         return out;
       }},
      {"memory.louds", [](const std::string&) { return std::string("xyz"); }},
  };
  for (const auto& c : cases) {
    LTLM::deleteMemoryFiles(folder.path());
    // deleteMemoryFiles keeps the lock file, so the rest is removed here and each case begins with
    // an empty folder.
    for (const auto& entry : fs::directory_iterator(folder.path())) fs::remove(entry.path());
    update(trieOf({element(u"仮名", u"カナ"), element(u"蚊", u"カ"), element(u"木", u"キ")}, 100), 100);
    EXPECT_FALSE(fs::exists(folder.path() / (std::string(c.file) + ".broken"))) << "nothing damaged yet";
    const fs::path live = folder.path() / c.file;
    // Kept in a variable because the same bytes are compared with the copy set aside and written
    // again for the second round.
    const std::string damaged = c.damage(readBytes(live));
    writeBytes(live, damaged);
    testing::CapturedWarnings warnings;
    update(trieOf({element(u"手", u"テ")}, 100), 100);
    const fs::path aside = folder.path() / (std::string(c.file) + ".broken");
    ASSERT_TRUE(fs::exists(aside)) << c.file;
    EXPECT_EQ(readBytes(aside), damaged) << c.file;
    EXPECT_NE(readBytes(live), damaged) << c.file;
    const auto words = stored();
    // Only the newly learned word is required. How many old words survive depends on which file
    // was damaged, but learning must work in each case.
    EXPECT_TRUE(std::find(words.begin(), words.end(), std::make_tuple(std::u16string(u"テ"), std::u16string(u"手"), 1)) !=
                words.end())
        << c.file;
    EXPECT_FALSE(warnings.lines.empty());
    // A second damage keeps the first copy and adds another.
    writeBytes(live, damaged);
    // The first copy must keep its bytes, so a later damage cannot overwrite what was saved
    // earlier; the new copy gets the next free number, starting at 2.
    update(TemporalLearningMemoryTrie{}, 100);
    EXPECT_EQ(readBytes(aside), damaged);
    EXPECT_TRUE(fs::exists(folder.path() / (std::string(c.file) + ".broken-2"))) << c.file;
  }
}

TEST_F(LongTermFilesTest, PauseAtWriteTimeRefusesAndWritesNothing) {
  writeBytes(folder.path() / ".pause", "");
  TemporalLearningMemoryTrie trie = trieOf({element(u"木", u"キ")}, 1);
  try {
    // Calls writeFiles directly, because an update would first finish the interrupted replacement
    // and remove the marker.
    LTLM::writeFiles(trie.nodes, trie.dicdata, trie.metadata, folder.path());
    FAIL() << "no error";
  } catch (const LTLM::UpdateFailure& e) {
    EXPECT_EQ(e.error(), LTLM::UpdateError::pauseFileExist);
  }
  // The one entry left is ".pause" itself, so the refusal came before even a ".2" file was
  // written.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST_F(LongTermFilesTest, PauseAtUpdateStartFinishesTheOldReplacementFirst) {
  update(trieOf({element(u"木", u"キ")}, 1), 1);
  // Copies of a newer update, cut short after ".pause": the live files are still the old ones.
  const fs::path other = folder.path() / "other";
  fs::create_directories(other);
  // A separate folder produces a consistent set of newer files, whose live versions then serve as
  // the ".2" copies of the outer folder.
  LTLM::updateLongTermMemory(trieOf({element(u"蚊", u"カ"), element(u"木", u"キ")}, 1), {}, other, 100, table, 1);
  for (const char* name : {"memory.louds", "memory.loudschars2", "memory.memorymetadata", "memory0.loudstxt3"}) {
    // The first update left its own ".2" files behind, so overwriting has to be allowed.
    fs::copy_file(other / name, folder.path() / (std::string(name) + ".2"), fs::copy_options::overwrite_existing);
  }
  fs::remove_all(other);
  writeBytes(folder.path() / ".pause", "");
  update(trieOf({element(u"菊", u"キク")}, 1), 1);
  // 蚊 is known only from the copies, so its presence proves that they were put in place before the
  // merge. 木 is in both the old and the new files, and its count of 1 shows that the copies
  // replaced the old memory instead of being added to it.
  EXPECT_EQ(stored(), (Words{{u"カ", u"蚊", 1}, {u"キ", u"木", 1}, {u"キク", u"菊", 1}}));
  EXPECT_FALSE(fs::exists(folder.path() / ".pause"));
}

TEST_F(LongTermFilesTest, RecoveryCopiesOnlyTheMemoryShards) {
  writeBytes(folder.path() / "user0.loudstxt3", "user words");
  writeBytes(folder.path() / "user0.loudstxt3.2", "stale user words");
  // The bit, character and metadata sources have to exist, since replaceFile throws when its
  // source is missing.
  writeBytes(folder.path() / "memory.louds.2", std::string(8, '\xFF'));
  writeBytes(folder.path() / "memory.loudschars2.2", std::string(2, '\0'));
  writeBytes(folder.path() / "memory.memorymetadata.2", std::string("\x02\0\0\0\0\0", 6));
  writeBytes(folder.path() / "memory0.loudstxt3.2", "shard");
  // A default request finds the shards by listing the folder, so the name pattern is all that
  // keeps the stale "user0.loudstxt3.2" from overwriting the user's live file.
  LTLM::replaceMemoryFiles(folder.path(), LTLM::ReplaceRequest{});
  EXPECT_EQ(readBytes(folder.path() / "user0.loudstxt3"), "user words");
  EXPECT_EQ(readBytes(folder.path() / "memory0.loudstxt3"), "shard");
}

TEST_F(LongTermFilesTest, AFailedCopyLeavesTheLiveFile) {
  writeBytes(folder.path() / "memory.louds", "live");
  // The ".2" source does not exist, so the copy fails before the rename that would have touched
  // the live file.
  EXPECT_THROW(LTLM::replaceFile(folder.path() / "memory.louds.2", folder.path() / "memory.louds"),
               fs::filesystem_error);
  EXPECT_EQ(readBytes(folder.path() / "memory.louds"), "live");
}

TEST_F(LongTermFilesTest, DeleteTouchesOnlyTheMemoryFiles) {
  struct Case {
    const char* name;
    bool deleted;
  };
  // The near misses mark the limits of the pattern: a shard needs its number, ".2" belongs to the
  // memory's own data files but not to ".pause" or "learningMemory.txt", and ".broken" may be
  // followed only by a hyphen and digits. The lock file stays too, as deleting happens under that
  // lock.
  const Case cases[] = {
      {"memory.louds", true},
      {"memory.loudschars2", true},
      {"memory.memorymetadata", true},
      {"memory0.loudstxt3", true},
      {"memory12.loudstxt3", true},
      {"memory.louds.2", true},
      {"memory.loudschars2.2", true},
      {"memory.memorymetadata.2", true},
      {"memory3.loudstxt3.2", true},
      {"memory.louds.tmp", true},
      {"memory0.loudstxt3.2.tmp", true},
      {"memory.louds.2.tmp-a1B2c3", true},
      {".pause.tmp-Zz9x0Q", true},
      {"user.louds.tmp-a1B2c3", false},
      {".pause", true},
      {"learningMemory.txt", true},
      {"user.louds", false},
      {"user.loudschars2", false},
      {"user0.loudstxt3", false},
      {"user_shortcuts.louds", false},
      {"user_shortcuts0.loudstxt3.2", false},
      {"other.memorymetadata", false},
      {"memoryx.loudstxt3", false},
      {"memory.lock", false},
      {"config.json", false},
      {".pause.tmp", true},
      {".pause.2", false},
      {"learningMemory.txt.2", false},
      {"memory.louds.3", false},
      {"memory.loudstxt3", false},
      {"memory.memorymetadata.broken", true},
      {"memory.louds.broken-2", true},
      {"memory0.loudstxt3.broken-17", true},
      {"learningMemory.txt.broken", true},
      {"user.louds.broken", false},
      {"config.json.broken", false},
      {"memory.louds.broken-", false},
      {"memory.louds.broken-x", false},
      {"memory.louds.brokenx", false},
      {".broken", false},
  };
  for (const auto& c : cases) writeBytes(folder.path() / c.name, "x");
  LTLM::deleteMemoryFiles(folder.path());
  for (const auto& c : cases) {
    EXPECT_EQ(!fs::exists(folder.path() / c.name), c.deleted) << c.name;
    // The name test and the actual deletion are checked against the same column, so the two cannot
    // drift apart unnoticed.
    EXPECT_EQ(LTLM::isMemoryFileName(c.name), c.deleted) << c.name;
  }
  // A missing folder is reported as an error, not treated as an empty one.
  EXPECT_THROW(LTLM::deleteMemoryFiles(folder.path() / "missing"), fs::filesystem_error);
}

TEST_F(LongTermFilesTest, ASecondWriterIsRefusedWhileTheLockIsHeld) {
  update(trieOf({element(u"木", u"キ")}, 1), 1);
  const auto before = readBytes(folder.path() / "memory.memorymetadata");
  {
    // Another open of the lock file conflicts exactly as another process's would.
    const auto held = MemoryFolderLock::tryAcquire(folder.path());
    ASSERT_TRUE(held);
    // The lock is not re-entrant: even the process that holds it is refused a second time, so code
    // that already has it must not call a function that takes it again.
    EXPECT_FALSE(MemoryFolderLock::tryAcquire(folder.path()));
    try {
      update(trieOf({element(u"蚊", u"カ")}, 1), 1);
      FAIL() << "no error";
    } catch (const LTLM::UpdateFailure& e) {
      EXPECT_EQ(e.error(), LTLM::UpdateError::lockBusy);
    }
    // The refused update must leave the live files as they were, byte for byte.
    EXPECT_EQ(readBytes(folder.path() / "memory.memorymetadata"), before);
  }
  update(trieOf({element(u"蚊", u"カ")}, 1), 1);  // released with its holder
  EXPECT_EQ(stored(), (Words{{u"カ", u"蚊", 1}, {u"キ", u"木", 1}}));
}

TEST_F(LongTermFilesTest, AnotherProcessHoldingTheLockKeepsAnUpdateOut) {
  // Two pipes set the order of events: the child reports on toParent that it has the lock, and
  // waits on toChild before it gives the lock up. They are created before the fork so that both
  // processes share them.
  int toParent[2];
  int toChild[2];
  ASSERT_EQ(::pipe(toParent), 0);
  ASSERT_EQ(::pipe(toChild), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The other process: takes the lock, says so, and holds it until told to go.
    const auto held = MemoryFolderLock::tryAcquire(folder.path());
    const char ok = held ? 'y' : 'n';
    char go = 0;
    // The read blocks while the lock is still held. Leaving through _exit skips destructors, so
    // the child neither cleans up the fixture it shares with the parent nor runs on into the
    // remaining tests.
    if (::write(toParent[1], &ok, 1) != 1 || ::read(toChild[0], &go, 1) != 1) ::_exit(2);
    ::_exit(0);
  }
  char ok = 0;
  // Waits until the child has tried to take the lock; without this the update below could get
  // there first and succeed.
  ASSERT_EQ(::read(toParent[0], &ok, 1), 1);
  ASSERT_EQ(ok, 'y');
  try {
    update(trieOf({element(u"木", u"キ")}, 1), 1);
    ADD_FAILURE() << "no error";
  } catch (const LTLM::UpdateFailure& e) {
    EXPECT_EQ(e.error(), LTLM::UpdateError::lockBusy);
  }
  // The update is refused before it writes a single new file, so the running writer's ".2" files
  // cannot be mixed with another's.
  EXPECT_FALSE(fs::exists(folder.path() / "memory.louds.2"));
  const char go = 'g';
  ASSERT_EQ(::write(toChild[1], &go, 1), 1);
  int status = 0;
  // The lock ends with the process that holds it. Waiting for the child's exit, not just sending
  // the byte, makes sure that the last update cannot run into a lock still held.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) ::close(fd);
  update(trieOf({element(u"木", u"キ")}, 1), 1);  // the holder is gone
  EXPECT_EQ(stored(), (Words{{u"キ", u"木", 1}}));
}

}  // namespace
}  // namespace kanakanji
