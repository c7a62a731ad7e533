// The application's one model of what the user can change, over the files the core reads:
// config.json, the two word lists, userdict.txt and snippets.json. Main thread only.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "NorvantaIME/Runtime/AppKind.h"
#include "NorvantaIME/Runtime/AutoWord.h"
#include "NorvantaIME/Runtime/FlipKey.h"
#include "NorvantaIME/Settings/Published.h"
#include "NorvantaIME/Settings/SettingsRecords.h"

namespace platform {
class NotificationBus;
class Workspace;
}  // namespace platform

namespace norvanta {

class NativeCore;

// What the model asks of the core; each missing function is "no result".
struct SettingsCoreLink {
  std::function<void()> reloadSettings;
  std::function<std::vector<AutoWord>()> autoDictionaryEntries;
  // True when the core changed something.
  std::function<bool(const AutoWord&)> autoDictionaryForget;

  static SettingsCoreLink of(const NativeCore& core);
};

// How a text file read: missing, read, or there but not readable as UTF-8 text.
struct TextFileRead {
  enum class State { missing, read, unreadable };
  State state = State::missing;
  std::u16string text;  // invalid UTF-8 replaced by U+FFFD, every U+FEFF removed
  std::string error;    // why it is unreadable
};
TextFileRead readTextFileChecked(const std::filesystem::path& path);
// The text of a file; a missing or unreadable file gives the empty text.
std::u16string readTextFile(const std::filesystem::path& path);

class SettingsModel final {
 public:
  using AutoWordSet = std::set<AutoWord, AutoWordOrder>;

  struct Setup {
    std::filesystem::path dataDirectory;
    SettingsCoreLink core;
    platform::NotificationBus* bus = nullptr;    // the process's distributed notifications by default
    platform::Workspace* workspace = nullptr;    // the desktop's by default
  };

  // Loads everything at once.
  explicit SettingsModel(Setup setup);
  SettingsModel(const SettingsModel&) = delete;
  SettingsModel& operator=(const SettingsModel&) = delete;

  // The process-wide model over the bundled core's data folder, made on first use.
  static SettingsModel& shared();
  // The core's data folder, or the per-user one the core itself would choose.
  static std::filesystem::path dataDirectoryURL(const NativeCore& core);

  // The settings, each bound to its config.json key; assigning one saves config.json at once.
  Setting<bool> enabled{true};
  Setting<bool> liveConversion{true};
  Setting<bool> autoCorrectAfterCommit{true};
  Setting<bool> spaceAroundEnglish{false};
  Setting<bool> sigilWordsDirect{true};
  Setting<bool> translationCandidates{true};
  Setting<bool> showCandidateMeanings{true};
  Setting<bool> correctTypos{true};
  Setting<bool> learningEnabled{true};
  Setting<bool> tabPhrases{true};
  Setting<bool> tabBuiltInPhrases{true};
  Setting<bool> tabDateTimeAndCalculation{true};
  Setting<bool> autoUserDictionary{true};
  Setting<bool> autoUserDictionaryNotify{true};
  Setting<DetectionLevelSetting> detectionLevel{DetectionLevelSetting::balanced};
  Setting<bool> fileLog{false};
  Setting<bool> logTypedText{false};
  Setting<bool> flipLanguage{true};
  Setting<FlipKey> flipKey{FlipKey::controlSemicolon};

  Published<std::u16string> englishWords;
  Published<std::u16string> japaneseWords;
  Published<std::vector<UserWordEntry>> userWords;
  Published<std::vector<PhraseEntry>> phrases;
  Published<AutoWordSet> autoWords;
  std::u16string loadedEnglishWords;
  std::u16string loadedJapaneseWords;
  Published<std::map<std::string, AppKind>> appProfiles;
  Published<std::optional<std::string>> errorMessage;
  // The whole top-level object of config.json as last read, with the model's changes, in the
  // file's order.
  nlohmann::ordered_json raw = nlohmann::ordered_json::object();
  bool loading = false;

  const std::filesystem::path& dataDirectory() const { return dataDirectory_; }
  std::filesystem::path configPath() const { return dataDirectory_ / "config.json"; }
  std::filesystem::path englishListPath() const { return dataDirectory_ / "dictionaries" / "english.txt"; }
  std::filesystem::path japaneseListPath() const { return dataDirectory_ / "dictionaries" / "japanese.txt"; }
  std::filesystem::path userDictionaryPath() const { return dataDirectory_ / "userdict.txt"; }
  std::filesystem::path phrasesPath() const { return dataDirectory_ / "snippets.json"; }

  // Reads config.json and then every other file.
  void load();
  // Writes config.json and has the core reload it; false (with the message set) on failure.
  bool save();
  // A JSON number (non-zero is true) or boolean under the key, else the default.
  bool boolValue(std::string_view key, bool fallback) const;
  // The store step of a boolean setting.
  void setValue(bool value, std::string_view key);
  // Every setting back to its default, their keys removed from the file; one write.
  void resetToDefaults();
  // Sets (or, with no kind, removes) the kind of one application and saves.
  void setAppKind(std::optional<AppKind> kind, std::string_view bundleIdentifier);
  std::map<std::string, AppKind> loadAppProfiles() const;

  // The user dictionary.
  std::vector<UserWordEntry> loadUserWords();
  static std::optional<UserWordEntry> parseUserWordLine(std::u16string_view line);
  // Trims both texts and appends the entry; an empty text is refused (false), and a tab or a
  // line break inside either is refused with a message, since it would break the file's lines.
  bool addUserWord(std::u16string_view reading, std::u16string_view word);
  bool saveUserWords();

  // The word lists, written exactly as edited.
  bool saveEnglishWords();
  bool saveJapaneseWords();
  bool writeListFile(std::u16string_view text, const std::filesystem::path& path);

  // The phrases.
  std::vector<PhraseEntry> loadPhrases();
  bool savePhrases();

  // The words the core registered by itself; with the flag the user dictionary and the word
  // lists without unsaved edits are read again too.
  void reloadAutoWords(bool reloadingFiles);
  // Tells the core to forget each registered word the user has removed from its file.
  void forgetRemovedAutoWords();

  // Opens a file with the desktop's editor, creating it empty when missing.
  void openInEditor(const std::filesystem::path& path);
  void openDataFolder();

 private:
  void bindStoreSteps();
  void storeString(const char* key, std::string_view value);
  void assignSettingsFromRaw();
  void mergeWithChangedFile();
  void refuseSave(const std::string& file);
  void announceChange();
  std::u16string readList(const std::filesystem::path& path);
  bool saveList(const Published<std::u16string>& edited, std::u16string& loaded, const std::filesystem::path& path);
  static std::optional<std::filesystem::file_time_type> writeTimeOf(const std::filesystem::path& path);

  std::filesystem::path dataDirectory_;
  SettingsCoreLink core_;
  platform::NotificationBus* bus_;
  platform::Workspace* workspace_;

  // Lost-update guard: config.json's write time when last read or written, and what the user
  // changed since then, which is all a save writes over a file someone else changed meanwhile.
  std::optional<std::filesystem::file_time_type> configWriteTime_;
  std::set<std::string> changedKeys_;
  std::vector<std::pair<std::string, std::optional<AppKind>>> appKindEdits_;
  // config.json was there but could not be read as an object: it is copied aside before the
  // first save replaces it.
  bool configUnreadable_ = false;

  // Files that are there but could not be read: never saved over (file name to reason).
  std::map<std::string, std::string> unreadable_;
  // Comment and other unreadable lines of userdict.txt, each with the count of entries before it.
  std::vector<std::pair<size_t, std::u16string>> userDictionaryKeptLines_;
};

}  // namespace norvanta
