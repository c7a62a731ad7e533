/*
 * Checks edits on ComposingText and the equality of ComposingCount values. Table cases type a
 * text, which leaves the cursor at its end, move the cursor, make one edit, then compare the text,
 * the cursor and often the number of separators. The consistent helper ties these together: the
 * stored text has to equal a fresh conversion of the stored input after an edit. The last test
 * runs seeded random edits and, for direct input, compares each step with a plain vector of
 * characters.
 */
#include <gtest/gtest.h>

#include <random>

#include "KanaKanjiEngine/Composition/ComposingText.h"

namespace kanakanji {
namespace {

using E = ComposingText::InputElement;
using IP = ComposingText::IndexPair;
using CC = ComposingCount;

// Direct elements keep their character, so input and text indices agree as long as there is no
// separator. With the romaji style several elements can merge into one kana, and the two indices
// drift apart.
const InputStyle kDirect = InputStyle::direct();
const InputStyle kRoman = InputStyle::roman2kana();

// The insertion leaves the cursor after the text, so the move values in the tables below are
// negative offsets from the end.
ComposingText typed(std::u16string_view text, const InputStyle& style) {
  ComposingText c;
  c.insertAtCursorPosition(text, style);
  return c;
}

// Separators made by separatorElement() add no text, so a surplus or lost one shows up in the
// input alone and has to be counted there.
size_t separators(const ComposingText& c) {
  return std::count_if(c.input().begin(), c.input().end(), ComposingText::isSeparatorElement);
}

// The convert target is stored beside the input, not derived on demand, so an edit that updates
// one and not the other is caught by converting the input again. The cursor is bounded by the
// count of characters, not UTF-16 units, and may equal that count.
bool consistent(const ComposingText& c) {
  return c.convertTarget() == ComposingText::convertTarget(c.input()) && c.convertTargetCursorPosition() >= 0 &&
         c.convertTargetCursorPosition() <= static_cast<int>(characterCount(c.convertTarget()));
}

TEST(ComposingTextTest, DirectInsertAndIndexMap) {
  ComposingText c = typed(u"かんじ", kDirect);
  EXPECT_EQ(c.input().size(), 3u);
  EXPECT_EQ(c.convertTarget(), u"かんじ");
  EXPECT_EQ(c.convertTargetCursorPosition(), 3);
  EXPECT_TRUE(c.isAtEndIndex());
  EXPECT_EQ(c.inputIndexToSurfaceIndexMap(), (std::map<int, int>{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
  EXPECT_EQ(ComposingText().inputIndexToSurfaceIndexMap(), (std::map<int, int>{{0, 0}}));

  // Equality compares cursor, input and text, so an empty insertion must not leave even a
  // separator behind.
  ComposingText same = c;
  same.insertAtCursorPosition(u"", kDirect);
  same.insertAtCursorPosition(std::vector<E>{});
  EXPECT_EQ(same, c);
}

TEST(ComposingTextTest, InsertTable) {
  // The move is applied after the initial text is typed and before the insertion; the cursor and
  // separators fields hold the state expected at the end.
  struct Case {
    std::u16string_view initial;
    int move;
    std::u16string_view inserted;
    std::u16string_view text;
    int cursor;
    size_t separators;
  } cases[] = {
      {u"", 0, u"あ", u"あ", 1, 0},          {u"あい", 0, u"う", u"あいう", 3, 0},  // at the end: no separator
      {u"あい", -1, u"う", u"あうい", 2, 1},  // before the end: one separator after it
      {u"あい", -2, u"う", u"うあい", 1, 1}, {u"e\u0301い", -1, u"x", u"éxい", 2, 1},  // the cursor counts clusters
  };
  for (const Case& t : cases) {
    ComposingText c = typed(t.initial, kDirect);
    c.moveCursorFromCursorPosition(t.move);
    c.insertAtCursorPosition(t.inserted, kDirect);
    EXPECT_EQ(c.convertTarget(), t.text);
    EXPECT_EQ(c.convertTargetCursorPosition(), t.cursor);
    EXPECT_EQ(separators(c), t.separators);
    EXPECT_TRUE(consistent(c));
  }
  // A second insertion at the same place reuses the separator instead of adding one.
  ComposingText c = typed(u"あい", kDirect);
  // The first insertion gives あ う separator い with the cursor before the separator. え then goes in
  // at that point, giving あ う え separator い, so the existing separator still divides new from old
  // text.
  c.moveCursorFromCursorPosition(-1);
  c.insertAtCursorPosition(u"う", kDirect);
  c.insertAtCursorPosition(u"え", kDirect);
  EXPECT_EQ(c.convertTarget(), u"あうえい");
  EXPECT_EQ(separators(c), 1u);
}

TEST(ComposingTextTest, InsertBeforeEndKeepsTheRestUnchanged) {
  ComposingText c = typed(u"ka", kRoman);
  c.insertAtCursorPosition(u"n", kRoman);
  EXPECT_EQ(c.convertTarget(), u"かn");
  // Moving by -2 reaches the start of かn. After typing a, the input is a, separator, k, a, n: the
  // separator at index 1 keeps the inserted romaji from joining what follows.
  c.moveCursorFromCursorPosition(-2);
  c.insertAtCursorPosition(u"a", kRoman);
  // The n after the cursor is not recomputed and stays pending.
  EXPECT_EQ(c.convertTarget(), u"あかn");
  EXPECT_EQ(c.convertTargetCursorPosition(), 1);
  EXPECT_TRUE(ComposingText::isSeparatorElement(c.input()[1]));
}

TEST(ComposingTextTest, RomajiIndexPairsAndAlignment) {
  ComposingText ka = typed(u"ka", kRoman);
  EXPECT_EQ(ka.convertTarget(), u"か");
  // There is no pair for one element, because the k is not final text: the a replaces it. A
  // boundary is listed once later elements no longer change the text before it.
  EXPECT_EQ(ka.indexPairs(), (std::vector<IP>{{0, 0}, {2, 1}}));
  EXPECT_EQ(ka.inputIndexToSurfaceIndexMap(), (std::map<int, int>{{0, 0}, {2, 1}}));

  ComposingText kak = typed(u"kak", kRoman);
  // The last k has a pair although it is unconverted, since nothing follows that could still
  // change it. The end of the input is thus a boundary.
  EXPECT_EQ(kak.indexPairs(), (std::vector<IP>{{0, 0}, {2, 1}, {3, 2}}));
  const ComposingText before = kak;
  // Position 1 is already a boundary, so nothing is frozen and the composition stays equal to its
  // copy. Positions outside the text are clamped: -4 gives 0, and 99 gives 3, the number of input
  // elements, not the 2 characters of text.
  EXPECT_EQ(kak.alignedInputIndex(1), 2);
  EXPECT_EQ(kak, before);
  EXPECT_EQ(kak.alignedInputIndex(-4), 0);
  EXPECT_EQ(kak.alignedInputIndex(99), 3);

  // One rule that writes two kana: a position between them freezes them into literals.
  ComposingText kya = typed(u"kya", kRoman);
  EXPECT_EQ(kya.convertTarget(), u"きゃ");
  EXPECT_EQ(kya.indexPairs(), (std::vector<IP>{{0, 0}, {3, 2}}));
  ComposingText moved = kya;
  moved.moveCursorFromCursorPosition(-1);
  EXPECT_EQ(moved.input(), kya.input());  // moving alone never alters the input
  // Position 1 lies between the boundaries (0, 0) and (3, 2). The three typed elements are
  // replaced by two literals, one for each kana, and the returned index counts in this new input.
  // A caller must therefore drop input indices it took before the call.
  EXPECT_EQ(kya.alignedInputIndex(1), 1);
  EXPECT_EQ(kya.input(), (std::vector<E>{ComposingText::literalElement(Character(u"き")),
                                         ComposingText::literalElement(Character(u"ゃ"))}));
  EXPECT_EQ(kya.convertTarget(), u"きゃ");

  ComposingText cut = typed(u"kya", kRoman);
  cut.moveCursorFromCursorPosition(-1);
  // The cut between き and ゃ needs the same freezing, but it shows in the returned prefix alone:
  // one literal there, still three typed elements in the source.
  const ComposingText prefix = cut.prefixToCursorPosition();
  EXPECT_EQ(prefix.convertTarget(), u"き");
  EXPECT_EQ(prefix.input().size(), 1u);
  EXPECT_EQ(prefix.convertTargetCursorPosition(), 1);
  EXPECT_EQ(cut.input().size(), 3u);  // the composition itself is unchanged

  ComposingText sep;
  // A lone separator makes the input non-empty while the text stays empty, so isEmpty(), which
  // looks at the text, is no test for an empty input.
  sep.insertAtCursorPosition({ComposingText::separatorElement()});
  EXPECT_EQ(sep.convertTarget(), u"");
  EXPECT_EQ(sep.input().size(), 1u);
}

// Consecutive elements convert together when their styles are equal; even roman2kana and the
// mapped default romaji table count as different, hence kあ and not か. A separator of the romaji
// style completes n to ん, whereas separatorElement() between n and a leaves n pending and lets a
// convert by itself to あ.
TEST(ComposingTextTest, GroupsFollowStyles) {
  const E separatorDirect(InputPiece::compositionSeparator(), kDirect);
  struct Case {
    std::vector<E> input;
    std::u16string_view text;
  } cases[] = {
      {{separatorDirect, E(Character(u"a"), kDirect)}, u"a"},
      {{E(Character(u"a"), kDirect), separatorDirect, E(Character(u"b"), kDirect)}, u"ab"},
      {{E(Character(u"k"), kRoman), E(Character(u"a"), kDirect)}, u"ka"},  // styles never convert together
      {{E(Character(u"k"), kRoman), E(Character(u"a"), InputStyle::mapped(InputTableID::defaultRomanToKana()))},
       u"kあ"},
      {{E(Character(u"n"), kRoman), E(InputPiece::compositionSeparator(), kRoman)}, u"ん"},
      {{E(Character(u"n"), kRoman), ComposingText::separatorElement(), E(Character(u"a"), kRoman)}, u"nあ"},
      {{E(Character(u"t"), InputStyle::mapped(InputTableID::defaultKanaJIS())),
        E(Character(u"＠"), InputStyle::mapped(InputTableID::defaultKanaJIS()))},
       u"が"},
  };
  for (const Case& t : cases) EXPECT_EQ(ComposingText::convertTarget(t.input), t.text) << "case " << (&t - cases);
}

TEST(ComposingTextTest, DeleteTable) {
  struct Case {
    std::u16string_view initial;
    int move;
    bool backward;
    int count;
    std::u16string_view text;
    int cursor;
    size_t separators;
  } cases[] = {
      {u"あいう", -3, true, 1, u"あいう", 0, 0},  // at the start: nothing
      {u"あいう", 0, false, 1, u"あいう", 3, 0},  // at the end: nothing
      {u"あい", -0, true, 5, u"", 0, 0},          // clamped to the cursor
      {u"あいうえ", -1, true, 2, u"あえ", 1, 1},  // in the middle: one separator
      {u"あいうえ", -2, true, 2, u"うえ", 0, 0},  // from the start: none
      {u"あいうえ", 0, true, 2, u"あい", 2, 0},   // through the end: none
      {u"あいうえ", -3, false, 2, u"あえ", 1, 1},
      {u"あいうえ", -3, false, 9, u"あ", 1, 0},        // clamped to the text after the cursor
      {u"あいうえ", -1, true, -3, u"あいうえ", 3, 0},  // a negative count changes nothing
      {u"あいうえ", -1, false, -3, u"あいうえ", 3, 0},
  };
  // In these cases a separator is expected when text remains on both sides of the cut. For あいうえ
  // with the cursor at 3, deleting two backward leaves あ separator え and the cursor at 1; a
  // forward deletion leaves the cursor where it was.
  for (const Case& t : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&t - cases));
    ComposingText c = typed(t.initial, kDirect);
    c.moveCursorFromCursorPosition(t.move);
    if (t.backward)
      c.deleteBackwardFromCursorPosition(t.count);
    else
      c.deleteForwardFromCursorPosition(t.count);
    EXPECT_EQ(c.convertTarget(), t.text);
    EXPECT_EQ(c.convertTargetCursorPosition(), t.cursor);
    EXPECT_EQ(separators(c), t.separators);
    EXPECT_TRUE(consistent(c));
  }
  // Deleting again next to a separator replaces it rather than adding a second one.
  ComposingText c = typed(u"あいうえお", kDirect);
  // The cursor starts at 4. The first deletion gives あいう separator お, the second removes う and
  // finds that separator right after the cursor, so あい separator お must remain.
  c.moveCursorFromCursorPosition(-1);
  c.deleteBackwardFromCursorPosition(1);
  c.deleteBackwardFromCursorPosition(1);
  EXPECT_EQ(c.convertTarget(), u"あいお");
  EXPECT_EQ(separators(c), 1u);
}

// No prefix of the typed k, y, a converts to き alone, so dropping typed elements cannot give the
// wanted text. The kana that is kept has to become a literal element.
TEST(ComposingTextTest, DeleteInsideARomajiRuleFreezesIt) {
  ComposingText c = typed(u"kya", kRoman);
  c.deleteBackwardFromCursorPosition(1);
  EXPECT_EQ(c.convertTarget(), u"き");
  EXPECT_EQ(c.input(), (std::vector<E>{ComposingText::literalElement(Character(u"き"))}));
}

TEST(ComposingTextTest, CursorTable) {
  // The moved field is the clamped distance: from 3, a step of -10 stops at 0 and returns -3.
  // Callers can add the result to a cursor of their own.
  struct Case {
    int start;  // moves from the end first
    int step;
    int moved;
    int cursor;
  } cases[] = {{0, -10, -3, 0}, {0, 1, 0, 3}, {-3, 10, 3, 3}, {-1, -1, -1, 1}, {0, 0, 0, 3}};
  for (const Case& t : cases) {
    ComposingText c = typed(u"あいう", kDirect);
    c.moveCursorFromCursorPosition(t.start);
    EXPECT_EQ(c.moveCursorFromCursorPosition(t.step), t.moved);
    EXPECT_EQ(c.convertTargetCursorPosition(), t.cursor);
    EXPECT_EQ(c.isAtStartIndex(), t.cursor == 0);
    EXPECT_EQ(c.isAtEndIndex(), t.cursor == 3);
  }
  ComposingText c = typed(u"あいう", kDirect);
  // The cursor is taken off the end first, so the comparison below also proves that stopping
  // resets it.
  c.moveCursorFromCursorPosition(-1);
  EXPECT_EQ(c.convertTargetBeforeCursor(), u"あい");
  c.stopComposition();
  EXPECT_EQ(c, ComposingText());
  EXPECT_TRUE(c.isEmpty());
}

TEST(ComposingTextTest, PrefixComplete) {
  struct Case {
    std::u16string_view initial;
    int move;
    CC count;
    std::u16string_view text;
    int cursor;
  } cases[] = {
      {u"あいう", 0, CC::inputCount(3), u"", 0},
      {u"あいう", 0, CC::inputCount(9), u"", 0},
      {u"あいうえ", -2, CC::surfaceCount(2), u"うえ", 2},  // consumed exactly the text before the cursor
      {u"あいうえ", 0, CC::surfaceCount(1), u"いうえ", 3},
      {u"あいうえ", 0, CC::composite(CC::inputCount(2), CC::surfaceCount(1)), u"え", 1},
      {u"あいうえ", -3, CC::surfaceCount(3), u"え", 1},  // past the cursor: clamped, then to the end
      {u"あいうえ", 0, CC::surfaceCount(-2), u"あいうえ", 4},
  };
  // The cursor goes left by the number of characters removed, and jumps to the end of the rest
  // when it would reach 0. For あいうえ with the cursor at 2, completing two gives 0, hence the end of
  // うえ, 2; completing one from 4 gives 3. The parts of a composite count apply in turn: two
  // elements, then one character, leave え.
  for (const Case& t : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&t - cases));
    ComposingText c = typed(t.initial, kDirect);
    c.moveCursorFromCursorPosition(t.move);
    c.prefixComplete(t.count);
    EXPECT_EQ(c.convertTarget(), t.text);
    EXPECT_EQ(c.convertTargetCursorPosition(), t.cursor);
    EXPECT_TRUE(consistent(c));
  }
  // A surface count inside a two-kana rule output freezes it and takes one kana.
  ComposingText c = typed(u"kyaka", kRoman);
  // きゃ is split into two literals and き is removed. The following k and a are untouched and still
  // read か.
  c.prefixComplete(CC::surfaceCount(1));
  EXPECT_EQ(c.convertTarget(), u"ゃか");
  EXPECT_TRUE(consistent(c));
}

// Counts compare as flat sequences: nesting is dissolved, neighbours of one kind are added up and
// zeros vanish, but the order of kinds matters. In the nested case surface 1, input 2, input 3,
// surface 4 becomes surface 1, input 5, surface 4, equal to the differently nested right side.
TEST(ComposingTextTest, ComposingCountEquality) {
  struct Case {
    CC a, b;
    bool equal;
  } cases[] = {
      {CC::composite(CC::inputCount(2), CC::inputCount(3)), CC::inputCount(5), true},
      {CC::composite(CC::inputCount(2), CC::surfaceCount(3)), CC::composite(CC::surfaceCount(3), CC::inputCount(2)),
       false},
      {CC::composite(CC::inputCount(2), CC::surfaceCount(3)), CC::inputCount(5), false},
      {CC::inputCount(0), CC::surfaceCount(0), true},
      {CC::composite(CC::inputCount(0), CC::surfaceCount(0)), CC::inputCount(0), true},
      {CC::composite(CC::inputCount(0), CC::surfaceCount(4)), CC::surfaceCount(4), true},
      {CC::composite(CC::composite(CC::surfaceCount(1), CC::inputCount(2)),
                     CC::composite(CC::inputCount(3), CC::surfaceCount(4))),
       CC::composite(CC::surfaceCount(1), CC::composite(CC::inputCount(5), CC::surfaceCount(4))), true},
      {CC::inputCount(3), CC::surfaceCount(3), false},
  };
  for (const Case& t : cases) EXPECT_EQ(t.a == t.b, t.equal) << "case " << (&t - cases);
}

// Random edits, seeded: direct input must match a plain string model exactly; romaji
// input must keep the text equal to what its input converts to, and the cursor inside it.
TEST(ComposingTextTest, RandomEditsKeepTheCompositionConsistent) {
  // The e with U+0301 is two UTF-16 units but one character, so counting in units would soon
  // differ from the model. No entry begins with a combining mark, which keeps neighbouring entries
  // from merging into one character.
  const std::vector<std::u16string> kanaPool{u"あ", u"か", u"ん", u"ゃ", u"e\u0301", u"漢"};
  // These letters can form whole rules such as ka and kya as well as pending starts, so random
  // cuts can fall inside a rule's output.
  const std::vector<std::u16string> romajiPool{u"k", u"a", u"n", u"y", u"s", u"t", u"u", u"x", u"i"};
  // Odd seeds use direct input and even ones romaji, twenty runs each. The seed and step in the
  // messages identify a failing edit.
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    const bool romaji = seed % 2 == 0;
    const auto& pool = romaji ? romajiPool : kanaPool;
    ComposingText c;
    std::vector<Character> model;
    int modelCursor = 0;
    for (int step = 0; step < 200; ++step) {
      const int op = std::uniform_int_distribution<int>(0, 6)(rng);
      // Negative and zero counts are drawn on purpose: the deletions and the prefix completion
      // must treat them as nothing to remove.
      const int n = std::uniform_int_distribution<int>(-2, 4)(rng);
      switch (op) {
        case 0:
        case 1: {
          std::u16string text;
          for (int k = std::uniform_int_distribution<int>(1, 3)(rng); k > 0; --k)
            text += pool[std::uniform_int_distribution<size_t>(0, pool.size() - 1)(rng)];
          c.insertAtCursorPosition(text, romaji ? kRoman : kDirect);
          const auto chars = characters(text);
          model.insert(model.begin() + modelCursor, chars.begin(), chars.end());
          modelCursor += static_cast<int>(chars.size());
          break;
        }
        case 2: {
          c.deleteBackwardFromCursorPosition(n);
          // The clamp repeats the rule expected of the composition: nothing for a negative count,
          // at most the text before the cursor.
          const int k = std::clamp(n, 0, modelCursor);
          model.erase(model.begin() + (modelCursor - k), model.begin() + modelCursor);
          modelCursor -= k;
          break;
        }
        case 3: {
          c.deleteForwardFromCursorPosition(n);
          const int k = std::clamp(n, 0, static_cast<int>(model.size()) - modelCursor);
          model.erase(model.begin() + modelCursor, model.begin() + modelCursor + k);
          break;
        }
        case 4:
          modelCursor += c.moveCursorFromCursorPosition(n * 2);
          break;
        case 5: {
          const ComposingText prefix = c.prefixToCursorPosition();
          // The prefix may hold frozen literals instead of the typed elements, so its text and the
          // conversion of its own input are checked separately.
          ASSERT_EQ(prefix.convertTarget(), std::u16string(c.convertTargetBeforeCursor()));
          ASSERT_EQ(ComposingText::convertTarget(prefix.input()), prefix.convertTarget());
          break;
        }
        case 6:
          // Completion runs on one step in seven even when drawn, so that text can build up
          // between completions.
          if (step % 7 == 0) {
            const int before = static_cast<int>(characterCount(c.convertTarget()));
            c.prefixComplete(ComposingCount::surfaceCount(n));
            const int k = std::clamp(n, 0, before);
            model.erase(model.begin(), model.begin() + k);
            modelCursor = std::max(modelCursor - k, 0);
            // The same jump to the end as in the PrefixComplete table. It also applies when
            // nothing was removed and the cursor was already at 0.
            if (modelCursor == 0) modelCursor = static_cast<int>(model.size());
          }
          break;
      }
      ASSERT_TRUE(consistent(c)) << "seed " << seed << " step " << step;
      // The last map entry must pair the full input size with the full text length, whatever
      // separators or pending letters stand at the end.
      const auto map = c.inputIndexToSurfaceIndexMap();
      ASSERT_EQ(map.rbegin()->first, static_cast<int>(c.input().size()));
      ASSERT_EQ(map.rbegin()->second, static_cast<int>(characterCount(c.convertTarget())));
      // Romaji merges letters into kana, so a model of the typed characters can only be compared
      // in direct runs.
      if (!romaji) {
        ASSERT_EQ(c.convertTarget(), joined(model)) << "seed " << seed << " step " << step;
        ASSERT_EQ(c.convertTargetCursorPosition(), modelCursor) << "seed " << seed << " step " << step;
      }
    }
  }
}

}  // namespace
}  // namespace kanakanji
