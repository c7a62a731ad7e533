/*
 * Checks the lattice search, the N-best registration and the turning of paths into candidates.
 * Small lattices with hand-computed totals pin down the scoring rules; random dictionaries then
 * compare the search with an enumeration of every path and with a plain reference search that
 * registers word by word. The constrained search is checked both against explicit path sets and,
 * with an empty constraint, against the plain search. Searches write their links into shared
 * nodes, so a lattice has to be reset before it is searched a second time.
 */
#include "KanaKanjiEngine/Converter/Kana2Kanji.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>

#include "ConverterUtils/TextEncoding.h"
#include "KanaKanjiEngine/Converter/testdata/ConverterTestSupport.h"

namespace kanakanji {
namespace {

using testing::TempDir;
using testing::word;
using testing::writeFixtureDictionary;

ComposingText directText(std::u16string_view text) {
  ComposingText t;
  t.insertAtCursorPosition(text, InputStyle::direct());
  return t;
}

// A word without predecessors counts as unreachable, so words at position 0 are given the
// start-of-sentence link here and the others wait for the search to register something into them.
LatticeNodePtr node(DicdataElement e, LatticeRange r, bool atStart) {
  auto n = std::make_shared<LatticeNode>(std::move(e), r);
  if (atStart) n->prevs.push_back(RegisteredNode::makeBOSNode());
  return n;
}

std::vector<float> totals(const std::vector<RegisteredNodePtr>& prevs) {
  std::vector<float> v;
  for (const auto& p : prevs) v.push_back(p->totalValue);
  return v;
}

// The totals follow from the costs: A is -1 for the connection from the start plus -3 = -4, C is
// -2 - 9 = -11, and B is reached from A with -4 - 2 = -6 and ends at -6 - 4 = -10.
TEST(Kana2KanjiTest, WorkedExample) {
  TempDir dir;
  // A (cid 10) over 0..1 value -3, C (cid 12) over 0..2 value -9, B (cid 11) over 1..2 value -4.
  writeFixtureDictionary(dir.path(), {}, {{0, {-30, {{10, -1}, {12, -2}}}}, {10, {-30, {{11, -2}}}}});
  DicdataStore store(dir.path());
  auto state = store.prepareState();
  const Kana2Kanji converter{store};
  auto a = node(word(u"A", u"ア", 10, -3), LatticeRange::surface(0, 1), true);
  auto c = node(word(u"C", u"アイ", 12, -9), LatticeRange::surface(0, 2), true);
  auto b = node(word(u"B", u"イ", 11, -4), LatticeRange::surface(1, 2), false);
  // The outer index is the position where a word starts. The lattice is passed on by copy, but the
  // copy holds the same nodes, which is why a, b and c can be inspected after the search.
  Lattice lattice(2, 2, {{a, c}, {b}});
  const auto result = converter.buildLattice(directText(u"あい"), 10, false, *state, lattice);
  EXPECT_EQ(a->values, std::vector<float>{-4});
  EXPECT_EQ(c->values, std::vector<float>{-11});
  EXPECT_EQ(b->values, std::vector<float>{-10});
  ASSERT_EQ(b->prevs.size(), 1u);
  // A link's total contains the connection to the word it leads to but not that word's own value:
  // -6 here, while the -4 of B appears only in b->values.
  EXPECT_EQ(b->prevs[0]->totalValue, -6);
  ASSERT_EQ(result.result->prevs.size(), 2u);
  // The end node lists its paths in the order in which their last words were visited, not by
  // value: C starts at 0 and comes before B, although -11 is worse than -10. No connection cost is
  // added on the way to the end, so the totals equal the words' values.
  EXPECT_EQ(result.result->prevs[0]->payload->data.word, u"C");
  EXPECT_EQ(result.result->prevs[0]->totalValue, -11);
  EXPECT_EQ(result.result->prevs[1]->payload->data.word, u"B");
  EXPECT_EQ(result.result->prevs[1]->totalValue, -10);

  const auto paths = result.result->getCandidateData();
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(converter.makeCandidate(paths[1]).text, u"AB");
  EXPECT_EQ(converter.makeCandidate(paths[0]).text, u"C");
  // Surface-ranged words after the input-ranged BOS: a composite count that flattens to two characters.
  EXPECT_EQ(converter.makeCandidate(paths[1]).composingCount, ComposingCount::surfaceCount(2));
  EXPECT_EQ(converter.makeCandidate(paths[1]).composingCount.kind(), ComposingCount::Kind::composite);
}

TEST(Kana2KanjiTest, NBestInsertion) {
  TempDir dir;
  writeFixtureDictionary(dir.path(), {}, {{10, {0, {}}}});  // every cost out of id 10 is 0
  DicdataStore store(dir.path());
  // Stands in for a word that has already been searched. registerToNextNodes pairs values[i] with
  // prevs[i], so there must be one predecessor for each value.
  auto from = [](std::vector<float> values) {
    auto w = std::make_shared<LatticeNode>(word(u"w", u"ワ", 10, -1), LatticeRange::surface(0, 1));
    w->values = values;
    for (size_t i = 0; i < values.size(); ++i) w->prevs.push_back(RegisteredNode::makeBOSNode());
    return w;
  };
  auto successor = [] { return std::make_shared<LatticeNode>(word(u"x", u"カ", 10, -1), LatticeRange::surface(1, 2)); };

  // N_best 1, two equal values: the first registration stays.
  auto x = successor();
  auto first = from({-5});
  auto second = from({-5});
  registerToNextNodes(*first, {{}, {x}}, 1, store);
  registerToNextNodes(*second, {{}, {x}}, 1, store);
  ASSERT_EQ(x->prevs.size(), 1u);
  // Both registrations have the same total, so the kept one is identified by its predecessor
  // pointer. A newcomer has to be strictly better to displace an equal one.
  EXPECT_EQ(x->prevs[0]->prev, first->prevs[0]);

  // N_best 2 holding -10 and -20: a new -10 goes behind the old one and -20 drops; -30 is discarded.
  x = successor();
  auto old = from({-10, -20});
  registerToNextNodes(*old, {{}, {x}}, 2, store);
  EXPECT_EQ(totals(x->prevs), (std::vector<float>{-10, -20}));
  auto newer = from({-10});
  registerToNextNodes(*newer, {{}, {x}}, 2, store);
  EXPECT_EQ(totals(x->prevs), (std::vector<float>{-10, -10}));
  EXPECT_EQ(x->prevs[0]->prev, old->prevs[0]);
  EXPECT_EQ(x->prevs[1]->prev, newer->prevs[0]);
  // -30 is below both kept totals of a full list, so the list stays as it was.
  registerToNextNodes(*from({-30}), {{}, {x}}, 2, store);
  EXPECT_EQ(totals(x->prevs), (std::vector<float>{-10, -10}));

  // N_best 0 registers nothing.
  x = successor();
  registerToNextNodes(*from({-1}), {{}, {x}}, 0, store);
  EXPECT_TRUE(x->prevs.empty());
}

// With N_best 0 no word is registered into a successor, so words starting after position 0 stay
// unreachable. The end node is not subject to that limit and still receives a word that spans the
// whole reading, here 亜衣, but not 亜 followed by 衣.
TEST(Kana2KanjiTest, NBestZeroReachesEndOnlyWithWholeWords) {
  TempDir dir;
  writeFixtureDictionary(dir.path(), {word(u"亜", u"ア", 10, -3), word(u"亜衣", u"アイ", 10, -9), word(u"衣", u"イ", 10, -4)});
  DicdataStore store(dir.path());
  auto state = store.prepareState();
  const auto result = Kana2Kanji{store}.buildLattice(directText(u"あい"), 0, false, *state);
  ASSERT_FALSE(result.result->prevs.empty());
  for (const auto& p : result.result->prevs) {
    // The predecessor of the last word must itself have no predecessor, which makes it the start
    // of the sentence.
    EXPECT_FALSE(p->prev->prev) << "every path is one word from the start";
    EXPECT_EQ(p->payload->range, LatticeRange::surface(0, 2));
  }
}

TEST(Kana2KanjiTest, ClausesAndMids) {
  TempDir dir;
  // 1285 common noun, 261 binding particle: a noun then a particle is one clause; noun noun two.
  writeFixtureDictionary(dir.path(), {});
  DicdataStore store(dir.path());
  const Kana2Kanji converter{store};
  auto bos = RegisteredNode::makeBOSNode();
  // Builds a link by hand with a given running total, so the clause rules are tested without a
  // search. The totals are cumulative: -6, -12 and -14 up to and including each word.
  auto link = [](RegisteredNodePtr prev, DicdataElement e, LatticeRange r, float total) {
    auto payload = std::make_shared<const RegisteredNodePayload>(RegisteredNodePayload{std::move(e), r});
    return std::make_shared<const RegisteredNode>(RegisteredNode{payload, std::move(prev), total, 0, 0});
  };
  auto n1 = link(bos, word(u"東京", u"トウキョウ", 1285, -5, 7), LatticeRange::surface(0, 5), -6);
  auto n2 = link(n1, word(u"駅", u"エキ", 1285, -5, 8), LatticeRange::surface(5, 7), -12);
  auto n3 = link(n2, word(u"は", u"ハ", 261, -1, 500), LatticeRange::surface(7, 8), -14);
  // The expected clause split rests on these two classifications. Asserting them first makes a
  // change in the id rules show up here and not as a puzzling clause count below.
  ASSERT_TRUE(DicdataStore::isClause(1285, 1285));
  ASSERT_FALSE(DicdataStore::isClause(1285, 261));
  const CandidateData data = n3->getCandidateData();
  ASSERT_EQ(data.clauses.size(), 2u);
  EXPECT_EQ(data.clauses[0].clause.text, u"東京");
  // A clause records the left id of the word that follows it, here 1285 from 駅. The last clause
  // has no such word and takes 1316, the id of the end of the sentence.
  EXPECT_EQ(data.clauses[0].clause.nextLcid, 1285);
  EXPECT_EQ(data.clauses[0].value, -6);
  EXPECT_EQ(data.clauses[0].clause.mid, 7);
  EXPECT_EQ(data.clauses[1].clause.text, u"駅は");
  EXPECT_EQ(data.clauses[1].clause.nextLcid, 1316);
  EXPECT_EQ(data.clauses[1].clause.dataEndIndex, 2);
  // A clause's value is the running total at its last word, not its own share: -14 and not the -8
  // that the second clause adds to -6.
  EXPECT_EQ(data.clauses[1].value, -14);
  // The start of the sentence is not among the words, so there are three entries and the last
  // clause ends at index 2.
  EXPECT_EQ(data.data.size(), 3u);
  const Candidate c = converter.makeCandidate(data);
  EXPECT_EQ(c.text, u"東京駅は");
  EXPECT_EQ(c.value, -14);  // no mid matrix: mid-to-mid values are 0
  EXPECT_EQ(c.rubyCount(), 8);
  EXPECT_EQ(c.composingCount, ComposingCount::surfaceCount(8));
}

TEST(Kana2KanjiTest, EmptyTextAndUnreachableEnd) {
  TempDir dir;
  writeFixtureDictionary(dir.path(), {});
  DicdataStore store(dir.path());
  auto state = store.prepareState();
  // No reading means no words, so the end node has no predecessors and yields an empty list of
  // paths, not one empty path.
  const auto empty = Kana2Kanji{store}.buildLattice(ComposingText(), 10, false, *state);
  EXPECT_TRUE(empty.result->getCandidateData().empty());
}

// Every path through the lattice, scored as the search scores them, best first.
std::vector<float> bruteForce(const Lattice& lattice, int surfaceCount, DicdataStore& store) {
  std::vector<float> values;
  // A recursive walk needs a name to call itself by, hence std::function. It carries the position
  // reached, the right id of the last word and the total so far. It follows surface positions
  // only, so it suits lattices whose words all have surface ranges.
  std::function<void(int, int, float)> walk = [&](int position, int rcid, float total) {
    if (position == surfaceCount) {
      values.push_back(total);
      return;
    }
    for (const auto& n : lattice.surfaceIndexedNodes[static_cast<size_t>(position)]) {
      if (store.shouldBeRemoved(n->data)) continue;
      // A word's value is capped at 0, as in the search: a positive value can never improve a
      // path.
      const float own = std::min(0.0f, n->data.value());
      walk(n->range.to, n->data.rcid, total + own + store.getCCValue(rcid, n->data.lcid));
    }
  };
  // The start of the sentence has right id 0, so the first word's connection is read from row 0 of
  // the costs.
  walk(0, 0, 0);
  std::sort(values.begin(), values.end(), std::greater<>());
  return values;
}

// The search as written plainly: each word registers itself into its successors when it is visited.
std::vector<RegisteredNodePtr> referenceSearch(Lattice& lattice, int surfaceCount, int nBest, DicdataStore& store) {
  std::vector<RegisteredNodePtr> eos;
  // Positions are visited in ascending order, and words end after they start, so every predecessor
  // of a word has registered itself before the word is visited.
  for (int p = 0; p < surfaceCount; ++p) {
    for (const auto& w : lattice.surfaceIndexedNodes[static_cast<size_t>(p)]) {
      if (w->prevs.empty() || store.shouldBeRemoved(w->data)) continue;
      w->values.clear();
      for (const auto& prev : w->prevs) {
        float v = prev->totalValue + std::min(0.0f, w->data.value());
        // Links made by registerToNextNodes already include the connection to this word. The
        // start-of-sentence links were placed directly in the nodes, so only at position 0 must
        // the connection be added here.
        if (p == 0) v = v + store.getCCValue(prev->payload->data.rcid, w->data.lcid);
        w->values.push_back(v);
      }
      if (w->range.to == surfaceCount) {
        // The end takes every path of the word without a cut, so it can hold more than nBest: up
        // to nBest for each word that ends there, one for a word that starts the sentence.
        for (size_t i = 0; i < w->prevs.size(); ++i) eos.push_back(w->getRegisteredNode(i, w->values[i]));
      } else {
        registerToNextNodes(*w, {{}, lattice.surfaceIndexedNodes[static_cast<size_t>(w->range.to)]}, nBest, store);
      }
    }
  }
  return eos;
}

// The same for any composing text, following the index map.
std::vector<RegisteredNodePtr> referenceSearch(Lattice& lattice, const ComposingText& text, int nBest,
                                               DicdataStore& store) {
  const LatticeDualIndexMap map(text);
  const int inputCount = static_cast<int>(text.input().size());
  const int surfaceCount = static_cast<int>(characterCount(text.convertTarget()));
  std::vector<RegisteredNodePtr> eos;
  for (const auto& p : map.indices(inputCount, surfaceCount)) {
    // isHead takes the part of p == 0 in the simpler version: there the connection from the start
    // of the sentence still has to be added.
    const auto [isHead, nodes] = lattice.nodeArray(p);
    // Input-indexed words go before surface-indexed ones. The order matters because equal totals
    // keep the first registration and because the results are compared as ordered lists.
    std::vector<LatticeNodePtr> ordered = nodes.inputIndexedNodes;
    ordered.insert(ordered.end(), nodes.surfaceIndexedNodes.begin(), nodes.surfaceIndexedNodes.end());
    for (const auto& w : ordered) {
      if (w->prevs.empty() || store.shouldBeRemoved(w->data)) continue;
      w->values.clear();
      for (const auto& prev : w->prevs) {
        float v = prev->totalValue + std::min(0.0f, w->data.value());
        if (isHead) v = v + store.getCCValue(prev->payload->data.rcid, w->data.lcid);
        w->values.push_back(v);
      }
      const int e = w->range.to;
      std::optional<int> inputEnd, surfaceEnd;
      if (w->range.isInput()) {
        inputEnd = e;
        surfaceEnd = map.surfaceIndex(e);
        // An input position may have no surface position of its own, for instance in the middle of
        // a romaji sequence. Such a word can be continued only by words indexed by input, and it
        // cannot be at the end of the sentence.
        if (!surfaceEnd) {
          registerToNextNodes(*w, {lattice.inputIndexedNodes[static_cast<size_t>(e)], {}}, nBest, store);
          continue;
        }
      } else {
        surfaceEnd = e;
        // This can stay empty, in which case the word is followed by surface-indexed words alone.
        inputEnd = map.inputIndex(e);
      }
      if (*surfaceEnd == surfaceCount) {
        for (size_t i = 0; i < w->prevs.size(); ++i) eos.push_back(w->getRegisteredNode(i, w->values[i]));
        continue;
      }
      LatticeNodeArray next;
      // The check keeps the index inside the input slots, which are used only for positions before
      // the end of the input.
      if (inputEnd && *inputEnd < inputCount) next.inputIndexedNodes = lattice.inputIndexedNodes[static_cast<size_t>(*inputEnd)];
      next.surfaceIndexedNodes = lattice.surfaceIndexedNodes[static_cast<size_t>(*surfaceEnd)];
      registerToNextNodes(*w, next, nBest, store);
    }
  }
  return eos;
}

// A path as its words and its total.
std::vector<std::pair<std::u16string, float>> describe(const std::vector<RegisteredNodePtr>& paths) {
  std::vector<std::pair<std::u16string, float>> out;
  for (const auto& p : paths) {
    std::u16string words;
    // The start of the sentence is included here, unlike in pathWords, and each word is followed
    // by a bar, so different divisions of the same text stay distinguishable.
    for (const RegisteredNode* l = p.get(); l; l = l->prev.get()) words = l->payload->data.word + u"|" + words;
    out.emplace_back(words, p->totalValue);
  }
  return out;
}

// Forty words of one to three of the four letters, with random ids, costs and connection costs.
const std::u16string kRandomAlphabet = u"アイウカ";
void writeRandomDictionary(const std::filesystem::path& folder, std::mt19937& rng, std::u16string_view wordPrefix) {
  std::vector<DicdataElement> entries;
  std::uniform_int_distribution<int> len(1, 3), letter(0, 3), cid(1285, 1288), cost(-12, -1);
  for (int i = 0; i < 40; ++i) {
    std::u16string ruby;
    for (int k = len(rng); k > 0; --k) ruby.push_back(kRandomAlphabet[static_cast<size_t>(letter(rng))]);
    // Each word gets its own last character, counted up from A, so two words with the same reading
    // and ids can still be told apart when paths are compared.
    entries.push_back(word(std::u16string(wordPrefix) + std::u16string(1, static_cast<char16_t>(u'A' + i)), ruby,
                           cid(rng), static_cast<float>(cost(rng))));
  }
  std::map<int, std::pair<float, std::map<int, float>>> costs;
  for (int left : {0, 1285, 1286, 1287, 1288}) {
    std::map<int, float> row;
    // Multiples of one half are exact in a float, so the random connection costs bring no rounding
    // of their own into the compared totals. They lie between -6 and -0.5, well above the -20 used
    // for ids not listed in the row.
    for (int right = 1285; right <= 1288; ++right) row[right] = static_cast<float>(cost(rng)) / 2;
    costs[left] = {-20, row};
  }
  writeFixtureDictionary(folder, entries, costs);
}

std::u16string randomReading(std::mt19937& rng, int length) {
  std::uniform_int_distribution<int> letter(0, 3);
  std::u16string reading;
  // Katakana lies 0x60 above hiragana: ア is U+30A2 and あ is U+3042. The dictionary readings are
  // katakana, while the text is typed in hiragana.
  for (int k = 0; k < length; ++k) reading.push_back(static_cast<char16_t>(kRandomAlphabet[static_cast<size_t>(letter(rng))] - 0x60));
  return reading;
}

TEST(Kana2KanjiTest, SearchFindsTheBestPathsOfEveryLattice) {
  // A fixed seed gives the same dictionaries and readings in every run. The generator is passed by
  // reference, so adding or moving a draw changes all the rounds after it.
  std::mt19937 rng(7);
  for (int round = 0; round < 12; ++round) {
    TempDir dir;
    writeRandomDictionary(dir.path(), rng, u"w");
    DicdataStore store(dir.path());
    auto state = store.prepareState();
    const std::u16string reading = randomReading(rng, 7);
    for (int nBest : {1, 3}) {
      const auto result = Kana2Kanji{store}.buildLattice(directText(reading), nBest, false, *state);
      // The end node keeps visiting order, so the totals are sorted before they are compared by
      // rank.
      std::vector<float> found = totals(result.result->prevs);
      std::sort(found.begin(), found.end(), std::greater<>());
      const auto all = bruteForce(result.lattice, 7, store);
      // The same paths, in the same order, as words registering themselves one by one.
      Lattice again = result.lattice;
      // The copied lattice shares its nodes with the first result, and these still hold that
      // search's links. Without the reset the reference search would add its own registrations to
      // them.
      again.resetForReuse();
      EXPECT_EQ(describe(referenceSearch(again, 7, nBest, store)), describe(result.result->prevs)) << "round " << round;
      // The shortcut value of a path is the value of its candidate.
      const Kana2Kanji converter{store};
      float best = -1e30f;
      for (const auto& p : result.result->prevs) {
        const float v = converter.makeCandidate(p->getCandidateData()).value;
        EXPECT_EQ(converter.candidateValue(*p), v);
        best = std::max(best, v);
      }
      EXPECT_EQ(converter.bestCandidate(*result.result)->value, best);
      ASSERT_GE(found.size(), std::min<size_t>(all.size(), static_cast<size_t>(nBest)));
      // Only the first nBest ranks are guaranteed. Each word drops its worse predecessors, so the
      // further paths at the end need not be the next best ones of the full enumeration.
      for (int i = 0; i < nBest && i < static_cast<int>(all.size()); ++i) {
        EXPECT_FLOAT_EQ(found[static_cast<size_t>(i)], all[static_cast<size_t>(i)]) << "round " << round << " rank " << i;
      }
    }
  }
}

std::vector<uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// The words of a path joined by "|", the start of the sentence left out.
std::string pathWords(const RegisteredNode& last) {
  std::string out;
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

TEST(Kana2KanjiTest, AdmissionFollowsTheConstraintAndRelaxesOnlyForOwnWords) {
  TempDir dir;
  writeFixtureDictionary(dir.path(), {}, {{10, {-1, {}}}, {0, {-1, {}}}});
  DicdataStore store(dir.path());
  auto state = store.prepareState();
  const Kana2Kanji converter{store};
  // Three characters of reading: abc | ab+c | ab+cd, and the learned word zz over the whole.
  auto makeLattice = [] {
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
  // For the bytes abcd with an end, abc and ab|c stop one byte short and are refused, while ab|cd
  // matches exactly. For abd, the three unlearned paths all differ at the third byte. In both
  // cases zz passes because learned words need to agree only with a fixed part, and there is none.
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
  // One lattice per case, since a search fills the nodes' predecessors; reusing it would let links
  // of the previous case count in the next.
  for (const Case& c : cases) {
    const auto result = converter.buildLatticeWithPrefixConstraint(directText(u"あいう"), 10, c.constraint, *state,
                                                                   makeLattice());
    EXPECT_EQ(endPaths(*result.result), c.expected) << c.name;
    for (const auto& p : result.result->prevs) {
      const std::string text = pathWords(*p);
      EXPECT_EQ(p->candidateUTF8Count, std::count_if(text.begin(), text.end(), [](char ch) { return ch != '|'; }))
          << c.name;
    }
  }
}

TEST(Kana2KanjiTest, UserDictionaryWordsAreRelaxedToo) {
  TempDir dir;
  writeFixtureDictionary(dir.path(), {}, {{10, {-1, {}}}, {0, {-1, {}}}});
  DicdataStore store(dir.path());
  auto state = store.prepareState();
  auto own = std::make_shared<LatticeNode>(
      DicdataElement(u"yy", u"アイ", 10, 10, 501, -3, 0, DicdataElementMetadata::isFromUserDictionary),
      LatticeRange::surface(0, 2));
  own->prevs.push_back(RegisteredNode::makeBOSNode());
  // With an end demanded after ab, an ordinary word yy would leave the end node empty.
  const auto result = Kana2Kanji{store}.buildLatticeWithPrefixConstraint(
      directText(u"あい"), 1, {bytesOf("ab"), true, false, {}}, *state, Lattice(2, 2, {{own}}));
  EXPECT_EQ(endPaths(*result.result), std::set<std::string>{"yy"});
}

// Without bytes and without an end the constrained search is the plain one: the same best path
// with one path kept, and the same paths in the same order with several.
TEST(Kana2KanjiTest, EmptyConstraintGivesThePlainResultOverRandomReadings) {
  std::mt19937 rng(11);
  for (int round = 0; round < 12; ++round) {
    TempDir dir;
    // The prefix 語 takes three bytes in UTF-8, so byte counts and character counts of the words
    // differ during the constrained search.
    writeRandomDictionary(dir.path(), rng, u"語");
    DicdataStore store(dir.path());
    auto state = store.prepareState();
    const Kana2Kanji converter{store};
    // The length runs through 1 to 7 and starts again: round 6 gives 7 characters and round 7
    // gives 1.
    const ComposingText text = directText(randomReading(rng, 1 + round % 7));

    const auto plain3 = converter.buildLattice(text, 3, false, *state);
    const auto constrained3 = converter.buildLatticeWithPrefixConstraint(text, 3, {}, *state);
    EXPECT_EQ(describe(constrained3.result->prevs), describe(plain3.result->prevs)) << "round " << round;

    const auto plain1 = converter.buildLattice(text, 1, false, *state);
    const auto constrained1 = converter.buildLatticeWithPrefixConstraint(text, 1, {}, *state);
    // The plain search hands every path on; the first of the highest total is the one kept.
    std::vector<RegisteredNodePtr> best;
    for (const auto& p : plain1.result->prevs) {
      // The strict comparison keeps the earlier of two equal totals, matching the tie rule of
      // registration. Without any path best stays empty, and the constrained result must then be
      // empty as well.
      if (best.empty() || p->totalValue > best[0]->totalValue) best = {p};
    }
    EXPECT_EQ(describe(constrained1.result->prevs), describe(best)) << "round " << round;
  }
}

TEST(Kana2KanjiTest, RomajiInputWithTypoVariantsSearchesBothIndexSpaces) {
  TempDir dir;
  // "li" is a slip for "ki": kaliga may mean カキガ.
  writeFixtureDictionary(dir.path(), {word(u"柿", u"カキ", 1285, -5), word(u"牡蠣", u"カキ", 1286, -6),
                                      word(u"蚊", u"カ", 1285, -4), word(u"課", u"カ", 1286, -4),
                                      word(u"蛾", u"ガ", 1285, -5), word(u"画", u"ガ", 1286, -5)},
                         {{0, {-2, {}}}, {1285, {-3, {{1286, -1}}}}, {1286, {-4, {}}}});
  DicdataStore store(dir.path());
  auto state = store.prepareState();
  ComposingText text;
  text.insertAtCursorPosition(u"kaliga", InputStyle::roman2kana());
  // The slip is typed as a small ぃ, so カキ cannot match the text as it stands; the words for it
  // have to come from a typo variant.
  ASSERT_EQ(text.convertTarget(), u"かぃが");
  const Kana2Kanji converter{store};
  for (int nBest : {1, 2, 10}) {
    const auto result = converter.buildLattice(text, nBest, true, *state);
    // A lookup's list goes whole to the slot of its first node, so input-ranged words may sit in
    // surface slots; they still end at input positions.
    bool inputRanged = false;
    for (const auto& array : result.lattice.elements()) {
      array.forEach([&](const LatticeNodePtr& node) { inputRanged = inputRanged || node->range.isInput(); });
    }
    EXPECT_TRUE(inputRanged) << "typo variants give words over input positions";
    ASSERT_FALSE(result.result->prevs.empty());
    Lattice again = result.lattice;
    again.resetForReuse();
    EXPECT_EQ(describe(referenceSearch(again, text, nBest, store)), describe(result.result->prevs)) << nBest;
    bool corrected = false;
    // 柿蛾 must appear even with one path kept per word, since the end node takes the paths of all
    // its last words. Before any cost of the correction, 柿 reaches 蛾 with -2 - 5 - 3 = -10 and 牡蠣
    // with -2 - 6 - 4 = -12, so 柿 is the predecessor that stays.
    for (const auto& path : result.result->getCandidateData()) corrected = corrected || converter.makeCandidate(path).text == u"柿蛾";
    EXPECT_TRUE(corrected) << "a path through the corrected reading";
  }
}

}  // namespace
}  // namespace kanakanji
