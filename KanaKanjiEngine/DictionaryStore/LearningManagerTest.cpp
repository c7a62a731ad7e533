/*
 * Checks what the learning manager records, when it writes the memory folder and how it recovers
 * from an update that was cut short. Each test makes managers over a temporary dictionary folder
 * that holds the character table, and in most of them a temporary memory folder. A manager learns
 * nothing until a configuration is applied, so applyConfig comes before updateMemory. Results are
 * read from the temporary trie for words still waiting and from the live files for words
 * committed. Interruptions are exceptions thrown from the fault hook, and a new manager over the
 * same folder plays the restarted process.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "KanaKanjiEngine/DictionaryStore/DicdataStoreState.h"
#include "KanaKanjiEngine/DictionaryStore/LearningManager.h"
#include "KanaKanjiEngine/DictionaryStore/MemoryFolderLock.h"
#include "KanaKanjiEngine/DictionaryStore/testdata/DictionaryTestSupport.h"
#include "KanaKanjiEngine/DictionaryStore/testdata/LearningMemoryTestSupport.h"

namespace kanakanji {
namespace {

namespace fs = std::filesystem;
using testing::readBytes;
using testing::readLiveMemory;
using testing::TempDir;
using testing::u16;
using testing::wordCounts;
using testing::writeBytes;
using Step = LongTermLearningMemory::UpdateStep;
using Words = std::vector<std::tuple<std::u16string, std::u16string, int>>;

// The one context id serves as both left and right id. The default 1285 both starts a clause and
// may be learned alone, so plain elements exercise every rule unless a test gives another id.
DicdataElement element(std::u16string word, std::u16string ruby, int cid = 1285, int mid = 501, float value = -5) {
  return DicdataElement(std::move(word), std::move(ruby), cid, cid, mid, value, 0, DicdataElementMetadata::empty);
}

// The day from which the memory counts: a clock set 1000 days after it makes the manager store day
// 1000.
constexpr int64_t kDay0 = int64_t{19000} * 86400;

class LearningManagerTest : public ::testing::Test {
 protected:
  TempDir dictionary;
  TempDir memory;
  // Must hold the same characters as the file SetUp writes, since the tests use it to turn the
  // stored trie paths back into readings.
  CharIDMap table = testing::katakanaTable();
  std::chrono::system_clock::time_point now{std::chrono::seconds(kDay0 + 1000 * 86400)};

  // The table has to be on disk before a manager is made, because the constructor reads it.
  void SetUp() override { writeBytes(dictionary.path() / "louds" / "charID.chid", testing::kKatakana); }

  // The clock reads the fixture's time at each call, so a test can move the time on under a living
  // manager.
  std::unique_ptr<LearningManager> makeManager() {
    return std::make_unique<LearningManager>(dictionary.path(), [this] { return now; });
  }
  // Leaving out the folder means the fixture's memory folder. A test that wants no folder at all
  // builds the configuration itself.
  LearningConfig config(LearningType type = LearningType::inputAndOutput, std::optional<fs::path> url = std::nullopt) {
    return LearningConfig{type, 65536, url ? url : std::optional<fs::path>(memory.path())};
  }
  Words temporaryWords(const LearningManager& m) {
    Words out;
    const auto& trie = m.temporaryMemory();
    // Only the words still linked into the trie count.
    std::vector<std::pair<int, std::u16string>> linked;
    // A forgotten word can remain in the list of entries after its node has let go of it, so the
    // nodes are asked and not the list.
    for (const auto& node : trie.nodes) {
      for (int d : node.dataIndices) linked.emplace_back(d, trie.dicdata[static_cast<size_t>(d)].ruby);
    }
    // The nodes come in trie order. Sorting by entry index brings back the order in which the
    // words were first learned.
    std::sort(linked.begin(), linked.end());
    for (const auto& [d, ruby] : linked)
      out.emplace_back(ruby, trie.dicdata[static_cast<size_t>(d)].word, trie.metadata[static_cast<size_t>(d)].count);
    return out;
  }
  // An unreadable folder gives a marker entry with count 0 instead of an empty list, so it cannot
  // pass for a memory without words.
  Words stored() {
    auto m = readLiveMemory(memory.path(), table);
    return m ? wordCounts(*m) : Words{{u"corrupt", u"", 0}};
  }
  size_t fileCount(const fs::path& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  }
};

TEST_F(LearningManagerTest, LearningTable) {
  const auto A = element(u"A", u"ア");
  const auto B = element(u"B", u"イ");
  const auto C = element(u"C", u"ウ");
  const auto P = element(u"P", u"エ");
  const auto Q = element(u"Q", u"オ");
  const auto particle = element(u"は", u"ハ", 300);   // not a clause start, not learned alone
  const auto suffix = element(u"S", u"カ", 1000, 7);  // not a clause start; its mid counts
  const auto plain = element(u"T", u"キ", 870, 9);    // not a clause start; its mid does not count
  struct Expected {
    std::u16string word;
    int lcid, rcid, mid, count;
    float baseValue;
  };
  struct Case {
    const char* name;
    std::vector<DicdataElement> context, elements;
    std::vector<Expected> expected;
  };
  // In the last case but one, P and Q fill the two clause places. B starts a third clause but is
  // still context, so it is passed over. A is a new element and starts a clause, so PQ is
  // recorded, Q moves up, and the end of the loop records QA. The whole choice still takes in all
  // four words, with the value 4 * -5 = -20.
  const Case cases[] = {
      {"one word", {}, {A}, {{u"A", 1285, 1285, 501, 1, -5}}},
      {"two clauses: the pair is also the whole choice",
       {},
       {A, B},
       {{u"A", 1285, 1285, 501, 1, -5}, {u"B", 1285, 1285, 501, 1, -5}, {u"AB", 1285, 1285, 501, 2, -10}}},
      {"three clauses: two pairs and the whole",
       {},
       {A, B, C},
       {{u"A", 1285, 1285, 501, 1, -5},
        {u"B", 1285, 1285, 501, 1, -5},
        {u"C", 1285, 1285, 501, 1, -5},
        {u"AB", 1285, 1285, 501, 1, -10},
        {u"BC", 1285, 1285, 501, 1, -10},
        {u"ABC", 1285, 1285, 501, 1, -15}}},
      {"no clause boundary: no pair, the whole once",
       {},
       {A, particle},
       {{u"A", 1285, 1285, 501, 1, -5}, {u"Aは", 1285, 300, 501, 1, -10}}},
      {"a clause extended by a suffix takes its right id and its mid",
       {},
       {A, B, suffix},
       {{u"A", 1285, 1285, 501, 1, -5},
        {u"B", 1285, 1285, 501, 1, -5},
        {u"S", 1000, 1000, 7, 1, -5},
        {u"ABS", 1285, 1000, 7, 2, -15}}},
      {"a mid that does not count is not taken",
       {},
       {A, B, plain},
       {{u"A", 1285, 1285, 501, 1, -5},
        {u"B", 1285, 1285, 501, 1, -5},
        {u"T", 870, 870, 9, 1, -5},
        {u"ABT", 1285, 870, 501, 2, -15}}},
      {"context words are not learned alone, but join pairs and the whole",
       {P},
       {A, B},
       {{u"A", 1285, 1285, 501, 1, -5},
        {u"B", 1285, 1285, 501, 1, -5},
        {u"PA", 1285, 1285, 501, 1, -10},
        {u"AB", 1285, 1285, 501, 1, -10},
        {u"PAB", 1285, 1285, 501, 1, -15}}},
      {"a boundary inside the context passes the word over",
       {P, Q, B},
       {A},
       {{u"A", 1285, 1285, 501, 1, -5},
        {u"PQ", 1285, 1285, 501, 1, -10},
        {u"QA", 1285, 1285, 501, 1, -10},
        {u"PQBA", 1285, 1285, 501, 1, -20}}},
      {"nothing at all", {}, {}, {}},
  };
  for (const auto& c : cases) {
    // A new manager per case keeps counts from carrying over; nothing is committed, so the shared
    // folder stays empty.
    auto m = makeManager();
    m->applyConfig(config());
    m->updateMemory(c.context, c.elements);
    const auto& trie = m->temporaryMemory();
    ASSERT_EQ(trie.dicdata.size(), c.expected.size()) << c.name;
    // Entries are compared by position, which also fixes the order of recording: the single words,
    // then the pairs from left to right, then the whole choice.
    for (size_t i = 0; i < c.expected.size(); ++i) {
      const auto& got = trie.dicdata[i];
      const auto& want = c.expected[i];
      // The same word and ids learned twice are one entry; its mid is the first one's.
      if (i + 1 < c.expected.size() && want.word == c.expected[i + 1].word) continue;
      EXPECT_EQ(got.word, want.word) << c.name;
      EXPECT_EQ(got.lcid, want.lcid) << c.name;
      EXPECT_EQ(got.rcid, want.rcid) << c.name;
      EXPECT_EQ(got.mid, want.mid) << c.name;
      EXPECT_EQ(trie.metadata[i].count, want.count) << c.name;
      EXPECT_FLOAT_EQ(got.baseValue, want.baseValue) << c.name;
    }
  }
}

TEST_F(LearningManagerTest, RejectedLeftIdsAreNotLearnedAlone) {
  for (int lcid : {0, 7, 300, 558, 1300, 1316}) {
    auto m = makeManager();
    m->applyConfig(config());
    // With a single element there is neither a pair nor a whole choice, so an empty memory shows
    // that the word itself was turned down.
    const DicdataElement one[] = {element(u"x", u"ア", lcid)};
    m->updateMemory({}, one);
    EXPECT_TRUE(m->temporaryMemory().dicdata.empty()) << lcid;
  }
}

TEST_F(LearningManagerTest, ReadingsOutsideTheTableAreSkipped) {
  auto m = makeManager();
  m->applyConfig(config());
  const DicdataElement words[] = {element(u"x", u"ア"), element(u"y", u"漢")};
  // Each recording turns the reading into ids first and is dropped when one character has none.
  // The sound word beside it is still learned.
  m->updateMemory({}, words);
  // x alone; the pair and the whole contain 漢.
  EXPECT_EQ(temporaryWords(*m), (Words{{u"ア", u"x", 1}}));

  writeBytes(dictionary.path() / "louds" / "charID.chid", "アア");  // invalid: one character twice
  testing::CapturedWarnings warnings;
  auto empty = makeManager();
  // The constructor does not throw on an invalid table; it warns and goes on with no characters.
  EXPECT_TRUE(empty->char2UInt8().empty());
  empty->applyConfig(config());
  empty->updateMemory({}, words);
  // Without a table no reading has a path, so even the word learned above is skipped.
  EXPECT_TRUE(empty->temporaryMemory().dicdata.empty());
  EXPECT_FALSE(warnings.lines.empty());
}

TEST_F(LearningManagerTest, OnlyInputAndOutputLearnsCommitsAndForgets) {
  const DicdataElement a[] = {element(u"A", u"ア")};
  // One word is learned under the learning type first, so that there is something a commit or a
  // forgetting could wrongly touch after the switch.
  for (LearningType type : {LearningType::onlyOutput, LearningType::nothing}) {
    auto m = makeManager();
    m->applyConfig(config());
    m->updateMemory({}, a);
    m->applyConfig(config(type));
    m->updateMemory({}, a);
    // Still 1: the second choice was ignored, while the switch of type kept the word already
    // learned.
    EXPECT_EQ(m->temporaryMemory().metadata.at(0).count, 1);
    EXPECT_FALSE(m->commitToLongTermMemory());
    m->forget(a);
    EXPECT_EQ(temporaryWords(*m), (Words{{u"ア", u"A", 1}}));
    EXPECT_EQ(fileCount(memory.path()), 0u);
  }
  EXPECT_EQ(learningTypeFromRawValue(0), LearningType::inputAndOutput);
  EXPECT_EQ(learningTypeFromRawValue(2), LearningType::nothing);
  EXPECT_EQ(learningTypeFromRawValue(3), std::nullopt);
  EXPECT_TRUE(needUpdateMemory(LearningType::inputAndOutput));
  EXPECT_FALSE(needUpdateMemory(LearningType::onlyOutput));
}

TEST_F(LearningManagerTest, CommitWritesTheFilesAndEmptiesTheTemporaryMemory) {
  auto m = makeManager();
  m->applyConfig(config());
  EXPECT_FALSE(m->commitToLongTermMemory());  // nothing learned: no file is touched
  EXPECT_EQ(fileCount(memory.path()), 0u);
  const DicdataElement a[] = {element(u"A", u"ア")};
  m->updateMemory({}, a);
  // The same word with the same ids does not become a second entry; its count goes to 2.
  m->updateMemory({}, a);
  EXPECT_TRUE(m->commitToLongTermMemory());
  EXPECT_TRUE(m->temporaryMemory().dicdata.empty());
  EXPECT_FALSE(m->memoryCollapsed());
  EXPECT_EQ(stored(), (Words{{u"ア", u"A", 2}}));
  const auto written = readLiveMemory(memory.path(), table);
  EXPECT_EQ(written->at(u"ア").at(0).record, (MetadataElement{1000, 1000, 2}));  // the injected day
  // 40 days on the stored count is halved once, then the new choice is added.
  now += std::chrono::hours(24 * 40);
  // The stored count of 2 is halved to 1 and the new choice makes it 2 again, while both day
  // fields move from 1000 to 1040.
  m->updateMemory({}, a);
  EXPECT_TRUE(m->commitToLongTermMemory());
  EXPECT_EQ(readLiveMemory(memory.path(), table)->at(u"ア").at(0).record, (MetadataElement{1040, 1040, 2}));
  // Without a folder nothing is committed.
  m->applyConfig(LearningConfig{LearningType::inputAndOutput, 10, std::nullopt});
  m->updateMemory({}, a);
  // Learning itself needs no folder; only the commit is refused, and the words stay in the
  // temporary memory.
  EXPECT_FALSE(m->commitToLongTermMemory());
}

TEST_F(LearningManagerTest, ForgetWithAndWithoutAFolder) {
  const DicdataElement kana[] = {element(u"仮名", u"カナ")};
  // The same word and reading under other ids is a separate entry, yet forgetting either one must
  // remove both.
  const DicdataElement kanaOtherIds[] = {element(u"仮名", u"カナ", 1290)};
  const DicdataElement ka[] = {element(u"蚊", u"カ")};
  {
    auto m = makeManager();
    // Without a folder, forgetting stops after the temporary memory and leaves nothing pending.
    m->applyConfig(LearningConfig{LearningType::inputAndOutput, 10, std::nullopt});
    m->updateMemory({}, kana);
    m->updateMemory({}, kanaOtherIds);
    m->updateMemory({}, ka);
    m->forget(kana);
    EXPECT_EQ(temporaryWords(*m), (Words{{u"カ", u"蚊", 1}}));
  }
  auto m = makeManager();
  m->applyConfig(config());
  m->updateMemory({}, kana);
  m->updateMemory({}, ka);
  m->commitToLongTermMemory();
  const DicdataElement other[] = {element(u"木", u"キ")};
  m->updateMemory({}, other);
  // Forgetting also writes what the temporary memory still holds, and empties it.
  m->forget(std::vector<DicdataElement>{element(u"仮名", u"ア", 7)});
  EXPECT_TRUE(m->temporaryMemory().dicdata.empty());
  // The element given to forget has another reading and other ids than the stored word, so the
  // files are matched by the word's text. The word that was only in the temporary memory is
  // written by the same update.
  EXPECT_EQ(stored(), (Words{{u"カ", u"蚊", 1}, {u"キ", u"木", 1}}));
}

TEST_F(LearningManagerTest, AForgettingThatCannotReachTheFilesIsKeptForTheNextUpdate) {
  auto m = makeManager();
  m->applyConfig(config());
  const DicdataElement ka[] = {element(u"蚊", u"カ")};
  const DicdataElement ki[] = {element(u"木", u"キ")};
  m->updateMemory({}, ka);
  m->commitToLongTermMemory();
  {
    // Holding the folder's lock makes each update fail before any new file is complete, which is
    // the case where the manager must keep its words.
    const auto otherWriter = MemoryFolderLock::tryAcquire(memory.path());
    testing::CapturedWarnings warnings;
    m->forget(ka);
    m->updateMemory({}, ki);
    EXPECT_TRUE(m->commitToLongTermMemory());  // attempted, refused by the lock
    // The failed commit neither dropped the pending word nor added it again.
    EXPECT_EQ(m->pendingForget().size(), 1u);
    EXPECT_EQ(temporaryWords(*m), (Words{{u"キ", u"木", 1}}));
    // The files still hold the word as before, since a refused update changes nothing in them.
    EXPECT_EQ(stored(), (Words{{u"カ", u"蚊", 1}}));
  }
  // With the lock released, one update does both waiting jobs: it removes the forgotten word and
  // adds the new one.
  EXPECT_TRUE(m->commitToLongTermMemory());
  EXPECT_TRUE(m->pendingForget().empty());
  EXPECT_EQ(stored(), (Words{{u"キ", u"木", 1}}));
}

TEST_F(LearningManagerTest, ResetDeletesOnlyTheMemoryFiles) {
  auto m = makeManager();
  m->applyConfig(config());
  const DicdataElement a[] = {element(u"A", u"ア")};
  m->updateMemory({}, a);
  m->commitToLongTermMemory();
  // The user dictionary may share the folder.
  for (const char* name : {"user.louds", "user.loudschars2", "user0.loudstxt3", "user_shortcuts.louds"}) {
    writeBytes(memory.path() / name, "user");
  }
  // This file is not one the commit wrote, but it counts as a memory file: the reset must delete
  // it too.
  writeBytes(memory.path() / "learningMemory.txt", "old");
  // Learned again after the commit, so that the reset has a temporary memory to empty as well as
  // files to delete.
  m->updateMemory({}, a);
  m->reset();
  EXPECT_TRUE(m->temporaryMemory().dicdata.empty());
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(memory.path())) left.insert(e.path().filename().string());
  // The lock file stays behind while the other memory files go, and the user dictionary's files
  // are untouched.
  EXPECT_EQ(left, (std::set<std::string>{"memory.lock", "user.louds", "user.loudschars2", "user0.loudstxt3",
                                         "user_shortcuts.louds"}));
  EXPECT_EQ(readBytes(memory.path() / "user0.loudstxt3"), "user");
  // The learning type does not matter for a reset.
  m->updateMemory({}, a);
  // Switching learning off keeps the temporary memory, so it is the reset that empties it here.
  m->applyConfig(config(LearningType::nothing));
  m->reset();
  EXPECT_TRUE(m->temporaryMemory().dicdata.empty());
}

TEST_F(LearningManagerTest, ApplyConfigReportsWhenTheStoreMustReload) {
  TempDir other;
  auto m = makeManager();
  // A new manager has no folder, so the first one it is given already counts as a change.
  EXPECT_TRUE(m->applyConfig(config()));  // a folder adopted
  // Only the word limit differs. The files are not rewritten, so a loaded trie stays valid.
  EXPECT_FALSE(m->applyConfig(LearningConfig{LearningType::inputAndOutput, 5, memory.path()}));
  EXPECT_FALSE(m->applyConfig(config(LearningType::onlyOutput)));
  EXPECT_TRUE(m->applyConfig(config(LearningType::inputAndOutput, other.path())));  // another folder
  // The change of folder is reported even with learning off, although the manager does not look
  // for an interrupted update then.
  EXPECT_TRUE(m->applyConfig(config(LearningType::nothing)));                       // back, not used
  EXPECT_EQ(m->config(), config(LearningType::nothing));

  // An interrupted replacement found on adoption is finished: the files changed under any loaded trie.
  const DicdataElement a[] = {element(u"A", u"ア")};
  m->applyConfig(config());
  m->updateMemory({}, a);
  // By this step ".pause" exists and the new files are complete. The manager catches the
  // exception, so the commit below returns normally and leaves the folder half replaced.
  m->setFaultHook([](Step s) {
    if (s == Step::replacedCharFile) throw std::runtime_error("crash");
  });
  testing::CapturedWarnings warnings;
  m->commitToLongTermMemory();
  EXPECT_TRUE(m->memoryCollapsed());
  auto reopened = makeManager();
  // Starting in another folder makes the next call a move onto the interrupted one.
  reopened->applyConfig(config(LearningType::inputAndOutput, other.path()));
  EXPECT_TRUE(reopened->applyConfig(config()));
  EXPECT_FALSE(reopened->memoryCollapsed());
  // The count is 1: finishing the replacement installs the files already written and does not
  // merge the word a second time.
  EXPECT_EQ(stored(), (Words{{u"ア", u"A", 1}}));
  // The update is finished only once, so applying the same folder again has nothing to report.
  EXPECT_FALSE(reopened->applyConfig(LearningConfig{LearningType::inputAndOutput, 7, memory.path()}));
}

TEST_F(LearningManagerTest, TheStoreDropsItsMemoryTrieWhenAnInterruptedUpdateIsFinished) {
  now = std::chrono::system_clock::now();  // the store's manager runs on the system clock
  {
    // The manager lives only in this scope, so the state below finds the half-replaced folder as a
    // new process would.
    auto m = makeManager();
    m->applyConfig(config());
    const DicdataElement a[] = {element(u"A", u"ア")};
    m->updateMemory({}, a);
    m->setFaultHook([](Step s) {
      if (s == Step::replacedMetadataFile) throw std::runtime_error("crash");
    });
    testing::CapturedWarnings warnings;
    m->commitToLongTermMemory();
  }
  // A stand-alone set of options with just the fields that the state's apply needs, which spares
  // the test the engine's full options.
  struct Options {
    KeyboardLanguage keyboardLanguage = KeyboardLanguage::ja_JP;
    LearningType learningType = LearningType::inputAndOutput;
    int maxMemoryCount = 65536;
    fs::path memoryDirectoryURL;
    fs::path sharedContainerURL;
  };
  DicdataStoreState state(dictionary.path());
  Options options{KeyboardLanguage::ja_JP, LearningType::onlyOutput, 65536, memory.path(), memory.path()};
  // Adopting the folder with a type that does not learn still finishes the replacement.
  state.apply(options);
  EXPECT_FALSE(state.learningMemoryManager->memoryCollapsed());
  // The trie is put in by hand, as if a lookup had loaded it, to see whether apply keeps or drops
  // it.
  state.memoryLOUDS = std::make_shared<const LOUDS>(*LOUDS::loadMemory(memory.path()));
  state.memoryHasLoaded = true;
  // Same folder, same type: only a finished replacement would make the loaded trie stale.
  options.maxMemoryCount = 100;
  state.apply(options);
  EXPECT_TRUE(state.memoryHasLoaded);
  // The mere presence of ".pause" marks an interrupted update; its content is not read.
  writeBytes(memory.path() / ".pause", "");
  options.maxMemoryCount = 200;
  state.apply(options);
  EXPECT_FALSE(state.memoryHasLoaded);
  // Dropping the trie clears the pointer as well as the flag, so nothing can go on searching the
  // old files.
  EXPECT_FALSE(state.memoryLOUDS);
  EXPECT_EQ(stored(), (Words{{u"ア", u"A", 1}}));
}

// Interrupts a commit after each of its steps, then goes on in two ways: the same manager retries
// (a failed write), or a new manager opens the folder (a crash). Either way no learned word is lost
// and the files read back whole and consistent.
class CrashMatrixTest : public LearningManagerTest {
 protected:
  // The words start with f and s, so the two groups share none and a lost or doubled word can be
  // traced to its commit.
  std::vector<DicdataElement> firstWords, secondWords;

  void SetUp() override {
    LearningManagerTest::SetUp();
    // Enough readings for two shards, so shard steps repeat.
    const auto chars = kanakanji::detail::graphemeClusters(u16(testing::kKatakana));
    // Quotient and remainder by 46 give each number its own pair of characters: 0 becomes (0, 0),
    // and 2099 becomes (45, 29).
    for (int i = 0; i < 2100; ++i) {
      firstWords.push_back(element(u"f" + u16(std::to_string(i)),
                                   chars[static_cast<size_t>(i / 46)] + chars[static_cast<size_t>(i % 46)]));
    }
    // The first character comes from positions 70 to 79, which the first words never start with,
    // so the second commit adds 30 new readings instead of extending old ones.
    for (int i = 0; i < 30; ++i) {
      secondWords.push_back(element(u"s" + u16(std::to_string(i)),
                                    chars[static_cast<size_t>(70 + i % 10)] + chars[static_cast<size_t>(i / 10)]));
    }
  }
  // The folder after the first words were committed, restored before each run.
  std::map<std::string, std::string> committed;

  // Gives a manager over a folder that holds the first words, with the second words learned but
  // not committed. The first call makes the folder by a real commit and keeps its bytes; later
  // calls only put them back, which spares the costly commit in every run.
  std::unique_ptr<LearningManager> committedFirst() {
    if (committed.empty()) {
      auto m = makeManager();
      m->applyConfig(config());
      // One element per call, so that no pairs or whole choices are learned and the stored words
      // are exactly the ones listed.
      for (const auto& w : firstWords) m->updateMemory({}, std::span<const DicdataElement>(&w, 1));
      EXPECT_TRUE(m->commitToLongTermMemory());
      for (const auto& e : fs::directory_iterator(memory.path())) {
        committed[e.path().filename().string()] = readBytes(e.path());
      }
    }
    // Clears whatever the previous interrupted run left, including ".pause" and unfinished new
    // files.
    fs::remove_all(memory.path());
    for (const auto& [name, bytes] : committed) writeBytes(memory.path() / name, bytes);
    auto m = makeManager();
    m->applyConfig(config());
    for (const auto& w : secondWords) m->updateMemory({}, std::span<const DicdataElement>(&w, 1));
    return m;
  }
  // The steps one commit goes through.
  std::vector<Step> steps() {
    auto m = committedFirst();
    std::vector<Step> seen;
    // The hook only notes the steps and never throws, so this commit runs through and gives the
    // list to interrupt.
    m->setFaultHook([&](Step s) { seen.push_back(s); });
    m->commitToLongTermMemory();
    return seen;
  }
  std::set<std::u16string> storedWords() {
    std::set<std::u16string> out;
    for (const auto& [reading, word, count] : stored()) out.insert(word);
    return out;
  }
  // The first loop also catches an unreadable folder, because the marker that stored gives for it
  // has count 0.
  void expectWords(bool withSecond, const std::string& where) {
    // Each word was chosen once: a retried or recovered update never counts it twice.
    for (const auto& [reading, word, count] : stored()) ASSERT_EQ(count, 1) << where;
    const auto words = storedWords();
    ASSERT_FALSE(words.count(u"corrupt")) << where;
    // That is 2100 words without the second group and 2130 with it; comparing the size also
    // catches words that should not be there.
    size_t expected = firstWords.size() + (withSecond ? secondWords.size() : 0);
    EXPECT_EQ(words.size(), expected) << where;
    for (const auto& w : firstWords) ASSERT_TRUE(words.count(w.word)) << where;
    if (withSecond) {
      for (const auto& w : secondWords) ASSERT_TRUE(words.count(w.word)) << where;
    }
  }
};

TEST_F(CrashMatrixTest, EveryStep) {
  const auto all = steps();
  // Three files and two shards written, ".pause", two files and two shards copied, the bit file, done.
  ASSERT_EQ(all.size(), 12u);
  ASSERT_EQ(all.front(), Step::wroteBitFile);
  ASSERT_EQ(all.back(), Step::removedPause);
  testing::CapturedWarnings warnings;
  for (size_t k = 0; k < all.size(); ++k) {
    const std::string where = "interrupted after step " + std::to_string(k);
    // Steps 0 to 4 write the three files and two shards, and step 5 creates ".pause". The copies
    // follow as steps 6 to 9, the bit file as 10 and the removal of ".pause" as 11.
    const bool pauseSet = k >= 5;  // from the creation of ".pause" on, the new files are complete
    for (bool crash : {false, true}) {
      auto m = committedFirst();
      size_t calls = 0;
      m->setFaultHook([&](Step) {
        // The hook runs after its step is done, so k = 5 means that ".pause" already exists when
        // the update breaks off.
        if (calls++ == k) throw std::runtime_error("interrupted");
      });
      // The answer says that an update was attempted, not that it succeeded, so it is true at
      // every step.
      EXPECT_TRUE(m->commitToLongTermMemory()) << where;
      const bool done = k + 1 == all.size();
      // Only steps 5 to 10 leave ".pause" behind. After step 11 it is gone, and the exception no
      // longer matters to the files.
      EXPECT_EQ(m->memoryCollapsed(), pauseSet && !done) << where;
      // A commit that failed before its new files were complete keeps its words for the next one.
      EXPECT_EQ(m->temporaryMemory().dicdata.empty(), pauseSet) << where;
      if (!crash) {
        m->setFaultHook({});
        // The retry has work to do either way: words still waiting before step 5, or a replacement
        // to finish after it. Only after the last step is nothing left, and the commit declines.
        EXPECT_EQ(m->commitToLongTermMemory(), !done) << where;
        EXPECT_FALSE(m->memoryCollapsed()) << where;
        expectWords(true, where + ", retried");
        continue;
      }
      // This destroys the manager through its pointer. It is not the manager's own reset, which
      // would delete the memory files.
      m.reset();  // the process is gone, and with it the words not yet committed
      auto reopened = makeManager();
      reopened->applyConfig(config());
      EXPECT_FALSE(reopened->memoryCollapsed()) << where;
      EXPECT_FALSE(fs::exists(memory.path() / ".pause")) << where;
      // Before step 5 the second words existed only in the lost process, so just the first ones
      // must be there. From step 5 on, the complete new files bring in both groups.
      expectWords(pauseSet, where + ", reopened");
    }
  }
}

TEST_F(CrashMatrixTest, ACrashDuringRecoveryIsRecoveredAgain) {
  auto m = committedFirst();
  m->setFaultHook([](Step s) {
    if (s == Step::replacedShard) throw std::runtime_error("interrupted");
  });
  testing::CapturedWarnings warnings;
  m->commitToLongTermMemory();
  m.reset();
  auto second = makeManager();
  int calls = 0;
  second->setFaultHook([&](Step) {
    // Lets the recovery take one step and breaks it off at the second, while the folder is still
    // half replaced.
    if (calls++ == 1) throw std::runtime_error("interrupted again");
  });
  EXPECT_TRUE(second->applyConfig(config()));
  // The failed recovery must leave ".pause" in place, because the next manager learns from it that
  // there is work left.
  EXPECT_TRUE(second->memoryCollapsed());
  second.reset();
  auto third = makeManager();
  EXPECT_TRUE(third->applyConfig(config()));
  EXPECT_FALSE(third->memoryCollapsed());
  // Both groups are there and each count is still 1, so repeating the recovery did not add the
  // words again.
  expectWords(true, "after two crashes");
}

}  // namespace
}  // namespace kanakanji
