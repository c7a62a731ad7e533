/*
 * Drives a CompositionController through a real CaptureGate and checks what comes out on a fake
 * host. A key goes into the gate, the pump hands it to the controller, and the controller answers
 * with text, replayed keys or a view, which the host records for the assertions. The fixture owns
 * the gate, detector, host and a hand-set clock, and a test that needs other options or steps
 * builds a new controller on the same objects. Conversion steps are replaced by lambdas that log
 * their call, so the tests check which step a key leads to and not the conversion itself. Two
 * tests near the end use a host that queues keys from inside the controller's own calls.
 */
#include "core/session/CompositionController.h"

#include <gtest/gtest.h>

#include <deque>

#include "core/session/ControllerKeys.h"
#include "core/session/VirtualKeys.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

namespace vk = VirtualKeys;

// The hints are compared as whole strings, wide separators included, so a wording change in the
// view has to be repeated here.
constexpr std::u16string_view KanaHint = u"Space 変換　←→ 文節　Enter 確定　F7 カタカナ　F10 英字";
constexpr std::u16string_view KanaHintTab = u"Space/Tab 変換　←→ 文節　Enter 確定　F7 カタカナ　F10 英字";
constexpr std::u16string_view EnglishHint =
    u"Enter 確定　Space 確定+空白　Shift+Space 日本語で変換　半角/全角 日本語に";

// A client that records what reaches it.
class FakeHost final : public ICompositionHost {
 public:
  void CommitText(std::u16string_view text) override { document += text; }
  void Replay(const KeyEvent& e) override { replayed.push_back(e); }
  // Held letters reach this host as replayed keys and not as document text, so a controller may
  // ask to delete more than the document holds. The erase is clamped to the document's size, while
  // `deleted` keeps the count asked for: with an empty document and a count of 2, `deleted` grows
  // by 2 and nothing is erased.
  void DeleteBackward(int count) override {
    deleted += count;
    document.erase(document.size() - std::min<size_t>(document.size(), count));
  }
  void Replay(const MouseButtonEvent&) override { ++mouseReplays; }
  // The tests put the character of a key into the event's scan code, so no keyboard layout is
  // involved. Zero stands for a key without a character.
  std::optional<char16_t> CharFromKey(const KeyEvent& e, bool) override {
    if (e.Scan > 0) return static_cast<char16_t>(e.Scan);
    return std::nullopt;
  }
  bool IsShiftDown() override { return shiftDown; }
  // Replies at once, inside the controller's call, unless `deferReplies` is set; then the callback
  // is kept so that a test can answer late or out of order. An immediate reply gives a known text
  // before the caret, since an absent `before` falls back to the document, but an absent `after`
  // is passed on as unknown.
  void RequestSurroundingText(SurroundingTextCallback callback) override {
    if (deferReplies) {
      pendingReplies.push_back(std::move(callback));
    } else {
      callback(before ? std::optional<std::u16string>(*before) : std::optional<std::u16string>(document), after);
    }
  }
  void Show(const CompositionView& v) override { view = v; }
  void Hide() override { view.reset(); }

  // Replayed presses, as their codes.
  std::vector<int32_t> ReplayedDowns() const {
    std::vector<int32_t> codes;
    for (const auto& e : replayed)
      if (e.IsDown()) codes.push_back(e.Vk);
    return codes;
  }

  std::u16string document;
  std::vector<KeyEvent> replayed;
  int deleted = 0;
  int mouseReplays = 0;
  bool shiftDown = false;
  std::optional<std::u16string> before;  // absent: the document
  std::optional<std::u16string> after;
  bool deferReplies = false;
  std::deque<SurroundingTextCallback> pendingReplies;
  // Absent means hidden: Show fills it and Hide empties it, so it holds the latest view and not a
  // history.
  std::optional<CompositionView> view;
};

struct StepLog {
  std::vector<std::string> calls;
};

class CompositionControllerTest : public ::testing::Test {
 protected:
  void SetUp() override { Make(CompositionOptions()); }

  void Make(CompositionOptions options) {
    // The old controller goes before the new one is built, so the two never share the gate and the
    // host. The state of those two carries over: a composition left open by the old controller
    // leaves its marks on them, and tests that care clear them first.
    controller.reset();
    controller = std::make_unique<CompositionController>(gate, *detector, nullptr, host, std::move(options), Steps(),
                                                         [this] { return now; });
  }

  // The default steps record their call and do little else. Steps not set here, such as Commit and
  // CommitText, use the controller's own fallback, which is how committed text gets into the
  // host's document.
  CompositionController::Steps Steps() {
    CompositionController::Steps s;
    s.StartConversion = [this](bool preferJapanese) {
      log.calls.push_back(preferJapanese ? "convert-japanese" : "convert");
      // Reports that no conversion started, so the controller stays in the composing state and the
      // test has to clear the composition itself.
      return false;
    };
    s.SelectCandidate = [this](int index) { log.calls.push_back("select " + std::to_string(index)); };
    s.CommitProtected = [this](std::u16string_view suffix) {
      log.calls.push_back("protected '" + ToUtf8(suffix) + "'");
      // Ends the composition without inserting anything, so a protected commit shows in the log
      // and not in the document. `controller` is read when the step runs, so the step also works
      // for a controller built later.
      controller->ClearComposition();
    };
    return s;
  }

  // Feeds one key the way the session does: the press through the gate with its start
  // test, then the release, each followed by the pump. A press the open gate refuses is
  // the session's to pass on; it is recorded in `passed`.
  void Key(int code, char16_t ch = 0) {
    const KeyEvent down(code, ch, false, false, false, now);
    const bool shift = host.shiftDown;
    // The start test decides whether a press may open the gate. A key without a character never
    // does, a letter needs both a letter code and an ASCII letter, and Space does so only with
    // Shift down, which is read from the host's flag and not from a Shift event.
    const bool taken = gate.OnKey(down, [&](const KeyEvent& e) {
      return ch != 0 && ((vk::IsLetter(e.Vk) && IsAsciiLetter(ch)) || ControllerKeys::StartsWithSymbol(ch) ||
                         (e.Vk == vk::Space && shift));
    });
    // `passed` and `host.replayed` are different outcomes: the first holds presses the gate
    // refused, which the controller never saw, the second holds keys the controller took and gave
    // back.
    if (!taken) passed.push_back(code);
    controller->Pump();
    // The release gets a start test that refuses, so a release cannot begin a composition. It is
    // pumped separately, as the press was, so the queue is drained between the two.
    gate.OnKey(KeyEvent(code, ch, false, true, false, now), [](const KeyEvent&) { return false; });
    controller->Pump();
  }

  void Type(std::u16string_view letters) {
    for (char16_t c : letters) {
      if (IsAsciiLetter(c)) {
        Key(AsciiToUpper(c), c);
      } else if (c == u' ') {
        Key(vk::Space, u' ');
      } else if (c == u'-') {
        Key(vk::OemMinus, u'-');
      } else {
        // Characters other than letters, Space and minus, digits included, share one key code.
        // What is typed then depends on the character carried in the event.
        Key(0xBA, c);
      }
    }
  }

  // The placeholder keeps a hidden view apart from a shown view with empty text.
  std::u16string Shown() const { return host.view ? host.view->Text : u"(hidden)"; }

  // The word lists are small on purpose of the cases below: "go" is listed as English and also
  // reads as ご, which gives the view with two candidates, while "kana" is plain romaji and "hello"
  // plain English.
  std::unique_ptr<CompositionDetector> detector = CompositionDetector::FromLists(
      {u"kana", u"watashi", u"desu", u"nihongo", u"kore", u"sushi", u"arigatou", u"ka"},
      {u"hello", u"world", u"push", u"file", u"code", u"test", u"go"}, u"iPhone GitHub Tokyo");
  FakeHost host;
  // The gate's callback does nothing, because the tests call Pump themselves.
  CaptureGate gate{[] {}};
  // The clock moves only when a test adds to it, so time limits can be checked to the millisecond.
  int64_t now = 100000;
  StepLog log;
  std::vector<int32_t> passed;
  // Declared last so that it is destroyed first: the controller keeps references to the gate, the
  // detector and the host, which must outlive it.
  std::unique_ptr<CompositionController> controller;
};

TEST_F(CompositionControllerTest, TypingShowsTheKanaViewWithTheHint) {
  Type(u"kana");
  ASSERT_TRUE(host.view);
  EXPECT_EQ(host.view->Text, u"かな");
  EXPECT_EQ(host.view->Hint, KanaHint);
  EXPECT_FALSE(host.view->Converting);
  EXPECT_EQ(host.view->SelectedIndex, -1);
  EXPECT_TRUE(host.replayed.empty());
  EXPECT_TRUE(gate.IsCaptured());

  CompositionOptions tab;
  tab.TabConversion = [] { return true; };
  Make(tab);
  // Clears the view left by the first controller, so the hint checked below can only come from the
  // new one.
  host.view.reset();
  Type(u"kana");
  EXPECT_EQ(host.view->Hint, KanaHintTab);
}

TEST_F(CompositionControllerTest, EnglishAtTheEndShowsTheEnglishHint) {
  Type(u"hello");
  ASSERT_TRUE(host.view);
  EXPECT_EQ(host.view->Text, u"hello");
  EXPECT_EQ(host.view->Hint, EnglishHint);
}

TEST_F(CompositionControllerTest, EscapeClearsWithoutCommitting) {
  Type(u"kana");
  Key(vk::Escape);
  EXPECT_FALSE(host.view);
  EXPECT_EQ(host.document, u"");
  EXPECT_FALSE(controller->IsComposing());
  EXPECT_FALSE(gate.IsCaptured());
}

TEST_F(CompositionControllerTest, BackspaceRemovesTheLastUnitAndTheLastOneEndsTheComposition) {
  Type(u"kana");
  Key(vk::Back);
  // One Back removes a whole romaji unit and not one letter: "kana" loses "na" and leaves "ka".
  EXPECT_EQ(controller->Text().Raw(), u"ka");
  EXPECT_EQ(Shown(), u"か");
  Key(vk::Back);
  EXPECT_FALSE(controller->IsComposing());
  EXPECT_FALSE(host.view);
  EXPECT_FALSE(gate.IsCaptured());
  Key(vk::Back);  // nothing composed: the open gate leaves it to the client
  EXPECT_EQ(passed, (std::vector<int32_t>{vk::Back}));
  EXPECT_TRUE(host.replayed.empty());
}

TEST_F(CompositionControllerTest, ReturnCommitsAsShown) {
  Type(u"kana");
  Key(vk::Return);
  EXPECT_EQ(host.document, u"かな");
  EXPECT_FALSE(host.view);
  // The value is an optional, and comparing it with false also proves that it is set: the commit
  // is known to be Japanese, not just of unknown language.
  EXPECT_EQ(controller->LastCommitEnglish(), false);
  EXPECT_TRUE(host.replayed.empty());
}

TEST_F(CompositionControllerTest, ShiftAloneNeverReachesTheClientWhileComposing) {
  Type(u"ka");
  Key(vk::LShift);
  EXPECT_TRUE(host.replayed.empty());
  // Shift held before a key that is passed on reaches the client first.
  gate.OnKey(KeyEvent(vk::LShift, 0, false, false, false, now), nullptr);
  controller->Pump();
  Key(vk::Home);
  EXPECT_EQ(host.ReplayedDowns(), (std::vector<int32_t>{vk::LShift, vk::Home}));
  EXPECT_EQ(host.document, u"か");  // the composition was committed first
}

TEST_F(CompositionControllerTest, ReleasesFollowTheirPresses) {
  // A captured key the composition does not want is replayed, and so is its release.
  gate.Capture();
  gate.OnKey(KeyEvent(vk::Left, 0, false, false, false, now), nullptr);
  gate.OnKey(KeyEvent(vk::Left, 0, false, true, false, now), nullptr);
  controller->Pump();
  ASSERT_EQ(host.replayed.size(), 2u);
  EXPECT_TRUE(host.replayed[1].IsUp);
  // Once the unwanted key is replayed and nothing is composed, the pump opens the gate again.
  EXPECT_FALSE(gate.IsCaptured());
  host.replayed.clear();
  Type(u"ka");  // presses and releases of the composition are swallowed
  EXPECT_TRUE(host.replayed.empty());
  // A release whose press never reached the controller is passed on.
  gate.Capture();
  gate.OnKey(KeyEvent('Q', 0, false, true, false, now), nullptr);
  controller->Pump();
  ASSERT_EQ(host.replayed.size(), 1u);
  EXPECT_EQ(host.replayed[0].Vk, 'Q');
}

TEST_F(CompositionControllerTest, ControlShortcutsEditTheComposition) {
  // Holds Control around a full press and release of the letter, pumping after each step, so the
  // controller meets Control while it is down and then sees it released.
  auto control = [&](int letter) {
    gate.OnKey(KeyEvent(vk::LControl, 0, false, false, false, now), nullptr);
    controller->Pump();
    Key(letter);
    gate.OnKey(KeyEvent(vk::LControl, 0, false, true, false, now), nullptr);
    controller->Pump();
  };
  Type(u"kana");
  control('I');
  // The four display shortcuts change the same composition in turn, from katakana to letters to
  // hiragana to full-width letters. None of them alters the typed letters, which is why each form
  // can still be reached from the one before.
  EXPECT_EQ(Shown(), u"カナ");
  control('O');
  EXPECT_EQ(Shown(), u"kana");
  control('U');
  EXPECT_EQ(Shown(), u"かな");
  control('P');
  EXPECT_EQ(Shown(), u"ｋａｎａ");
  control('F');  // no shortcut: the composition is committed and Control and F pass on
  EXPECT_EQ(host.document, u"ｋａｎａ");
  EXPECT_EQ(host.ReplayedDowns(), (std::vector<int32_t>{vk::LControl, 'F'}));
  host.document.clear();
  host.replayed.clear();
  Type(u"kana");
  control('H');
  // Control+H acts as Back here: the last unit goes, and neither Control nor H reaches the client.
  EXPECT_EQ(controller->Text().Raw(), u"ka");
  EXPECT_TRUE(host.replayed.empty());

  // Control+C commits first, then Control and C reach the client; their releases find the
  // gate open and pass on by themselves.
  control('C');
  EXPECT_EQ(host.document, u"か");
  EXPECT_EQ(host.ReplayedDowns(), (std::vector<int32_t>{vk::LControl, 'C'}));
  EXPECT_FALSE(gate.IsCaptured());
}

TEST_F(CompositionControllerTest, PassingAKeyOnForgetsWhatCouldBeCorrected) {
  int forgotten = 0;
  auto steps = Steps();
  // The lambda holds a reference to a local of this test, while the controller is a fixture member
  // and outlives the test body. Nothing may drive the controller after the body returns.
  steps.ForgetCorrections = [&] { ++forgotten; };
  controller = std::make_unique<CompositionController>(gate, *detector, nullptr, host, CompositionOptions(), steps,
                                                       [this] { return now; });
  Type(u"ka");
  EXPECT_EQ(forgotten, 0);
  Key(vk::Home);  // commits, then passes Home on
  // Home both commits the composition and is passed on, yet the corrections are forgotten once,
  // not twice.
  EXPECT_EQ(forgotten, 1);
  controller->ResetContext();
  EXPECT_EQ(forgotten, 2);
  EXPECT_EQ(controller->LastCommitText(), u"");
}

TEST_F(CompositionControllerTest, ControlAloneWithNothingComposedPassesOn) {
  gate.Capture();
  gate.OnKey(KeyEvent(vk::LControl, 0, false, false, false, now), nullptr);
  controller->Pump();
  EXPECT_EQ(host.ReplayedDowns(), (std::vector<int32_t>{vk::LControl}));
}

TEST_F(CompositionControllerTest, FunctionKeysSetTheDisplayMode) {
  Type(u"kana");
  const struct {
    int key;
    // The rows build on each other, so their order matters. After F9 the first F10 gives lowercase
    // letters, and further presses go through "KANA" and "Kana" back to "kana".
    std::u16string_view shown;
  } steps[] = {
      {vk::F7, u"カナ"}, {vk::F8, u"ｶﾅ"}, {vk::F6, u"かな"}, {vk::F9, u"ｋａｎａ"}, {vk::F10, u"kana"},
      {vk::F10, u"KANA"}, {vk::F10, u"Kana"}, {vk::F10, u"kana"},
  };
  for (const auto& s : steps) {
    Key(s.key);
    EXPECT_EQ(Shown(), s.shown) << s.key;
  }
}

TEST_F(CompositionControllerTest, F10CycleSkipsCasesThatChangeNothing) {
  Type(u"ka");
  Key(vk::F10);
  Key(vk::OemMinus, u'-');  // not a letter: Upper and Capitalized both read "KA-" / "Ka-"
  // The minus joins the composition and the letter display set by F10 stays on, so it is shown as
  // a plain hyphen and not as a long vowel mark.
  EXPECT_EQ(Shown(), u"ka-");
  Key(vk::F10);
  EXPECT_EQ(Shown(), u"KA-");
}

// Goes through the cases in which Space acts differently. The log and the composition are cleared
// between the cases, because the steps that only record leave the text composed.
TEST_F(CompositionControllerTest, SpaceDecisionStepByStep) {
  // 1. Shift down: a conversion preferring Japanese.
  Type(u"kana");
  host.shiftDown = true;
  Key(vk::Space, u' ');
  host.shiftDown = false;
  EXPECT_EQ(log.calls, (std::vector<std::string>{"convert-japanese"}));
  // The flag tells that Space asked for the conversion; it is set even though the step answered
  // that none started.
  EXPECT_TRUE(controller->SpaceStartedConversion());
  controller->ClearComposition();
  log.calls.clear();

  // 2. Separate key roles: a plain conversion even for English.
  CompositionOptions roles;
  roles.SeparateKeyRoles = [] { return true; };
  Make(roles);
  Type(u"hello");
  Key(vk::Space, u' ');
  EXPECT_EQ(log.calls, (std::vector<std::string>{"convert"}));
  controller->ClearComposition();
  log.calls.clear();
  Make(CompositionOptions());

  // 3. Protected input is committed unchanged with a space.
  Type(u"https://x.jp");
  Key(vk::Space, u' ');
  EXPECT_EQ(log.calls, (std::vector<std::string>{"protected ' '"}));
  log.calls.clear();

  // 4. "go" offers English or ご: Space picks the first.
  Type(u"go");
  ASSERT_TRUE(host.view);
  EXPECT_EQ(host.view->Candidates, (std::vector<std::u16string>{u"go", u"ご"}));
  Key(vk::Space, u' ');
  // The step gets the index of the first candidate, 0, and only logs it, so the composition has to
  // be cleared by hand afterwards.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"select 0"}));
  controller->ClearComposition();
  log.calls.clear();

  // 5. Alphanumeric display: committed with a space.
  Type(u"kana");
  Key(vk::F10);
  Key(vk::Space, u' ');
  // No Commit step is set, so the controller's own commit puts the shown letters and the space
  // into the document, and the step log stays empty.
  EXPECT_EQ(host.document, u"kana ");
  EXPECT_TRUE(log.calls.empty());

  // 6. English at the end: committed as English with a space.
  host.document.clear();
  Type(u"hello");
  Key(vk::Space, u' ');
  EXPECT_EQ(host.document, u"hello ");
  EXPECT_EQ(controller->LastCommitEnglish(), true);

  // 8. Japanese: a conversion.
  Type(u"kana");
  Key(vk::Space, u' ');
  EXPECT_EQ(log.calls, (std::vector<std::string>{"convert"}));
}

TEST_F(CompositionControllerTest, DigitsCommitWithSpaceOnlyAfterEnglish) {
  // Digits have no language of their own, so the text before the caret decides. After "hello "
  // Space commits "2025 ", and after 今日は it asks for a conversion.
  host.before = u"hello ";
  Type(u"2025");
  Key(vk::Space, u' ');
  EXPECT_EQ(host.document, u"2025 ");
  EXPECT_TRUE(log.calls.empty());

  host.before = u"今日は";
  // Moves the clock past the 1500 ms for which the controller trusts its own last commit. Without
  // this, "2025 " would still count as the preceding text instead of the host's 今日は.
  now += 10000;
  Type(u"2025");
  Key(vk::Space, u' ');
  EXPECT_EQ(log.calls, (std::vector<std::string>{"convert"}));
}

TEST_F(CompositionControllerTest, ShiftSpaceWithNothingComposedInsertsTheIdeographicSpace) {
  host.shiftDown = true;
  Key(vk::Space, u' ');
  // Shift+Space gets past the start test and is turned into the wide space. Plain Space is refused
  // by the gate, so it shows up in `passed` and the document stays as it is.
  EXPECT_EQ(host.document, u"\u3000");
  host.shiftDown = false;
  Key(vk::Space, u' ');  // plain Space starts nothing and passes on
  EXPECT_EQ(passed, (std::vector<int32_t>{vk::Space}));
  EXPECT_EQ(host.document, u"\u3000");
}

TEST_F(CompositionControllerTest, StaleSurroundingTextReplyIsIgnored) {
  host.deferReplies = true;
  Type(u"k");
  ASSERT_EQ(host.pendingReplies.size(), 1u);
  // Keeps the first composition's callback while Escape ends that composition. The next one sends
  // its own request, and just one for its two letters, because the text is asked for when a
  // composition begins.
  auto stale = std::move(host.pendingReplies.front());
  host.pendingReplies.clear();
  Key(vk::Escape);
  Type(u"ka");
  ASSERT_EQ(host.pendingReplies.size(), 1u);

  // A late reply belongs to a composition that is gone. If it were taken, the new composition
  // would be judged by the text around an old caret position.
  stale(u"hello ", u"after");
  EXPECT_EQ(controller->PrecedingText(), u"");
  EXPECT_EQ(controller->CaretBefore(), std::nullopt) << "not known until this composition's reply";
  EXPECT_EQ(controller->Text().PrecedingEnglish, std::nullopt);

  host.pendingReplies.front()(u"hello ", u"world");
  EXPECT_EQ(controller->PrecedingText(), u"hello ");
  EXPECT_EQ(controller->CaretBefore(), u"hello ");
  EXPECT_EQ(controller->FollowingText(), u"world");
  EXPECT_EQ(controller->Text().PrecedingEnglish, true);
  EXPECT_TRUE(controller->Text().PrecedingEnglishSentence);  // an opener
  EXPECT_EQ(controller->Text().PrecedingWord, u"hello");
  EXPECT_EQ(controller->Text().FollowingEnglish, true);
}

TEST_F(CompositionControllerTest, OwnRecentCommitOutweighsTheHostText) {
  Type(u"hello");
  Key(vk::Space, u' ');
  ASSERT_EQ(host.document, u"hello ");
  host.before = u"日本";
  now += 1000;
  Type(u"ka");
  // 1000 ms after the commit is within the 1500 ms limit, so the controller's own "hello " is used
  // as context although the host reports 日本. CaretBefore still gives the host's text, since it
  // tells what the client reported.
  EXPECT_EQ(controller->PrecedingText(), u"hello ");
  EXPECT_EQ(controller->Text().PrecedingEnglish, true);
  EXPECT_EQ(controller->CaretBefore(), u"日本");
  Key(vk::Escape);

  // Now 3000 ms have passed since the commit, more than the limit, so the host's text decides and
  // the context becomes Japanese.
  now += 2000;
  Type(u"ka");
  EXPECT_EQ(controller->PrecedingText(), u"日本");
  EXPECT_EQ(controller->Text().PrecedingEnglish, false);
}

// Runs the fixture with direct mode on and a classifier the test controls. Letters go to the
// client as they are typed and are held until a verdict: Japanese takes them back and composes
// them, English leaves them where they are.
class DirectModeTest : public CompositionControllerTest {
 protected:
  void SetUp() override { Make(DirectOptions()); }
  CompositionOptions DirectOptions() {
    CompositionOptions o;
    o.DirectMode = [] { return true; };
    // Records each question, with "!" after the letters when the answer must be final. A part
    // without an entry is undecided, and the table is read at the time of the call, so a test may
    // fill it after the controller is built.
    o.ClassifyDirect = [this](std::u16string_view part, bool final) {
      asked.push_back(ToUtf8(part) + (final ? "!" : ""));
      auto it = verdicts.find(std::u16string(part));
      return it == verdicts.end() ? Verdict::Undecided : it->second;
    };
    o.DirectDecided = [this](bool japanese) { decided.push_back(japanese); };
    return o;
  }
  std::map<std::u16string, Verdict> verdicts;
  std::vector<std::string> asked;
  std::vector<bool> decided;
};

TEST_F(DirectModeTest, HeldRomajiSwitchesToJapanese) {
  verdicts[u"ka"] = Verdict::Japanese;
  Type(u"k");
  EXPECT_EQ(host.ReplayedDowns(), (std::vector<int32_t>{'K'}));  // the letter reaches the client at once
  EXPECT_EQ(controller->HeldLetters(), u"k");
  EXPECT_TRUE(controller->IsComposing());
  Type(u"a");
  // Both letters had already reached the client, so both are deleted there before か is shown as a
  // composition.
  EXPECT_EQ(host.deleted, 2);
  EXPECT_EQ(decided, (std::vector<bool>{true}));
  EXPECT_EQ(controller->HeldLetters(), u"");
  EXPECT_EQ(Shown(), u"か");
}

// With kana input the held letters are the keys pressed, so they come back as the kana on
// those keys, with the letters as their raw form; a minus that ended the hold stays a mark.
TEST_F(DirectModeTest, HeldKeysSwitchedToJapaneseWithKanaInputGiveTheirKana) {
  struct Case {
    std::u16string typed;
    std::u16string shown;
  };
  const Case cases[] = {{u"as", u"ちと"}, {u"ko-", u"のらー"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.typed));
    // Assigns new contents to the same object, so references to the host stay valid while its
    // records start again from empty.
    host = FakeHost();
    CompositionOptions o = DirectOptions();
    o.KanaInput = [] { return true; };
    Make(o);
    verdicts[u"as"] = Verdict::Japanese;
    Type(c.typed);
    EXPECT_EQ(controller->HeldLetters(), u"");
    // The minus ends the hold and is not sent to the client, so it is not deleted either: "ko-"
    // has three characters and gives 2 deletions, "as" gives 2 as well.
    EXPECT_EQ(host.deleted, static_cast<int>(c.typed.size()) - (c.typed.back() == u'-' ? 1 : 0));
    EXPECT_EQ(Shown(), c.shown);
    EXPECT_EQ(controller->Text().Raw(), c.typed);
  }
}

// Letters held count as composing, so the composing view stays up while they are.
TEST_F(DirectModeTest, HeldLettersKeepTheComposingViewUp) {
  Type(u"k");
  ASSERT_EQ(controller->HeldLetters(), u"k");
  ASSERT_TRUE(host.view);
  EXPECT_FALSE(host.view->Converting);
  EXPECT_EQ(host.view->Hint, KanaHint);
  Key(vk::Return, u'\r');
  EXPECT_FALSE(host.view) << "released as English, nothing is composed";
}

TEST_F(DirectModeTest, ShortEnglishStartIsWithdrawnUntilItIsASyllable) {
  // The classifier calls "k" English, but a single consonant could still begin a syllable, so the
  // controller does not act on it. With "ka" the letters form a whole syllable and the verdict
  // counts. Nothing is deleted, because the client already has the letters.
  verdicts[u"k"] = Verdict::English;
  verdicts[u"ka"] = Verdict::English;
  Type(u"k");
  EXPECT_EQ(controller->HeldLetters(), u"k");  // a lone consonant stays held
  EXPECT_TRUE(decided.empty());
  Type(u"a");
  EXPECT_EQ(controller->HeldLetters(), u"");
  EXPECT_EQ(decided, (std::vector<bool>{false}));
  EXPECT_EQ(host.deleted, 0);
  EXPECT_FALSE(controller->IsComposing());
}

TEST_F(DirectModeTest, UppercaseOrShiftedLetterStaysEnglish) {
  Key('H', u'H');
  EXPECT_EQ(controller->HeldLetters(), u"");
  EXPECT_EQ(host.ReplayedDowns(), (std::vector<int32_t>{'H'}));
  EXPECT_EQ(decided, (std::vector<bool>{false}));
  // A capital letter settles the matter as English before the classifier is asked.
  EXPECT_TRUE(asked.empty());
}

TEST_F(DirectModeTest, MinusAfterRomajiIsALongVowelUnlessAHyphenPrefix) {
  // No verdict is set for "ko", so the minus alone makes it Japanese. "re" is also romaji, but
  // "re-" begins hyphenated English words, so the minus goes to the client and the hold continues
  // undecided.
  Type(u"ko");
  Key(vk::OemMinus, u'-');
  EXPECT_EQ(decided, (std::vector<bool>{true}));
  EXPECT_EQ(host.deleted, 2);
  EXPECT_EQ(controller->Text().Raw(), u"ko-");

  Key(vk::Escape);
  host = FakeHost();
  decided.clear();
  Type(u"re");
  Key(vk::OemMinus, u'-');
  EXPECT_EQ(controller->HeldLetters(), u"re-");
  EXPECT_EQ(host.ReplayedDowns(), (std::vector<int32_t>{'R', 'E', vk::OemMinus}));
  EXPECT_TRUE(decided.empty());
}

TEST_F(DirectModeTest, OtherKeysEndTheHoldAsEnglish) {
  Type(u"ab");
  ASSERT_EQ(controller->HeldLetters(), u"ab");
  Key(vk::Return, u'\r');
  EXPECT_EQ(controller->HeldLetters(), u"");
  EXPECT_EQ(decided, (std::vector<bool>{false}));
  // Return follows the letters to the client once the hold ends, so the client sees the keys in
  // the order typed.
  EXPECT_EQ(host.ReplayedDowns(), (std::vector<int32_t>{'A', 'B', vk::Return}));
}

TEST_F(DirectModeTest, IdleTickDecidesTheHoldAsFinal) {
  Type(u"k");
  // The hold ends after 700 ms without a key. At 699 ms it stands; at 700 ms the classifier is
  // asked a last time with the final flag, and although it stays undecided the letters are
  // released and the gate opens.
  controller->Tick(now + 699);
  EXPECT_EQ(controller->HeldLetters(), u"k");
  controller->Tick(now + 700);
  EXPECT_EQ(asked.back(), "k!");
  EXPECT_EQ(controller->HeldLetters(), u"");
  EXPECT_FALSE(gate.IsCaptured());
}

}  // namespace
}  // namespace vastrel

namespace vastrel {
namespace {

class ControllerKeysOnTheWayTest : public CompositionControllerTest {
 protected:
  // Like Make, but with steps chosen by the test.
  void WithSteps(CompositionOptions options, CompositionController::Steps steps) {
    controller.reset();
    controller = std::make_unique<CompositionController>(gate, *detector, nullptr, host, std::move(options),
                                                         std::move(steps), [this] { return now; });
  }
};

TEST_F(ControllerKeysOnTheWayTest, TabStartsAConversionOnlyWhenTheOptionIsOnAndTheTextIsJapanese) {
  CompositionOptions o;
  o.TabConversion = [] { return true; };
  WithSteps(o, Steps());
  Type(u"kana");
  Key(vk::Tab, u'\t');
  EXPECT_EQ(log.calls, (std::vector<std::string>{"convert"}));
  controller->ClearComposition();
  log.calls.clear();

  // Tab converts only Japanese text even with the option on. Here "hello" is committed first and
  // Tab is replayed, so the client receives both.
  Type(u"hello");  // English: Tab goes on to typing, which commits and passes it on
  Key(vk::Tab, u'\t');
  EXPECT_TRUE(log.calls.empty());
  EXPECT_EQ(host.document, u"hello");
  EXPECT_EQ(host.ReplayedDowns(), (std::vector<int32_t>{vk::Tab}));
  host.replayed.clear();

  Make(CompositionOptions());  // the option off
  Type(u"kana");
  Key(vk::Tab, u'\t');
  EXPECT_TRUE(log.calls.empty());
  EXPECT_EQ(host.ReplayedDowns(), (std::vector<int32_t>{vk::Tab}));
}

TEST_F(ControllerKeysOnTheWayTest, TabStepsThroughPredictionsAndEscapeDeselects) {
  CompositionOptions o;
  o.Predictions = [] { return true; };
  auto steps = Steps();
  // Gives the same two predictions for whatever is typed, so the selection can be followed by
  // index alone.
  steps.PredictEnglish = [](std::u16string_view) { return std::vector<std::u16string>{u"hello world", u"hellos"}; };
  std::vector<std::u16string> committed;
  steps.CommitPrediction = [&](std::u16string_view p) {
    committed.emplace_back(p);
    // Ends the composition inside the step, so nothing is left composed after Return.
    controller->ClearComposition();
  };
  WithSteps(o, steps);
  Type(u"hello");
  ASSERT_TRUE(host.view);
  EXPECT_EQ(host.view->Predictions, (std::vector<std::u16string>{u"hello world", u"hellos"}));
  EXPECT_EQ(host.view->Hint, u"Tab 予測の候補を選ぶ　" + std::u16string(EnglishHint));

  Key(vk::Tab, u'\t');
  EXPECT_EQ(host.view->SelectedPrediction, 0);
  EXPECT_EQ(host.view->Text, u"hello world");
  // From index 0 the next Tab selects 1, and the one after it passes the end and returns to -1,
  // where the typed text is shown again.
  Key(vk::Tab, u'\t');
  Key(vk::Tab, u'\t');
  EXPECT_EQ(host.view->SelectedPrediction, -1);  // wrapped to no selection
  Key(vk::Tab, u'\t');
  Key(vk::Escape);
  EXPECT_EQ(host.view->SelectedPrediction, -1);
  EXPECT_EQ(host.view->Text, u"hello");  // only the selection went
  // Two presses from no selection reach index 1, so Return commits "hellos" through the prediction
  // step and not the typed "hello".
  Key(vk::Tab, u'\t');
  Key(vk::Tab, u'\t');
  Key(vk::Return, u'\r');
  EXPECT_EQ(committed, (std::vector<std::u16string>{u"hellos"}));
}

TEST_F(ControllerKeysOnTheWayTest, ConversionKeysAndTheConversionView) {
  auto steps = Steps();
  steps.StartConversion = [this](bool preferJapanese) {
    log.calls.push_back(preferJapanese ? "convert-japanese" : "convert");
    // Returning true is enough to put the controller into the conversion state; the step does not
    // enter it itself.
    return true;
  };
  steps.HandleConversionKey = [this](int code) {
    // Handles Escape alone. EndConversion returns to the composing state with the text kept, which
    // is why かな is shown again afterwards.
    if (code != vk::Escape) return false;
    controller->EndConversion();
    return true;
  };
  steps.ConversionView = [] {
    ConvertingState s;
    // One clause with two candidates and the first one chosen, so the view's text is 仮名.
    s.Clauses = {{u"仮名", {u"仮名", u"かな"}, 0, {std::nullopt, std::nullopt}}};
    return s;
  };
  WithSteps(CompositionOptions(), steps);
  Key(vk::Convert);  // nothing composed: nothing happens, the key is not passed on
  EXPECT_TRUE(log.calls.empty());
  Type(u"kana");
  Key(vk::Convert);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"convert-japanese"}));
  ASSERT_TRUE(host.view);
  EXPECT_TRUE(host.view->Converting);
  EXPECT_EQ(host.view->Text, u"仮名");
  EXPECT_EQ(host.view->Hint, u"←→ 文節　Space/↓ 候補　1〜9 選択　Shift+←→ 区切り　Enter 確定　Esc 戻る");
  Key(vk::Escape);  // back to composing
  EXPECT_FALSE(host.view->Converting);
  EXPECT_EQ(host.view->Text, u"かな");
}

TEST_F(ControllerKeysOnTheWayTest, RoleKeysFollowTheSeparateKeyRolesOption) {
  CompositionOptions o;
  o.SeparateKeyRoles = [] { return true; };
  Make(o);
  Type(u"kana");
  // The text already reads as hiragana, so the first press changes nothing visible. The second
  // goes on to katakana.
  Key(vk::Kana);
  EXPECT_EQ(Shown(), u"かな");
  Key(vk::Kana);
  EXPECT_EQ(Shown(), u"カナ");
  Key(vk::NonConvert);
  EXPECT_EQ(Shown(), u"kana");

  Make(CompositionOptions());
  // The new controller composes nothing, but the gate and the host still carry the state of the
  // previous composition, so a key is sent through before typing starts.
  Key(vk::Escape);
  Type(u"kana");
  Key(vk::Kana);  // without the option it is just a key without a character
  EXPECT_EQ(host.document, u"かな");
}

TEST_F(ControllerKeysOnTheWayTest, HankakuZenkakuTogglesBetweenKanaAndLetters) {
  Type(u"kana");
  Key(vk::Kanji);
  EXPECT_EQ(Shown(), u"kana");
  Key(vk::Kanji);
  EXPECT_EQ(Shown(), u"かな");
}

TEST_F(ControllerKeysOnTheWayTest, MouseButtonCommitsAndPassesOn) {
  Type(u"kana");
  gate.OnMouseButton({513, 1, 1, 0});
  controller->Pump();
  EXPECT_EQ(host.document, u"かな");
  EXPECT_EQ(host.mouseReplays, 1);
  EXPECT_FALSE(gate.IsCaptured());
}

TEST_F(ControllerKeysOnTheWayTest, AbandonDropsWhatIsComposed) {
  // False means there was nothing to give up. With a composition open the result is true, the view
  // goes and no text is committed.
  EXPECT_FALSE(controller->Abandon(u"理由"));
  Type(u"kana");
  EXPECT_TRUE(controller->Abandon(u"理由"));
  EXPECT_FALSE(controller->IsComposing());
  EXPECT_FALSE(host.view);
  EXPECT_EQ(host.document, u"");
}

}  // namespace
}  // namespace vastrel

namespace vastrel {
namespace {

TEST_F(CompositionControllerTest, KanaInputAppendsTheKanaOfEachKey) {
  CompositionOptions o;
  o.KanaInput = [] { return true; };
  Make(o);
  Key('A', u'a');
  Key('S', u's');
  EXPECT_EQ(Shown(), u"ちと");
  // The raw text keeps the letters of the keys pressed, although the display shows the kana
  // printed on them.
  EXPECT_EQ(controller->Text().Raw(), u"as");
}

TEST_F(CompositionControllerTest, TypingAfterAConversionKeepsItOrCommitsIt) {
  int kept = 0;
  auto steps = Steps();
  steps.StartConversion = [](bool) { return true; };
  steps.ConversionView = [] { return ConvertingState{}; };
  steps.KeepConversion = [&] {
    ++kept;
    return true;
  };
  CompositionOptions keep;
  keep.ContinueAfterConversion = [] { return true; };
  controller = std::make_unique<CompositionController>(gate, *detector, nullptr, host, keep, steps,
                                                       [this] { return now; });
  Type(u"kana");
  Key(vk::Space, u' ');
  ASSERT_TRUE(controller->IsConverting());
  Type(u"w");
  EXPECT_EQ(kept, 1);
  // Typing on ends the conversion state but not the composition: nothing is committed, and the new
  // letter is appended to the old ones.
  EXPECT_FALSE(controller->IsConverting());
  EXPECT_EQ(host.document, u"");
  EXPECT_EQ(controller->Text().Raw(), u"kanaw");

  // The same steps without the option. The keep step is not asked again, the conversion is
  // committed as かな, and "w" begins a composition of its own.
  controller = std::make_unique<CompositionController>(gate, *detector, nullptr, host, CompositionOptions(), steps,
                                                       [this] { return now; });
  Type(u"kana");
  Key(vk::Space, u' ');
  Type(u"w");
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(host.document, u"かな");
  EXPECT_EQ(controller->Text().Raw(), u"w");
}

}  // namespace
}  // namespace vastrel

namespace vastrel {
namespace {

// A host that types another key while the controller hides its view, as a client on
// another thread would between the pump's last drain and its release of the gate.
class TypingHost final : public ICompositionHost {
 public:
  explicit TypingHost(CaptureGate& gate) : _gate(gate) {}
  void CommitText(std::u16string_view text) override { document += text; }
  void Replay(const KeyEvent& e) override { replayed.push_back(e); }
  void DeleteBackward(int) override {}
  void Replay(const MouseButtonEvent&) override {}
  std::optional<char16_t> CharFromKey(const KeyEvent& e, bool) override {
    return e.Scan > 0 ? std::optional<char16_t>(static_cast<char16_t>(e.Scan)) : std::nullopt;
  }
  void RequestSurroundingText(SurroundingTextCallback callback) override { callback(u"", u""); }
  void Show(const CompositionView& v) override { shown = v.Text; }
  // Each call queues one key, the next character of `extra`. The character is removed before the
  // gate is called, so it cannot be typed twice if the view is hidden again.
  void Hide() override {
    shown.reset();
    if (!extra.empty()) {
      const char16_t c = extra.front();
      extra.erase(0, 1);
      _gate.OnKey(KeyEvent(AsciiToUpper(c), c, false, false, false, 0), nullptr);
    }
  }

  std::u16string extra;
  std::u16string document;
  std::vector<KeyEvent> replayed;
  std::optional<std::u16string> shown;

 private:
  CaptureGate& _gate;
};

TEST(CompositionControllerPumpTest, AKeyQueuedBeforeTheReleaseIsNotStranded) {
  auto detector = CompositionDetector::FromLists({u"kana"}, {u"hello"}, u"");
  CaptureGate gate{[] {}};
  TypingHost host(gate);
  CompositionController controller(gate, *detector, nullptr, host);
  host.extra = u"n";
  // Only the first press gets a start test that agrees. It captures the gate, and the two keys
  // after it are queued behind it until the single Pump below.
  gate.OnKey(KeyEvent('K', u'k', false, false, false, 0), [](const KeyEvent&) { return true; });
  gate.OnKey(KeyEvent('A', u'a', false, false, false, 0), nullptr);
  gate.OnKey(KeyEvent(13, u'\r', false, false, false, 0), nullptr);
  controller.Pump();
  EXPECT_EQ(host.document, u"か");
  // The release failed, so the pump drained again and the new key began a composition.
  EXPECT_TRUE(gate.IsCaptured());
  // The view shows the key that Hide put into the queue. Had the pump opened the gate without
  // looking again, that key would have stayed in the queue with nobody to handle it.
  EXPECT_EQ(host.shown, u"n");
  EXPECT_TRUE(host.replayed.empty());
}

TEST(CompositionControllerPumpTest, SuspendInputDropsTheCompositionAndGivesBackTheQueue) {
  auto detector = CompositionDetector::FromLists({u"kana"}, {u"hello"}, u"");
  CaptureGate gate{[] {}};
  TypingHost host(gate);
  CompositionController controller(gate, *detector, nullptr, host);
  gate.OnKey(KeyEvent('K', u'k', false, false, false, 0), [](const KeyEvent&) { return true; });
  // Pumps only the first key, so K is composed while A and B are still queued when the input is
  // suspended.
  controller.Pump();
  gate.OnKey(KeyEvent('A', u'a', false, false, false, 1), nullptr);
  gate.OnKey(KeyEvent('B', u'b', false, false, false, 2), nullptr);
  controller.SuspendInput();
  EXPECT_FALSE(controller.IsComposing());
  EXPECT_FALSE(gate.IsCaptured());
  // The composed "k" is dropped without a commit, while the two queued keys go to the client in
  // the order they came.
  ASSERT_EQ(host.replayed.size(), 2u);
  EXPECT_EQ(host.replayed[0].Vk, 'A');
  EXPECT_EQ(host.replayed[1].Vk, 'B');
  EXPECT_FALSE(host.shown);
  EXPECT_EQ(host.document, u"");
}

}  // namespace
}  // namespace vastrel

namespace vastrel {
namespace {

TEST_F(CompositionControllerTest, TabCompletionShowsItsHintAndTabAcceptsIt) {
  bool allowed = true;
  int accepted = 0;
  std::vector<std::string> asked;
  CompositionOptions o;
  // Read through a reference at each call, so the test can forbid completions in the middle of a
  // composition.
  o.TabCompletionsAllowed = [&] { return allowed; };
  // A fixed time, so the value handed to the completion source can be compared exactly.
  o.Now = [] { return LocalTime(std::chrono::milliseconds(1772701500000)); };
  auto steps = Steps();
  steps.FindCompletion = [&](std::u16string_view raw, std::u16string_view kana,
                             LocalTime now) -> std::optional<std::u16string> {
    // Records the letters, the kana and the time as one string. `now` is the step's local time
    // here and hides the fixture's millisecond clock.
    asked.push_back(ToUtf8(raw) + "/" + ToUtf8(kana) + "/" + std::to_string(now.time_since_epoch().count()));
    if (kana != u"かな") return std::nullopt;
    return u"Tab → 仮名";
  };
  steps.AcceptCompletion = [&] {
    ++accepted;
    controller->ClearComposition();
  };
  controller = std::make_unique<CompositionController>(gate, *detector, nullptr, host, o, steps,
                                                       [this] { return now; });
  Type(u"kana");
  ASSERT_TRUE(host.view);
  // The completion hint goes in front of the usual one, joined by a wide space, and is also given
  // separately as the suggestion.
  EXPECT_EQ(host.view->Hint, u"Tab → 仮名　" + std::u16string(KanaHint));
  EXPECT_EQ(host.view->Suggestion, u"Tab → 仮名");
  EXPECT_EQ(asked.back(), "kana/かな/1772701500000");

  allowed = false;  // a code-editor client, say
  Key(vk::F6);
  EXPECT_EQ(host.view->Hint, KanaHint);
  allowed = true;
  Key(vk::F7);  // not the automatic mode
  EXPECT_EQ(host.view->Hint, KanaHint);
  Key(vk::F6);
  EXPECT_EQ(host.view->Hint, KanaHint);  // F6 is hiragana mode, not automatic either

  // Escape and typing again bring back the automatic display, which F6 and F7 had left, so the
  // completion applies once more and Tab accepts it.
  Key(vk::Escape);
  Type(u"kana");
  Key(vk::Tab, u'\t');
  EXPECT_EQ(accepted, 1);
  EXPECT_FALSE(controller->IsComposing());
}

}  // namespace
}  // namespace vastrel
