/*
 * Drives sessions mainly through execute and compares each answer with the state left behind:
 * composition, contexts, candidate lists, page and history. A session keeps that state between
 * requests, so the steps of a test build on one another and cannot be reordered freely. The first
 * group runs over a fixture dictionary with no loaded model. The second group, at the end, uses a
 * fake runtime that is told beforehand which prompt to expect and what to answer. Refused requests
 * surface as exceptions, which failureOf turns into error values.
 */
#include "KanaKanjiEngine/Console/BrindoSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "CompactNGram/NGramCache.h"
#include "KanaKanjiEngine/Console/testdata/ConsoleTestSupport.h"
#include "KanaKanjiEngine/DictionaryStore/LearningManager.h"
#include "KanaKanjiEngine/Neural/TulmPrompts.h"
#include "KanaKanjiEngine/Neural/testdata/FakeRuntimeFixture.h"

namespace kanakanji {
namespace {

using testing::consoleFixtureOptions;
using testing::consoleTexts;
using testing::ConsoleFixtureDictionary;
using SessionReq = BrindoSessionRequest;
using SessionAction = BrindoSession::Action;

// Gives the whole composition wherever the cursor stands, so a test that moves the cursor has to
// check its position separately.
std::string composedText(const BrindoSession& s) { return toUtf8(s.composingText().convertTarget()); }

// Catches the session's own error type; any other exception passes through and fails the test. If
// nothing is thrown, a failure is recorded and a default error returned, so the caller's checks
// still run. ADD_FAILURE is used because the fatal ASSERT macros cannot return from a function
// that has a result.
BrindoSessionError failureOf(BrindoSession& s, const SessionReq& request) {
  try {
    s.execute(request);
  } catch (const BrindoSession::SessionError& e) {
    return e.error;
  }
  ADD_FAILURE() << "no error for " << request.encodedCommand();
  return {};
}

// The options set both contexts, but the session takes over only the right one. Its left context
// starts empty whatever the options say.
TEST(BrindoSession, CreationTakesViewWindowAndRightContextAndKeepsLeftContextEmpty) {
  ConsoleFixtureDictionary fixture;
  auto options = consoleFixtureOptions(fixture.folder());
  ConvertRequestOptions::TulmaiV3DependentMode v3;
  v3.rightSideContext = u"です";
  v3.leftSideContext = u"左";
  options.tulmaiMode.versionDependentMode = ConvertRequestOptions::TulmaiVersionDependentMode::makeV3(v3);
  // None of these texts is exactly "prediction", so all three sessions show the main list.
  for (const char* view : {"Prediction", "", "main"}) {
    BrindoSession s(fixture.converter(), options, InputStyle::direct(), 3, view);
    EXPECT_EQ(s.settings().view, BrindoCandidateView::main) << view;
    EXPECT_EQ(toUtf8(s.rightSideContext()), "です");
    EXPECT_TRUE(s.leftSideContext().empty());
    const auto r = s.execute(SessionReq::Input{"かな"});
    EXPECT_EQ(r.candidates, s.lastMainCandidates());
    // The engine call carries the session's contexts, not the options' own left context.
    EXPECT_EQ(s.makeRequestOptions().tulmaiMode.versionDependentMode.v3.leftSideContext, u"");
  }
  // Same options with the exact word: the list on show is now the prediction list.
  BrindoSession prediction(fixture.converter(), options, InputStyle::direct(), 3, "prediction");
  prediction.execute(SessionReq::Input{"か"});
  EXPECT_EQ(prediction.lastCandidates(), prediction.lastPredictionCandidates());
}

// The answer holds the request twice: as submitted, with the typed punctuation, and as executed,
// after the mapping.
TEST(BrindoSession, TypedInputMapsPunctuationAndRefreshesOnPageZero) {
  ConsoleFixtureDictionary fixture;
  auto s = fixture.session();
  const auto r = s.execute(SessionReq::Input{"a-b.c,"});
  EXPECT_EQ(r.action, SessionAction::candidatesUpdated);
  EXPECT_EQ(r.submittedCommand, SessionReq(SessionReq::Input{"a-b.c,"}));
  // The hyphen, the full stop and the comma become their Japanese forms, while the letters stay as
  // typed.
  EXPECT_EQ(r.executedCommand, SessionReq(SessionReq::Input{"aーb。c、"}));
  EXPECT_EQ(toUtf8(r.composingText.convertTarget()), "aーb。c、");
  EXPECT_TRUE(r.elapsedTime.has_value());
  // No entropy is reported for this input. The exact match test below gets one after switching
  // onlyWholeConversion on.
  EXPECT_FALSE(r.entropy.has_value());

  // This is added to the composition that is already there, so the clear that follows is needed
  // for the next input to be converted alone.
  s.execute(SessionReq::Input{"かな"});
  EXPECT_EQ(consoleTexts(s.execute(SessionReq::ClearComposition{}).candidates), std::vector<std::string>{});
  const auto kana = s.execute(SessionReq::Input{"かな"});
  ASSERT_FALSE(kana.candidates.empty());
  EXPECT_EQ(toUtf8(kana.candidates.front().text), "仮名");
  // The window of 5 is the fixture's default. It limits only the displayed part, not the full
  // candidate list.
  EXPECT_LE(kana.displayedCandidates.size(), 5U);
  EXPECT_EQ(kana.page, 0);
}

// One element for the typed kana and one for the separator make two. The piece is checked too,
// since the count alone would also fit an ordinary character.
TEST(BrindoSession, EndOfTextInsertsOneSeparatorElement) {
  ConsoleFixtureDictionary fixture;
  auto s = fixture.session();
  s.execute(SessionReq::Input{"か"});
  const auto r = s.execute(SessionReq::Special{});
  EXPECT_EQ(r.action, SessionAction::candidatesUpdated);
  ASSERT_EQ(s.composingText().input().size(), 2U);
  EXPECT_TRUE(s.composingText().input().back().piece == InputPiece::compositionSeparator());
}

// With a window of 2 and at least four candidates, index 3 lies on the second page, which lets the
// test tell an index into the whole list from one into the page.
TEST(BrindoSession, SelectionIndexesTheWholeListAndReportsBadIndices) {
  ConsoleFixtureDictionary fixture;
  auto s = fixture.session(2);
  s.execute(SessionReq::Input{"かなきた"});
  ASSERT_GE(s.lastCandidates().size(), 4U);
  // One below the range, one just past its end, and both ends of int64_t, which would expose an
  // index that is narrowed or added to before it is checked.
  for (int64_t bad : {int64_t{-1}, static_cast<int64_t>(s.lastCandidates().size()), INT64_MIN, INT64_MAX}) {
    const auto before = s.lastCandidates();
    const auto e = failureOf(s, SessionReq::SelectCandidate{bad});
    EXPECT_EQ(e.kind, BrindoSessionError::Kind::invalidCandidateIndex);
    EXPECT_EQ(e.errorDescription(),
              "Candidate index " + std::to_string(bad) + " is not available for the current context.");
    // A refused selection is still recorded in the history, while the candidate list stays as it
    // was.
    EXPECT_EQ(s.histories().back(), SessionReq(SessionReq::SelectCandidate{bad}));
    EXPECT_EQ(s.lastCandidates(), before);
  }
  // Page 1 of two shows indices 2 and 3; ":3" is the fourth of the whole list.
  s.execute(SessionReq::NextPage{});
  // Copied, because executing the selection can replace the list that this element lives in.
  const Candidate fourth = s.lastCandidates()[3];
  const auto r = s.execute(SessionReq::SelectCandidate{3});
  EXPECT_EQ(r.message, "Submit " + toUtf8(fourth.text));
  // The chosen text moves into the left context, and the page, which was 1, goes back to 0.
  EXPECT_EQ(toUtf8(s.leftSideContext()), toUtf8(fourth.text));
  EXPECT_EQ(r.page, 0);
}

// A candidate may cover the whole reading or just its beginning. What it does not cover stays in
// the composition.
TEST(BrindoSession, WholeSelectionEndsTheCompositionAndPartialLeavesTheRest) {
  ConsoleFixtureDictionary fixture;
  auto s = fixture.session(50);
  s.execute(SessionReq::Input{"かなきた"});
  const auto& list = s.lastCandidates();
  // The input has four kana, so a ruby count of 4 marks a candidate for the whole of it. The other
  // candidate looked for covers just the first two.
  const auto whole = std::find_if(list.begin(), list.end(), [](const Candidate& c) { return c.rubyCount() == 4; });
  const auto part = std::find_if(list.begin(), list.end(), [](const Candidate& c) { return c.text == u"仮名"; });
  ASSERT_NE(whole, list.end());
  ASSERT_NE(part, list.end());

  // A copy of the session, so both selections start from the same composition. It also leaves the
  // list of s alone, which the iterators found above point into.
  auto partial = s;
  partial.execute(SessionReq::SelectCandidate{part - list.begin()});
  // Two of the four kana are used up, and the cursor stands after the two that remain.
  EXPECT_EQ(composedText(partial), "きた");
  EXPECT_TRUE(partial.composingText().isAtEndIndex());
  EXPECT_EQ(toUtf8(partial.leftSideContext()), "仮名");

  // Taken before the selection runs, since the iterator points into the session's own list.
  const std::string wholeText = toUtf8(whole->text);
  s.execute(SessionReq::SelectCandidate{whole - list.begin()});
  EXPECT_TRUE(s.composingText().input().empty());
  EXPECT_EQ(composedText(s), "");
  EXPECT_EQ(toUtf8(s.leftSideContext()), wholeText);
}

// Follows one cursor across three stretches of text: left context, composition and right context.
// Moves beyond the available text stop at its edge.
TEST(BrindoSession, CursorMovesThroughContextsAndCompositionAndSaturates) {
  ConsoleFixtureDictionary fixture;
  auto s = fixture.session();
  s.execute(SessionReq::SetContext{"abcd"});
  // With no composition the move shifts characters between the contexts: abcd becomes a and bcd,
  // then 2 to the right gives abc and d.
  EXPECT_EQ(s.execute(SessionReq::MoveCursor{-3}).action, SessionAction::candidatesUpdated);
  EXPECT_EQ(toUtf8(s.leftSideContext()), "a");
  EXPECT_EQ(toUtf8(s.rightSideContext()), "bcd");
  s.execute(SessionReq::MoveCursor{2});
  EXPECT_EQ(toUtf8(s.leftSideContext()), "abc");
  EXPECT_EQ(toUtf8(s.rightSideContext()), "d");
  s.execute(SessionReq::MoveCursor{INT64_MAX});
  EXPECT_EQ(toUtf8(s.leftSideContext()), "abcd");
  EXPECT_EQ(s.execute(SessionReq::MoveCursor{INT64_MAX}).action, SessionAction::noAction);  // nothing on the right
  // INT64_MIN has no positive counterpart in int64_t, so this is the distance that a plain change
  // of sign would get wrong.
  s.execute(SessionReq::MoveCursor{INT64_MIN});
  EXPECT_EQ(toUtf8(s.rightSideContext()), "abcd");
  EXPECT_EQ(s.execute(SessionReq::MoveCursor{0}).action, SessionAction::noAction);

  // Moving left past the composition takes the committed text back into it.
  auto back = fixture.session();
  back.execute(SessionReq::SetContext{"xyz"});
  back.execute(SessionReq::Input{"かな"});
  // Two of the five steps cross the composition and the other three bring x, y and z into it. That
  // leaves five input elements with the cursor at 0.
  back.execute(SessionReq::MoveCursor{-5});
  EXPECT_EQ(composedText(back), "xyzかな");
  EXPECT_EQ(back.composingText().convertTargetCursorPosition(), 0);
  EXPECT_EQ(back.composingText().input().size(), 5U);
  EXPECT_TRUE(back.leftSideContext().empty());

  auto edge = fixture.session();
  edge.execute(SessionReq::SetContext{"x"});
  edge.execute(SessionReq::Input{"かな"});
  // Only one character of left context is there to take, so the move ends at the start of the
  // enlarged composition.
  edge.execute(SessionReq::MoveCursor{INT64_MIN});
  EXPECT_EQ(composedText(edge), "xかな");
  // With the cursor at 0 and no left context there is nothing left to cross, so the answer changes
  // from an update to no action.
  for (int64_t n : {int64_t{-10}, INT64_MIN}) {
    EXPECT_EQ(edge.execute(SessionReq::MoveCursor{n}).action, SessionAction::noAction);
    EXPECT_EQ(edge.composingText().convertTargetCursorPosition(), 0);
  }
  // Gives the session a right context, so that a move running past the end of the composition
  // would have something to take.
  edge.execute(SessionReq::SetConfig{"tulmai.rightContext", "右"});
  EXPECT_EQ(edge.execute(SessionReq::MoveCursor{10}).action, SessionAction::candidatesUpdated);
  EXPECT_TRUE(edge.composingText().isAtEndIndex());
  EXPECT_EQ(toUtf8(edge.rightSideContext()), "右");  // moving right never takes from the right context
  edge.execute(SessionReq::MoveCursor{INT64_MAX});
  EXPECT_TRUE(edge.composingText().isAtEndIndex());
}

// The segment length is read from the cursor position. It is kept between 1 and the length of the
// composition, here 5.
TEST(BrindoSession, SegmentEditsKeepAtLeastOneCharacter) {
  ConsoleFixtureDictionary fixture;
  auto s = fixture.session();
  EXPECT_EQ(s.execute(SessionReq::EditSegment{2}).action, SessionAction::noAction);
  s.execute(SessionReq::Input{"かなきたか"});
  // Each pair is an offset and the cursor expected after it, counted from the previous one: 2,
  // then 2 + 1 = 3, then 3 - 10 held at 1, then the upper end 5, and back to 1.
  const std::vector<std::pair<int64_t, int>> steps = {{2, 2}, {1, 3}, {-10, 1}, {INT64_MAX, 5}, {INT64_MIN, 1}};
  for (const auto& [offset, cursor] : steps) {
    s.execute(SessionReq::EditSegment{offset});
    EXPECT_EQ(s.composingText().convertTargetCursorPosition(), cursor) << offset;
  }
  // A fresh composition's first edit counts from its start.
  auto fresh = fixture.session();
  fresh.execute(SessionReq::Input{"かなきたか"});
  fresh.execute(SessionReq::EditSegment{INT64_MAX});
  EXPECT_EQ(fresh.composingText().convertTargetCursorPosition(), 5);
}

// Three cases in turn: nothing to delete, a composition, and a left context without a composition.
TEST(BrindoSession, DeletionRemovesTheLastCharacterOfCompositionOrLeftContext) {
  ConsoleFixtureDictionary fixture;
  auto s = fixture.session();
  EXPECT_EQ(s.execute(SessionReq::DeleteBackward{}).action, SessionAction::noAction);
  s.execute(SessionReq::Input{"かなき"});
  // Leaves the cursor after the first of three kana. The deletion still takes the last kana, not
  // the one before the cursor, and then puts the cursor at the end.
  s.execute(SessionReq::MoveCursor{-2});
  EXPECT_EQ(s.execute(SessionReq::DeleteBackward{}).action, SessionAction::candidatesUpdated);
  EXPECT_EQ(composedText(s), "かな");
  EXPECT_TRUE(s.composingText().isAtEndIndex());
  s.execute(SessionReq::ClearComposition{});
  s.execute(SessionReq::SetContext{"左右"});
  // The answer is no action even though the left context does change, so the context itself has to
  // be checked.
  EXPECT_EQ(s.execute(SessionReq::DeleteBackward{}).action, SessionAction::noAction);
  EXPECT_EQ(toUtf8(s.leftSideContext()), "左");
}

// Paging is not held at the last page. A page beyond the list is reached normally and is simply
// empty.
TEST(BrindoSession, PagesPastTheEndShowNothingAndHugeWindowsDoNotOverflow) {
  ConsoleFixtureDictionary fixture;
  auto s = fixture.session(2);
  s.execute(SessionReq::Input{"かなきた"});
  const auto count = static_cast<int64_t>(s.lastCandidates().size());
  SessionReq::NextPage next;
  BrindoSession::ExecutionResult r;
  // Moves on as many times as there are candidates, so with two per page the start index is twice
  // the count, well past the end.
  for (int64_t p = 1; p <= count; ++p) r = s.execute(next);
  EXPECT_EQ(r.action, SessionAction::pageUpdated);
  EXPECT_TRUE(r.displayedCandidates.empty());
  EXPECT_EQ(r.displayedCandidateStartIndex, count * 2);
  // New input goes back to the first page, wherever the paging had got to.
  EXPECT_EQ(s.execute(SessionReq::Input{"か"}).page, 0);

  // Setting the window resets the page, so the next page starts at INT64_MAX. The pages after it
  // would start beyond int64_t, which is why the loop below turns a few more.
  s.execute(SessionReq::SetConfig{"displayTopN", std::to_string(INT64_MAX)});
  EXPECT_EQ(s.execute(next).displayedCandidates.size(), 0U);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(s.execute(next).displayedCandidates.empty());
  // A window of 0 shows nothing while the list stays whole.
  s.execute(SessionReq::SetConfig{"displayTopN", "0"});
  // Checks the two lists separately: nothing displayed, yet candidates were found.
  const auto none = s.execute(SessionReq::Input{"な"});
  EXPECT_TRUE(none.displayedCandidates.empty());
  EXPECT_FALSE(none.candidates.empty());
}

// A setting is answered from the lists of the last conversion, so the effect on the page and the
// view can be checked without new input.
TEST(BrindoSession, ConfigResetsThePageAndSwitchesTheViewWithoutConverting) {
  ConsoleFixtureDictionary fixture;
  auto s = fixture.session(1);
  s.execute(SessionReq::Input{"か"});
  // Leaves page 0 first; otherwise a reset of the page could not be told from no change.
  s.execute(SessionReq::NextPage{});
  const auto failed = failureOf(s, SessionReq::SetConfig{"displaytopn", "3"});
  EXPECT_EQ(failed.errorDescription(), "Unknown config key: displaytopn");
  EXPECT_EQ(s.page(), 1);  // a failed key leaves the page
  EXPECT_EQ(failureOf(s, SessionReq::SetConfig{"view", "Main"}).errorDescription(), "Invalid config value for view: Main");

  // A copy of the main list, to show that it survives a change of view and comes back unchanged at
  // the end.
  const auto main = s.lastMainCandidates();
  const auto r = s.execute(SessionReq::SetConfig{"view", "prediction"});
  EXPECT_EQ(r.action, SessionAction::configUpdated);
  EXPECT_EQ(r.message, "view=prediction");
  EXPECT_EQ(r.page, 0);
  // Changing the view only picks which of the two kept lists counts as the current one.
  EXPECT_EQ(s.lastCandidates(), s.lastPredictionCandidates());
  EXPECT_EQ(s.lastMainCandidates(), main);
  // The window is 1, but the prediction list may be empty, hence the smaller of the two numbers.
  EXPECT_EQ(r.displayedCandidates.size(), std::min<size_t>(1, s.lastPredictionCandidates().size()));
  s.execute(SessionReq::SetConfig{"view", "main"});
  EXPECT_EQ(s.lastCandidates(), main);
}

// With whole conversion on, a candidate is kept only if its reading equals what was just typed, so
// the results depend on the last input and not on the composition alone.
TEST(BrindoSession, ExactMatchKeepsOnlyWholeReadingsOfTypedInput) {
  ConsoleFixtureDictionary fixture;
  auto s = fixture.session(10);
  s.execute(SessionReq::SetConfig{"onlyWholeConversion", "YES"});
  const auto r = s.execute(SessionReq::Input{"かな"});
  // Without this check the loop below would pass for an empty list without comparing anything.
  ASSERT_FALSE(r.candidates.empty());
  for (const auto& c : r.candidates) {
    std::u16string ruby;
    // The reading is joined from the candidate's elements, so one built from several words is
    // compared as a whole. The ruby is in katakana although the input was hiragana.
    for (const auto& e : c.data) ruby += e.ruby;
    EXPECT_EQ(ruby, u"カナ") << toUtf8(c.text);
  }
  EXPECT_TRUE(r.entropy.has_value());
  // A second part of the reading is compared alone, and a deletion keeps nothing.
  EXPECT_TRUE(s.execute(SessionReq::Input{"き"}).candidates.empty());
  const auto deleted = s.execute(SessionReq::DeleteBackward{});
  EXPECT_TRUE(s.lastMainCandidates().empty());
  EXPECT_FALSE(deleted.entropy.has_value());
}

// Runs through requests that do little or no converting and checks the action and message each one
// answers.
TEST(BrindoSession, ClearHelpQuitContextAndTypoRequestsAnswerTheirActions) {
  ConsoleFixtureDictionary fixture;
  auto s = fixture.session();
  s.execute(SessionReq::SetContext{"前"});
  s.execute(SessionReq::Input{"かな"});
  const auto cleared = s.execute(SessionReq::ClearComposition{});
  EXPECT_EQ(cleared.action, SessionAction::stateCleared);
  EXPECT_EQ(cleared.message, "composition is stopped");
  EXPECT_TRUE(cleared.candidates.empty());
  EXPECT_TRUE(s.leftSideContext().empty());
  // Setting the context, the input and the clear itself make three. Clearing drops the composition
  // and the left context but keeps the history and the settings.
  EXPECT_EQ(s.histories().size(), 3U);
  EXPECT_EQ(s.settings().displayTopN, 5);

  const auto help = s.execute(SessionReq::Help{});
  EXPECT_EQ(help.action, SessionAction::helpRequested);
  EXPECT_EQ(help.message, BrindoSessionRequest::helpText());
  EXPECT_EQ(s.execute(SessionReq::Quit{}).action, SessionAction::quit);

  s.execute(SessionReq::Input{"か"});
  const auto before = s.lastCandidates();
  // Sent as a decoded command, to show that a typo request passes through execute without touching
  // the candidates or the composition.
  const auto typo = s.execute(*SessionReq::decode(":tc 3 beam=4"));
  EXPECT_EQ(typo.action, SessionAction::noAction);
  EXPECT_EQ(s.lastCandidates(), before);
  EXPECT_EQ(composedText(s), "か");
}

// Checks the answers when the neural assist cannot help: no error, just no action or an empty
// list. The last part uses n-gram files, which need no neural model.
TEST(BrindoSession, PredictionAndTypoCorrectionReachTheEngineAndAnswerNothingWithoutAModel) {
  ConsoleFixtureDictionary fixture;
  auto options = consoleFixtureOptions(fixture.folder());
  // The neural assist on, over a model file the placeholder runtime cannot load.
  options.tulmaiMode = ConvertRequestOptions::TulmaiMode::on(fixture.folder() / "model.gguf", 10, false, std::nullopt,
                                                             ConvertRequestOptions::TulmaiVersionDependentMode::makeV3({}));
  // The same checks are run with the assist off and on. Both give nothing, and only the status
  // text tells them apart.
  for (const bool enabled : {false, true}) {
    auto o = options;
    o.tulmaiMode.enabled = enabled;
    BrindoSession s(fixture.converter(), o, InputStyle::direct(), 5);
    s.execute(SessionReq::Input{"かな"});
    const auto before = s.composingText();
    // Covers counts below, inside and above the range from 1 to 50, and the most negative one.
    for (const int64_t count : {int64_t{0}, int64_t{3}, int64_t{100}, INT64_MIN}) {
      const auto r = s.execute(SessionReq::PredictInput{count, std::nullopt, 1});
      EXPECT_EQ(r.action, SessionAction::noAction);
      // The time is reported even though nothing was predicted.
      EXPECT_TRUE(r.predictiveInputTime.has_value());
      EXPECT_EQ(s.composingText(), before);
    }
    // The model's file name in the status shows that the engine got as far as trying the file,
    // instead of giving up earlier.
    if (enabled) EXPECT_NE(s.converter().tulmStatus().find("model.gguf"), std::string::npos) << s.converter().tulmStatus();
    // The typo search is called directly here and not through execute, so the history must not
    // grow.
    const size_t history = s.histories().size();
    const auto typo = s.experimentalRequestTypoCorrection(BrindoSession::defaultTypoCorrectionConfig());
    EXPECT_TRUE(typo.candidates.empty());
    EXPECT_GE(typo.elapsedTime, 0.0);
    EXPECT_EQ(s.histories().size(), history);
  }
  // With n-gram model files the search runs over the whole composing text, the input as typed first.
  const std::string prefix = (fixture.folder() / "lm").string();
  // Writes one file for each suffix under a common prefix. The configuration below then names the
  // prefix alone.
  for (const char* suffix : NGramCache::fileSuffixes) testing::writeBytes(prefix + suffix, "x");
  auto s = fixture.session();
  s.execute(SessionReq::Input{"かな"});
  // Puts the cursor between the two kana. A search that stopped at the cursor would see just the
  // first, so a corrected input with both shows that the whole text was used.
  s.execute(SessionReq::MoveCursor{-1});
  const ExperimentalTypoCorrectionConfig ngram({ExperimentalTypoCorrectionConfig::NGramLanguageModel{toUtf16(prefix)}},
                                               8, 8, 3, std::nullopt, 2, 3, 2);
  const auto corrections = s.experimentalRequestTypoCorrection(ngram);
  ASSERT_FALSE(corrections.candidates.empty());
  EXPECT_EQ(toUtf8(corrections.candidates.front().correctedInput), "カナ");
  EXPECT_EQ(s.composingText().convertTargetCursorPosition(), 1);

  // Pins the default search settings, so a change to them has to be made here as well.
  const auto config = BrindoSession::defaultTypoCorrectionConfig();
  EXPECT_EQ(config.beamSize, 32);
  EXPECT_EQ(config.topK, 64);
  EXPECT_EQ(config.nBest, 5);
  EXPECT_FALSE(config.collectsPerformanceMetrics);
  EXPECT_TRUE(config.usesIncrementalCheckpoint);
}

// Saving has three outcomes: a learning type that does not update the memory, a failed write and a
// successful one. The first and the last end the composition, the failed one does not.
TEST(BrindoSession, SaveAnswersByLearningTypeAndReportsAFailedWrite) {
  ConsoleFixtureDictionary fixture;
  auto quiet = fixture.session(5, LearningType::onlyOutput);
  quiet.execute(SessionReq::Input{"かな"});
  const auto r = quiet.execute(SessionReq::Save{});
  EXPECT_EQ(r.action, SessionAction::saved);
  EXPECT_EQ(r.message, "anything should not be saved because the learning type is not for update memory");
  EXPECT_EQ(composedText(quiet), "");
  EXPECT_FALSE(r.candidates.empty());  // the lists and the page are kept

  auto learning = fixture.session(5, LearningType::inputAndOutput);
  learning.execute(SessionReq::Input{"かな"});
  // Selecting a candidate comes before the save so that there is a choice to learn from. The input
  // after it gives a composition whose fate can be checked.
  learning.execute(SessionReq::SelectCandidate{0});
  learning.execute(SessionReq::Input{"きた"});
  // The memory's files cannot be written: ":s" says so and keeps the composition for another try.
  auto& manager = *learning.converter().dicdataStoreState().learningMemoryManager;
  // The hook throws while the memory is being updated. The session has to catch this and report it
  // as its own error, with the thrown text inside.
  manager.setFaultHook([](LongTermLearningMemory::UpdateStep) { throw std::runtime_error("disk full"); });
  const auto e = failureOf(learning, SessionReq::Save{});
  EXPECT_EQ(e.kind, BrindoSessionError::Kind::learningMemorySaveFailed);
  // Searches for a part of the text, because the full message also holds the fixture's folder.
  EXPECT_NE(e.errorDescription().find("disk full"), std::string::npos) << e.errorDescription();
  EXPECT_EQ(composedText(learning), "きた");
  // With the hook removed the same session tries again, starting from the state that the failed
  // save left.
  manager.setFaultHook({});
  const auto saved = learning.execute(SessionReq::Save{});
  EXPECT_EQ(saved.message, "saved");
  EXPECT_EQ(composedText(learning), "");
  EXPECT_FALSE(std::filesystem::is_empty(fixture.folder() / "memory"));
}

}  // namespace
}  // namespace kanakanji

namespace kanakanji {
namespace {

using ModelSessionReq = BrindoSessionRequest;

// A session whose options switch the neural assist on, over the fake model runtime.
class BrindoSessionWithModel : public FakeRuntimeTest {
 protected:
  // Sessions use the fixture's converter, so they must not outlive the test object. The style can
  // be chosen because the romaji test needs a letter that is still pending.
  BrindoSession session(const InputStyle& style = InputStyle::direct()) {
    auto options = testing::consoleFixtureOptions(fixture.folder());
    options.tulmaiMode = ConvertRequestOptions::TulmaiMode::on(
        "/models/a.gguf", 10, false, std::nullopt, ConvertRequestOptions::TulmaiVersionDependentMode::makeV3({}));
    return BrindoSession(fixture.converter(), options, style, 5);
  }
  // The model goes on with `continuation` after the session's left context and `settled`.
  void modelContinues(const BrindoSession& s, std::u16string_view settled, std::u16string_view continuation) {
    // Builds the prompt from the session's own left context and request options, as they are at
    // this moment. The helper therefore has to be called after the input and before the prediction
    // it prepares.
    const auto prompt = makeTulmInputPredictionPrompt(s.leftSideContext(), settled,
                                                      s.makeRequestOptions().tulmaiMode.versionDependentMode);
    // A fatal check leaves only this helper, which is why it returns nothing; the test body goes
    // on after it.
    ASSERT_TRUE(prompt.has_value());
    // The expected prompt is normalised first, so it must match what the engine sends down to the
    // last character.
    fake->expect(toUtf8(normalizeTulmPrompt(*prompt)), toUtf8(continuation));
  }
  // A member of the test object, so it lives until the test body and the sessions in it are done.
  testing::ConsoleFixtureDictionary fixture;
};

// The count is brought into the range from 1 to 50 before the model's text is cut to it, and the
// text is typed in hiragana although the model answers in katakana.
TEST_F(BrindoSessionWithModel, PredictionTypesTheContinuationWithItsCountBetweenOneAndFifty) {
  auto one = session();
  one.execute(ModelSessionReq::Input{"いい"});
  modelContinues(one, u"いい", u"テンキデスネ");
  // A count of 0 is treated as 1, so a single character of the six offered is typed.
  const auto r = one.execute(ModelSessionReq::PredictInput{0, std::nullopt, 1});
  EXPECT_EQ(r.action, BrindoSession::Action::candidatesUpdated);
  // The executed command is the plain input that the prediction turned into, not the prediction
  // request.
  EXPECT_EQ(r.executedCommand, ModelSessionReq(ModelSessionReq::Input{"て"}));
  EXPECT_EQ(toUtf8(one.composingText().convertTarget()), "いいて");
  EXPECT_TRUE(r.predictiveInputTime.has_value());

  // A count above the limit still asks for a continuation (the engine's own generation limit, well
  // under 50 characters, then decides its length).
  auto many = session();
  many.execute(ModelSessionReq::Input{"かな"});
  // All eight characters offered are typed, since they are fewer than the limit on the count.
  modelContinues(many, u"かな", u"アイウエオカキク");
  many.execute(ModelSessionReq::PredictInput{INT64_MAX, std::nullopt, 1});
  EXPECT_EQ(toUtf8(many.composingText().convertTarget()), "かなあいうえおかきく");
}

// Typing iit turns the two vowels into kana and leaves t waiting for more letters.
TEST_F(BrindoSessionWithModel, APendingRomajiLetterIsReplacedByThePredictedKana) {
  auto s = session(InputStyle::roman2kana());
  s.execute(ModelSessionReq::Input{"iit"});
  ASSERT_EQ(toUtf8(s.composingText().convertTarget()), "いいt");
  // The prompt holds just the settled kana. With the pending t in it, it would not match the one
  // the session sends.
  modelContinues(s, u"いい", u"テンキ");
  const auto r = s.execute(ModelSessionReq::PredictInput{3, std::nullopt, 1});
  EXPECT_EQ(r.executedCommand, ModelSessionReq(ModelSessionReq::Input{"てんき"}));
  // The t has gone and the three predicted kana stand in its place, so the letter is not left in
  // the middle of the text.
  EXPECT_EQ(toUtf8(s.composingText().convertTarget()), "いいてんき");
}

}  // namespace
}  // namespace kanakanji
