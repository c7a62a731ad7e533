#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "KanaKanjiEngine/Converter/testdata/ConverterTestSupport.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"

namespace kanakanji {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::word;
using testing::writeFixtureDictionary;
using Range = DicdataStore::LookupRange;

ComposingText directText(std::u16string_view text) {
  ComposingText t;
  t.insertAtCursorPosition(text, InputStyle::direct());
  return t;
}

// Dictionary words only (generated entries have empty metadata too, so filter by word set).
std::vector<LatticeNodePtr> withWord(const std::vector<LatticeNodePtr>& nodes, std::u16string_view w) {
  std::vector<LatticeNodePtr> out;
  for (const auto& n : nodes) {
    if (n->data.word == w) out.push_back(n);
  }
  return out;
}

class LookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFixtureDictionary(dir.path(), {word(u"愛", u"アイ", 1285, -5), word(u"亜", u"ア", 1285, -6),
                                        word(u"藍色", u"アイイロ", 1285, -7), word(u"井", u"イ", 1285, -6),
                                        word(u"色", u"イロ", 1285, -5)});
    store = std::make_unique<DicdataStore>(dir.path());
    state = store->prepareState();
  }
  TempDir dir;
  std::unique_ptr<DicdataStore> store;
  std::unique_ptr<DicdataStoreState> state;
};

TEST_F(LookupTest, SurfaceWindowFromTheStartAndLater) {
  const auto text = directText(u"あい");
  const auto atStart = store->lookupDicdata(text, std::nullopt, Range{0, std::nullopt}, false, *state);
  const auto ai = withWord(atStart, u"愛");
  ASSERT_EQ(ai.size(), 1u);
  EXPECT_EQ(ai[0]->range, LatticeRange::surface(0, 2));
  ASSERT_EQ(ai[0]->prevs.size(), 1u);
  EXPECT_EQ(ai[0]->prevs[0]->payload->data.mid, 500);
  EXPECT_EQ(ai[0]->values, std::vector<float>{-5});
  EXPECT_EQ(withWord(atStart, u"亜").size(), 1u);

  const auto later = store->lookupDicdata(text, std::nullopt, Range{1, std::nullopt}, false, *state);
  EXPECT_TRUE(withWord(later, u"愛").empty());
  ASSERT_EQ(withWord(later, u"井").size(), 1u);
  for (const auto& n : later) EXPECT_TRUE(n->prevs.empty());
}

TEST_F(LookupTest, EndWindow) {
  const auto text = directText(u"あいいろ");
  // Only words ending at index 3: the one reading アイイロ.
  const auto nodes = store->lookupDicdata(text, std::nullopt, Range{0, std::pair{3, 4}}, false, *state);
  std::set<std::u16string> words;
  for (const auto& n : nodes) {
    words.insert(n->data.word);
    EXPECT_EQ(n->range, LatticeRange::surface(0, 4));
  }
  EXPECT_TRUE(words.contains(u"藍色"));
  EXPECT_FALSE(words.contains(u"愛"));
  // Windows below the start, empty or inverted give nothing.
  for (auto window : {std::pair{-1, 3}, std::pair{2, 2}, std::pair{3, 1}, std::pair{0, 3}}) {
    EXPECT_TRUE(store->lookupDicdata(text, std::nullopt, Range{1, window}, false, *state).empty())
        << window.first << ".." << window.second;
  }
  EXPECT_TRUE(store->lookupDicdata(text, std::nullopt, std::nullopt, false, *state).empty());
  // Only an input window without typo correction forms no reading.
  EXPECT_TRUE(store->lookupDicdata(text, Range{0, std::nullopt}, std::nullopt, false, *state).empty());
}

TEST(DicdataStoreLookupCapTest, ReadingsAreCappedAtTwentyCharacters) {
  TempDir dir;
  writeFixtureDictionary(dir.path(), {word(u"二十", std::u16string(20, u'ア'), 1285, -5),
                                      word(u"二十一", std::u16string(21, u'ア'), 1285, -5)});
  DicdataStore store(dir.path());
  auto state = store.prepareState();
  const auto text = directText(std::u16string(30, u'あ'));
  const auto nodes = store.lookupDicdata(text, std::nullopt, Range{3, std::nullopt}, false, *state);
  int longest = 0;
  for (const auto& n : nodes) longest = std::max(longest, n->range.to);
  EXPECT_EQ(longest, 23);
  ASSERT_EQ(withWord(nodes, u"二十").size(), 1u);
  EXPECT_EQ(withWord(nodes, u"二十")[0]->range, LatticeRange::surface(3, 23));
  EXPECT_TRUE(withWord(nodes, u"二十一").empty());
}

TEST_F(LookupTest, InMemoryLearnedWordOfTheShortestReadingIsKept) {
  TempDir memory;
  state->updateLearningConfig(LearningConfig{LearningType::inputAndOutput, 100, memory.path()});
  const DicdataElement learned = word(u"哀", u"アイ", 1285, -20);
  const std::vector<DicdataElement> choice{learned};
  state->learningMemoryManager->updateMemory({}, choice);
  const auto text = directText(u"あいいろ");
  // The window starts at the learned reading's end: アイ is the shortest recorded reading.
  const auto nodes = store->lookupDicdata(text, std::nullopt, Range{0, std::pair{1, 4}}, false, *state);
  const auto found = withWord(nodes, u"哀");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->range, LatticeRange::surface(0, 2));
  EXPECT_EQ(withWord(nodes, u"愛").size(), 1u);
  // With the memory switched off the learned word is not looked up.
  state->updateLearningConfig(LearningConfig{LearningType::nothing, 100, memory.path()});
  EXPECT_TRUE(withWord(store->lookupDicdata(text, std::nullopt, Range{0, std::nullopt}, false, *state), u"哀").empty());
}

TEST_F(LookupTest, DynamicUserDictionary) {
  state->importDynamicUserDictionary({word(u"アイちゃん", u"アイ", 1288, -3)}, {});
  const auto nodes = store->lookupDicdata(directText(u"あい"), std::nullopt, Range{0, std::nullopt}, false, *state);
  const auto found = withWord(nodes, u"アイちゃん");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]->data.metadata, DicdataElementMetadata::isFromUserDictionary);
}

TEST_F(LookupTest, ExactMatchAndTrieCache) {
  const auto ids = *charIDs(u"アイイ", store->charsID());
  const auto other = *charIDs(u"アイウ", store->charsID());
  const auto full = store->exactMatchNodeIndices(u"ア", std::span(ids).first(2), *state);
  ASSERT_EQ(full.size(), 1u);
  // アイ is also the prefix of アイイロ: its node is the same one.
  const auto entries = store->getDicdataFromLoudstxt3(u"ア", full, *state);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].word, u"愛");
  EXPECT_EQ(store->exactMatchNodeIndices(u"ア", {}, *state), std::vector<int>{1});
  // アイイ is only the prefix of a stored reading: its node still comes back, with no entries.
  const auto prefix = store->exactMatchNodeIndices(u"ア", ids, *state);
  ASSERT_EQ(prefix.size(), 1u);
  EXPECT_TRUE(store->getDicdataFromLoudstxt3(u"ア", prefix, *state).empty());
  EXPECT_TRUE(store->exactMatchNodeIndices(u"ア", other, *state).empty());
  EXPECT_TRUE(store->exactMatchNodeIndices(u"ン", ids, *state).empty());
  EXPECT_TRUE(store->importedLoudses().contains(u"ン"));
  EXPECT_TRUE(store->importedLoudses().contains(u"ア"));
  EXPECT_FALSE(store->importedLoudses().contains(u"[30A2]"));
  // "user" without a user folder: the flag is set and nothing is found.
  EXPECT_EQ(store->louds(u"user", *state), nullptr);
  EXPECT_TRUE(state->userDictionaryHasLoaded);
}

TEST(DicdataStoreTrieTest, MissingFolderFindsNothingAndAsksOnce) {
  TempDir dir;
  DicdataStore store(dir.path() / "absent");
  auto state = store.prepareState();
  EXPECT_EQ(store.louds(u"ア", *state), nullptr);
  EXPECT_TRUE(store.importedLoudses().contains(u"ア"));
  EXPECT_TRUE(store.lookupDicdata(directText(u"あ"), std::nullopt, Range{0, std::nullopt}, false, *state).size() > 0)
      << "generated entries still come";
}

TEST(DicdataStoreTrieTest, PreloadedTriesServeLookups) {
  TempDir dir;
  writeFixtureDictionary(dir.path(), {word(u"愛", u"アイ", 1285, -5)});
  DicdataStore store(dir.path(), true);
  EXPECT_TRUE(store.importedLoudses().contains(u"ア"));
  // The files are gone; the preloaded trie and shard still answer.
  fs::remove_all(dir.path() / "louds");
  auto state = store.prepareState();
  const auto nodes = store.lookupDicdata(directText(u"あい"), std::nullopt, Range{0, std::nullopt}, false, *state);
  EXPECT_EQ(withWord(nodes, u"愛").size(), 1u);
}

TEST(DicdataStoreTrieTest, UserShardsAreReadFromTheUserFolderAndMarked) {
  TempDir dir;
  writeFixtureDictionary(dir.path(), {});
  TempDir user;
  // More than 2048 nodes, so the user trie has two shards.
  std::vector<DicdataElement> entries;
  const std::u16string letters = u"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン";
  for (char16_t a : letters) {
    for (char16_t b : letters) entries.push_back(word(std::u16string{a, b} + u"!", std::u16string{a, b}, 1288, -5));
  }
  DictionaryBuilder::exportDictionary(entries, user.path(), "user", false, testing::fixtureCharIDs());
  ASSERT_TRUE(fs::exists(user.path() / "user1.loudstxt3"));
  DicdataStore store(dir.path());
  auto state = store.prepareState();
  state->updateUserDictionaryURL(user.path(), false);
  ASSERT_NE(store.louds(u"user", *state), nullptr);
  const std::vector<int> nodes{100, 2049};
  const auto got = store.getDicdataFromLoudstxt3(u"user", nodes, *state);
  ASSERT_EQ(got.size(), 2u);
  for (const auto& e : got) EXPECT_EQ(e.metadata, DicdataElementMetadata::isFromUserDictionary);
  // A user word reaches the lattice.
  const auto lattice = store.lookupDicdata(directText(u"かき"), std::nullopt, Range{0, std::nullopt}, false, *state);
  EXPECT_EQ(withWord(lattice, u"カキ!").size(), 1u);
}

}  // namespace
}  // namespace kanakanji

namespace kanakanji {
namespace {

TEST(DicdataStoreTypoTest, TypoVariantsSpanInputPositions) {
  TempDir dir;
  writeFixtureDictionary(dir.path(), {word(u"胡麻", u"ゴマ", 1285, -5), word(u"独楽", u"コマ", 1285, -5),
                                      word(u"誤魔", u"ゴマ", 1285, -16.5f)});
  DicdataStore store(dir.path());
  auto state = store.prepareState();
  const auto text = directText(u"こま");
  const auto nodes = store.lookupDicdata(text, Range{0, std::nullopt}, Range{0, std::nullopt}, true, *state);
  // The typed reading: recorded by both sources with penalty 0, the surface record wins.
  const auto typed = withWord(nodes, u"独楽");
  ASSERT_EQ(typed.size(), 1u);
  EXPECT_EQ(typed[0]->range, LatticeRange::surface(0, 2));
  // The voiced variant: an input span, the dictionary value unchanged.
  const auto variant = withWord(nodes, u"胡麻");
  ASSERT_EQ(variant.size(), 1u);
  EXPECT_EQ(variant[0]->range, LatticeRange::input(0, 2));
  EXPECT_EQ(variant[0]->data.value(), -5);
  // A word too costly to survive the penalty is left out.
  EXPECT_TRUE(withWord(nodes, u"誤魔").empty());
  // Without typo correction only the typed reading.
  const auto plain = store.lookupDicdata(text, Range{0, std::nullopt}, Range{0, std::nullopt}, false, *state);
  EXPECT_TRUE(withWord(plain, u"胡麻").empty());
  EXPECT_EQ(withWord(plain, u"独楽").size(), 1u);
}

}  // namespace
}  // namespace kanakanji
