// The five pages of the first-run guide without their toolkit: every text they show, the typing
// demonstration of the welcome page, the import page's lines, the input-source status that the
// input-source page polls, and where its settings button leads on this desktop.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class TaskQueue;
class TextInputSources;
class UserDefaults;
}  // namespace platform

namespace norvanta {

struct GuidePageHeader {
  const char* symbol;
  const char* title;
  const char* subtitle;
};

struct GuideFeatureRow {
  const char* symbol;
  const char* title;
  const char* detail;
};

// The colours of the code sample's runs.
enum class CodeColour { primary, pink, orange, green, cyan, red };
struct CodeRun {
  const char* text;
  CodeColour colour;
};
// One line of the code sample: its runs in order, each in its colour.
using CodeLine = std::vector<CodeRun>;
// The runs' texts joined; an empty line gives an empty text.
std::string codeLineText(const CodeLine& line);

namespace guide_page {

// Welcome.
inline constexpr const char* kWelcomeTitle = "Norvanta へようこそ";
inline constexpr const char* kWelcomeSubtitle = "日本語と英語を、切り替えずにそのまま打てる日本語入力です。";
inline constexpr const char* kDemoReading = "kyouhagoogledekensaku";
inline constexpr const char* kDemoConverted = "今日はgoogleで検索";
inline constexpr const char* kDemoCaret = "▏";
const std::vector<GuideFeatureRow>& welcomeFeatures();

// Import.
GuidePageHeader importedHeader(bool anythingImported);
const std::vector<GuideFeatureRow>& importedFeatures();
inline constexpr const char* kImportedSettingsLink = "ユーザー辞書の設定を開く…";

// Input source.
inline constexpr GuidePageHeader kInputSourceHeader = {"keyboard.badge.ellipsis", "入力ソースに Norvanta を追加",
                                                       "macOS の「システム設定」で Norvanta を入力ソースに追加します。"};
const std::vector<const char*>& inputSourceSteps();
inline constexpr const char* kOpenKeyboardSettings = "キーボード設定を開く";
inline constexpr const char* kInputSourceAdded = "Norvanta は追加済みです";
inline constexpr const char* kInputSourceNotAdded = "まだ追加されていません";
inline constexpr const char* kInputSourceNote =
    "macOS のしくみ上、入力ソースはアプリから自動では追加できません。お手数ですが上の手順で追加してください。"
    "追加すると、メニューバーの入力メニューから Norvanta を選べます。";
inline constexpr std::chrono::milliseconds kInputSourcePollInterval{1500};

// Code applications.
inline constexpr GuidePageHeader kCodeAppsHeader = {
    "chevron.left.forwardslash.chevron.right", "コードを書くアプリでは",
    "Xcode・VS Code・Cursor・ターミナルなどでは、コードの邪魔をしないように動きます。"};
const std::vector<CodeLine>& codeSample();
const std::vector<GuideFeatureRow>& codeAppsFeatures();
inline constexpr const char* kCodeAppsSettingsLink = "アプリごとの設定を開く…";

// Practice.
inline constexpr GuidePageHeader kTryItHeader = {
    "text.cursor", "試してみましょう", "メニューバーの入力メニューで Norvanta を選んでから、下の欄に打ってみてください。"};
inline constexpr const char* kTryItExamplesLead = "たとえば、こう打ってみてください";
const std::vector<const char*>& tryItExamples();
inline constexpr const char* kTryItHint =
    "Space で変換・候補の選択、Enter で確定。うまく変換されないときは「Norvanta 設定…」の「英単語」「ユーザー辞書」で調整できます。";

}  // namespace guide_page

// The welcome page's typing demonstration: the reading typed out letter by letter, then its
// conversion fading in, over and over while the page shows. Only the two rows move; the input
// method is not involved.
class WelcomeDemo {
 public:
  static constexpr std::chrono::milliseconds kStartPause{500};
  static constexpr std::chrono::milliseconds kPerLetter{70};
  static constexpr std::chrono::milliseconds kBeforeConversion{250};
  static constexpr std::chrono::milliseconds kConvertedPause{3000};

  // `changed` runs after every change of what the rows show.
  WelcomeDemo(platform::TaskQueue& queue, std::function<void()> changed);
  ~WelcomeDemo();
  WelcomeDemo(const WelcomeDemo&) = delete;
  WelcomeDemo& operator=(const WelcomeDemo&) = delete;

  // The page appeared: from an empty line with the conversion hidden.
  void start();
  // The page went away: the pending step does nothing.
  void stop();

  int shown() const { return shown_; }
  bool converted() const { return converted_; }
  // The typed part of the reading, and the caret while the reading is incomplete.
  std::string typedText() const;
  bool caretVisible() const;

 private:
  void restart(std::shared_ptr<bool> alive);
  void type(std::shared_ptr<bool> alive, int letters);
  platform::TaskQueue& queue_;
  std::function<void()> changed_;
  std::shared_ptr<bool> alive_;
  int shown_ = 0;
  bool converted_ = false;
};

// Whether this program's input source is in the user's enabled list.
bool isInputSourceEnabled(platform::TextInputSources& sources, const std::string& bundleIdentifier);

// The input-source page's status, refreshed every 1.5 s while the page shows.
class InputSourceStatus {
 public:
  InputSourceStatus(platform::TaskQueue& queue, std::function<bool()> isEnabled, std::function<void()> changed);
  ~InputSourceStatus();
  InputSourceStatus(const InputSourceStatus&) = delete;
  InputSourceStatus& operator=(const InputSourceStatus&) = delete;
  bool added() const { return added_; }
  const char* text() const { return added_ ? guide_page::kInputSourceAdded : guide_page::kInputSourceNotAdded; }
  // Stops the poll (the page went away).
  void stop();

 private:
  void schedule(std::weak_ptr<bool> alive);
  platform::TaskQueue& queue_;
  std::function<bool()> isEnabled_;
  std::function<void()> changed_;
  std::shared_ptr<bool> alive_;
  bool added_ = false;
};

// The running desktop's own settings where the user adds an input method, in the order they are
// tried (GNOME's keyboard panel, KDE's keyboard module); none on other desktops. `desktop` is
// XDG_CURRENT_DESKTOP.
std::vector<std::vector<std::string>> keyboardSettingsCommands(const std::string& desktop);
// "キーボード設定を開く": the first desktop settings command that starts; when none does, the
// program's own settings window (`openOwnSettings`). True when a desktop command started.
bool openKeyboardSettings(const std::string& desktop,
                          const std::function<bool(const std::vector<std::string>&)>& launch,
                          const std::function<void()>& openOwnSettings);

// Starts a desktop program (an argument vector, never a shell) without waiting for it; false when
// it cannot be started, for one that is not installed too.
bool launchDesktopProgram(const std::vector<std::string>& command);

// The import page appeared: the import notice is not needed any more.
void importPageAppeared(platform::UserDefaults& defaults);

}  // namespace norvanta
