// The guide, the what's-new prompt and the tutorial drawn offscreen over their view-models: the
// buttons and keys move the pages, every page shows its texts, and each window is photographed
// into the build tree's test output (test-output/guide/, test-output/whats-new/).
#include "NorvantaIME/Views/GuidanceWindows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>

#include "NorvantaIME/Setup/ImportCoordinator.h"
#include "NorvantaIME/Views/testdata/QtTestSupport.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/SystemLog.h"
#include "platform/UserDefaults.h"

namespace norvanta::views {
namespace {

// Every text the widget shows, labels and buttons.
std::vector<std::string> shownTexts(QWidget* root) {
  // Labels come first and buttons after, whatever their order on screen, so callers may look for a
  // text but not rely on its position.
  std::vector<std::string> texts;
  for (auto* label : root->findChildren<QLabel*>()) {
    // isVisibleTo() tells whether the label would show if root were shown, so the texts of a
    // window that is still hidden can be read too.
    if (!label->isVisibleTo(root)) continue;
    // A label drawn from coloured runs names its plain text.
    texts.push_back((label->accessibleName().isEmpty() ? label->text() : label->accessibleName()).toStdString());
  }
  for (auto* button : root->findChildren<QPushButton*>()) {
    if (button->isVisibleTo(root) && !button->text().isEmpty()) texts.push_back(button->text().toStdString());
  }
  return texts;
}

// Matches a part of one label or button. A sentence laid out over two labels is not found as a
// whole, so its pieces have to be asked for one by one.
bool shows(QWidget* root, const std::string& text) {
  for (const auto& t : shownTexts(root)) {
    if (t.find(text) != std::string::npos) return true;
  }
  return false;
}

// grab() renders the widget into a pixmap, so no screen is needed. A failed save marks the test as
// failed but lets it run on, and a picture left by an earlier run is overwritten.
void photograph(QWidget* window, const std::string& folder, const std::string& name) {
  const std::filesystem::path dir = std::filesystem::path(NORVANTA_TEST_OUTPUT_ROOT) / folder;
  std::filesystem::create_directories(dir);
  const auto path = dir / (name + ".png");
  EXPECT_TRUE(window->grab().save(QString::fromStdString(path.string()))) << path;
}

// Shared fakes for the guides and windows. The guides and windows are locals of the test bodies,
// so they are destroyed before the fixture members they point to.
class GuidanceWindowsTest : public ::testing::Test {
 protected:
  // The queue is built over the clock, so clock has to stay declared above queue: members are
  // constructed in the order of their declaration.
  GuidanceWindowsTest() : queue(clock) {}
  // Runs before each test body and so before the first widget: Qt does not allow a QWidget without
  // a QApplication. For the same reason no widget may become a member of this fixture.
  void SetUp() override { testing::startOffscreenQt(); }
  OwnWindowServices own() { return {&windows, {}}; }
  // Version and day are fixed, so the values the guide stores can be compared with literals. The
  // packaged entries are empty because each test hands over its own.
  WhatsNewGuide::Services newsServices() {
    WhatsNewGuide::Services services;
    services.defaults = &defaults;
    services.mainQueue = &queue;
    services.own = own();
    services.appVersion = [] { return std::string("0.2.0"); };
    services.today = [] { return std::string("2026-12-19"); };
    services.packagedEntries = [] { return std::vector<WhatsNewEntry>{}; };
    return services;
  }

  platform::FakeClock clock;
  platform::MainQueue queue;
  platform::FakeUserDefaults defaults;
  platform::FakeSystemLog log;
  // Passed to the guides and the windows alike, so activationPolicy() here reflects the windows
  // that the tests open and close.
  platform::ProcessWindowList windows;
};

TEST_F(GuidanceWindowsTest, TheGuideWalksItsFivePagesWithButtonsAndKeys) {
  OnboardingGuide guide({&defaults, &queue, &log, own()});
  OnboardingWindow::Actions actions;
  std::vector<std::u16string> lines = {u"Vastrel: ユーザー辞書 3 語、変換の学習 7 件",
                                       u"Google 日本語入力: ユーザー辞書に 1 語",
                                       u"macOS のユーザ辞書: ユーザー辞書に 2 語"};
  // The lines are captured by reference, so clearing the vector further down changes what the page
  // gets when it is drawn again.
  actions.importLines = [&] { return lines; };
  // A constant false holds the third page at its "not added yet" text. The change to "added" has a
  // test of its own.
  actions.inputSourceEnabled = [] { return false; };
  int userDictionary = 0, appSettings = 0;
  actions.openUserDictionary = [&] { ++userDictionary; };
  actions.openAppSettings = [&] { ++appSettings; };
  actions.defaults = &defaults;
  OnboardingWindow window(guide, {&windows}, std::move(actions));
  // The surface is a window on this test's stack. It is declared after the guide and therefore
  // destroyed first, while the guide it was built over still exists.
  guide.setSurfaceMaker([&](OnboardingGuide&) -> GuideSurface* { return &window; });
  guide.show();
  testing::settleQt();
  ASSERT_TRUE(window.isVisible());
  EXPECT_EQ(window.size(), QSize(640, 500));

  // What one page has to show: its step, the name of its picture and fragments of its texts.
  struct Page {
    OnboardingStep step;
    const char* name;
    std::vector<std::string> texts;
  };
  // Listed in the order of the guide, since the index also picks the page's dot and decides which
  // buttons are expected.
  const std::vector<Page> pages = {
      {OnboardingStep::welcome, "1-welcome",
       {"Norvanta へようこそ", "日本語と英語を、切り替えずにそのまま打てる日本語入力です。", "kyouhagoogledekensaku",
        "今日はgoogleで検索", "英語と日本語を自動で見分ける", "打ち間違いも直す"}},
      {OnboardingStep::imported, "2-imported",
       {"辞書と学習の引き継ぎ", "ほかの日本語入力で使っていた辞書を Norvanta に読み込みました。",
        "Google 日本語入力: ユーザー辞書に 1 語", "あとからでも読み込めます", "学習履歴について",
        "ユーザー辞書の設定を開く…"}},
      {OnboardingStep::inputSource, "3-input-source",
       {"入力ソースに Norvanta を追加", "「システム設定」→「キーボード」を開く", "一覧から「Norvanta」を選んで「追加」",
        "キーボード設定を開く", "まだ追加されていません", "macOS のしくみ上"}},
      {OnboardingStep::codeApps, "4-code-apps",
       {"コードを書くアプリでは", "// 合計を計算する", "コードの行は英語のまま", "コメント・文字列は日本語",
        "「かな」キーでその行は日本語", "アプリごとの設定を開く…"}},
      {OnboardingStep::tryIt, "5-try-it",
       {"試してみましょう", "たとえば、こう打ってみてください", "ashitanomeetingha3jikara", "kinouGitHubnipushshita",
        "Space で変換・候補の選択"}},
  };
  // show() has already put up the first page. Each pass checks the current page and then clicks
  // on, except the last one, so five pages take four clicks and the loop ends on tryIt.
  for (size_t i = 0; i < pages.size(); ++i) {
    // Adds the page's name to a failure message, as the same checks run for all five pages.
    SCOPED_TRACE(pages[i].name);
    EXPECT_EQ(guide.navigator().step(), pages[i].step);
    for (const auto& text : pages[i].texts) EXPECT_TRUE(shows(window.page(), text)) << text;
    EXPECT_EQ(window.backButton()->isVisibleTo(&window), i > 0);
    // With five pages, i = 3 still expects "次へ" and i = 4 expects "はじめる".
    EXPECT_EQ(window.primaryButton()->text().toStdString(), i + 1 < pages.size() ? "次へ" : "はじめる");
    // The dot of the current page is 18 wide. The widths of the others are not checked.
    EXPECT_EQ(window.dots()[i]->width(), 18);
    EXPECT_EQ(window.dots()[i]->toolTip().toStdString(), onboardingDotTooltip(pages[i].step));
    photograph(&window, "guide", pages[i].name);
    if (i + 1 < pages.size()) {
      QTest::mouseClick(window.primaryButton(), Qt::LeftButton);
      testing::settleQt();
    }
  }
  EXPECT_TRUE(defaults.boolValue(kAutoImportNoticeShownKey));
  // An offscreen window may not become the active one, and then no widget has the focus. That case
  // is accepted as well.
  EXPECT_TRUE(window.practiceField()->hasFocus() || QApplication::focusWidget() == nullptr);

  // The dot of the first page, then back through the keys.
  QTest::mouseClick(window.dots()[0], Qt::LeftButton);
  testing::settleQt();
  EXPECT_EQ(guide.navigator().step(), OnboardingStep::welcome);
  // The jump from the fifth page to the first leaves forward() false.
  EXPECT_FALSE(guide.navigator().forward());
  guide.navigator().go(OnboardingStep::codeApps);
  // The step was changed on the navigator directly and not through a button, so the test draws the
  // window itself before using it. The later go() calls follow the same pattern.
  window.render();
  QTest::mouseClick(window.backButton(), Qt::LeftButton);
  EXPECT_EQ(guide.navigator().step(), OnboardingStep::inputSource);

  // The links reach the settings window.
  guide.navigator().go(OnboardingStep::imported);
  window.render();
  testing::settleQt();
  // The button is found by its text. If the text changes, nothing is clicked and the count below
  // stays 0, which fails the test.
  for (auto* b : window.page()->findChildren<QPushButton*>()) {
    if (b->text() == QString::fromUtf8("ユーザー辞書の設定を開く…")) QTest::mouseClick(b, Qt::LeftButton);
  }
  EXPECT_EQ(userDictionary, 1);

  // An empty import summary: the other subtitle and no card.
  lines.clear();
  // Passing through the welcome page makes the guide enter the import page anew, now with no lines
  // to list.
  guide.navigator().go(OnboardingStep::welcome);
  window.render();
  guide.navigator().go(OnboardingStep::imported);
  window.render();
  testing::settleQt();
  EXPECT_TRUE(shows(window.page(), "ほかの日本語入力から引き継ぐデータは見つかりませんでした。"));
  // The walk above found this same line on the page, so its absence now shows that the card is
  // gone.
  EXPECT_FALSE(shows(window.page(), "Google 日本語入力: ユーザー辞書に 1 語"));
  photograph(&window, "guide", "2-imported-nothing-found");

  // "はじめる" hides the window and the policy returns to the background.
  guide.navigator().go(OnboardingStep::tryIt);
  window.render();
  QTest::mouseClick(window.primaryButton(), Qt::LeftButton);
  testing::settleQt();
  EXPECT_FALSE(window.isVisible());
  // The guide was the one window in the list, so hiding it takes the policy back to prohibited.
  EXPECT_EQ(windows.activationPolicy(), platform::ActivationPolicy::prohibited);
}

TEST_F(GuidanceWindowsTest, TheInputSourcePageFollowsThePollAndTheWelcomeDemoRuns) {
  OnboardingGuide guide({&defaults, &queue, &log, own()});
  OnboardingWindow::Actions actions;
  bool enabled = false;
  actions.inputSourceEnabled = [&] { return enabled; };
  // The timers run on the fixture's queue over the fake clock, so runFor() below drives both the
  // demo and the poll.
  actions.timers = &queue;
  OnboardingWindow window(guide, {&windows}, std::move(actions));
  // Neither show() nor render() has been called yet: the constructor alone puts up the welcome
  // page with its demo.
  ASSERT_NE(window.demo(), nullptr);
  // 500 ms and five steps of 70 ms make 850 ms. By then the six letters of "kyouha" stand before
  // the cursor bar, which fits one letter at 500 ms and one more per step.
  queue.runFor(std::chrono::milliseconds(500 + 70 * 5));
  EXPECT_TRUE(shows(window.page(), "kyouha▏"));
  guide.navigator().go(OnboardingStep::inputSource);
  window.render();
  // demo() is null away from the welcome page, so a pointer taken earlier must not be kept across
  // a page change.
  EXPECT_EQ(window.demo(), nullptr);
  EXPECT_TRUE(shows(window.page(), "まだ追加されていません"));
  enabled = true;
  // There is no render() after the flag changes: the page has to notice it through its own poll
  // within these 1500 ms.
  queue.runFor(std::chrono::milliseconds(1500));
  EXPECT_TRUE(shows(window.page(), "Norvanta は追加済みです"));
  // Shown just for the picture. The text checks above worked on the hidden window.
  window.show();
  testing::settleQt();
  photograph(&window, "guide", "3-input-source-added");
  window.hide();
}

TEST_F(GuidanceWindowsTest, TheGuidesKeysReturnAndControlLeft) {
  OnboardingGuide guide({&defaults, &queue, &log, own()});
  // Empty actions: no timers, no import lines and no links. The guide has to open and turn its
  // pages without them.
  OnboardingWindow window(guide, {&windows}, {});
  guide.setSurfaceMaker([&](OnboardingGuide&) -> GuideSurface* { return &window; });
  guide.show();
  window.activateWindow();
  testing::settleQt();
  // Control+Left on the first page does nothing; Return moves on; Control+Left comes back.
  QTest::keyClick(&window, Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(guide.navigator().step(), OnboardingStep::welcome);
  QTest::keyClick(&window, Qt::Key_Return);
  EXPECT_EQ(guide.navigator().step(), OnboardingStep::imported);
  QTest::keyClick(&window, Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(guide.navigator().step(), OnboardingStep::welcome);
  // On the last page Return neither moves nor closes the guide.
  guide.navigator().go(OnboardingStep::tryIt);
  window.render();
  // The last page can put the focus in its practice field, so the window takes it back before the
  // key is sent.
  window.setFocus();
  QTest::keyClick(&window, Qt::Key_Return);
  EXPECT_EQ(guide.navigator().step(), OnboardingStep::tryIt);
  // Return differs from the button here: a click on "はじめる" would hide the window.
  EXPECT_TRUE(window.isVisible());
  window.close();
}

// Example, keys and symbol stay unset, so a test adds just the optional parts whose display it
// checks.
WhatsNewEntry tutorialEntry(const std::string& id, const std::string& version) {
  WhatsNewEntry e;
  e.id = id;
  e.version = version;
  e.title = "Tab で定型文を呼び出す";
  e.summary = "よく使う文をあらかじめ登録しておくと、短い名前を打って Tab を押すだけで入力できます。";
  e.steps = {"「Norvanta 設定…」の「定型文」で名前と本文を登録する", "メモなどのアプリで名前を打つ",
             "Tab を押すと本文に置き換わる"};
  return e;
}

TEST_F(GuidanceWindowsTest, ThePromptListsFourEntriesAndAnswers) {
  WhatsNewGuide guide(newsServices());
  WhatsNewPromptWindow prompt(guide, {&windows});
  WhatsNewTutorialWindow tutorial(guide, {&windows});
  guide.setPromptSurfaceMaker([&](WhatsNewGuide&) -> GuideSurface* { return &prompt; });
  guide.setTutorialSurfaceMaker([&](WhatsNewGuide&) -> GuideSurface* { return &tutorial; });
  std::vector<WhatsNewEntry> entries;
  const char* titles[] = {"Tab で定型文を呼び出す", "英単語の一覧を設定で直せる", "入力の記録を見る",
                          "コードの行は英語のまま", "かなキーでその行は日本語"};
  // Ids run from "0" to "4" and the titles differ, so the checks below can tell which entries were
  // listed.
  for (int i = 0; i < 5; ++i) {
    entries.push_back(tutorialEntry(std::to_string(i), "0.2.0"));
    entries.back().title = titles[i];
  }
  // One entry with a symbol among four without, so the picture has both kinds of row.
  entries[1].symbol = "keyboard";
  guide.showPrompt("0.2.0", entries);
  testing::settleQt();
  ASSERT_TRUE(prompt.isVisible());
  EXPECT_EQ(prompt.width(), 460);
  // Five entries are counted in the question, four are listed, and 5 - 4 = 1 gives "ほか 1 つ". The
  // fifth title must not appear.
  for (const char* text : {"Norvanta が 0.2.0 になりました", "新しい使い方が 5 つあります。チュートリアルを見ますか？",
                           "Tab で定型文を呼び出す", "コードの行は英語のまま", "ほか 1 つ", "今後は聞かない", "あとで", "見る"}) {
    EXPECT_TRUE(shows(&prompt, text)) << text;
  }
  EXPECT_FALSE(shows(&prompt, "かなキーでその行は日本語"));
  photograph(&prompt, "whats-new", "prompt");

  // The close button postpones to tomorrow.
  prompt.close();
  testing::settleQt();
  // The stored day is the one that today() returned, the day on which the prompt was closed.
  EXPECT_EQ(defaults.values[kWhatsNewSnoozedDayKey], "2026-12-19");
  EXPECT_EQ(windows.activationPolicy(), platform::ActivationPolicy::prohibited);

  // "見る": the tutorial on the newest entry, the prompt gone.
  guide.showPrompt("0.2.0", entries);
  // Calling showPrompt() directly brings the prompt back although the snooze day just stored is
  // today.
  testing::settleQt();
  QTest::mouseClick(prompt.button("見る"), Qt::LeftButton);
  testing::settleQt();
  EXPECT_FALSE(prompt.isVisible());
  EXPECT_TRUE(tutorial.isVisible());
  EXPECT_EQ(defaults.values[kWhatsNewLastSeenVersionKey], "0.2.0");
  // count() and not operator[], which would insert the very key whose absence is checked.
  EXPECT_EQ(defaults.values.count(kWhatsNewSnoozedDayKey), 0u);
  // The prompt has gone but the tutorial is open, so the policy is accessory and not prohibited.
  EXPECT_EQ(windows.activationPolicy(), platform::ActivationPolicy::accessory);
  tutorial.close();
}

TEST_F(GuidanceWindowsTest, TheTutorialPagesIndicatorAndTryLine) {
  WhatsNewGuide guide(newsServices());
  WhatsNewTutorialWindow tutorial(guide, {&windows});
  guide.setTutorialSurfaceMaker([&](WhatsNewGuide&) -> GuideSurface* { return &tutorial; });

  // The three entries cover different try lines: the first has an example and a key, the second
  // has a chord of three keys, and the third has an example alone.
  auto first = tutorialEntry("snippets", "0.2.0");
  first.example = "addr";
  first.keys = "Tab";
  auto second = tutorialEntry("flip", "0.1.6");
  second.title = "打った語を英語と日本語で入れ替える";
  second.summary = "変換したくなかった語や、英語のままにしたかった語を、あとから一度で切り替えられます。";
  second.keys = "Control + Shift + Space";
  second.symbol = "keyboard";
  second.example = "teh";
  auto third = tutorialEntry("plain", "0.1.5");
  third.example = "kyouha";
  guide.showTutorial({first, second, third});
  testing::settleQt();
  ASSERT_TRUE(tutorial.isVisible());
  EXPECT_EQ(tutorial.size(), QSize(640, 500));
  EXPECT_TRUE(shows(tutorial.page(), "0.2.0 の新機能"));
  // The try line is checked in pieces because the example and the key stand between its words.
  EXPECT_TRUE(shows(tutorial.page(), "試してみる: メモなどのアプリで"));
  EXPECT_TRUE(shows(tutorial.page(), "と打って"));
  EXPECT_FALSE(tutorial.backButton()->isVisibleTo(&tutorial));
  EXPECT_EQ(tutorial.dots().size(), 3u);
  EXPECT_EQ(tutorial.primaryButton()->text().toStdString(), "次へ");
  photograph(&tutorial, "whats-new", "tutorial-1");

  QTest::mouseClick(tutorial.primaryButton(), Qt::LeftButton);
  testing::settleQt();
  // Pages count from 0, so one click from the first page gives 1.
  EXPECT_EQ(guide.tutorial().page(), 1);
  for (const char* cap : {"Control", "Shift", "Space"}) EXPECT_TRUE(shows(tutorial.page(), cap)) << cap;
  EXPECT_TRUE(tutorial.backButton()->isVisibleTo(&tutorial));
  photograph(&tutorial, "whats-new", "tutorial-2");

  // The dot's index is the page's index: dot 2 goes to the third and last page, where the button
  // reads "完了".
  QTest::mouseClick(tutorial.dots()[2], Qt::LeftButton);
  testing::settleQt();
  EXPECT_EQ(guide.tutorial().page(), 2);
  EXPECT_TRUE(shows(tutorial.page(), "と打ってみてください"));
  EXPECT_EQ(tutorial.primaryButton()->text().toStdString(), "完了");
  photograph(&tutorial, "whats-new", "tutorial-3-last");

  // Thirteen entries: the counter instead of dots.
  std::vector<WhatsNewEntry> many(13, tutorialEntry("x", "0.1.5"));
  // The tutorial is still open on its third page. New entries start it again at the first, hence
  // "1 / 13".
  guide.showTutorial(many);
  testing::settleQt();
  // ASSERT stops the test here, as the next line dereferences the counter.
  ASSERT_NE(tutorial.counter(), nullptr);
  EXPECT_EQ(tutorial.counter()->text().toStdString(), "1 / 13");
  EXPECT_TRUE(tutorial.dots().empty());
  photograph(&tutorial, "whats-new", "tutorial-13-entries");

  // No entries: the message and only "完了", which closes the window.
  guide.showTutorial({});
  testing::settleQt();
  EXPECT_TRUE(shows(tutorial.page(), "新しい機能の案内はありません"));
  EXPECT_EQ(tutorial.primaryButton()->text().toStdString(), "完了");
  photograph(&tutorial, "whats-new", "tutorial-empty");
  QTest::mouseClick(tutorial.primaryButton(), Qt::LeftButton);
  testing::settleQt();
  EXPECT_FALSE(tutorial.isVisible());

  // Two entries by keys: Return to the second page, Control+Left back, Return twice closes.
  guide.showTutorial({first, second});
  // The window was closed by the button above, and showTutorial() has opened the same one again.
  tutorial.activateWindow();
  testing::settleQt();
  QTest::keyClick(&tutorial, Qt::Key_Return);
  EXPECT_EQ(guide.tutorial().page(), 1);
  QTest::keyClick(&tutorial, Qt::Key_Left, Qt::ControlModifier);
  EXPECT_EQ(guide.tutorial().page(), 0);
  QTest::keyClick(&tutorial, Qt::Key_Return);
  // The first Return goes from page 0 to page 1. This one meets the last page and closes the
  // window, unlike in the onboarding guide, where Return on the last page does nothing.
  QTest::keyClick(&tutorial, Qt::Key_Return);
  testing::settleQt();
  EXPECT_FALSE(tutorial.isVisible());
}

}  // namespace
}  // namespace norvanta::views
