// The reading-prefix search over a fixture dictionary made by the dictionary builder: depth limits by
// reading length, the node cap, the exact-match flag, the class filter and the sources' order.
#include <gtest/gtest.h>

#include <algorithm>

#include "KanaKanjiEngine/Converter/testdata/ConverterTestSupport.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"

namespace kanakanji {
namespace {

using testing::TempDir;
using testing::word;
using testing::writeFixtureDictionary;

constexpr int kNoun = 1285;
constexpr int kUnusable = 13;  // a non-final conjugation form: never ends a completion

std::vector<std::u16string> prefixWords(const std::vector<DicdataElement>& list) {
  std::vector<std::u16string> out;
  for (const auto& e : list) out.push_back(e.word);
  return out;
}

bool holds(const std::vector<std::u16string>& words, std::u16string_view w) {
  return std::find(words.begin(), words.end(), w) != words.end();
}

class PrefixSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    writeFixtureDictionary(dir.path(), {word(u"亜", u"ア", kNoun, -5), word(u"愛", u"アイ", kNoun, -5),
                                        word(u"w3", u"アイウ", kNoun, -5), word(u"w5", u"アイウエオ", kNoun, -5),
                                        word(u"w6", u"アイウエオカ", kNoun, -5), word(u"w7", u"アイウエオカキ", kNoun, -5),
                                        word(u"w8", u"アイウエオカキク", kNoun, -5),
                                        word(u"w9", u"アイウエオカキクケ", kNoun, -5),
                                        word(u"w10", u"アイウエオカキクケコ", kNoun, -5),
                                        word(u"アイス形", u"アイス", kUnusable, -5)});
    DictionaryBuilder::exportDictionary({word(u"赤U", u"アカ", kUnusable, -5), word(u"藍U", u"アイ", kNoun, -5)},
                                        user.path(), "user", false, testing::fixtureCharIDs());
    store = std::make_unique<DicdataStore>(dir.path());
    state = store->prepareState();
    state->updateUserDictionaryURL(user.path(), false);
    state->updateLearningConfig(LearningConfig{LearningType::inputAndOutput, 100, memory.path()});
    const std::vector<DicdataElement> learned{word(u"垢M", u"アカ", kNoun, -5)};
    state->learningMemoryManager->updateMemory({}, learned);
  }
  TempDir dir, user, memory;
  std::unique_ptr<DicdataStore> store;
  std::unique_ptr<DicdataStoreState> state;
};

TEST_F(PrefixSearchTest, DepthFlagClassAndSources) {
  struct Case {
    std::u16string reading;
    bool exact;
    std::vector<std::u16string> found, absent;
  };
  // A one-character reading reaches its children and three levels below them, a two-character one
  // five levels below its children, a longer one any depth.
  const Case cases[] = {
      {u"ア", false, {u"愛", u"w3", u"w5"}, {u"亜", u"w6", u"アイス形"}},
      {u"ア", true, {u"亜", u"愛", u"w5"}, {u"w6"}},
      {u"アイ", false, {u"w3", u"w8"}, {u"愛", u"w9", u"藍U"}},
      {u"アイ", true, {u"愛", u"w8", u"藍U"}, {u"w9"}},
      {u"アイウ", false, {u"w10"}, {u"w3"}},
      // No child カ under ア in the system trie: the user dictionary (its class unfiltered) and the
      // learning memory still answer; the in-memory words of the reading itself come without the flag.
      {u"アカ", false, {u"垢M"}, {u"赤U"}},
      {u"アカ", true, {u"赤U", u"垢M"}, {}},
      {u"", true, {}, {u"亜", u"愛"}},
      {u"ゐ", true, {}, {u"亜"}},  // outside the character table
  };
  for (const auto& c : cases) {
    const auto words = prefixWords(store->getPredictionDicdata(c.reading, *state, c.exact));
    for (const auto& w : c.found) EXPECT_TRUE(holds(words, w)) << std::string(w.begin(), w.end()) << " for case " << (&c - cases);
    for (const auto& w : c.absent) EXPECT_FALSE(holds(words, w)) << std::string(w.begin(), w.end()) << " for case " << (&c - cases);
  }
  // System, then user, then the in-memory learning memory.
  const auto words = prefixWords(store->getPredictionDicdata(u"アイ", *state, true));
  const auto at = [&](std::u16string_view w) { return std::find(words.begin(), words.end(), w) - words.begin(); };
  EXPECT_LT(at(u"愛"), at(u"藍U"));
  // Learning switched off: neither memory answers.
  state->updateLearningConfig(LearningConfig{LearningType::nothing, 100, memory.path()});
  EXPECT_EQ(prefixWords(store->getPredictionDicdata(u"アカ", *state, true)), std::vector<std::u16string>{u"赤U"});
}

TEST(PrefixSearchCapTest, NodeCapHoldsAndLeavesNoRoomForTheExactEntry) {
  TempDir dir;
  std::vector<DicdataElement> entries{word(u"蚊", u"カ", kNoun, -5)};
  const std::u16string letters = u"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホ";
  for (char16_t a : letters) {
    for (char16_t b : letters) entries.push_back(word(std::u16string{u'x', a, b}, std::u16string{u'カ', a, b}, kNoun, -5));
  }
  writeFixtureDictionary(dir.path(), entries);
  DicdataStore store(dir.path());
  auto state = store.prepareState();
  // 900 words two levels below カ and 30 nodes between: the walk stops at the cap.
  const auto found = store.getPredictionDicdata(u"カ", *state, true);
  EXPECT_LE(found.size(), static_cast<size_t>(DicdataStore::predictionNodeLimit));
  EXPECT_GT(found.size(), 600u);
  EXPECT_FALSE(holds(prefixWords(found), u"蚊"));
  // A longer reading leaves room: its exact entry comes with the flag.
  EXPECT_TRUE(holds(prefixWords(store.getPredictionDicdata(u"カア", *state, false)), u"xアア"));
  EXPECT_TRUE(holds(prefixWords(store.getPredictionDicdata(u"カアア", *state, true)), u"xアア"));
  EXPECT_FALSE(holds(prefixWords(store.getPredictionDicdata(u"カアア", *state, false)), u"xアア"));
}

}  // namespace
}  // namespace kanakanji
