/*
 * Feeds key events, notifications and panel choices to a NorvantaInputController and checks both
 * the calls that reach a scripted core and the text that ends up in the client. A test queues the
 * core's replies with script.push before the action that uses them, then reads the calls back
 * through coreCalls(). Calling script.reset() between setup and the action under test drops the
 * calls recorded so far, so expected lists hold only what follows. The last test builds its
 * controller by hand around a core that cannot be loaded.
 */
#include "NorvantaIME/Runtime/InputController.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "NorvantaIME/Runtime/InputControllerTestSupport.h"

namespace norvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::ControllerBench;
using testing::replyJson;
using testing::candidatesView;
using testing::rawView;

constexpr uint32_t kControl = platform::kControlFlag;

// Adds one shortcut to the bench: a controller that already shows marked text, for the tests whose
// outcome depends on a composition being open.
class InputControllerTest : public ControllerBench {
 protected:
  // Shows marked text "きょう" through one key the core answers with a view.
  void composeSomething() {
    script.push(replyJson(true, {}, rawView("きょう")).c_str());
    ASSERT_TRUE(press(40, u"k"));
    ASSERT_TRUE(controller->hasMarkedText());
    // Drops the setup key from the record, so a test that starts with this helper sees only its
    // own calls in coreCalls().
    script.reset();
  }
};

TEST_F(InputControllerTest, ThePlainKeyGoesToTheCoreWithTheTextAroundTheCaret) {
  client.setDocument(u"abcdefghijklmnopqrstuvwxyz0123");
  client.setSelection({25, 0});
  EXPECT_FALSE(press(0, u"a"));  // the stand-in core does not consume it
  // The fields are key code, character, modifiers, text before the caret and text after it. The
  // caret is at 25, but only the 20 characters from f to y are sent before it; a to e are cut off.
  // The five characters after it go whole.
  EXPECT_THAT(coreCalls(), ElementsAre("key 65 97 0 fghijklmnopqrstuvwxy z0123"));
}

TEST_F(InputControllerTest, ACodeApplicationSendsFarMoreTextBeforeTheCaret) {
  writeConfig(R"({"AppProfiles": {"com.example.editor": "code"}})");
  client.setDocument(u"abcdefghijklmnopqrstuvwxyz0123");
  client.setSelection({25, 0});
  press(0, u"a");
  // All 25 characters before the caret arrive this time. The kind is sent ahead of the key, so the
  // core already knows the application when it handles that key.
  EXPECT_THAT(coreCalls(), ElementsAre("kind 1", "key 65 97 0 abcdefghijklmnopqrstuvwxy z0123"));
}

// "(null)" means that no context was sent, while "(empty)" elsewhere means that it was sent and
// held no text. Shift with Caps Lock arrives as 1, and Option, Command and Function together as
// 12. The character is the one the key produced: 65 for "A", although the last argument is "a",
// and 63234 for U+F702.
TEST_F(InputControllerTest, WhileMarkedTextShowsNoContextIsSentAndModifiersAreMapped) {
  composeSomething();
  script.push(replyJson(true, {}, rawView("きょうA")).c_str());
  press(0, u"A", platform::kShiftFlag | platform::kCapsLockFlag, u"a");
  press(123, u"\uF702", platform::kOptionFlag | platform::kCommandFlag | platform::kFunctionFlag);
  EXPECT_THAT(coreCalls(), ElementsAre("key 65 65 1 (null) (null)", "key 37 63234 12 (null) (null)"));
}

// Eight replies are queued for eight keys and used in order: six for the letters, one with the
// converted view for Space, and one for Return that inserts the text and carries no view. The
// missing view is what clears the marked text and closes the panel.
TEST_F(InputControllerTest, AWordIsComposedConvertedAndCommittedInAGeneralApplication) {
  // The core's answers to "k y o u h a", Space and Return, as a composing session gives them.
  for (const char* text : {"k", "ky", "きょ", "きょう", "きょうh", "きょうは"}) {
    script.push(replyJson(true, {}, rawView(text)).c_str());
  }
  testing::ViewSpec converted;
  converted.text = "今日は";
  converted.converting = true;
  converted.clauses = {"今日", "は"};
  converted.candidates = {"今日", "京", "教"};
  script.push(replyJson(true, {}, converted).c_str());
  script.push(replyJson(true, {{0, "今日は"}}, std::nullopt).c_str());

  client.setDocument(u"");
  std::vector<std::vector<int>> styles;
  for (char c : std::string("kyouha")) {
    EXPECT_TRUE(press(testing::letterKeyCode(c), std::u16string(1, static_cast<char16_t>(c))));
    // Styles are collected after each key, since the next reply replaces the marked text. Raw text
    // has a single style; the converted view has two clauses and so two entries, 5 for 今日 and 4
    // for は.
    styles.push_back(client.markedText().styles());
  }
  EXPECT_EQ(client.document(), u"きょうは");
  EXPECT_TRUE(press(49, u" "));
  styles.push_back(client.markedText().styles());
  EXPECT_TRUE(panel.isVisible());
  EXPECT_EQ(panel.candidates(), (std::vector<std::u16string>{u"今日", u"京", u"教"}));
  EXPECT_TRUE(press(36, u"\r"));
  EXPECT_EQ(client.document(), u"今日は");
  EXPECT_FALSE(client.hasMarkedText());
  EXPECT_FALSE(panel.isVisible());
  const std::vector<int> raw = {platform::kRawTextStyle};
  EXPECT_THAT(styles, ElementsAre(raw, raw, raw, raw, raw, raw, std::vector<int>{5, 4}));
  // Context goes with the first key only: after it the marked text shows.
  const auto calls = coreCalls();
  ASSERT_EQ(calls.size(), 8u);
  EXPECT_EQ(calls[0], "key 75 107 0 (empty) (empty)");
  EXPECT_EQ(calls[1], "key 89 121 0 (null) (null)");
  EXPECT_EQ(calls[6], "key 32 32 0 (null) (null)");
  EXPECT_EQ(calls[7], "key 13 13 0 (null) (null)");
}

// The return value follows the reply's handled flag. A reply that does not parse, or is null,
// counts as not handled, so the key is left to the client instead of being swallowed.
TEST_F(InputControllerTest, TheCoreDecidesWhetherAKeyIsHandled) {
  script.push(replyJson(true, {{0, "x"}}, std::nullopt).c_str());
  EXPECT_TRUE(press(7, u"x"));
  script.push("not json");
  EXPECT_FALSE(press(7, u"x"));
  script.push("null");
  EXPECT_FALSE(press(7, u"x"));
  // A key without a code for the core never reaches it.
  script.reset();
  EXPECT_FALSE(press(122, u""));
  EXPECT_THAT(coreCalls(), IsEmpty());
}

TEST_F(InputControllerTest, EveryKeyOfADisabledApplicationPassesUntouched) {
  // Composition has to start before the configuration is written; once the application is
  // disabled, no key would open one.
  composeSomething();
  writeConfig(R"({"AppProfiles": {"com.example.*": "disabled"}})");
  script.push(replyJson(true, {{0, "きょう"}}, std::nullopt).c_str());
  // The list takes in keys the controller otherwise acts on itself: both mode keys, the wide space
  // and the flip shortcut. None may be handled, and 102 must not turn direct input on. The kind
  // changes at the first press only, so the commit and "kind 2" appear once for all five keys.
  for (auto [code, characters] : std::vector<std::pair<uint16_t, std::u16string>>{
           {104, u""}, {102, u""}, {49, u"\u3000"}, {0, u"a"}, {41, u";"}}) {
    SCOPED_TRACE(code);
    EXPECT_FALSE(press(code, characters, code == 41 ? kControl : 0));
  }
  // What was composed is committed before the kind changes; nothing after that.
  EXPECT_THAT(coreCalls(), ElementsAre("commit", "kind 2"));
  EXPECT_EQ(client.document(), u"きょう");
  EXPECT_FALSE(controller->directInput());
}

// A secure field yields the same "kind 2" as a disabled profile. The commit is sent even though
// nothing is being composed.
TEST_F(InputControllerTest, APasswordFieldCountsAsDisabled) {
  secure.setEnabled(true);
  EXPECT_FALSE(press(0, u"a"));
  EXPECT_THAT(coreCalls(), ElementsAre("commit", "kind 2"));
}

// The space key is not sent to the core; only the commit is. Its reply inserts 今日 and the
// controller then adds the plain space, so the document ends as 今日 followed by U+0020.
TEST_F(InputControllerTest, AWideOrNoBreakSpaceCommitsAndInsertsAPlainSpace) {
  for (const std::u16string wide : {u"\u3000", u"\u00A0"}) {
    client.setDocument(u"");
    composeSomething();
    script.push(replyJson(true, {{0, "今日"}}, std::nullopt).c_str());
    EXPECT_TRUE(press(49, wide));
    EXPECT_EQ(client.document(), u"今日 ");
    EXPECT_THAT(coreCalls(), ElementsAre("commit"));
  }
}

// With Control held, the wide space is neither replaced nor preceded by a commit: the core gets
// 12288, which is U+3000, with modifier 2.
TEST_F(InputControllerTest, ControlSpaceProducingAWideSpaceTakesTheOrdinaryRoad) {
  EXPECT_FALSE(press(49, u"\u3000", kControl, u" "));
  EXPECT_THAT(coreCalls(), ElementsAre("key 32 12288 2 (empty) (empty)"));
}

// The eisu key commits, turns direct input on and clears code_japanese in all three kinds. The
// kana key turns direct input off without a commit, and sets code_japanese only in a code
// application. "app.general" has no profile entry and so falls back to the general kind.
TEST_F(InputControllerTest, KanaAndEisuKeysSwitchTheMode) {
  struct Case {
    const char* kind;
    std::vector<std::string> kana;
    std::vector<std::string> eisu;
  };
  writeConfig(R"({"AppProfiles": {"app.code": "code", "app.ai": "ai"}})");
  for (const Case& c : std::vector<Case>{
           {"general", {"direct 0"}, {"commit", "direct 1", "code_japanese 0"}},
           {"code", {"direct 0", "code_japanese 1"}, {"commit", "direct 1", "code_japanese 0"}},
           {"ai", {"direct 0"}, {"commit", "direct 1", "code_japanese 0"}},
       }) {
    SCOPED_TRACE(c.kind);
    client.setBundleIdentifier(std::string("app.") + c.kind);
    // A fresh controller for each round keeps the mode of the previous one from carrying over. The
    // reset after activation removes the calls made by creating the session and setting its kind.
    makeController();
    controller->activateServer(&client);
    script.reset();
    stats.events.clear();
    // The eisu key goes first, although its list comes second in Case, so that the kana key has
    // direct input to leave.
    EXPECT_TRUE(press(102, u""));
    EXPECT_TRUE(controller->directInput());
    EXPECT_EQ(coreCalls(), c.eisu);
    script.reset();
    EXPECT_TRUE(press(104, u""));
    EXPECT_FALSE(controller->directInput());
    EXPECT_EQ(coreCalls(), c.kana);
    EXPECT_THAT(stats.events, ElementsAre("reset", "reset"));
  }
}

// The marked text stays open through the mode call, so the user can go on composing.
TEST_F(InputControllerTest, TheKanaKeyDoesNotCommit) {
  composeSomething();
  EXPECT_TRUE(press(104, u""));
  EXPECT_TRUE(controller->hasMarkedText());
  EXPECT_THAT(coreCalls(), ElementsAre("direct 0"));
}

TEST_F(InputControllerTest, TheFlipShortcutSendsTheTextBeforeTheCaret) {
  client.setDocument(u"kyou wa");
  // The number in an edit is how many characters before the caret to remove: 2 takes "wa" off
  // "kyou wa", and は goes in its place.
  script.push(replyJson(true, {{2, "は"}}, std::nullopt).c_str());
  EXPECT_TRUE(press(41, u";", kControl));
  EXPECT_THAT(coreCalls(), ElementsAre("flip kyou wa"));
  EXPECT_EQ(client.document(), u"kyou は");
}

// When nothing is composed, an unanswered flip is sent again as an ordinary key with its context,
// and the client may still get it. While marked text shows, the key is consumed after the flip
// call alone, so no semicolon reaches the open composition.
TEST_F(InputControllerTest, AFlipWithoutResultIsAnOrdinaryKeyUnlessMarkedTextShows) {
  client.setDocument(u"abc");
  EXPECT_FALSE(press(41, u";", kControl));
  EXPECT_THAT(coreCalls(), ElementsAre("flip abc", "key 7 59 2 abc (empty)"));

  composeSomething();
  EXPECT_TRUE(press(41, u";", kControl));
  EXPECT_THAT(coreCalls(), ElementsAre("flip (null)"));
}

TEST_F(InputControllerTest, TheFlipShortcutFollowsTheSettings) {
  writeConfig(R"({"FlipKey": "ControlQuote"})");
  // This reply holds no edit and no view, yet the press counts as handled because its flag is
  // true.
  script.push(replyJson(true, {}, std::nullopt).c_str());
  EXPECT_TRUE(press(39, u"'", kControl));
  EXPECT_THAT(coreCalls(), ElementsAre("flip (empty)"));
  script.reset();
  // Control+Option+semicolon is not the shortcut, and neither is the old one now.
  press(41, u";", kControl);
  press(41, u";", kControl | platform::kOptionFlag);
  for (const auto& call : coreCalls()) EXPECT_THAT(call, ::testing::StartsWith("key "));
}

// The core takes one character per key, so a key that yields two is left to the client. The commit
// must come before that, or the client's characters would land while the composition is still
// open; with it the document reads 今日 and then `e.
TEST_F(InputControllerTest, AKeyProducingSeveralCharactersCommitsFirst) {
  composeSomething();
  script.push(replyJson(true, {{0, "今日"}}, std::nullopt).c_str());
  EXPECT_FALSE(press(14, u"`e"));
  EXPECT_THAT(coreCalls(), ElementsAre("commit"));
  client.typeCharacters(u"`e");  // what the client then does with the key
  EXPECT_EQ(client.document(), u"今日`e");
}

// Unlike the two plain characters of the previous test, a combining mark in front causes no
// commit. Only the mark is sent, 769 being U+0301, and no context goes with it even though no
// marked text shows.
TEST_F(InputControllerTest, ALeadingCombiningMarkGoesToTheCoreAlone) {
  EXPECT_FALSE(press(14, u"\u0301e"));
  EXPECT_THAT(coreCalls(), ElementsAre("key 7 769 0 (null) (null)"));
}

// The kind is sent on activation only when it differs from the session's current one. A client
// without a bundle identifier counts as general, hence the final "kind 0".
TEST_F(InputControllerTest, AChangeOfApplicationKindReachesTheSession) {
  writeConfig(R"({"AppProfiles": {"com.example.terminal": "code"}})");
  controller->activateServer(&client);
  EXPECT_THAT(coreCalls(), IsEmpty());  // general, as the session starts
  client.setBundleIdentifier("com.example.terminal");
  controller->activateServer(&client);
  EXPECT_EQ(controller->appKind(), AppKind::code);
  client.setBundleIdentifier(std::nullopt);
  controller->activateServer(&client);
  EXPECT_THAT(coreCalls(), ElementsAre("kind 1", "kind 0"));
}

// The commit has to precede the destroy, as the old session holds the text being composed. A new
// session knows nothing of the earlier state, so the direct mode from the eisu key and the
// application kind are sent to it again.
TEST_F(InputControllerTest, EditedDictionariesGiveAFreshSessionInTheSameMode) {
  EXPECT_TRUE(press(102, u""));
  script.reset();
  bus.post(platform::kUserDictionaryChanged);
  EXPECT_THAT(coreCalls(), IsEmpty());  // delivered on the main queue
  queue.runDue();
  const auto calls = coreCalls();
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0], "commit");
  EXPECT_THAT(calls[1], ::testing::StartsWith("destroy "));
  EXPECT_THAT(calls[2], ::testing::StartsWith("create "));
  EXPECT_EQ(calls[3], "direct 1");
  EXPECT_EQ(calls[4], "kind 0");
}

TEST_F(InputControllerTest, AGoneControllerHearsNoMoreNotifications) {
  controller.reset();
  // Comes after the controller is gone, so calls made while tearing it down are not mistaken for a
  // reaction to the notification.
  script.reset();
  bus.post(platform::kUserDictionaryChanged);
  queue.runDue();
  EXPECT_THAT(coreCalls(), IsEmpty());
}

// The core is given the zero-based place in the list, 2 for 教. A text that is not listed causes no
// call and leaves the window index where it was.
TEST_F(InputControllerTest, ACandidateClickedInThePanelGoesToTheCore) {
  script.push(replyJson(true, {}, candidatesView({"今日", "京", "教"}, 0))
                  .c_str());
  press(49, u" ");
  script.reset();
  controller->candidateSelected(u"教");
  controller->candidateSelected(u"何");  // not in the list
  EXPECT_THAT(coreCalls(), ElementsAre("select 2"));
  EXPECT_EQ(controller->windowIndex(), 2);
}

// Row 2 does hold "AI", so it is used as given; a search by text would have stopped at row 0. Row
// 0 does not hold 愛, so the text is searched for and found at 1.
TEST_F(InputControllerTest, TheChosenRowWinsWhenATextIsListedTwice) {
  script.push(replyJson(true, {}, candidatesView({"AI", "愛", "AI"}, 0)).c_str());
  press(49, u" ");
  script.reset();
  // The answer to the first selection must carry the list again, or the second one would have no
  // candidates to look through.
  script.push(replyJson(true, {}, candidatesView({"AI", "愛", "AI"}, 2)).c_str());
  controller->candidateSelected(u"AI", 2);
  controller->candidateSelected(u"愛", 0);  // a row that does not hold the text: found by text
  EXPECT_THAT(coreCalls(), ElementsAre("select 2", "select 1"));
}

// The type of the server's current event tells a pointer from the keyboard. Under a key event the
// highlight change is ignored; under each of the three mouse events it becomes a select call.
TEST_F(InputControllerTest, OnlyPointerHighlightChangesReachTheCore) {
  script.push(replyJson(true, {}, candidatesView({"今日", "京", "教"}, 0))
                  .c_str());
  press(49, u" ");
  script.reset();
  const std::string stillShown = replyJson(true, {}, candidatesView({"今日", "京", "教"}, 1));
  // One reply for each mouse event keeps the candidates shown, so that the next highlight can
  // still be matched to a row.
  for (int i = 0; i < 3; ++i) script.push(stillShown.c_str());
  server.eventType = platform::EventType::keyDown;
  controller->candidateSelectionChanged(u"京");
  EXPECT_THAT(coreCalls(), IsEmpty());
  for (auto type : {platform::EventType::leftMouseDown, platform::EventType::leftMouseUp,
                    platform::EventType::leftMouseDragged}) {
    server.eventType = type;
    controller->candidateSelectionChanged(u"京");
  }
  EXPECT_THAT(coreCalls(), ElementsAre("select 1", "select 1", "select 1"));
}

// The commit's reply is still written to the client during deactivation, so 今日 is not lost. The
// learning is saved once, and the candidate list is emptied as well as hidden.
TEST_F(InputControllerTest, DeactivationCommitsSavesLearningAndHidesThePanels) {
  script.push(replyJson(true, {}, candidatesView({"今日", "京"}, 0))
                  .c_str());
  press(49, u" ");
  ASSERT_TRUE(panel.isVisible());
  script.reset();
  script.push(replyJson(true, {{0, "今日"}}, std::nullopt).c_str());
  controller->deactivateServer(&client);
  EXPECT_THAT(coreCalls(), ElementsAre("commit"));
  EXPECT_EQ(flushes, 1);
  EXPECT_FALSE(panel.isVisible());
  EXPECT_THAT(controller->candidates(&client), IsEmpty());
  EXPECT_EQ(client.document(), u"今日");
}

// Space during a composition is recorded as "key 2", the delete key as "key 1" and the plain
// letter as "key 0". The last press also yields "char 97" with the client's identifier: the core
// declined that key, so the character is the client's own.
TEST_F(InputControllerTest, StatisticsCountKeysAndCharacters) {
  composeSomething();
  stats.events.clear();
  script.push(replyJson(true, {}, rawView("きょう")).c_str());
  press(49, u" ");  // a conversion Space while marked text shows
  script.push(replyJson(true, {}, std::nullopt).c_str());
  press(51, u"\x7f");
  script.push(replyJson(false, {}, std::nullopt).c_str());
  press(0, u"a", kControl);  // not counted
  script.push(replyJson(false, {}, std::nullopt).c_str());
  press(0, u"a");
  EXPECT_THAT(stats.events, ElementsAre("key 2", "key 1", "key 0", "char 97 com.example.editor"));
}

// Without a core there is no session, but the mode keys and the wide space are handled in the
// controller and keep working. Ordinary letters go back to the client, so typing is still
// possible. Events that are not key presses, a null event and a null client are all refused.
TEST(InputControllerWithoutCore, TheControllerStillHandlesItsOwnKeys) {
  platform::FakeSystemLog log;
  NativeCore missing("/nonexistent/libVastrelNative.so", log);
  platform::FakeInputMethodServer server{"n", "b"};
  platform::FakeTextInputClient client{std::string("com.example.editor")};
  AppProfiles profiles([] { return std::nullopt; });
  InputControllerServices services;
  services.core = &missing;
  services.profiles = &profiles;
  // Only the core and the profiles are set, and the other services keep their defaults. Everything
  // the controller is given is declared above it and is therefore destroyed after it.
  NorvantaInputController controller(server, &client, services);
  EXPECT_EQ(controller.session(), nullptr);
  auto press = [&](uint16_t code, std::u16string characters, uint32_t flags = 0) {
    auto event = testing::keyDown(code, std::move(characters), flags);
    return controller.handleEvent(&event, &client);
  };
  EXPECT_TRUE(press(104, u""));
  EXPECT_TRUE(press(102, u""));
  EXPECT_TRUE(press(49, u"\u3000"));
  EXPECT_EQ(client.document(), u" ");
  EXPECT_FALSE(press(0, u"a"));
  EXPECT_FALSE(press(41, u";", kControl));  // the flip passes while nothing is composed
  platform::InputEvent mouse;
  mouse.type = platform::EventType::leftMouseDown;
  EXPECT_FALSE(controller.handleEvent(&mouse, &client));
  EXPECT_FALSE(controller.handleEvent(nullptr, &client));
  auto key = testing::keyDown(0, u"a");
  EXPECT_FALSE(controller.handleEvent(&key, nullptr));
}

}  // namespace
}  // namespace norvanta
