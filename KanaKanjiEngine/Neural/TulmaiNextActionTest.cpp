/*
 * Checks the mapping from verdicts to next steps with hand-built candidates and constraints,
 * without running a model. One table drives decideNextAction through passing, failing, growing,
 * diverging and repeating verdicts, and compares both the returned action and the constraint left
 * behind in place. Separate tests cover the separator search and the constraint fields that an
 * update must not touch. The candidate lists are shared between cases, so reordering one shifts
 * the expected retry indices.
 */
#include "KanaKanjiEngine/Neural/TulmaiNextAction.h"

#include <gtest/gtest.h>

#include "ConverterUtils/TextEncoding.h"

namespace kanakanji {
namespace tulmai_next_action_test {
namespace {

using Kind = TulmaiNextAction::Kind;
using Verdict = CandidateEvaluationResult;

std::vector<uint8_t> bytes(std::u16string_view text) {
  const std::string s = toUtf8(text);
  return {s.begin(), s.end()};
}

// The text followed by the alignment separator.
std::vector<uint8_t> ending(std::u16string_view text) { return bytes(std::u16string(text) + u"\uEE08"); }

// Each candidate gets exactly one dictionary element, and the metadata goes on that element
// because that is where the check for learned and user words looks. By default it carries neither
// mark.
Candidate candidate(std::u16string text, DicdataElementMetadata metadata = {}) {
  std::vector<DicdataElement> data{DicdataElement(text, u"ヨミ", 10, 501, -5, 0, metadata)};
  return Candidate(text, -10, ComposingCount::inputCount(1), 501, std::move(data), {}, true, true);
}

// Compares equal to a result only if no fixed prefix was set, since that field is left at nullopt.
PrefixConstraint constraintOf(std::u16string_view text, bool hasEOS = false, bool ignore = false) {
  return PrefixConstraint{bytes(text), hasEOS, ignore, std::nullopt};
}

TEST(TulmaiNextActionTest, TextBeforeAlignmentSeparator) {
  EXPECT_EQ(textBeforeAlignmentSeparator(bytes(u"東京")), std::nullopt);
  EXPECT_EQ(textBeforeAlignmentSeparator(ending(u"東京")), bytes(u"東京"));
  // Nothing before the separator is still a found separator, so an empty vector is expected rather
  // than nullopt.
  EXPECT_EQ(textBeforeAlignmentSeparator(ending(u"")), std::vector<uint8_t>{});
  EXPECT_EQ(textBeforeAlignmentSeparator(bytes(u"東\uEE08京\uEE08")), bytes(u"東"));
  // Two of the separator's three bytes must not count as a match.
  EXPECT_EQ(textBeforeAlignmentSeparator({0xEE, 0xB8}), std::nullopt);
}

TEST(TulmaiNextActionTest, VerdictsMapOntoActionsAndConstraints) {
  // For the prefix 東京か, index 1 is the one usable match besides the judged entry: index 3 spells
  // its last kana with a combining mark and is skipped, and the precomposed が at index 4 has
  // different bytes.
  const std::vector<Candidate> list{candidate(u"東京"), candidate(u"東京から"), candidate(u"凍京"),
                                    candidate(u"東京か\u3099"), candidate(u"東京が")};
  // Only the first entry is marked as learned. Index 1 has the same text without the mark, so
  // after relaxing, a retry can land on the same spelling built from other words.
  const std::vector<Candidate> learned{candidate(u"東京", DicdataElementMetadata::isLearned), candidate(u"東京"),
                                       candidate(u"凍京")};
  // The combining spelling stands before the usable match, so a scan that failed to skip it would
  // return 1 instead of 2.
  const std::vector<Candidate> marked{candidate(u"東京"), candidate(u"東京か\u3099"), candidate(u"東京から")};
  const std::vector<Verdict::AlternativeConstraint> alternatives{{0.4f, bytes(u"凍")}};
  // One row per situation. The constraint is checked in both places because the loop's copy and
  // the returned one can differ: giving up keeps the first and returns an empty second.
  struct Case {
    const char* name;
    Verdict verdict;
    int judged;
    const std::vector<Candidate>* candidates;
    PrefixConstraint before;
    Kind kind;
    int retryIndex;              // retry
    PrefixConstraint after;      // the loop's constraint afterwards
    PrefixConstraint returned;   // returnResult
    bool satisfied;
  };
  // An example trace: 東京 with a separator against an open 東京 has equal bytes but a different end
  // flag, so it is no repeat. The bytes also count as growing, the flag becomes true, and the scan
  // from judged index 2 finds the exact match at 0.
  const Case cases[] = {
      {"pass keeps the constraint and hands on alternatives", Verdict::pass(-1, alternatives), 0, &list,
       constraintOf(u"東"), Kind::returnResult, -1, constraintOf(u"東"), constraintOf(u"東"), true},
      {"pass without alternatives", Verdict::pass(-1, {}), 0, &list, constraintOf(u""), Kind::returnResult, -1,
       constraintOf(u""), constraintOf(u""), true},
      {"error stops unsatisfied", Verdict::error(), 0, &list, constraintOf(u"東"), Kind::returnResult, -1,
       constraintOf(u"東"), constraintOf(u"東"), false},
      {"growing constraint retries the first other match", Verdict::fixRequired(bytes(u"東京か")), 0, &list,
       constraintOf(u"東"), Kind::retry, 1, constraintOf(u"東京か"), {}, false},
      {"growing constraint skips combining sound marks", Verdict::fixRequired(bytes(u"東京か")), 0, &marked,
       constraintOf(u""), Kind::retry, 2, constraintOf(u"東京か"), {}, false},
      {"growing constraint without a match converts again", Verdict::fixRequired(bytes(u"東西")), 0, &list,
       constraintOf(u"東"), Kind::continueSearch, -1, constraintOf(u"東西"), {}, false},
      {"separator ends the text: only an exact match", Verdict::fixRequired(ending(u"東京")), 1, &list,
       constraintOf(u""), Kind::retry, 0, constraintOf(u"東京", true), {}, false},
      {"diverging constraint replaces and converts again, never retries", Verdict::fixRequired(bytes(u"凍京")), 0,
       &list, constraintOf(u"東京"), Kind::continueSearch, -1, constraintOf(u"凍京"), {}, false},
      {"shorter constraint replaces and converts again", Verdict::fixRequired(bytes(u"東")), 1, &list,
       constraintOf(u"東京"), Kind::continueSearch, -1, constraintOf(u"東"), {}, false},
      {"whole result always ends the text", Verdict::wholeResult(u"凍京"), 0, &list, constraintOf(u"凍"),
       Kind::retry, 2, constraintOf(u"凍京", true), {}, false},
      {"repeat without own words gives up", Verdict::fixRequired(bytes(u"東京")), 0, &list, constraintOf(u"東京"),
       Kind::returnResult, -1, constraintOf(u"東京"), PrefixConstraint{}, false},
      {"separator repeats only an ending constraint", Verdict::fixRequired(ending(u"東京")), 2, &list,
       constraintOf(u"東京"), Kind::retry, 0, constraintOf(u"東京", true), {}, false},
      {"separator on an ending constraint repeats it", Verdict::fixRequired(ending(u"東京")), 0, &list,
       constraintOf(u"東京", true), Kind::returnResult, -1, constraintOf(u"東京", true), PrefixConstraint{}, false},
      {"whole result repeats an ending constraint", Verdict::wholeResult(u"東京"), 0, &list,
       constraintOf(u"東京", true), Kind::returnResult, -1, constraintOf(u"東京", true), PrefixConstraint{}, false},
      {"repeat on a learned word relaxes once and retries", Verdict::fixRequired(bytes(u"東京")), 0, &learned,
       constraintOf(u"東京"), Kind::retry, 1, constraintOf(u"東京", false, true), {}, false},
      {"repeat on a learned word after relaxing gives up", Verdict::fixRequired(bytes(u"東京")), 0, &learned,
       constraintOf(u"東京", false, true), Kind::returnResult, -1, constraintOf(u"東京", false, true),
       PrefixConstraint{}, false},
  };
  for (const Case& c : cases) {
    // decideNextAction writes to its constraint, so each case works on a copy of the const row.
    PrefixConstraint constraint = c.before;
    const TulmaiNextAction action = decideNextAction(c.verdict, c.judged, *c.candidates, constraint);
    EXPECT_EQ(action.kind, c.kind) << c.name;
    EXPECT_EQ(constraint, c.after) << c.name;
    // Other kinds do not set the index, so it is compared for retries alone.
    if (c.kind == Kind::retry) {
      EXPECT_EQ(action.candidateIndex, c.retryIndex) << c.name;
      EXPECT_NE(action.candidateIndex, c.judged) << c.name;
    }
    if (c.kind == Kind::returnResult) {
      EXPECT_EQ(action.constraint, c.returned) << c.name;
      EXPECT_EQ(action.satisfied, c.satisfied) << c.name;
      // Alternatives may come back from a pass only; an error or a give-up has to return none.
      EXPECT_EQ(action.alternativeConstraints,
                c.verdict.kind == Verdict::Kind::pass ? c.verdict.alternativeConstraints
                                                      : std::vector<Verdict::AlternativeConstraint>{})
          << c.name;
    }
  }
}

// Guards against replacing the whole constraint object when its text grows, which would silently
// drop the fixed prefix and the relaxation flag.
TEST(TulmaiNextActionTest, GrowingConstraintKeepsTheFixedPrefixAndRelaxation) {
  const std::vector<Candidate> list{candidate(u"今日は"), candidate(u"今日わ")};
  PrefixConstraint constraint{bytes(u"今日"), false, true, PrefixConstraint::FixedPrefix{6, 3}};
  // 今日 (6 bytes) grows to 今日わ (9 bytes). The judged 今日は differs in its last kana, so the scan
  // moves on to index 1.
  const TulmaiNextAction action = decideNextAction(Verdict::fixRequired(bytes(u"今日わ")), 0, list, constraint);
  EXPECT_EQ(action.kind, Kind::retry);
  EXPECT_EQ(action.candidateIndex, 1);
  EXPECT_EQ(constraint, (PrefixConstraint{bytes(u"今日わ"), false, true, PrefixConstraint::FixedPrefix{6, 3}}));
}

}  // namespace
}  // namespace tulmai_next_action_test
}  // namespace kanakanji
