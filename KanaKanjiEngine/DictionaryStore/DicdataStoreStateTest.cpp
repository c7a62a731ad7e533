/*
 * Checks which changes of settings drop which cached tries, when the static-cache answer is
 * recomputed, and what reaches the learning memory. The tries are put into the state by hand, so
 * the cache tests look just at whether pointers and loaded flags survive a call. Folders are
 * temporary ones, and files are written where a test needs them.
 */
#include "KanaKanjiEngine/DictionaryStore/DicdataStoreState.h"

#include <gtest/gtest.h>

#include "KanaKanjiEngine/DictionaryStore/DictionaryBuilder.h"
#include "KanaKanjiEngine/DictionaryStore/testdata/DictionaryTestSupport.h"

namespace kanakanji {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::writeBytes;

// Carries the field names that the apply template reads; the defaults leave learning off.
struct Options {
  KeyboardLanguage keyboardLanguage = KeyboardLanguage::ja_JP;
  LearningType learningType = LearningType::nothing;
  int maxMemoryCount = 0;
  fs::path memoryDirectoryURL;
  fs::path sharedContainerURL;
};

// The two members that updateLearningData needs from a candidate.
struct Candidate {
  bool isLearningTarget = true;
  std::vector<DicdataElement> data;
};

// Every word gets the one-character reading カ, so a character table holding that single character
// is enough for the learning test.
DicdataElement word(std::u16string w, int cid = 1285, DicdataElementMetadata m = DicdataElementMetadata::empty) {
  return DicdataElement(w, u"カ", cid, cid, 501, -5, 0, m);
}

// The bits 1, 0, 0 are the leading pair and an empty child list: a trie with a root and no
// readings, the smallest one the builder emits.
std::shared_ptr<const LOUDS> someTrie() {
  return std::make_shared<const LOUDS>(*LOUDS::make(DictionaryBuilder::bitWords({true, false, false}), {0, 0}));
}

// The state is built from dictionary.path(), so it has to be declared after that folder.
class DicdataStoreStateTest : public ::testing::Test {
 protected:
  TempDir dictionary;
  TempDir user;
  TempDir memoryA;
  TempDir memoryB;
  DicdataStoreState state{dictionary.path()};

  Options options() {
    Options o;
    o.learningType = LearningType::inputAndOutput;
    o.maxMemoryCount = 100;
    o.memoryDirectoryURL = memoryA.path();
    o.sharedContainerURL = user.path();
    return o;
  }
  // Imitates finished lookups. One trie can serve all three pointers because the tests check just
  // for null.
  void loadAll() {
    state.userDictionaryLOUDS = state.userShortcutsLOUDS = state.memoryLOUDS = someTrie();
    state.userDictionaryHasLoaded = state.userShortcutsHasLoaded = state.memoryHasLoaded = true;
  }
};

// The second apply passes equal values, so both update methods return before their resets.
TEST_F(DicdataStoreStateTest, IdenticalOptionsKeepEveryCache) {
  state.apply(options());
  loadAll();
  state.apply(options());
  EXPECT_TRUE(state.userDictionaryLOUDS && state.userShortcutsLOUDS && state.memoryLOUDS);
  EXPECT_TRUE(state.userDictionaryHasLoaded && state.memoryHasLoaded);
}

TEST_F(DicdataStoreStateTest, UserFolderChangeOrForcedReloadEmptiesTheUserTries) {
  state.apply(options());
  loadAll();
  // The path is unchanged here, so the force flag alone causes the reset.
  state.updateUserDictionaryURL(user.path(), true);
  EXPECT_FALSE(state.userDictionaryLOUDS || state.userShortcutsLOUDS);
  EXPECT_FALSE(state.userDictionaryHasLoaded || state.userShortcutsHasLoaded);
  EXPECT_TRUE(state.memoryLOUDS);  // the learning trie is not the user folder's
  loadAll();
  // memoryB serves as any folder that differs from the current one; no force flag is needed.
  state.updateUserDictionaryURL(memoryB.path(), false);
  EXPECT_FALSE(state.userDictionaryHasLoaded);
}

// The options object is changed step by step and keeps its earlier changes, so each apply differs
// from the one before in a single field.
TEST_F(DicdataStoreStateTest, NewMemoryFolderOrLearningTypeEmptiesTheMemoryTrie) {
  state.apply(options());
  loadAll();
  Options o = options();
  o.maxMemoryCount = 200;  // only the size limit: the trie stays valid
  state.apply(o);
  EXPECT_TRUE(state.memoryHasLoaded);
  o.memoryDirectoryURL = memoryB.path();
  state.apply(o);
  EXPECT_FALSE(state.memoryHasLoaded);
  EXPECT_FALSE(state.memoryLOUDS);
  // The folder change has just emptied the memory trie, so it is filled again to show that the
  // learning type clears it too.
  loadAll();
  o.learningType = LearningType::onlyOutput;
  state.apply(o);
  EXPECT_FALSE(state.memoryHasLoaded);
  EXPECT_EQ(state.learningMemoryManager->config().memoryURL, memoryB.path());
}

// The first entry starts out as learned, which shows that the flag is replaced and not added to.
TEST_F(DicdataStoreStateTest, DynamicEntriesCarryOnlyTheUserDictionaryFlag) {
  state.importDynamicUserDictionary({word(u"a", 1285, DicdataElementMetadata::isLearned)}, {word(u"b")});
  EXPECT_EQ(state.dynamicUserDictionary.at(0).metadata, DicdataElementMetadata::isFromUserDictionary);
  EXPECT_EQ(state.dynamicUserShortcuts.at(0).metadata, DicdataElementMetadata::isFromUserDictionary);
}

// The order of steps matters, since each expectation depends on whether the answer was cleared
// since the last question. Setting the folder clears it, so the file written next is seen;
// removing that file clears nothing.
TEST_F(DicdataStoreStateTest, StaticCacheEligibility) {
  EXPECT_TRUE(state.isStaticConversionCacheEligible());  // nothing learned, no user folder
  state.updateUserDictionaryURL(user.path(), false);
  writeBytes(user.path() / "user_shortcuts.louds", "x");
  EXPECT_FALSE(state.isStaticConversionCacheEligible());
  fs::remove(user.path() / "user_shortcuts.louds");
  EXPECT_FALSE(state.isStaticConversionCacheEligible());  // cached until something clears it
  // Importing two empty lists changes no entries but still clears the remembered answer.
  state.importDynamicUserDictionary({}, {});
  EXPECT_TRUE(state.isStaticConversionCacheEligible());
  state.importDynamicUserDictionary({word(u"a")}, {});
  EXPECT_FALSE(state.isStaticConversionCacheEligible());
  state.importDynamicUserDictionary({}, {});
  Options o = options();
  state.apply(o);  // learning switched on
  EXPECT_FALSE(state.isStaticConversionCacheEligible());
}

TEST_F(DicdataStoreStateTest, LearningDataGoesThroughTheManager) {
  // The manager learns only readings its character table can spell.
  writeBytes(dictionary.path() / "louds" / "charID.chid", "\xE3\x82\xAB");  // カ
  // A state of its own is needed: the fixture's state was constructed before the character table
  // was written.
  DicdataStoreState learning{dictionary.path()};
  learning.apply(options());
  Candidate notTarget{false, {word(u"x")}};
  // A candidate that is no learning target returns early, so the previous element is not learned
  // either.
  learning.updateLearningData(notTarget, word(u"prev"));
  EXPECT_TRUE(learning.learningMemoryManager->temporaryMemory().dicdata.empty());
  Candidate c{true, {word(u"a")}};
  learning.updateLearningData(c, std::nullopt);
  learning.updateLearningData(c, word(u"p"));
  std::vector<std::u16string> words;
  for (const auto& e : learning.learningMemoryManager->temporaryMemory().dicdata) words.push_back(e.word);
  // The previous element comes first: p, then the pair and the whole choice p + a.
  EXPECT_EQ(words, (std::vector<std::u16string>{u"a", u"p", u"pa"}));
}

}  // namespace
}  // namespace kanakanji
