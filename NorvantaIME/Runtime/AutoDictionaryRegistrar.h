// Words the core registers by itself: appended to the user dictionary or to one of the two word
// lists in the core's data folder, then announced to the sessions, the settings and the user.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "NorvantaIME/Runtime/AutoWord.h"
#include "NorvantaIME/Runtime/WordRegistration.h"
#include "platform/NotificationBus.h"
#include "platform/SecureInput.h"
#include "platform/SystemLog.h"
#include "platform/TaskQueue.h"

namespace norvanta {

// A file that could not be read or written; nothing was changed.
class RegistrationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr std::u16string_view kUserDictionaryHeader = u"# Vastrel ユーザー辞書: 1 行に「読み<Tab>単語」";

// Appends "reading<TAB>word" to userdict.txt unless the pair is there already (false then).
// A missing file is created with its header; an existing file that cannot be read or is not
// UTF-8 is never replaced (RegistrationError), nor is one that cannot be written.
bool appendUserWord(std::u16string_view reading, std::u16string_view word, const std::filesystem::path& file);
// Appends the word with a dated note to a word list unless it is listed already (false then).
bool appendListWord(std::u16string_view word, const std::filesystem::path& file,
                    std::chrono::system_clock::time_point date);
// The words a list names: white-space separated, "#" starts a comment, lower-cased.
std::set<std::u16string> parseWordList(std::u16string_view text);
// Whether a word of this kind may be written at all: no line breaks or tabs that would make
// extra entries, and for the lists a single token without "#".
bool isWritableAutoWord(const AutoWord& word);

// What happens after a registration, on the main queue: the settings re-read their words
// and the notice is queued. Both stand in for objects that may not exist yet.
struct RegistrationListeners {
  std::function<void()> reloadSettings;
  std::function<void(const AutoWord&)> announce;
};

class AutoDictionaryRegistrar final : public WordRegistration {
 public:
  struct Setup {
    std::function<std::optional<std::string>()> dataDirectory;
    const platform::SecureInput* secureInput = nullptr;
    platform::TaskQueue* mainQueue = nullptr;
    platform::NotificationBus* bus = nullptr;
    platform::SystemLog* log = nullptr;
    std::function<std::chrono::system_clock::time_point()> now;
    RegistrationListeners listeners;
  };

  explicit AutoDictionaryRegistrar(Setup setup);

  // The registrar over the core's data folder and the process's queues, announcing through
  // the shared notifier.
  static AutoDictionaryRegistrar& shared();

  // 1 appended (and announced later), 2 already present, 0 nothing written.
  int registerWord(const AutoWord& word) override;
  void didRegister(const AutoWord& word);

 private:
  Setup setup_;
};

}  // namespace norvanta
