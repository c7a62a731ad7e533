/*
 * Checks normalisation, locale-independent casing, category tests and trimming against characters
 * from inside and outside ASCII.
 */
#include "core/support/Unicode.h"

#include <gtest/gtest.h>

namespace vastrel {
namespace {

TEST(Unicode, NormalisesAndMapsCaseInvariantly) {
  EXPECT_EQ(Nfd(u"が"), u"か\u3099");
  EXPECT_EQ(Nfc(u"か\u3099"), u"が");
  EXPECT_EQ(Nfkc(u"ＵＳＢ"), u"USB");
  // One letter becomes two, which a one-to-one mapping could not give.
  EXPECT_EQ(ToUpperInvariant(u"straße"), u"STRASSE");
  EXPECT_EQ(ToLowerInvariant(u"İ"), u"i\u0307");  // root locale, not Turkish
}

TEST(Unicode, Categories) {
  EXPECT_TRUE(IsCombiningMark(0x0301));
  EXPECT_TRUE(IsCombiningMark(0x20DD));  // enclosing
  EXPECT_FALSE(IsCombiningMark(U'a'));
  EXPECT_TRUE(IsDecimalDigit(U'１'));
  EXPECT_TRUE(IsLetter(U'あ'));
  EXPECT_TRUE(IsWhiteSpace(0x3000));
  EXPECT_TRUE(IsPunctuation(U'。'));
}

TEST(Unicode, TrimWhiteSpaceTakesAnyWhiteSpaceAtEitherEnd) {
  // The no-break space counts as white space too, and the inner double space stays.
  EXPECT_EQ(TrimWhiteSpace(u" \t\r\n\u3000word  list\u00A0\n"), u"word  list");
  EXPECT_EQ(TrimWhiteSpace(u"\u3000 \t"), u"");
  EXPECT_EQ(TrimWhiteSpace(u""), u"");
}

}  // namespace
}  // namespace vastrel
