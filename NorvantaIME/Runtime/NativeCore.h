// The process-wide binding of the core library, loaded by path at run time. Every operation
// whose function is missing gives "no result" and the application carries on.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "NorvantaIME/Runtime/AppKind.h"
#include "NorvantaIME/Runtime/AutoWord.h"
#include "NorvantaIME/Runtime/SessionResult.h"
#include "core/include/vastrel.h"
#include "platform/SystemLog.h"

namespace norvanta {

// The 22 exports the application binds, in the order they are looked up.
struct NativeCoreFunctions {
  decltype(&vastrel_init) initFunction = nullptr;
  decltype(&vastrel_init_learning) initLearningFunction = nullptr;
  decltype(&vastrel_reset_conversion_learning) resetConversionLearningFunction = nullptr;
  decltype(&vastrel_init_auto_dictionary) initAutoDictionaryFunction = nullptr;
  decltype(&vastrel_auto_dictionary_entries) autoDictionaryEntriesFunction = nullptr;
  decltype(&vastrel_auto_dictionary_forget) autoDictionaryForgetFunction = nullptr;
  decltype(&vastrel_create) createFunction = nullptr;
  decltype(&vastrel_destroy) destroyFunction = nullptr;
  decltype(&vastrel_handle_key) handleKeyFunction = nullptr;
  decltype(&vastrel_commit) commitFunction = nullptr;
  decltype(&vastrel_select_candidate) selectFunction = nullptr;
  decltype(&vastrel_set_direct) setDirectFunction = nullptr;
  decltype(&vastrel_set_app_kind) setAppKindFunction = nullptr;
  decltype(&vastrel_set_code_japanese) setCodeJapaneseFunction = nullptr;
  decltype(&vastrel_flip_language) flipLanguageFunction = nullptr;
  decltype(&vastrel_reload_settings) reloadSettingsFunction = nullptr;
  decltype(&vastrel_data_directory) dataDirectoryFunction = nullptr;
  decltype(&vastrel_builtin_phrases) builtInPhrasesFunction = nullptr;
  decltype(&vastrel_report_url) reportUrlFunction = nullptr;
  decltype(&vastrel_free) freeFunction = nullptr;
  decltype(&vastrel_import_vastrel) importVastrelFunction = nullptr;
  decltype(&vastrel_import_vastrel_once) importVastrelOnceFunction = nullptr;
};

using SessionHandle = void*;

class NativeCore final {
 public:
  // Loads the library at `libraryPath`; a failure is logged (with the loader's reason) and
  // leaves every function unbound.
  NativeCore(const std::string& libraryPath, platform::SystemLog& log);
  NativeCore(const NativeCore&) = delete;
  NativeCore& operator=(const NativeCore&) = delete;

  // The binding of the running bundle's "Frameworks/libVastrelNative" library, made once.
  static NativeCore& shared();
  // Where shared() loads the library from.
  static std::string bundledLibraryPath();

  bool isLoaded() const { return loaded_; }
  const NativeCoreFunctions& functions() const { return functions_; }
  // How many of the 22 names were found.
  int boundCount() const;

  SessionHandle createSession() const;
  void destroySession(SessionHandle session) const;
  void setAppKind(SessionHandle session, AppKind kind) const;
  void setDirect(SessionHandle session, bool on) const;
  void setCodeJapanese(SessionHandle session, bool on) const;
  std::optional<SessionResult> handleKey(SessionHandle session, int virtualKey, int scalar, int modifiers,
                                         std::optional<std::u16string_view> before,
                                         std::optional<std::u16string_view> after) const;
  std::optional<SessionResult> commit(SessionHandle session) const;
  std::optional<SessionResult> selectCandidate(SessionHandle session, int index) const;
  std::optional<SessionResult> flipLanguage(SessionHandle session, std::optional<std::u16string_view> before) const;
  // A key that produced several characters: a leading combining mark goes to the core as a
  // key of its own; anything else commits the composition.
  std::optional<SessionResult> handleMultiScalar(SessionHandle session, std::u16string_view characters) const;

  std::optional<std::string> dataDirectory() const;
  std::vector<AutoWord> autoDictionaryEntries() const;
  bool autoDictionaryForget(const AutoWord& word) const;
  std::vector<std::pair<std::u16string, std::u16string>> builtInPhrases() const;
  void reloadSettings() const;
  void resetConversionLearning() const;
  // The import summary JSON of the predecessor's data (count only or apply), or nothing.
  std::optional<std::string> importVastrel(bool apply) const;

  // Copies a text the core returned and gives it back to the core; nothing for null.
  std::optional<std::string> takeText(char* text) const;
  // Decodes and releases a session reply; an unreadable one is logged and gives nothing.
  std::optional<SessionResult> decodeResult(char* text) const;

 private:
  platform::SystemLog& log_;
  bool loaded_ = false;
  NativeCoreFunctions functions_;
};

// The core's list texts, split as the binding reads them.
std::vector<AutoWord> parseAutoWordLines(std::string_view text);
std::vector<std::pair<std::u16string, std::u16string>> parseBuiltInPhraseLines(std::string_view text);

// The per-user "Norvanta" folder, for when the core cannot be asked: $XDG_DATA_HOME when
// absolute, else ~/.local/share, else the temporary folder.
std::filesystem::path userDataFolder();

// The core's data folder: its own answer (`fromCore`, from NativeCore::dataDirectory) when it
// gives one, else the folder the core would choose: VASTREL_DATA_DIR when set and non-empty, else
// userDataFolder(). Every window and service that keeps files beside the core's uses this, so a
// run given its own folder never reaches the user's just because the core is not loaded.
std::filesystem::path coreDataDirectory(const std::optional<std::string>& fromCore);
std::filesystem::path coreDataDirectory(const NativeCore* core);

}  // namespace norvanta
