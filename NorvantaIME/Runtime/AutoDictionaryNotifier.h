// The notices that tell the user which words were registered automatically: words within three
// seconds share one notice; a click opens the settings at the tab that lists them.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "NorvantaIME/Runtime/AutoWord.h"
#include "platform/SystemLog.h"
#include "platform/TaskQueue.h"
#include "platform/UserNotificationCenter.h"

namespace norvanta {

// Where a click on a notice leads; the settings window implements it once it exists.
class SettingsTabs {
 public:
  virtual ~SettingsTabs() = default;
  virtual void showEnglishWords() = 0;
  virtual void showUserDictionary() = 0;
};

// How a word is named in a notice: “word”（reading） for the user dictionary, “word” for lists.
std::u16string displayText(const AutoWord& word);

class AutoDictionaryNotifier final : public platform::UserNotificationDelegate {
 public:
  static constexpr std::chrono::milliseconds kBatchWindow{3000};

  struct Setup {
    platform::TaskQueue* mainQueue = nullptr;
    platform::UserNotificationCenter* center = nullptr;
    platform::SystemLog* log = nullptr;
    // The "AutoUserDictionaryNotify" setting, read at each use.
    std::function<bool()> notifyEnabled;
    SettingsTabs* tabs = nullptr;
  };

  explicit AutoDictionaryNotifier(Setup setup);
  AutoDictionaryNotifier(const AutoDictionaryNotifier&) = delete;
  AutoDictionaryNotifier& operator=(const AutoDictionaryNotifier&) = delete;

  static AutoDictionaryNotifier& shared();
  // Until the settings window exists a click only logs which tab it would open.
  void setSettingsTabs(SettingsTabs* tabs) { setup_.tabs = tabs; }

  // Title and body of the notice for a batch of words.
  static std::pair<std::u16string, std::u16string> notificationText(const std::vector<AutoWord>& words);

  void enqueue(const AutoWord& word);
  void flush();
  void deliver(const std::vector<AutoWord>& words);
  void post(const std::vector<AutoWord>& words);

  // A click: opens the tab the notice names (the user dictionary when it names none).
  void didReceive(const platform::NotificationRequest& request) override;
  void openSettingsTab(const std::optional<std::string>& tab);

  size_t pendingCount() const { return pending_.size(); }

 private:
  Setup setup_;
  std::vector<AutoWord> pending_;
  bool scheduled_ = false;
  std::shared_ptr<AutoDictionaryNotifier*> self_;
};

// The "AutoUserDictionaryNotify" key of the core's settings file in `dataDirectory` (missing,
// unreadable or not a boolean: on).
bool notifySettingOf(const std::optional<std::string>& dataDirectory);

}  // namespace norvanta
