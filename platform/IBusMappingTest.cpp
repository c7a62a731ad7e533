/*
 * Checks the IBus translations with plain values, so no bus or daemon is needed. Key events,
 * preedit attributes, candidate paging and client descriptions each have their own tests, mostly
 * tables of inputs with the expected results beside them. Key codes and special characters are
 * written out as literals instead of taken from the named constants, so a changed constant shows
 * up as a failure. The preedit tests build their input through the marked helper, and the paging
 * tests drive one CandidatePages object through successive states.
 */
#include "platform/IBusMapping.h"

#include <gtest/gtest.h>

namespace platform::ibus {
namespace {

struct KeyCase {
  const char* name;
  uint32_t keyval;
  uint32_t state;
  uint16_t code;
  std::u16string characters;
  // The text expected without modifiers: for Shift+1 it is "1" where characters holds "!".
  std::u16string ignoring;
  uint32_t flags;
};

// Covers each route to an event: the table, the two Japanese keys and the key caps. The 'a' rows
// expect key code 0, so a zero code is a real key and cannot stand for "no event"; the empty
// optional does that.
TEST(IBusKeyMapping, KeysymsAndModifiersBecomeTheControllersKeyEvents) {
  const KeyCase cases[] = {
      {"letter", 'k', 0, 40, u"k", u"k", 0},
      {"shifted letter keeps its plain key", 'K', kShiftMask, 40, u"K", u"k", kShiftFlag},
      {"shifted digit", '!', kShiftMask, 18, u"!", u"1", kShiftFlag},
      {"space", 0x20, 0, 49, u" ", u" ", 0},
      {"return", 0xff0d, 0, 36, u"\r", u"\r", 0},
      {"backspace", 0xff08, 0, 51, u"\x7f", u"\x7f", 0},
      {"escape", 0xff1b, 0, 53, u"\x1b", u"\x1b", 0},
      {"shift tab", 0xfe20, kShiftMask, 48, u"\t", u"\t", kShiftFlag},
      {"left arrow is a function key", 0xff51, 0, 123, u"\uF702", u"\uF702", kFunctionFlag},
      {"forward delete", 0xffff, 0, 117, u"\uF728", u"\uF728", kFunctionFlag},
      {"F7", 0xffc4, 0, 98, u"\uF70A", u"\uF70A", kFunctionFlag},
      {"かな key", 0xff27, 0, 104, u"", u"", 0},
      {"英数 key", 0xff30, 0, 102, u"", u"", 0},
      {"control semicolon", ';', kControlMask, 41, u";", u";", kControlFlag},
      {"alt is option", 'a', kMod1Mask, 0, u"a", u"a", kOptionFlag},
      {"super is command", 'c', kSuperMask, 8, u"c", u"c", kCommandFlag},
      {"mod4 super is command", 'v', kMod4Mask, 9, u"v", u"v", kCommandFlag},
      {"caps lock", 'a', kLockMask, 0, u"a", u"a", kCapsLockFlag},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto key = keyEventFrom(c.keyval, c.state);
    // Stops the test here because the lines below dereference the optional. Rows after a failing
    // one are then not run, and the trace names the row at fault.
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->keyCode, c.code);
    EXPECT_EQ(key->characters, c.characters);
    EXPECT_EQ(key->charactersIgnoringModifiers, c.ignoring);
    EXPECT_EQ(key->modifierFlags, c.flags);
  }
}

// The release uses 'k', which does map when pressed, so the release bit alone must reject it. The
// other rows carry keysyms that are neither in the special-key table nor within printable ASCII.
TEST(IBusKeyMapping, ReleasesLoneModifiersAndUnknownKeysPassToTheApplication) {
  const std::pair<uint32_t, uint32_t> passed[] = {
      {'k', kReleaseMask},         // the release of a typed key
      {0xffe1, 0},                 // Shift_L alone
      {0xffe3, kControlMask},      // Control_L alone
      {0x1000000 + 0x3042, 0},     // a Unicode keysym no key here types
      {0xe9, 0},                   // a Latin-1 keysym
  };
  for (const auto& [keyval, state] : passed) {
    EXPECT_FALSE(keyEventFrom(keyval, state).has_value()) << std::hex << keyval;
  }
}

MarkedText marked(std::u16string text, std::vector<std::pair<TextRange, int>> clauses) {
  MarkedText out;
  out.text = std::move(text);
  for (const auto& [range, style] : clauses) {
    // The style is stored as decimal text because preeditAttributes compares it in that form. The
    // extra "underline" entry should have no effect on the result.
    out.runs.push_back({range, {{MarkedText::kStyleAttribute, std::to_string(style)}, {"underline", "single"}}});
  }
  return out;
}

TEST(IBusPreeditAttributes, ClausesAreUnderlinedAndTheSelectedOneHighlighted) {
  using K = PreeditAttribute::Kind;
  // 今日は|いい天気: the second clause is being edited.
  const auto attributes = preeditAttributes(
      marked(u"今日はいい天気", {{{0, 3}, kConvertedTextStyle}, {{3, 4}, kSelectedConvertedTextStyle}}));
  // Ranges are location and length, so {3, 4} ends at 7. The vector comparison also fixes the
  // order: underline, foreground, background within a clause, and clauses in the order of their
  // runs.
  const std::vector<PreeditAttribute> expected = {
      {K::underline, kUnderlineSingle, 0, 3},
      {K::underline, kUnderlineDouble, 3, 7},
      {K::foreground, kSelectedForeground, 3, 7},
      {K::background, kSelectedBackground, 3, 7},
  };
  EXPECT_EQ(attributes, expected);
}

TEST(IBusPreeditAttributes, PositionsCountCharactersNotUtf16Units) {
  using K = PreeditAttribute::Kind;
  // 𠮷 is two UTF-16 units but one character for IBus.
  const auto attributes =
      preeditAttributes(marked(u"𠮷野家", {{{0, 3}, kSelectedConvertedTextStyle}, {{3, 1}, kRawTextStyle}}));
  // Three attributes for the selected clause and one for the plain clause. This must hold before
  // indexing, and it is why the second clause is found at index 3. Its unit range 3 to 4 becomes
  // characters 2 to 3, since the first character takes two units.
  ASSERT_EQ(attributes.size(), 4u);
  EXPECT_EQ(attributes[0], (PreeditAttribute{K::underline, kUnderlineDouble, 0, 2}));
  EXPECT_EQ(attributes[3], (PreeditAttribute{K::underline, kUnderlineSingle, 2, 3}));
  EXPECT_EQ(characterOffset(u"𠮷野家", 2), 1u);
  EXPECT_EQ(unitOffset(u"𠮷野家", 1), 2);
  // Asking for more characters than the text has stops at its full length of 4 units.
  EXPECT_EQ(unitOffset(u"𠮷野家", 9), 4);
}

TEST(IBusPreeditAttributes, RunsWithoutAStyleOrOutsideTheTextGiveNothing) {
  MarkedText text = marked(u"かな", {{{0, 0}, kRawTextStyle}, {{kNotFound, 0}, kRawTextStyle}});
  // This range is valid, so the missing style alone must exclude the run; the two above have a
  // style but a zero length or no location.
  text.runs.push_back({{0, 2}, {{"underline", "single"}}});
  EXPECT_TRUE(preeditAttributes(text).empty());
}

TEST(IBusCandidatePages, PagingKeepsTheRowAndStopsAtTheEnds) {
  CandidatePages pages(9);
  pages.reset(20);  // pages of 9, 9 and 2
  pages.setCursor(4);
  struct Step {
    bool down;
    bool moved;
    size_t cursor;
    size_t start;
    size_t length;
  };
  // The steps share one cursor, so their order matters. Going down from 13 is clipped to 19, and
  // going up from there gives 10, not 13: the row of the short page is kept, not the earlier one.
  const Step steps[] = {
      {true, true, 13, 9, 9},    // same row of the second page
      {true, true, 19, 18, 2},   // the short last page: its last candidate
      {true, false, 19, 18, 2},  // nothing after the last page
      {false, true, 10, 9, 9},
      {false, true, 1, 0, 9},
      {false, false, 1, 0, 9},   // nothing before the first
  };
  for (const Step& step : steps) {
    // The move happens inside this check, so the three below see the state after it.
    EXPECT_EQ(step.down ? pages.pageDown() : pages.pageUp(), step.moved);
    EXPECT_EQ(pages.cursor(), step.cursor);
    EXPECT_EQ(pages.pageStart(), step.start);
    EXPECT_EQ(pages.pageLength(), step.length);
  }
}

TEST(IBusCandidatePages, ARowOfTheShownPageIsItsCandidate) {
  CandidatePages pages(9);
  pages.reset(11);
  // Index 10 lies on the second page, which starts at 9 and holds two rows.
  pages.setCursor(10);
  EXPECT_EQ(pages.indexOfRow(0), 9u);
  EXPECT_EQ(pages.indexOfRow(1), 10u);
  EXPECT_EQ(pages.indexOfRow(2), std::nullopt);  // beyond the short page
  pages.setCursor(11);                           // out of range: ignored
  EXPECT_EQ(pages.cursor(), 10u);
  pages.reset(0);
  EXPECT_EQ(pages.pageLength(), 0u);
  EXPECT_EQ(pages.indexOfRow(0), std::nullopt);
  // An empty list has no next page: the start of 0 plus 9 is already past the count.
  EXPECT_FALSE(pages.pageDown());
}

// Just the part after the colon is the name, and a description without a colon or with nothing
// after it gives no name. The purposes include 10, right after the two secure values, to pin the
// upper edge.
TEST(IBusClients, ProgramNamesAndSecurePurposes) {
  EXPECT_EQ(programNameFromClient("gtk3-im:gedit"), "gedit");
  EXPECT_EQ(programNameFromClient("gtk4-im:gnome-text-editor"), "gnome-text-editor");
  EXPECT_EQ(programNameFromClient("xim"), std::nullopt);
  EXPECT_EQ(programNameFromClient("gtk3-im:"), std::nullopt);
  EXPECT_EQ(programNameFromClient(""), std::nullopt);
  // Free form, digits, email, password, PIN, terminal.
  const std::pair<uint32_t, bool> purposes[] = {{0, false}, {2, false}, {6, false}, {8, true}, {9, true}, {10, false}};
  for (const auto& [purpose, secure] : purposes) EXPECT_EQ(isSecurePurpose(purpose), secure) << purpose;
}

}  // namespace
}  // namespace platform::ibus
