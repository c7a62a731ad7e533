// Bringing words into the user dictionary from elsewhere: previews and imports of another input
// method's files, the once-per-user automatic import at start-up, and the predecessor's data
// through the core. Main thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "NorvantaIME/Settings/UserDictionaryImport.h"
#include "NorvantaIME/Setup/ImportFileReader.h"

namespace platform {
class SystemLog;
class TaskQueue;
class UserDefaults;
}  // namespace platform

namespace norvanta {

class NativeCore;
class SettingsModel;

// The counts the core reports for the predecessor's data; every key is required.
struct VastrelImportSummary {
  bool found = false;
  int userWords = 0, userWordsDuplicate = 0, englishWords = 0, japaneseWords = 0, conversions = 0,
      translations = 0, languages = 0, modelPrefixes = 0, configKeys = 0;

  static std::optional<VastrelImportSummary> decode(const std::optional<std::string>& json);
  // Everything taken over (the duplicates are not).
  long long total() const;
  std::vector<std::u16string> lines() const;
};

// What the coordinator needs of the core; a missing function is "no result".
struct ImportCoreLink {
  std::function<std::optional<std::string>(bool apply)> importVastrel;
  std::function<std::optional<std::string>()> importVastrelOnce;
  std::function<void()> reloadSettings;

  static ImportCoreLink of(const NativeCore& core);
};

// Shows the notice after the automatic import. True when shown (a window), false when there is
// no display, in which case the coordinator logs the notice.
class ImportNoticePresenter {
 public:
  virtual ~ImportNoticePresenter() = default;
  virtual bool present(const std::u16string& title, const std::u16string& text,
                       const std::function<void()>& openUserDictionary) = 0;
};

inline constexpr const char* kAutoImportedOtherIMEsKey = "AutoImportedOtherIMEs";
inline constexpr const char* kAutoImportNoticeShownKey = "AutoImportNoticeShown";
inline constexpr const char16_t* kImportNoticeTitle = u"辞書と学習データを引き継ぎました";

class ImportCoordinator final : public UserDictionaryImport {
 public:
  struct Services {
    SettingsModel* model = nullptr;
    platform::UserDefaults* defaults = nullptr;
    platform::TaskQueue* mainQueue = nullptr;
    platform::SystemLog* log = nullptr;
    ImportCoreLink core;
    // Where the other input methods' files are looked for (their macOS places under it).
    std::filesystem::path home;
    // The private copies of the text-replacement database go under it (the user's temporary folder when empty).
    std::filesystem::path temporaryRoot;
    ImportNoticePresenter* notice = nullptr;  // none: the notice is logged
    std::function<void()> openUserDictionary;
  };

  explicit ImportCoordinator(Services services) : services_(std::move(services)) {}
  ImportCoordinator(const ImportCoordinator&) = delete;
  ImportCoordinator& operator=(const ImportCoordinator&) = delete;

  // The process's coordinator over the shared settings model and core, made on first use.
  static ImportCoordinator& shared();
  // The notice's window for the shared coordinator; set by the window layer when it exists.
  static void setSharedNoticePresenter(ImportNoticePresenter* presenter, std::function<void()> openUserDictionary);

  ImportPreviewResult preview(ImportSource source,
                              const std::optional<std::filesystem::path>& url = std::nullopt) override;
  std::u16string performImport(const ImportPreview& preview) override;
  // (added, duplicates)
  std::pair<int, int> addWords(const std::vector<ImportedWord>& words);

  struct ReadWords {
    std::vector<ImportedWord> words;
    int skipped = 0;
    std::u16string detail;
  };
  // Throws ImportFailure.
  ReadWords readWords(ImportSource source, const std::optional<std::filesystem::path>& url);

  void runAutomaticImport();
  void showAutomaticImportNoticeIfNeeded();
  void showImportNotice(const std::vector<std::u16string>& lines);

  // The lines of this start's automatic import (what the first-run guide shows).
  const std::vector<std::u16string>& automaticSummary() const { return automaticSummary_; }
  bool automaticImportAddedSomething() const { return automaticImportAddedSomething_; }

  std::filesystem::path textReplacementsPath() const;
  std::filesystem::path googleDictionaryPath() const;

 private:
  ImportPreviewResult previewVastrel();
  void reloadUserWords();

  Services services_;
  bool lastWriteFailed_ = false;
  std::vector<std::u16string> automaticSummary_;
  bool automaticImportAddedSomething_ = false;
};

// The notice's text: each line after "・", then the note on what can be taken over.
std::u16string importNoticeText(const std::vector<std::u16string>& lines);
// The first-run guide's view of the automatic import: the lines of this start.
inline const std::vector<std::u16string>& automaticImportSummary(const ImportCoordinator& coordinator) {
  return coordinator.automaticSummary();
}

}  // namespace norvanta
