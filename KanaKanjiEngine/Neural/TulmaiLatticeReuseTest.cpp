/*
 * Checks lattice reuse against a fresh look-up over a small dictionary written to a temporary
 * directory. Each case builds a cache from one reading, asks for the lattice of another, and
 * compares the words as values, the nodes by address and finally the candidate texts of a search
 * over each lattice. The value and address comparisons must come before the search, because the
 * reused lattice is moved into it.
 */
#include "KanaKanjiEngine/Neural/TulmaiLatticeReuse.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "ConverterUtils/TextEncoding.h"
#include "KanaKanjiEngine/Converter/Kana2Kanji.h"
#include "KanaKanjiEngine/Converter/testdata/ConverterTestSupport.h"

namespace kanakanji {
namespace tulmai_lattice_reuse_test {
namespace {

using testing::TempDir;
using testing::word;
using testing::writeFixtureDictionary;

// The first code unit decides the style for the whole text: below 0x80 it is typed as romaji,
// otherwise inserted directly. An empty text counts as direct.
ComposingText typedReading(std::u16string_view text) {
  ComposingText t;
  const bool romaji = !text.empty() && text[0] < 0x80;
  t.insertAtCursorPosition(text, romaji ? InputStyle::roman2kana() : InputStyle::direct());
  return t;
}

using NodeKey = std::tuple<std::string, bool, int, int>;  // word, input-indexed, from, to

// A multiset, so a word that was both kept and looked up again would show as a surplus entry
// instead of vanishing.
std::multiset<NodeKey> nodeKeys(const Lattice& lattice) {
  std::multiset<NodeKey> out;
  for (const auto* slots : {&lattice.inputIndexedNodes, &lattice.surfaceIndexedNodes}) {
    for (const auto& slot : *slots) {
      for (const auto& n : slot) out.insert({toUtf8(n->data.word), n->range.isInput(), n->range.from, n->range.to});
    }
  }
  return out;
}

// Compares by address, which tells a reused node from an equal one built anew. The pointers do not
// own their nodes, so the lattice must outlive the set.
std::set<const LatticeNode*> nodeIdentities(const Lattice& lattice) {
  std::set<const LatticeNode*> out;
  for (const auto* slots : {&lattice.inputIndexedNodes, &lattice.surfaceIndexedNodes}) {
    for (const auto& slot : *slots) {
      for (const auto& n : slot) out.insert(n.get());
    }
  }
  return out;
}

class TulmaiLatticeReuseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The two-kana words matter most: when あいう grows to あいうか, 宇架 starts before the old end and
    // finishes after it, so only the look-back can find it.
    writeFixtureDictionary(dir_.path(), {word(u"愛", u"アイ", 10, -3), word(u"藍", u"アイ", 10, -4),
                                         word(u"亜", u"ア", 10, -5), word(u"胃", u"イ", 10, -5),
                                         word(u"鵜", u"ウ", 10, -5), word(u"井宇", u"イウ", 10, -3),
                                         word(u"宇架", u"ウカ", 10, -3), word(u"可", u"カ", 10, -5),
                                         word(u"蚊", u"カ", 10, -6)},
                           {{0, {-1, {}}}, {10, {-1, {}}}});
    store_ = std::make_unique<DicdataStore>(dir_.path());
    state_ = store_->prepareState();
  }
  // Sets both the lattice and the input it was built from, since reuse returns nothing if either
  // is absent.
  TulmaiCache cacheFor(std::u16string_view reading) {
    TulmaiCache cache;
    cache.inputData = typedReading(reading);
    cache.cachedLattice = Kana2Kanji{*store_}.lookupLattice(cache.inputData, false, *state_);
    cache.cachedLatticeInputData = cache.inputData;
    return cache;
  }
  TempDir dir_;
  std::unique_ptr<DicdataStore> store_;
  std::unique_ptr<DicdataStoreState> state_;
};

TEST_F(TulmaiLatticeReuseTest, NoCachedLatticeGivesNothing) {
  EXPECT_FALSE(reusableCachedLattice(typedReading(u"あい"), TulmaiCache{}, *store_, *state_).has_value());
}

// Whatever the change, the lattice holds exactly the words a fresh look-up finds, and the search over
// it gives the fresh search's paths; words of the unchanged part are the cached objects themselves.
TEST_F(TulmaiLatticeReuseTest, ReusedAndExtendedLatticesEqualFreshOnes) {
  struct Case {
    const char* name;
    std::u16string before;
    std::u16string after;
    bool keepsOldWords;  // the cached words ending in the shared part are reused
  };
  // In the aiuk case the old surface ends in a letter that the next key turns into kana, so the
  // old surface is not a prefix of the new one although the old input is. The last two cases fail
  // the input prefix test and take the fresh path, hence no shared nodes.
  const Case cases[] = {
      {"unchanged", u"あいう", u"あいう", true},
      {"grown at the end", u"あいう", u"あいうか", true},
      {"grown by two", u"あい", u"あいうか", true},
      {"pending letter became kana", u"aiuk", u"aiuka", true},
      {"changed inside", u"あいう", u"あかう", false},
      {"shortened", u"あいうか", u"あい", false},
  };
  for (const Case& c : cases) {
    const TulmaiCache cache = cacheFor(c.before);
    const ComposingText now = typedReading(c.after);
    std::optional<Lattice> reused = reusableCachedLattice(now, cache, *store_, *state_);
    ASSERT_TRUE(reused.has_value()) << c.name;
    const Lattice fresh = Kana2Kanji{*store_}.lookupLattice(now, false, *state_);
    EXPECT_EQ(nodeKeys(*reused), nodeKeys(fresh)) << c.name;

    const std::set<const LatticeNode*> old = nodeIdentities(*cache.cachedLattice);
    const std::set<const LatticeNode*> got = nodeIdentities(*reused);
    // One common address is enough here; that the set of words is complete is already covered by
    // the comparison of keys.
    const bool sharesWords = std::any_of(got.begin(), got.end(), [&](const LatticeNode* n) { return old.count(n); });
    EXPECT_EQ(sharesWords, c.keepsOldWords) << c.name;

    const Kana2Kanji converter{*store_};
    const auto viaReuse = converter.buildLatticeWithPrefixConstraint(now, 3, {}, *state_, std::move(*reused));
    // Without a lattice argument this call serves as the reference for the search above.
    const auto viaFresh = converter.buildLatticeWithPrefixConstraint(now, 3, {}, *state_);
    std::vector<std::u16string> a, b;
    for (const auto& d : viaReuse.result->getCandidateData()) a.push_back(converter.makeCandidate(d).text);
    for (const auto& d : viaFresh.result->getCandidateData()) b.push_back(converter.makeCandidate(d).text);
    EXPECT_EQ(a, b) << c.name;
    // Two empty lists would also compare equal, so the match counts only if there are candidates.
    EXPECT_FALSE(a.empty()) << c.name;
  }
}

}  // namespace
}  // namespace tulmai_lattice_reuse_test
}  // namespace kanakanji
