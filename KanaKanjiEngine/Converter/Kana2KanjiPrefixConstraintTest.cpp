/*
 * Checks which paths the constrained conversion lets through to the end of the sentence. Each test
 * builds a small lattice by hand, with only the connection costs coming from a fixture dictionary,
 * and passes it to buildLatticeWithPrefixConstraint. The surviving paths are flattened to strings
 * such as ab|c and compared as a set, so neither their order nor their values count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "ConverterUtils/TextEncoding.h"
#include "KanaKanjiEngine/Converter/Kana2Kanji.h"
#include "KanaKanjiEngine/Converter/testdata/ConverterTestSupport.h"

namespace kanakanji {
namespace kana2kanji_prefix_test {
namespace {

using testing::TempDir;
using testing::word;
using testing::writeFixtureDictionary;

ComposingText typedText(std::u16string_view text) {
  ComposingText t;
  t.insertAtCursorPosition(text, InputStyle::direct());
  return t;
}

std::vector<uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// The words of a path joined by "|", the start of the sentence left out.
std::string pathWords(const RegisteredNode& last) {
  std::string out;
  // Links point backwards, so each word goes in front of those already collected: first c, then
  // ab|c. The loop stops at the link without a predecessor, the start of the sentence.
  for (const RegisteredNode* l = &last; l && l->prev; l = l->prev.get()) {
    out = toUtf8(l->payload->data.word) + (out.empty() ? "" : "|" + out);
  }
  return out;
}

std::set<std::string> endPaths(const LatticeNode& eos) {
  std::set<std::string> out;
  for (const auto& p : eos.prevs) out.insert(pathWords(*p));
  return out;
}

TEST(Kana2KanjiPrefixConstraintTest, AdmissionFollowsTheConstraintAndRelaxesOnlyForOwnWords) {
  TempDir dir;
  writeFixtureDictionary(dir.path(), {}, {{10, {-1, {}}}, {0, {-1, {}}}});
  DicdataStore store(dir.path());
  auto state = store.prepareState();
  const Kana2Kanji converter{store};
  // Three characters of reading: abc | ab+c | ab+cd, and the learned word zz over the whole.
  auto makeLattice = [] {
    // A word at position 0 needs a start-of-sentence link to be reachable; later words get their
    // predecessors only when the search registers an earlier word into them.
    auto atStart = [](DicdataElement e, LatticeRange r) {
      auto n = std::make_shared<LatticeNode>(std::move(e), r);
      n->prevs.push_back(RegisteredNode::makeBOSNode());
      return n;
    };
    auto later = [](DicdataElement e, LatticeRange r) { return std::make_shared<LatticeNode>(std::move(e), r); };
    DicdataElement learned(u"zz", u"アイウ", 10, 10, 501, -3, 0, DicdataElementMetadata::isLearned);
    return Lattice(3, 3,
                   {{atStart(word(u"abc", u"アイウ", 10, -3), LatticeRange::surface(0, 3)),
                     atStart(word(u"ab", u"アイ", 10, -3), LatticeRange::surface(0, 2)),
                     atStart(learned, LatticeRange::surface(0, 3))},
                    {},
                    {later(word(u"c", u"ウ", 10, -3), LatticeRange::surface(2, 3)),
                     later(word(u"cd", u"ウ", 10, -3), LatticeRange::surface(2, 3))}});
  };
  using FP = PrefixConstraint::FixedPrefix;
  struct Case {
    const char* name;
    PrefixConstraint constraint;
    std::set<std::string> expected;
  };
  // With the bytes ab and an end, abc, ab|c and ab|cd all run past two bytes and drop out, while
  // zz differs from the first byte and stays because it is learned. FP{2, 2} takes that freedom
  // back, since zz does not begin with ab.
  const Case cases[] = {
      {"empty admits every path", {}, {"abc", "ab|c", "ab|cd", "zz"}},
      {"complete constraint lets words run past it", {bytesOf("ab"), false, false, {}}, {"abc", "ab|c", "ab|cd", "zz"}},
      {"ending constraint needs the exact text", {bytesOf("ab"), true, false, {}}, {"zz"}},
      {"ending constraint over two words", {bytesOf("abc"), true, false, {}}, {"abc", "ab|c", "zz"}},
      {"longer constraint than one word", {bytesOf("abc"), false, false, {}}, {"abc", "ab|c", "ab|cd", "zz"}},
      {"diverging bytes reject all but the learned word", {bytesOf("abd"), false, false, {}}, {"zz"}},
      {"ending and diverging in the last word", {bytesOf("abcd"), true, false, {}}, {"ab|cd", "zz"}},
      {"learned word must keep the fixed part", {bytesOf("ab"), false, false, FP{2, 2}}, {"abc", "ab|c", "ab|cd"}},
      {"relaxed for all: the fixed part alone counts", {bytesOf("abX"), false, true, FP{2, 2}},
       {"abc", "ab|c", "ab|cd"}},
      {"relaxed for all without a fixed part admits everything", {bytesOf("x"), true, true, {}},
       {"abc", "ab|c", "ab|cd", "zz"}},
  };
  for (const Case& c : cases) {
    // N_best 10 exceeds the four possible paths, so a missing path was refused and not crowded
    // out. Each case gets new nodes because the search leaves its links in them.
    const auto result = converter.buildLatticeWithPrefixConstraint(typedText(u"あいう"), 10, c.constraint, *state,
                                                                   makeLattice());
    EXPECT_EQ(endPaths(*result.result), c.expected) << c.name;
    for (const auto& p : result.result->prevs) {
      const std::string text = pathWords(*p);
      // The count carried by the last link covers the bytes of the whole path: 4 for ab|cd.
      EXPECT_EQ(p->candidateUTF8Count, std::count_if(text.begin(), text.end(), [](char ch) { return ch != '|'; }))
          << c.name;
    }
  }
}

TEST(Kana2KanjiPrefixConstraintTest, UserDictionaryWordsAreRelaxedToo) {
  TempDir dir;
  writeFixtureDictionary(dir.path(), {}, {{10, {-1, {}}}, {0, {-1, {}}}});
  DicdataStore store(dir.path());
  auto state = store.prepareState();
  auto own = std::make_shared<LatticeNode>(
      DicdataElement(u"yy", u"アイ", 10, 10, 501, -3, 0, DicdataElementMetadata::isFromUserDictionary),
      LatticeRange::surface(0, 2));
  own->prevs.push_back(RegisteredNode::makeBOSNode());
  // yy shares no byte with ab and the constraint demands an end, so only its user dictionary mark
  // can admit it.
  const auto result = Kana2Kanji{store}.buildLatticeWithPrefixConstraint(
      typedText(u"あい"), 1, {bytesOf("ab"), true, false, {}}, *state, Lattice(2, 2, {{own}}));
  EXPECT_EQ(endPaths(*result.result), std::set<std::string>{"yy"});
}

}  // namespace
}  // namespace kana2kanji_prefix_test
}  // namespace kanakanji
