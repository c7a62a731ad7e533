// The user dictionary tab without its toolkit: the word table with its selection, the add row,
// the automatic-registration switches, the file buttons and the import alerts.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "NorvantaIME/Runtime/AutoWord.h"
#include "NorvantaIME/Settings/Published.h"
#include "NorvantaIME/Settings/SettingsForms.h"
#include "NorvantaIME/Settings/SettingsRecords.h"
#include "NorvantaIME/Settings/UserDictionaryImport.h"

namespace platform {
class TaskQueue;
}

namespace norvanta {

class SettingsModel;

// The alert an import shows: asking before it adds, its result, or why the dry run failed.
struct ImportAlert {
  enum class Kind { confirm, done, failed };
  Kind kind = Kind::done;
  ImportPreview preview;  // confirm
  std::string result;     // done
  ImportFailure failure;  // failed

  std::string title() const;
  std::string message() const;
  // Buttons from left to right; the last is the one Escape presses.
  std::vector<std::string> buttons() const;
};

class UserDictionaryForm final {
 public:
  static constexpr std::chrono::milliseconds kFollowUpDelay{300};
  static constexpr const char* kPanelMessage =
      "読み込む辞書のファイルを選んでください (Google 日本語入力・ATOK・Microsoft IME・macOS のユーザ辞書から書き出したもの)";
  static constexpr const char* kPanelPrompt = "読み込む";

  struct Services {
    UserDictionaryImport* import = nullptr;
    platform::TaskQueue* mainQueue = nullptr;
    // The core stops registering the word by itself (nothing when the core is missing).
    std::function<bool(const AutoWord&)> forget;
    // The open panel; nothing when it was cancelled.
    std::function<std::optional<std::filesystem::path>()> chooseFile;
  };
  UserDictionaryForm(SettingsModel& model, Services services);
  UserDictionaryForm(const UserDictionaryForm&) = delete;
  UserDictionaryForm& operator=(const UserDictionaryForm&) = delete;

  std::u16string newReading;
  std::u16string newWord;
  std::optional<std::string> selection;
  Published<std::optional<ImportAlert>> importAlert;

  std::string wordsHeader() const;
  bool isAutoRegistered(const UserWordEntry& entry) const;
  bool canAdd() const;
  bool canDelete() const { return selection.has_value(); }
  // Adds the typed word (reading in hiragana) and saves; false when nothing was added.
  bool addWord();
  void deleteSelectedWord();
  // The footer of the word table: the first note always, the second while the core reports
  // automatically registered words.
  std::vector<std::string> wordsFooter() const;
  // The automatic registration's section and the file section, as rows the rendering draws.
  FormSection autoRegistrationSection();
  FormSection fileSection();
  static constexpr const char* kImportHeader = "乗り換え";
  static constexpr const char* kImportMenu = "ほかの IME から読み込む";
  static const char* importItem(ImportSource source);
  static std::vector<std::string> importFooter();

  void startImport(ImportSource source);
  // The alert closed with the button at `index` of its buttons().
  void answerAlert(size_t index);

 private:
  void confirmImport(const ImportPreview& preview);
  void presentAfterDelay(std::optional<ImportAlert> alert, std::function<void()> then);

  SettingsModel& model_;
  Services services_;
};

// The mark beside an automatically registered word, which the word pages share.
struct AutoBadge {
  static constexpr const char* kText = "自動";
  static constexpr const char* kTooltip = "よく使う言葉として自動で登録した語";
};

}  // namespace norvanta
