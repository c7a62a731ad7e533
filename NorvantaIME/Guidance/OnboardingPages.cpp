/*
 * Supplies the guide pages' texts and runs their two timed parts, the typing demonstration and the
 * input-source poll. The text tables are function-local statics handed out by reference, so a
 * caller may keep the reference. Both timed parts are chains of delayed tasks on a borrowed queue,
 * each task posting the next. A shared flag, cleared by stop() and by the destructors, makes a
 * task that is still queued return before it touches its object. The settings button tries the
 * desktop's commands in order and falls back to the program's own window.
 */
#include "NorvantaIME/Guidance/OnboardingPages.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <thread>

#include "NorvantaIME/Setup/ImportCoordinator.h"
#include "platform/TaskQueue.h"
#include "platform/TextInputSources.h"
#include "platform/UserDefaults.h"

extern char** environ;

namespace norvanta {

std::string codeLineText(const CodeLine& line) {
  std::string text;
  for (const auto& run : line) text += run.text;
  return text;
}

namespace guide_page {

const std::vector<GuideFeatureRow>& welcomeFeatures() {
  static const std::vector<GuideFeatureRow> rows = {
      {"character.textbox", "英語と日本語を自動で見分ける",
       "ローマ字は日本語に、英単語は英字のまま。英数・かなキーを押し直す必要はありません。"},
      {"wand.and.stars", "打ち間違いも直す",
       "onegaishimsu → お願いします、teh → the のような押し間違いを変換のときに直します。"},
  };
  return rows;
}

GuidePageHeader importedHeader(bool anythingImported) {
  return {"tray.and.arrow.down", "辞書と学習の引き継ぎ",
          anythingImported ? "ほかの日本語入力で使っていた辞書を Norvanta に読み込みました。元のデータはそのまま残っています。"
                           : "ほかの日本語入力から引き継ぐデータは見つかりませんでした。"};
}

const std::vector<GuideFeatureRow>& importedFeatures() {
  static const std::vector<GuideFeatureRow> rows = {
      {"book", "あとからでも読み込めます",
       "「Norvanta 設定…」の「ユーザー辞書」→「ほかの IME から読み込む」で、Vastrel・macOS のユーザ辞書・Google "
       "日本語入力や、ATOK・Microsoft IME から書き出したファイルを読み込めます。"},
      {"info.circle", "学習履歴について",
       "macOS 標準の日本語入力と Google 日本語入力からは、ユーザー辞書 (登録した単語) "
       "だけを読み込めます。変換の学習履歴はそれぞれの日本語入力の中に外から読めない形で保存されているため、引き継げ"
       "ません。学習履歴まで引き継げるのは Vastrel からだけです。"},
  };
  return rows;
}

const std::vector<const char*>& inputSourceSteps() {
  static const std::vector<const char*> steps = {
      "「システム設定」→「キーボード」を開く",
      "「テキスト入力」の「入力ソース」の「編集…」をクリック",
      "左下の「+」をクリックして「日本語」を選ぶ",
      "一覧から「Norvanta」を選んで「追加」",
  };
  return steps;
}

const std::vector<CodeLine>& codeSample() {
  // Spaces and quotes belong to the runs, because codeLineText adds no separator: "let ", "total",
  // " = price * " and "2" join to let total = price * 2.
  static const std::vector<CodeLine> lines = {
      {{"let ", CodeColour::pink}, {"total", CodeColour::primary}, {" = price * ", CodeColour::primary},
       {"2", CodeColour::orange}},
      {{"// 合計を計算する", CodeColour::green}},
      {{"print", CodeColour::cyan}, {"(", CodeColour::primary}, {"\"送料は無料です\"", CodeColour::red},
       {")", CodeColour::primary}},
  };
  return lines;
}

const std::vector<GuideFeatureRow>& codeAppsFeatures() {
  static const std::vector<GuideFeatureRow> rows = {
      {"curlybraces", "コードの行は英語のまま", "変数名やキーワードを打っても日本語になりません。"},
      {"text.bubble", "コメント・文字列は日本語",
       "// や # の後ろ、\"…\" の中、AI への入力行では、ふだんどおり日本語を判定します。"},
      {"globe", "「かな」キーでその行は日本語",
       "コードの行でも「かな」を押すと Enter まで日本語で入力できます。「英数」で元に戻ります。"},
  };
  return rows;
}

const std::vector<const char*>& tryItExamples() {
  // The first example equals kDemoReading, the text typed on the welcome page, but is a literal of
  // its own, so a change to one does not reach the other.
  static const std::vector<const char*> examples = {"kyouhagoogledekensaku", "ashitanomeetingha3jikara",
                                                    "kinouGitHubnipushshita"};
  return examples;
}

}  // namespace guide_page

// The queue is held by reference and must outlive the demonstration. Nothing is posted before
// start().
WelcomeDemo::WelcomeDemo(platform::TaskQueue& queue, std::function<void()> changed)
    : queue_(queue), changed_(std::move(changed)) {}

WelcomeDemo::~WelcomeDemo() { stop(); }

void WelcomeDemo::start() {
  // Ends an earlier run first; otherwise its queued step would go on beside the new one and both
  // would write shown_. Each run gets a flag of its own, so the old step stays dead while the new
  // run lives.
  stop();
  alive_ = std::make_shared<bool>(true);
  restart(alive_);
}

// The value is cleared before the pointer is dropped, because queued steps hold copies of the
// pointer and keep the flag itself alive. The rows keep what they showed, and a second call does
// nothing. The flag is a plain bool, so start(), stop() and the queue's tasks belong on one
// thread.
void WelcomeDemo::stop() {
  if (alive_) *alive_ = false;
  alive_.reset();
}

// The flag comes by value, so it stays valid even if `changed` calls stop(); the step posted
// afterwards then finds it false.
void WelcomeDemo::restart(std::shared_ptr<bool> alive) {
  if (!*alive) return;
  shown_ = 0;
  converted_ = false;
  if (changed_) changed_();
  queue_.postAfter(kStartPause, [this, alive] { type(alive, 1); });
}

// Shows the first `letters` letters and posts the next step. For the 21-letter reading, letter 1
// appears 500 ms into a round, letter 21 at 500 + 20 × 70 = 1900 ms, the conversion at 2150 ms,
// and the next round begins at 5150 ms.
void WelcomeDemo::type(std::shared_ptr<bool> alive, int letters) {
  // Steps queued before a stop find their page gone.
  if (!*alive) return;
  shown_ = letters;
  if (changed_) changed_();
  if (letters < static_cast<int>(std::strlen(guide_page::kDemoReading))) {
    queue_.postAfter(kPerLetter, [this, alive, letters] { type(alive, letters + 1); });
    return;
  }
  queue_.postAfter(kBeforeConversion, [this, alive] {
    // Checked again, as the page may have gone during the 250 ms pause.
    if (!*alive) return;
    converted_ = true;
    if (changed_) changed_();
    queue_.postAfter(kConvertedPause, [this, alive] { restart(alive); });
  });
}

// shown_ runs from 0 to the reading's length, so the copy stays inside it. It counts bytes, which
// equal letters because the reading is ASCII.
std::string WelcomeDemo::typedText() const { return std::string(guide_page::kDemoReading, static_cast<size_t>(shown_)); }

bool WelcomeDemo::caretVisible() const { return shown_ < static_cast<int>(std::strlen(guide_page::kDemoReading)); }

bool isInputSourceEnabled(platform::TextInputSources& sources, const std::string& bundleIdentifier) {
  if (bundleIdentifier.empty()) return false;
  return !sources.sources(bundleIdentifier, false).empty();
}

// Asks once right away, so added() is correct before the first poll; `changed` is not called for
// that answer. isEnabled must be callable, while `changed` may be empty.
InputSourceStatus::InputSourceStatus(platform::TaskQueue& queue, std::function<bool()> isEnabled,
                                     std::function<void()> changed)
    : queue_(queue), isEnabled_(std::move(isEnabled)), changed_(std::move(changed)),
      alive_(std::make_shared<bool>(true)), added_(isEnabled_()) {
  schedule(alive_);
}

InputSourceStatus::~InputSourceStatus() { stop(); }

// Final for this object: nothing restarts the poll, so a page that comes back needs a new status.
void InputSourceStatus::stop() {
  if (alive_) *alive_ = false;
  alive_.reset();
}

void InputSourceStatus::schedule(std::weak_ptr<bool> alive) {
  queue_.postAfter(guide_page::kInputSourcePollInterval, [this, alive] {
    const auto still = alive.lock();
    // The task holds the flag weakly. After stop() the owner's reference is gone and lock() gives
    // null, so the task returns without using `this`.
    if (!still || !*still) return;
    const bool now = isEnabled_();
    // Reports transitions, not polls: starting from false, the answers false, true, true, false
    // make two calls.
    if (now != added_) {
      added_ = now;
      if (changed_) changed_();
    }
    // Posted after the check has finished, so checks do not pile up. If `changed` called stop(),
    // this last task finds the flag gone and the chain ends.
    schedule(alive);
  });
}

std::vector<std::vector<std::string>> keyboardSettingsCommands(const std::string& desktop) {
  // Only the running desktop's own panel: another desktop's settings program, even when
  // installed, does not set up this session's input methods.
  if (desktop.find("GNOME") != std::string::npos) return {{"gnome-control-center", "keyboard"}};
  if (desktop.find("KDE") != std::string::npos) return {{"systemsettings", "kcm_keyboard"}, {"systemsettings5", "kcm_keyboard"}};
  return {};
}

bool openKeyboardSettings(const std::string& desktop,
                          const std::function<bool(const std::vector<std::string>&)>& launch,
                          const std::function<void()>& openOwnSettings) {
  // Stops at the first command that starts, so at most one desktop panel opens.
  for (const auto& command : keyboardSettingsCommands(desktop)) {
    if (launch(command)) return true;
  }
  if (openOwnSettings) openOwnSettings();
  return false;
}

bool launchDesktopProgram(const std::vector<std::string>& command) {
  if (command.empty()) return false;
  // posix_spawnp takes pointers to non-const characters, hence the copy. argv points into these
  // strings, so they must not change until the call returns, and the list must end with a null
  // pointer.
  std::vector<std::string> arguments = command;
  std::vector<char*> argv;
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Looks the program up in PATH and returns an error number, not -1. Zero means that the child
  // was created, not that the program goes on to succeed.
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
  // Reaped in the background so no zombie stays.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
}

void importPageAppeared(platform::UserDefaults& defaults) { defaults.setValue(kAutoImportNoticeShownKey, true); }

}  // namespace norvanta
