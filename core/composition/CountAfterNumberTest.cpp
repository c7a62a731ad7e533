/*
 * Checks when a number at the end of the text counts the word after it, and which words are then
 * taken as a unit or a counter.
 */
#include "core/composition/CountAfterNumber.h"

#include <gtest/gtest.h>

#include "core/support/Utf.h"

namespace vastrel {
namespace {

TEST(CountAfterNumber, ANumberCountsOnlyWhenItStandsAlone) {
  // The space is required, so "30" fails. In "x86 " the digits stop at an ASCII letter, which
  // refuses the number, while the kana before "やく30 " is at or above 0x80 and allowed. "1.2. "
  // fails because its run ends in a dot.
  const struct {
    const char16_t* Text;
    bool Number;
  } cases[] = {
      {u"30 ", true},          {u"やく30 ", true},   {u"2.5 ", true},  {u"(10 ", true},
      {u"see 2 ", true},       {u"x86 ", false},     {u"ext4 ", false}, {u"v2 ", false},
      {u"debian-12 ", false},  {u"30", false},       {u"1.2. ", false}, {u". ", false},
      {u"", false},            {u"これ ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(CountAfterNumber::EndsWithNumber(c.Text), c.Number) << ToUtf8(c.Text);
}

TEST(CountAfterNumber, UnitsStayLettersAndCountersKeepKanaOutsideEnglishSentences) {
  EXPECT_TRUE(CountAfterNumber::IsUnit(u"min"));
  EXPECT_FALSE(CountAfterNumber::IsUnit(u"fun"));
  // Whole words are compared, so a listed word with more letters after it does not match.
  EXPECT_FALSE(CountAfterNumber::IsUnit(u"minna"));
  for (const char16_t* counter : {u"fun", u"pun", u"ban", u"man", u"ten", u"ken"}) {
    EXPECT_TRUE(CountAfterNumber::IsCounter(counter, false)) << ToUtf8(counter);
    EXPECT_FALSE(CountAfterNumber::IsCounter(counter, true)) << ToUtf8(counter);
  }
  EXPECT_FALSE(CountAfterNumber::IsCounter(u"min", false));
  EXPECT_FALSE(CountAfterNumber::IsCounter(u"funny", false));
}

}  // namespace
}  // namespace vastrel
