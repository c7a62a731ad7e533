/*
 * Checks the regex wrapper's offsets, anchoring, groups, whole-subject matching and bounded
 * matching through small patterns with known answers.
 */
#include "core/support/Regex.h"

#include <gtest/gtest.h>

namespace vastrel {
namespace {

TEST(Regex, OffsetsAreUtf16Units) {
  Regex re(u"abc");
  auto m = re.Find(u"日本abc");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->start(), 2u);
  EXPECT_EQ(m->end(), 5u);
}

TEST(Regex, AnchoredFindActsLikeStartOfScan) {
  Regex re(u"gpt-[0-9][0-9a-z.]*", Regex::kIgnoreCase);
  EXPECT_TRUE(re.Find(u"use GPT-4o now", 4, true));
  // A match exists further on, at 4, but anchoring refuses to scan forward from 0.
  EXPECT_FALSE(re.Find(u"use GPT-4o now", 0, true));
}

TEST(Regex, NamedGroupsAndBackreferences) {
  Regex re(u"(?<a>[0-9]+)(?<op>かける|わる)(?<b>[0-9]+)");
  auto m = re.Find(u"3かける4");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->named(u"op"), u"かける");
  EXPECT_EQ(m->named(u"b"), u"4");
  Regex date(u"^\\d{4}([/-])\\d{1,2}\\1\\d{1,2}$");
  EXPECT_TRUE(date.IsMatch(u"2024/1/15"));
  EXPECT_FALSE(date.IsMatch(u"2024/1-15"));
}

TEST(Regex, FullMatchNeedsTheWholeSubject) {
  Regex re(u"a|ab");
  // The first alternative takes only "a", so a full match has to go on to the second one.
  EXPECT_TRUE(re.FullMatch(u"ab"));
  EXPECT_FALSE(re.FullMatch(u"abc"));
}

TEST(Regex, HostileInputStopsInsteadOfHanging) {
  Regex re(u"(a+)+$");
  // Nested repeats can split 5000 letters in exponentially many ways, and the closing "!" makes
  // each of them fail at "$".
  std::u16string subject(5000, u'a');
  subject += u'!';
  EXPECT_FALSE(re.Find(subject));
}

TEST(Regex, LoneSurrogatesDoNotBreakMatching) {
  Regex re(u"x");
  std::u16string s = u"a";
  s += char16_t(0xD800);
  s += u"x";
  auto m = re.Find(s);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->start(), 2u);
}

TEST(Regex, BadPatternThrows) { EXPECT_THROW(Regex(u"(unclosed"), std::invalid_argument); }

}  // namespace
}  // namespace vastrel
