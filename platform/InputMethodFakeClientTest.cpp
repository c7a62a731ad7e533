/*
 * Checks the fake client's editing rules against exact documents and caret positions. A table runs
 * insertText through combinations of selection, marked text and replacement range, and separate
 * tests cover marked text, substrings and backspace. Marked text is set up through setMarkedText
 * itself, so the insertion cases depend on that method working too.
 */
#include "platform/InputMethodFakeClient.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

struct InsertCase {
  const char* name;
  std::u16string document;
  // Applied only in cases without marked text; in the others setMarkedText places the selection.
  TextRange selection;
  std::optional<TextRange> marked;  // marked text over this range of the document
  std::optional<TextRange> replacement;
  std::u16string expected;
  int64_t caret;
};

MarkedText marked(std::u16string text) { return MarkedText{std::move(text), {}}; }

TEST(FakeTextInputClientTest, InsertionRemovesTheMarkedTextAndTheReplacementRange) {
  // In the case away from the marked text, units 10 to 15 go first, then 2 to 5, and X lands at 2
  // with the caret at 3. In the overlapping case 8 to 12 and 10 to 15 merge into 8 to 15, so X
  // lands at 8.
  const std::vector<InsertCase> cases = {
      {"at the caret", u"abc", {1, 0}, std::nullopt, std::nullopt, u"aXbc", 2},
      {"over a selection", u"abcd", {1, 2}, std::nullopt, std::nullopt, u"aXd", 2},
      {"replacement without marked text", u"abcdef", {6, 0}, std::nullopt, TextRange{2, 3}, u"abXf", 3},
      {"marked text alone", u"0123456789ABCDE", {15, 0}, TextRange{10, 5}, std::nullopt, u"0123456789X", 11},
      {"replacement just before the marked text", u"0123456789ABCDE", {15, 0}, TextRange{10, 5}, TextRange{7, 3},
       u"0123456X", 8},
      {"replacement away from the marked text", u"0123456789ABCDE", {15, 0}, TextRange{10, 5}, TextRange{2, 3},
       u"01X56789", 3},
      {"replacement overlapping the marked text", u"0123456789ABCDE", {15, 0}, TextRange{10, 5}, TextRange{8, 4},
       u"01234567X", 9},
      {"replacement past the end is clipped", u"abc", {3, 0}, std::nullopt, TextRange{1, 10}, u"aX", 2},
  };
  for (const InsertCase& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTextInputClient client;
    // The document is cut where the marked text starts, which leaves the caret there for
    // setMarkedText to add the rest. A marked range in the table must therefore reach the end of
    // its document.
    client.setDocument(c.marked ? c.document.substr(0, c.marked->location) : c.document);
    if (c.marked) {
      client.setMarkedText(marked(c.document.substr(c.marked->location, c.marked->length)), {c.marked->length, 0},
                           std::nullopt);
      // A wrong starting state ends the whole test here, before insertText could give misleading
      // failures.
      ASSERT_EQ(client.document(), c.document);
      ASSERT_EQ(client.markedRange(), *c.marked);
    } else {
      client.setSelection(c.selection);
    }
    client.insertText(u"X", c.replacement);
    EXPECT_EQ(client.document(), c.expected);
    EXPECT_EQ(client.selectedRange(), (TextRange{c.caret, 0}));
    EXPECT_FALSE(client.hasMarkedText());
  }
}

TEST(FakeTextInputClientTest, MarkedTextReplacesItselfAndPlacesTheCaretInside) {
  FakeTextInputClient client;
  client.setDocument(u"ab");
  client.setSelection({1, 0});
  // The two kana are two UTF-16 units inserted at 1, hence the marked range {1, 2}.
  client.setMarkedText(marked(u"きょ"), {2, 0}, std::nullopt);
  EXPECT_EQ(client.document(), u"aきょb");
  EXPECT_EQ(client.markedRange(), (TextRange{1, 2}));
  // The caret offset 1 counts from the marked text's start at 1, so the document caret is 2.
  client.setMarkedText(marked(u"きょう"), {1, 0}, std::nullopt);
  EXPECT_EQ(client.document(), u"aきょうb");
  EXPECT_EQ(client.selectedRange(), (TextRange{2, 0}));
  EXPECT_EQ(client.committedText(), u"ab");
  // Empty marked text removes it and leaves no marked range.
  client.setMarkedText(marked(u""), {0, 0}, std::nullopt);
  EXPECT_EQ(client.document(), u"ab");
  EXPECT_FALSE(client.markedRange().found());
  EXPECT_EQ(client.selectedRange(), (TextRange{1, 0}));
}

TEST(FakeTextInputClientTest, SubstringsClipToTheDocument) {
  FakeTextInputClient client;
  client.setDocument(u"hello");
  EXPECT_EQ(client.substring({3, 20}), u"lo");
  // Location 5 is the very end of the five units and still valid; 6 lies outside.
  EXPECT_EQ(client.substring({5, 20}), u"");
  EXPECT_EQ(client.substring({6, 1}), std::nullopt);
  EXPECT_EQ(client.substring({kNotFound, 1}), std::nullopt);
}

TEST(FakeTextInputClientTest, BackspaceNeverSplitsASurrogatePair) {
  FakeTextInputClient client;
  // The emoji takes two UTF-16 units, so one backspace must remove both of the last two of three.
  client.setDocument(u"a\U0001F600");
  client.deleteBackward();
  EXPECT_EQ(client.document(), u"a");
}

}  // namespace
}  // namespace platform
