// The token shapes alone, at their edges: what makes a hash, an ordinal or nested calls, and
// the nearest shapes a Japanese part glued to a number or a bracket gives.
#include <gtest/gtest.h>

#include "core/composition/CompositionDetector.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

struct ShapeCase {
  const char16_t* core;
  bool expected;
};

TEST(CompositionDetectorTokenWords, HexDigitStringsNeedLettersBetweenDigitsTwice) {
  for (const auto& c : std::initializer_list<ShapeCase>{
           {u"2ae0a9cb82", true}, {u"0a1b2c", true}, {u"9F86D0818CF7", true},
           {u"100de200", false},  // one run of letters: a Japanese part between numbers
           {u"2ae0a", false},     // too short
           {u"deadbeef", false},  // no digit
           {u"3fA9c0", false},    // mixed case
           {u"2ag0a9", false},    // no hex letter
       })
    EXPECT_EQ(CompositionDetector::IsHexDigitString(c.core), c.expected) << ToUtf8(c.core);
}

TEST(CompositionDetectorTokenWords, OrdinalsTakeTheEndingOfTheirNumber) {
  for (const auto& c : std::initializer_list<ShapeCase>{
           {u"1st", true}, {u"2nd", true}, {u"3rd", true}, {u"4th", true}, {u"11th", true}, {u"12th", true},
           {u"13th", true}, {u"21st", true}, {u"102nd", true},
           {u"12nd", false}, {u"2st", false}, {u"2nen", false}, {u"2n", false}, {u"nd", false},
       })
    EXPECT_EQ(CompositionDetector::IsOrdinalNumber(c.core), c.expected) << ToUtf8(c.core);
}

TEST(CompositionDetectorTokenWords, NestedCallsAreTwoNamesDeepWithEveryBracketClosed) {
  for (const auto& c : std::initializer_list<ShapeCase>{
           {u"gcm(aes(x))", true}, {u"rfc4106(gcm(aes))", true}, {u"f(g())", true}, {u"a(b(c(d)))", true},
           {u"gcm(aes)", false},      // one deep: the bracketed-part rules decide
           {u"gcm(aes(x)", false},    // a bracket left open
           {u"(gcm(aes))", false},    // no name before the first bracket
           {u"f(g(a b))", false},     // an argument of words
           {u"f(g(x)))", false},      // one bracket too many
       })
    EXPECT_EQ(CompositionDetector::IsNestedCall(c.core), c.expected) << ToUtf8(c.core);
}

}  // namespace
}  // namespace vastrel
