/*
 * Checks the guide pages without a toolkit: first the texts, then the timed parts on a queue with
 * a fake clock, then the choice of the settings program. Time moves forward in runFor, so a step
 * can be pinned to the millisecond by stopping one short of its due time and then reaching it.
 * Launching is replaced by a lambda that records each command, so no desktop program starts.
 */
#include "NorvantaIME/Guidance/OnboardingPages.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "NorvantaIME/Setup/ImportCoordinator.h"
#include "platform/BackgroundQueue.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"
#include "platform/TextInputSources.h"
#include "platform/UserDefaults.h"

namespace norvanta {
namespace {

namespace page = guide_page;

TEST(OnboardingPagesTest, EveryPageCarriesItsTexts) {
  // The texts as the pages must show them, to the character.
  EXPECT_STREQ(page::kWelcomeTitle, "Norvanta へようこそ");
  EXPECT_STREQ(page::kWelcomeSubtitle, "日本語と英語を、切り替えずにそのまま打てる日本語入力です。");
  // The size is asserted before indexing, so a shorter list ends the test instead of being read
  // past its end.
  ASSERT_EQ(page::welcomeFeatures().size(), 2u);
  EXPECT_STREQ(page::welcomeFeatures()[0].title, "英語と日本語を自動で見分ける");
  EXPECT_STREQ(page::welcomeFeatures()[1].detail,
               "onegaishimsu → お願いします、teh → the のような押し間違いを変換のときに直します。");

  EXPECT_STREQ(page::importedHeader(true).subtitle,
               "ほかの日本語入力で使っていた辞書を Norvanta に読み込みました。元のデータはそのまま残っています。");
  EXPECT_STREQ(page::importedHeader(false).subtitle, "ほかの日本語入力から引き継ぐデータは見つかりませんでした。");
  EXPECT_STREQ(page::importedHeader(false).title, "辞書と学習の引き継ぎ");
  ASSERT_EQ(page::importedFeatures().size(), 2u);
  EXPECT_STREQ(page::importedFeatures()[0].title, "あとからでも読み込めます");
  // Compares the closing sentence of this long detail and not the rest.
  EXPECT_TRUE(std::string(page::importedFeatures()[1].detail).ends_with("学習履歴まで引き継げるのは Vastrel からだけです。"));

  // The pages hand out character pointers; copying them into strings makes the comparison go by
  // content and not by address.
  const std::vector<std::string> steps(page::inputSourceSteps().begin(), page::inputSourceSteps().end());
  EXPECT_EQ(steps, (std::vector<std::string>{"「システム設定」→「キーボード」を開く",
                                             "「テキスト入力」の「入力ソース」の「編集…」をクリック",
                                             "左下の「+」をクリックして「日本語」を選ぶ", "一覧から「Norvanta」を選んで「追加」"}));

  std::vector<std::string> code;
  for (const auto& line : page::codeSample()) code.push_back(codeLineText(line));
  EXPECT_EQ(code, (std::vector<std::string>{"let total = price * 2", "// 合計を計算する", "print(\"送料は無料です\")"}));
  // Indexed by line, then by run: [0][0] is the keyword let, and [2][2] is the quoted text inside
  // the print call.
  EXPECT_EQ(page::codeSample()[0][0].colour, CodeColour::pink);
  EXPECT_EQ(page::codeSample()[2][2].colour, CodeColour::red);
  EXPECT_EQ(codeLineText({}), "");
  ASSERT_EQ(page::codeAppsFeatures().size(), 3u);
  EXPECT_STREQ(page::codeAppsFeatures()[1].detail,
               "// や # の後ろ、\"…\" の中、AI への入力行では、ふだんどおり日本語を判定します。");

  const std::vector<std::string> examples(page::tryItExamples().begin(), page::tryItExamples().end());
  EXPECT_EQ(examples, (std::vector<std::string>{"kyouhagoogledekensaku", "ashitanomeetingha3jikara",
                                                "kinouGitHubnipushshita"}));
}

TEST(WelcomeDemoTest, TypesTheReadingLetterByLetterThenShowsTheConversionAndStartsOver) {
  platform::FakeClock clock;
  platform::MainQueue queue(clock);
  int changes = 0;
  WelcomeDemo demo(queue, [&] { ++changes; });
  demo.start();
  // start() empties the row itself, before the queue has run anything.
  EXPECT_EQ(demo.shown(), 0);
  EXPECT_TRUE(demo.caretVisible());
  queue.runFor(std::chrono::milliseconds(499));
  EXPECT_EQ(demo.shown(), 0);
  // 499 + 1 = 500 ms: the first letter comes right at the end of the start pause, with no letter
  // interval added.
  queue.runFor(std::chrono::milliseconds(1));
  EXPECT_EQ(demo.typedText(), "k");
  // Letter 1 is already there, so 20 intervals, 1400 ms, bring the reading to all 21.
  queue.runFor(std::chrono::milliseconds(70 * 20));
  EXPECT_EQ(demo.typedText(), "kyouhagoogledekensaku");
  // The caret goes with the 21st letter, 0.25 s before the conversion shows.
  EXPECT_FALSE(demo.caretVisible());
  EXPECT_FALSE(demo.converted());
  queue.runFor(std::chrono::milliseconds(249));
  EXPECT_FALSE(demo.converted());
  queue.runFor(std::chrono::milliseconds(1));
  EXPECT_TRUE(demo.converted());
  // Three seconds after the conversion the next round begins, and restart() clears both rows in
  // the same step.
  queue.runFor(std::chrono::milliseconds(3000));
  EXPECT_EQ(demo.shown(), 0);
  EXPECT_FALSE(demo.converted());

  // Leaving mid-way stops it; coming back starts again from nothing.
  queue.runFor(std::chrono::milliseconds(500 + 70 * 3));
  // The start pause brings letter 1 and the three intervals bring letters 2 to 4.
  EXPECT_EQ(demo.shown(), 4);
  demo.stop();
  // Long enough for a live run to finish typing and convert. The count stays at 4 because stop()
  // freezes the row and does not clear it.
  queue.runFor(std::chrono::seconds(5));
  EXPECT_EQ(demo.shown(), 4);
  demo.start();
  EXPECT_EQ(demo.shown(), 0);
  EXPECT_FALSE(demo.converted());
  // One start pause gives exactly one letter: the step left over from the stopped run does not
  // type along with the new one.
  queue.runFor(std::chrono::milliseconds(500));
  EXPECT_EQ(demo.shown(), 1);
  EXPECT_GT(changes, 0);
}

TEST(InputSourceStatusTest, FollowsTheEnabledListEveryOneAndAHalfSeconds) {
  platform::FakeClock clock;
  platform::MainQueue queue(clock);
  platform::FakeTextInputSources sources;
  const platform::InputSource ours{"org.norvanta.inputmethod.Norvanta", std::nullopt, platform::kInputMethodKind};
  // Installed but not yet enabled, so the status has to begin as not added.
  sources.document["InstalledInputSources"] = nlohmann::json::array(
      {{{"Bundle ID", ours.bundleID}, {"InputSourceKind", ours.kind}}});
  int changes = 0;
  // Held by pointer so that the test can destroy it while a poll is still queued.
  auto status = std::make_unique<InputSourceStatus>(
      queue, [&] { return isInputSourceEnabled(sources, ours.bundleID); }, [&] { ++changes; });
  EXPECT_FALSE(status->added());
  EXPECT_STREQ(status->text(), "まだ追加されていません");
  sources.enable(ours);
  // Enabling the source is not noticed at once; it shows at the next poll, 1500 ms after
  // construction.
  queue.runFor(std::chrono::milliseconds(1499));
  EXPECT_FALSE(status->added());
  queue.runFor(std::chrono::milliseconds(1));
  EXPECT_TRUE(status->added());
  EXPECT_STREQ(status->text(), "Norvanta は追加済みです");
  // An empty enabled list plays the user removing the source again, which the second poll picks
  // up.
  sources.document["AppleEnabledInputSources"] = nlohmann::json::array();
  queue.runFor(std::chrono::milliseconds(1500));
  EXPECT_FALSE(status->added());
  // One call for each of the two transitions; the answer taken in the constructor is not reported.
  EXPECT_EQ(changes, 2);
  // An unreadable list and a missing identifier read as not added.
  sources.enable(ours);
  EXPECT_TRUE(isInputSourceEnabled(sources, ours.bundleID));
  EXPECT_FALSE(isInputSourceEnabled(sources, ""));
  sources.unreadable = true;
  EXPECT_FALSE(isInputSourceEnabled(sources, ours.bundleID));
  // The page went away: the poll ends.
  status.reset();
  queue.runFor(std::chrono::seconds(5));
  // The poll queued before the reset has run by now and must not have posted another, so nothing
  // is left due.
  EXPECT_FALSE(queue.nextDue());
}

TEST(KeyboardSettingsTest, TheDesktopsOwnPanelFirstThenTheProgramsSettings) {
  struct Row {
    const char* desktop;
    std::vector<std::string> available;  // programs that start
    // Every command attempted, in order, including the one that starts.
    std::vector<std::string> tried;
    bool ownSettings;
  };
  const std::vector<Row> rows = {
      {"GNOME", {"gnome-control-center"}, {"gnome-control-center"}, false},
      {"ubuntu:GNOME", {}, {"gnome-control-center"}, true},
      {"KDE", {"systemsettings5"}, {"systemsettings", "systemsettings5"}, false},
      {"KDE", {}, {"systemsettings", "systemsettings5"}, true},
      // Another desktop's panel is not this session's: straight to the program's settings.
      {"XFCE", {"gnome-control-center"}, {}, true},
      {"", {"gnome-control-center"}, {}, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.desktop);
    std::vector<std::string> tried;
    bool own = false;
    const bool opened = openKeyboardSettings(
        row.desktop,
        [&](const std::vector<std::string>& command) {
          // Recorded before the answer is known, so failed attempts count too. Just the program
          // name is kept; the arguments are not compared.
          tried.push_back(command.front());
          return std::find(row.available.begin(), row.available.end(), command.front()) != row.available.end();
        },
        [&] { own = true; });
    EXPECT_EQ(tried, row.tried);
    EXPECT_EQ(own, row.ownSettings);
    // Exactly one of the two happens: a desktop command starts, or the program's own settings
    // open.
    EXPECT_EQ(opened, !row.ownSettings);
  }
}

TEST(OnboardingPagesTest, TheImportPageRetiresTheImportNotice) {
  platform::FakeUserDefaults defaults;
  importPageAppeared(defaults);
  EXPECT_TRUE(defaults.boolValue(kAutoImportNoticeShownKey));
}

}  // namespace
}  // namespace norvanta
