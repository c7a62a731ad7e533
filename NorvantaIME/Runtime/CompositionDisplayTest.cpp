/*
 * Drives the controller's apply() with hand-made session results and checks what reaches the fake
 * client, candidate panel, suggestion panel and statistics. Small builders make the results: one
 * with a single commit and no view, the others with a view and no commits. Delayed meanings are
 * tested by moving the fake clock and running the queue, so the order of apply(), clock and queue
 * calls matters. Several tests apply a number of results in a row, because the controller
 * remembers its list, row and meaning key between them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "NorvantaIME/Runtime/InputController.h"
#include "NorvantaIME/Runtime/InputControllerTestSupport.h"

namespace norvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::ControllerBench;

// The view stays unset, so applying this result also clears the composition after the insertion.
SessionResult commitOf(int64_t deleteBefore, std::u16string text) {
  SessionResult result;
  result.consumed = true;
  result.commits.push_back({deleteBefore, std::move(text)});
  return result;
}

SessionResult viewOf(CompositionView view) {
  SessionResult result;
  result.consumed = true;
  result.view = std::move(view);
  return result;
}

CompositionView converting(std::u16string text, std::vector<std::u16string> clauses, int64_t selectedClause) {
  CompositionView view;
  view.text = std::move(text);
  view.converting = true;
  view.clauses = std::move(clauses);
  view.selectedClause = selectedClause;
  return view;
}

// Uses the first candidate as the marked text and as its only clause, so the list must not be
// empty. The view is built before the list is moved into it.
CompositionView withCandidates(std::vector<std::u16string> candidates, int64_t selected,
                               std::optional<std::u16string> meaning = std::nullopt) {
  CompositionView view = converting(candidates.front(), {candidates.front()}, 0);
  view.candidates = std::move(candidates);
  view.selectedIndex = selected;
  view.meaning = std::move(meaning);
  return view;
}

class CompositionDisplayTest : public ControllerBench {};

// Marked text at 10 with deleteBefore 3 replaces {7, 3}. A caret at 1 allows only one unit, {0,
// 1}. With deleteBefore 0 no replacement range is passed.
TEST_F(CompositionDisplayTest, CommitsReplaceTheUnitsBeforeTheMarkedTextOrTheCaret) {
  struct Case {
    const char* name;
    int64_t deleteBefore;
    bool marked;  // marked text of length 5 at offset 10, or the caret at offset 1
    std::string expectedCall;
  };
  for (const Case& c : std::vector<Case>{
           {"marked text", 3, true, "insertText X 7,3"},
           {"caret near the start", 3, false, "insertText X 0,1"},
           {"nothing to delete", 0, true, "insertText X none"},
       }) {
    SCOPED_TRACE(c.name);
    client.setDocument(c.marked ? u"0123456789" : u"0123");
    if (c.marked) {
      client.setMarkedText({u"abcde", {}}, {5, 0}, std::nullopt);
    } else {
      client.setSelection({1, 0});
    }
    // Drops the calls made by the set-up, so the first recorded call comes from apply().
    client.clearCalls();
    controller->apply(commitOf(c.deleteBefore, u"X"), &client);
    ASSERT_FALSE(client.calls().empty());
    EXPECT_EQ(client.calls().front(), c.expectedCall);
  }
}

// The document is four units long, the emoji taking the last two. Deleting one unit from the end
// would start at 3, inside the pair, so the range grows to {2, 2} and "ab" stays whole.
TEST_F(CompositionDisplayTest, ADeletionNeverCutsACharacterInHalf) {
  client.setDocument(u"ab\U0001F600");
  controller->apply(commitOf(1, u"!"), &client);
  EXPECT_EQ(client.document(), u"ab!");
}

// The expected numbers are 4 for a converted clause, 5 for the selected one and 2 for raw text.
TEST_F(CompositionDisplayTest, ClausesGetTheirHighlights) {
  struct Case {
    const char* name;
    CompositionView view;
    std::vector<int> styles;
  };
  CompositionView raw;
  raw.text = u"kyouha";
  raw.clauses = {u"kyou", u"ha"};  // ignored while not converting
  std::vector<Case> cases = {
      {"three clauses, the middle one selected", converting(u"今日は晴れ", {u"今日", u"は", u"晴れ"}, 1), {4, 5, 4}},
      {"not converting", raw, {2}},
      {"a clause reaching past the text stops the highlights", converting(u"今日は", {u"今日", u"はれ", u"x"}, 0),
       {5}},
      {"an empty clause gets none", converting(u"今日", {u"", u"今日"}, 0), {4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    controller->apply(viewOf(c.view), &client);
    EXPECT_EQ(client.markedText().styles(), c.styles);
    EXPECT_EQ(client.selectedRange().location, client.markedRange().end());  // caret at its end
  }
}

TEST_F(CompositionDisplayTest, AnEmptyViewLeavesNoMarkedText) {
  controller->apply(viewOf(converting(u"今日", {u"今日"}, 0)), &client);
  ASSERT_TRUE(controller->hasMarkedText());
  // A view is present here, so this goes through showComposition() with length 0 and not through
  // clearComposition().
  controller->apply(viewOf(CompositionView{}), &client);
  EXPECT_FALSE(controller->hasMarkedText());
  EXPECT_EQ(client.document(), u"");
  controller->apply(std::nullopt, &client);  // no result: nothing at all
  EXPECT_EQ(client.document(), u"");
}

// The commit takes the place of the marked text, so the document holds the word once. The missing
// view then hides the panel and empties the list.
TEST_F(CompositionDisplayTest, AResultWithoutViewClearsEverything) {
  controller->apply(viewOf(withCandidates({u"今日", u"京"}, 0)), &client);
  ASSERT_TRUE(panel.isVisible());
  controller->apply(commitOf(0, u"今日"), &client);
  EXPECT_EQ(client.document(), u"今日");
  EXPECT_FALSE(client.hasMarkedText());
  EXPECT_FALSE(panel.isVisible());
  EXPECT_THAT(controller->candidates(&client), IsEmpty());
}

// The two-candidate view comes first so that there is an open panel and a stored list to close.
TEST_F(CompositionDisplayTest, OneCandidateIsNeverShownInThePanel) {
  controller->apply(viewOf(withCandidates({u"今日", u"京"}, 0)), &client);
  CompositionView single = withCandidates({u"今日"}, 0);
  controller->apply(viewOf(single), &client);
  EXPECT_FALSE(panel.isVisible());
  EXPECT_THAT(controller->candidates(&client), IsEmpty());
}

TEST_F(CompositionDisplayTest, AnUnchangedListOnlyStepsTheHighlight) {
  controller->apply(viewOf(withCandidates({u"今日", u"京", u"教", u"強"}, 0)), &client);
  EXPECT_EQ(panel.reloads(), 1);
  EXPECT_EQ(panel.lastHint(), platform::kCandidatesBelowComposition);
  controller->apply(viewOf(withCandidates({u"今日", u"京", u"教", u"強"}, 3)), &client);
  controller->apply(viewOf(withCandidates({u"今日", u"京", u"教", u"強"}, 1)), &client);
  EXPECT_EQ(panel.reloads(), 1);
  // Three steps down from row 0 to 3, then two up to row 1, make five.
  EXPECT_EQ(panel.steps(), 5);
  EXPECT_EQ(panel.highlighted(), 1);
  EXPECT_EQ(controller->windowIndex(), 1);
  // A new list reloads the panel and starts from its first row again.
  controller->apply(viewOf(withCandidates({u"a", u"b", u"c"}, 2)), &client);
  EXPECT_EQ(panel.reloads(), 2);
  // The reload put the row back to 0, so two steps down reach 2. Counting on from the old row 1
  // would have made a single step.
  EXPECT_EQ(panel.highlighted(), 2);
  // An index outside the list leaves the highlight where it is.
  controller->apply(viewOf(withCandidates({u"a", u"b", u"c"}, 7)), &client);
  EXPECT_EQ(panel.highlighted(), 2);
}

// moveHighlight() returns before touching windowIndex_, so the controller still reports row 0, not
// the index the core asked for.
TEST_F(CompositionDisplayTest, APanelThatCannotStepKeepsItsRow) {
  panel.setRespondsToStepping(false);
  controller->apply(viewOf(withCandidates({u"a", u"b", u"c"}, 2)), &client);
  EXPECT_EQ(panel.steps(), 0);
  EXPECT_EQ(controller->windowIndex(), 0);
}

// The first meaning is due at 1.5 s and the second, asked for at 1.0 s, at 2.5 s. At 2.0 s the
// first has run and found its key replaced, so nothing shows; by 3.0 s only the second has
// appeared.
TEST_F(CompositionDisplayTest, OnlyTheLastOfQuickHighlightChangesShowsItsMeaning) {
  controller->apply(viewOf(withCandidates({u"today", u"capital"}, 0, u"きょう")), &client);
  clock.advanceSeconds(1.0);
  queue.runDue();
  controller->apply(viewOf(withCandidates({u"today", u"capital"}, 1, u"みやこ")), &client);
  queue.runFor(std::chrono::seconds(1));
  EXPECT_THAT(panel.annotations(), IsEmpty());
  queue.runFor(std::chrono::seconds(1));
  EXPECT_THAT(panel.annotations(), ElementsAre(u"みやこ"));
  // The same key again schedules nothing new.
  controller->apply(viewOf(withCandidates({u"today", u"capital"}, 1, u"みやこ")), &client);
  queue.runFor(std::chrono::seconds(2));
  EXPECT_EQ(panel.annotations().size(), 1u);
}

TEST_F(CompositionDisplayTest, AMeaningIsDroppedWhenThePanelClosesFirst) {
  controller->apply(viewOf(withCandidates({u"today", u"capital"}, 0, u"きょう")), &client);
  // Without a view the commit resets the meaning key and hides the panel; either is enough to stop
  // the waiting task.
  controller->apply(commitOf(0, u"today"), &client);
  queue.runFor(std::chrono::seconds(2));
  EXPECT_THAT(panel.annotations(), IsEmpty());
  // Nor does a gone controller show anything.
  controller->apply(viewOf(withCandidates({u"a", u"b"}, 0, u"x")), &client);
  // The task is still queued, but its weak pointer can no longer be locked.
  controller.reset();
  queue.runFor(std::chrono::seconds(2));
  EXPECT_THAT(panel.annotations(), IsEmpty());
}

// The middle case gives y = 500 - 32 - 6 = 462. At the bottom, 10 - 32 - 6 = -28 is raised to 0.
// At the right, x 1430 is pulled back to 1440 - 59 = 1381 so that the whole panel fits.
TEST_F(CompositionDisplayTest, TheSuggestionSitsUnderTheCaretInsideTheScreen) {
  struct Case {
    const char* name;
    std::optional<platform::Rect> caret;
    bool shown;
    double x, y;
  };
  // The label of "hello" is 35 by 16, so the panel is 59 by 32.
  for (const Case& c : std::vector<Case>{
           {"middle of the screen", platform::Rect{100, 500, 1, 18}, true, 100, 462},
           {"bottom edge", platform::Rect{100, 10, 1, 18}, true, 100, 0},
           {"right edge", platform::Rect{1430, 500, 1, 18}, true, 1440 - 59, 462},
           {"no caret rectangle", std::nullopt, false, 0, 0},
           {"degenerate rectangle", platform::Rect{100, 500, 1, 0}, false, 0, 0},
       }) {
    SCOPED_TRACE(c.name);
    client.setCaretRect(c.caret);
    CompositionView view = converting(u"今日", {u"今日"}, 0);
    view.suggestion = u"hello";
    controller->apply(viewOf(view), &client);
    // The first case has to show a suggestion, because the panel is made only then and the hidden
    // cases look at that same panel.
    const auto& shown = server.windows.lastPanel_;
    EXPECT_EQ(shown->isVisible(), c.shown);
    if (c.shown) {
      EXPECT_EQ(shown->label(), u"hello");
      EXPECT_EQ(shown->size(), (platform::Size{59, 32}));
      EXPECT_DOUBLE_EQ(shown->x(), c.x);
      EXPECT_DOUBLE_EQ(shown->y(), c.y);
    }
  }
  EXPECT_EQ(server.windows.panelsMade_, 1);  // made once, reused
  // A view without a suggestion hides the panel left from the earlier cases.
  controller->apply(viewOf(converting(u"今日", {u"今日"}, 0)), &client);
  client.setCaretRect(platform::Rect{100, 500, 1, 18});
  EXPECT_FALSE(server.windows.lastPanel_->isVisible());
}

TEST_F(CompositionDisplayTest, CommitsAreCountedOutsideDisabledApplications) {
  controller->apply(commitOf(2, u"今日"), &client);
  // The 2 is deleteBefore as the core sent it, not the number of units actually replaced.
  EXPECT_THAT(stats.events, ElementsAre("commit 今日 2"));
}

}  // namespace
}  // namespace norvanta
