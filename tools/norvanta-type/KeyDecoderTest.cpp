/*
 * Feeds raw terminal bytes to decodeKeys and checks both the keys that come out and the bytes left
 * in the pending buffer. The buffer is carried from one call to the next in the tests of split
 * input, as a caller reading a terminal in pieces would do. The flush argument matters for a lone
 * escape, which is otherwise held back as the possible start of a sequence.
 */
#include "KeyDecoder.h"

#include <gtest/gtest.h>

namespace norvanta_type {
namespace {

struct Case {
  const char* bytes;
  uint16_t keyCode;
  std::u16string characters;
  std::u16string ignoring;
  uint32_t flags;
};

// The modifier parameter in a sequence is one more than its bit mask: in "[1;2D" 2 - 1 = 1 is
// Shift, in "[1;5A" 5 - 1 = 4 is Control. For shifted characters the second string holds the
// unshifted key, so "!" is paired with "1".
TEST(KeyDecoderTest, TerminalBytesBecomeMacKeys) {
  const std::vector<Case> cases = {
      {"a", 0, u"a", u"a", 0},
      {"A", 0, u"A", u"a", platform::kShiftFlag},
      {";", 41, u";", u";", 0},
      {"!", 18, u"!", u"1", platform::kShiftFlag},
      {" ", 49, u" ", u" ", 0},
      {"\r", 36, u"\r", u"\r", 0},
      {"\x7f", 51, u"\x7f", u"\x7f", 0},
      {"\x01", 0, u"\x01", u"a", platform::kControlFlag},
      {"\x1b[D", 123, u"\uF702", u"\uF702", platform::kFunctionFlag},
      {"\x1b[3~", 117, u"\uF728", u"\uF728", platform::kFunctionFlag},
      {"\x1bOQ", 41, u";", u";", platform::kControlFlag},
      {"\x1bOR", 104, u"", u"", 0},
      {"\x1bOS", 102, u"", u"", 0},
      {"あ", 10, u"あ", u"あ", 0},
      // Modified keys: the key with its modifiers (Shift+Left and Shift+Right resize a clause).
      {"\x1b[1;2D", 123, u"\uF702", u"\uF702", platform::kFunctionFlag | platform::kShiftFlag},
      {"\x1b[1;2C", 124, u"\uF703", u"\uF703", platform::kFunctionFlag | platform::kShiftFlag},
      {"\x1b[1;5A", 126, u"\uF700", u"\uF700", platform::kFunctionFlag | platform::kControlFlag},
      {"\x1b[3;2~", 117, u"\uF728", u"\uF728", platform::kFunctionFlag | platform::kShiftFlag},
      {"\x1b[Z", 48, u"\t", u"\t", platform::kShiftFlag},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    std::string pending = c.bytes;
    const auto keys = decodeKeys(pending, false);
    // Asserted, not expected, because the lines below index keys[0].
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(keys[0].event.keyCode, c.keyCode);
    EXPECT_EQ(keys[0].event.characters, c.characters);
    EXPECT_EQ(keys[0].event.charactersIgnoringModifiers, c.ignoring);
    // Compares the whole mask, so an extra flag fails as well as a missing one.
    EXPECT_EQ(keys[0].event.modifierFlags, c.flags);
  }
}

// Sequences this client has no key for are dropped whole: none of their bytes is typed.
TEST(KeyDecoderTest, UnknownSequencesTypeNothing) {
  // The literal before "a" is split because a hex escape would otherwise take the letter as
  // another digit.
  for (const char* bytes : {"\x1b[24~", "\x1b[1;2P", "\x1b[200~", "\x1b[<0;10;5M", "\x1b[?1;2c", "\x1bOX",
                            "\x1b" "a", "\x1b\xe3\x81\x82"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(bytes)));
    // The trailing "x" shows where each sequence ends: taking too few bytes would give extra keys,
    // taking too many would lose the "x".
    std::string pending = std::string(bytes) + "x";
    const auto keys = decodeKeys(pending, false);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys.back().event.characters, u"x");
    EXPECT_TRUE(pending.empty());
  }
}

TEST(KeyDecoderTest, IncompleteInputWaitsForTheRest) {
  std::string pending = "ab\x1b[";
  EXPECT_EQ(decodeKeys(pending, false).size(), 2u);
  EXPECT_EQ(pending, "\x1b[");
  pending += "A";
  auto keys = decodeKeys(pending, false);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].event.keyCode, 126);
  // Also with its parameters cut anywhere.
  pending = "\x1b[1;";
  EXPECT_TRUE(decodeKeys(pending, false).empty());
  pending += "2D";
  keys = decodeKeys(pending, false);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].event.modifierFlags, platform::kFunctionFlag | platform::kShiftFlag);
  // A half character stays too.
  pending = "\xe3\x81";
  // 0xE3 announces three bytes and only two are here, so both stay.
  EXPECT_TRUE(decodeKeys(pending, false).empty());
  EXPECT_EQ(pending.size(), 2u);
}

TEST(KeyDecoderTest, ALoneEscapeIsTheEscapeKeyOnceNothingFollows) {
  std::string pending = "\x1b";
  EXPECT_TRUE(decodeKeys(pending, false).empty());
  auto keys = decodeKeys(pending, true);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].event.keyCode, 53);
  // Escape pressed twice, then nothing.
  pending = "\x1b\x1b";
  // The first escape is decoded because another follows it; the second has nothing after it and
  // needs the flush.
  keys = decodeKeys(pending, true);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[1].event.keyCode, 53);
}

TEST(KeyDecoderTest, F5AsksForTheMenu) {
  std::string pending = "\x1b[15~a";
  auto keys = decodeKeys(pending, false);
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].kind, DecodedKey::Kind::menu);
  EXPECT_EQ(keys[1].event.keyCode, 0);
}

TEST(KeyDecoderTest, ControlDQuits) {
  std::string pending = "x\x04y";
  auto keys = decodeKeys(pending, false);
  // Decoding goes on past the quit, which keeps its place between the keys for "x" and "y".
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[1].kind, DecodedKey::Kind::quit);
}

}  // namespace
}  // namespace norvanta_type
