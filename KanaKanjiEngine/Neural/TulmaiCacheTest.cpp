/*
 * Tests how the session cache turns the last result and an accepted candidate into the constraint
 * for the next conversion. Small helpers build words, candidates, typed input and constraints, and
 * two tables then run startingConstraint over changed inputs, without and with an accepted prefix.
 * The last two tests cover the equality and hash of constraints and which fields the copying
 * methods replace. Constraints are compared whole, so flags and fixed prefix count as much as the
 * bytes.
 */
#include "KanaKanjiEngine/Neural/TulmaiCache.h"

#include <gtest/gtest.h>

#include "ConverterUtils/TextEncoding.h"

namespace kanakanji {
namespace tulmai_cache_test {
namespace {

std::vector<uint8_t> bytes(std::u16string_view text) {
  const std::string s = toUtf8(text);
  return {s.begin(), s.end()};
}

// The numbers are the same for every element, because the constraint is built from the word and
// the reading alone.
DicdataElement word(std::u16string w, std::u16string ruby) {
  return DicdataElement(std::move(w), std::move(ruby), 10, 501, -5, 0, DicdataElementMetadata{});
}

// The text is joined from the words before data is moved away. The composing count stays 1
// whatever the words are, so it does not describe the reading's length.
Candidate candidateOf(std::vector<DicdataElement> data) {
  std::u16string text;
  for (const auto& e : data) text += e.word;
  return Candidate(text, -10, ComposingCount::inputCount(1), 501, std::move(data), {}, true, true);
}

// Direct style keeps the kana as typed, so the convert target equals the text passed in.
ComposingText typed(std::u16string_view text) {
  ComposingText t;
  t.insertAtCursorPosition(text, InputStyle::direct());
  return t;
}

// Leaving out the second argument means no fixed prefix, which differs from one of length zero.
PrefixConstraint constraintOf(std::u16string_view text, std::optional<PrefixConstraint::FixedPrefix> fixed = {}) {
  return PrefixConstraint{bytes(text), false, false, fixed};
}

TEST(TulmaiCacheTest, StartingConstraintFollowsTheSettledWordsThatStillMatchTheInput) {
  const Candidate tokyoKara = candidateOf({word(u"東京", u"トウキョウ"), word(u"から", u"カラ")});
  const Candidate kyotoKara = candidateOf({word(u"京都", u"キョウト"), word(u"から", u"カラ")});
  struct Case {
    const char* name;
    std::optional<Candidate> satisfying;
    std::u16string oldInput;
    PrefixConstraint oldConstraint;
    std::u16string newTarget;
    PrefixConstraint expected;
  };
  // Both flags are set here while each expected constraint has them false, so a flag carried over
  // would fail the comparison.
  PrefixConstraint oldWithFlags = constraintOf(u"東");
  oldWithFlags.hasEOS = true;
  oldWithFlags.ignoreMemoryAndUserDictionary = true;
  // In the first case the input becomes トウキョウカライク; トウキョウ and カラ match one after the other and the
  // rest, イク, adds nothing. In the third, neither reading leads オオサカ, so the constraint is empty
  // even though a candidate exists.
  const Case cases[] = {
      {"every word still matches", tokyoKara, u"", {}, u"とうきょうからいく", constraintOf(u"東京から")},
      // The first word's reading is gone; the second one now leads and is kept alone.
      {"non-matching word is skipped", kyotoKara, u"", {}, u"からいく", constraintOf(u"から")},
      {"nothing matches", tokyoKara, u"", {}, u"おおさか", constraintOf(u"")},
      {"no candidate, input grew: old bytes kept, flags dropped", std::nullopt, u"とう", oldWithFlags, u"とうきょう",
       constraintOf(u"東")},
      {"no candidate, input changed: unconstrained", std::nullopt, u"とう", oldWithFlags, u"きょう", constraintOf(u"")},
  };
  for (const Case& c : cases) {
    TulmaiCache cache;
    cache.satisfyingCandidate = c.satisfying;
    // The old input is empty in the cases with a candidate. Every target starts with an empty
    // text, but that branch is not reached while a candidate is set.
    cache.inputData = typed(c.oldInput);
    cache.prefixConstraint = c.oldConstraint;
    EXPECT_EQ(cache.startingConstraint(c.newTarget), c.expected) << c.name;
  }
}

TEST(TulmaiCacheTest, AnAcceptedCandidateBecomesTheFixedPrefixWhileTheInputStartsWithItsReading) {
  const Candidate accepted = candidateOf({word(u"今日", u"キョウ")});
  // 今日 takes 6 bytes, three for each kanji, and キョウ counts 3 characters because the small ョ is one
  // of its own.
  const PrefixConstraint::FixedPrefix fixed{6, 3};
  struct Case {
    const char* name;
    std::optional<Candidate> satisfying;
    std::u16string newTarget;
    bool prefixValid;
    PrefixConstraint expected;
  };
  // 今日は is 9 bytes, of which the first 6 are fixed. 京は does not begin with those bytes and is
  // given up whole, は included. For the input は the reading キョウ no longer leads, so the settled
  // word alone decides and no fixed prefix is set.
  const Case cases[] = {
      {"settled bytes begin with it: kept", candidateOf({word(u"今日", u"キョウ"), word(u"は", u"ハ")}), u"きょうは",
       true, constraintOf(u"今日は", fixed)},
      {"settled bytes differ: replaced by its words", candidateOf({word(u"京", u"キョウ"), word(u"は", u"ハ")}),
       u"きょうは", true, constraintOf(u"今日", fixed)},
      {"reading no longer at the front: dropped", candidateOf({word(u"は", u"ハ")}), u"は", false,
       constraintOf(u"は")},
  };
  for (const Case& c : cases) {
    TulmaiCache cache = TulmaiCache{}.acceptingCandidate(accepted);
    // acceptingCandidate has also set the settled candidate, so the case's own must be put in
    // afterwards for the two to differ.
    cache.satisfyingCandidate = c.satisfying;
    EXPECT_EQ(cache.validPrefixCandidate(c.newTarget).has_value(), c.prefixValid) << c.name;
    EXPECT_EQ(cache.startingConstraint(c.newTarget), c.expected) << c.name;
  }
}

TEST(TulmaiCacheTest, AnAbsentAndAnEmptyFixedPrefixAreDifferentConstraints) {
  const PrefixConstraint absent = constraintOf(u"a");
  const PrefixConstraint empty = constraintOf(u"a", PrefixConstraint::FixedPrefix{0, 0});
  EXPECT_NE(absent, empty);
  // The hash must take in whether a prefix is present, not just its two numbers, which are both
  // zero here.
  EXPECT_NE(absent.hash(), empty.hash());
  EXPECT_EQ(empty, constraintOf(u"a", PrefixConstraint::FixedPrefix{0, 0}));
  EXPECT_EQ(empty.hash(), constraintOf(u"a", PrefixConstraint::FixedPrefix{0, 0}).hash());
}

TEST(TulmaiCacheTest, AcceptanceAndResolvedResultsReplaceOnlyTheirFields) {
  const Candidate accepted = candidateOf({word(u"今日", u"キョウ")});
  const Candidate resolved = candidateOf({word(u"今日", u"キョウ"), word(u"は", u"ハ")});
  TulmaiCache cache;
  cache.prefixConstraint = constraintOf(u"今");
  cache.inputData = typed(u"きょ");
  // An empty lattice will do, since the test looks only at whether one is present. It is set along
  // with its input, as the two belong together.
  cache.cachedLattice = Lattice();
  cache.cachedLatticeInputData = typed(u"きょ");

  const TulmaiCache afterAccept = cache.acceptingCandidate(accepted);
  EXPECT_EQ(afterAccept.prefixConstraint, cache.prefixConstraint);
  EXPECT_EQ(afterAccept.inputData.convertTarget(), u"きょ");
  for (const auto* c : {&afterAccept.satisfyingCandidate, &afterAccept.evaluatedSatisfyingCandidate,
                        &afterAccept.prefixCandidate}) {
    ASSERT_TRUE(c->has_value());
    EXPECT_EQ((*c)->text, u"今日");
  }
  EXPECT_TRUE(afterAccept.cachedLattice.has_value());

  const TulmaiCache fresh = TulmaiCache::afterFirstAcceptance(accepted, typed(u"きょう"));
  EXPECT_EQ(fresh.prefixConstraint, PrefixConstraint{});
  EXPECT_EQ(fresh.inputData.convertTarget(), u"きょう");
  // The first acceptance has no earlier cache to copy from, so there is no lattice to reuse and
  // the constraint is the default one.
  EXPECT_FALSE(fresh.cachedLattice.has_value());
  ASSERT_TRUE(fresh.prefixCandidate.has_value());

  // キョウハ still starts with the accepted キョウ and アシタ does not, so only the first target keeps the
  // prefix. The constraint and the candidate are stored as given in both rounds, without a check
  // against the new input.
  for (const auto& [target, keepsPrefix] : {std::pair{u"きょうは", true}, std::pair{u"あした", false}}) {
    const TulmaiCache replaced = afterAccept.replacingResult(typed(target), constraintOf(u"今日は"), resolved);
    EXPECT_EQ(replaced.prefixConstraint, constraintOf(u"今日は"));
    EXPECT_EQ(replaced.satisfyingCandidate->text, u"今日は");
    EXPECT_EQ(replaced.evaluatedSatisfyingCandidate->text, u"今日は");
    EXPECT_EQ(replaced.prefixCandidate.has_value(), keepsPrefix) << toUtf8(target);
    EXPECT_EQ(replaced.inputData.convertTarget(), target);
    EXPECT_TRUE(replaced.cachedLattice.has_value());
    EXPECT_TRUE(replaced.cachedLatticeInputData.has_value());
  }
}

}  // namespace
}  // namespace tulmai_cache_test
}  // namespace kanakanji
