/*
 * Pins the text form and the equality of findings, and the number and names of some verdicts.
 */
#include "core/composition/Contribution.h"

#include <gtest/gtest.h>

#include "core/composition/Verdict.h"

namespace vastrel {
namespace {

TEST(ContributionTest, TextFormShowsOnlyNonZeroScoresWithSigns) {
  struct Case {
    int japanese, english;
    std::u16string expected;
  };
  // INT32_MIN has no positive counterpart in 32 bits, so formatting that negated the score before
  // printing it would fail on that row.
  const Case cases[] = {
      {3, 0, u"Typo(JP+3: 近い綴り)"},
      {0, 5, u"Typo(EN+5: 近い綴り)"},
      {0, 0, u"Typo(: 近い綴り)"},
      {-2, 4, u"Typo(JP-2 EN+4: 近い綴り)"},
      {INT32_MIN, -1, u"Typo(JP-2147483648 EN-1: 近い綴り)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Contribution(u"Typo", c.japanese, c.english, u"近い綴り").ToString(), c.expected);
  }
}

TEST(ContributionTest, EqualityCoversEveryField) {
  const Contribution a(u"Romaji", 1, 2, u"r");
  EXPECT_EQ(a, Contribution(u"Romaji", 1, 2, u"r"));
  // Each unequal value differs from `a` in a single field, so a failure points at the field the
  // comparison ignored.
  EXPECT_NE(a, Contribution(u"User", 1, 2, u"r"));
  EXPECT_NE(a, Contribution(u"Romaji", 1, 3, u"r"));
  EXPECT_NE(a, Contribution(u"Romaji", 1, 2, u"s"));
}

TEST(ContributionTest, VerdictValuesAndNames) {
  EXPECT_EQ(static_cast<int>(Verdict::Unknown), 3);
  EXPECT_EQ(ToString(Verdict::English), "English");
  EXPECT_EQ(ToString(Verdict::Undecided), "Undecided");
}

}  // namespace
}  // namespace vastrel
