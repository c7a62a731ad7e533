/*
 * Collects automatically registered words into batches and shows a notice for a batch. A word
 * enters through enqueue(), waits in the pending list until the timer on the main queue calls
 * flush(), and then passes through deliver(), which checks the setting and the permission, to
 * post(), which builds the request. A click comes back through didReceive() and opens a settings
 * tab chosen by the "tab" value that post() stored. Delayed callbacks hold a weak pointer to the
 * notifier's own handle, so they do nothing once it has been destroyed.
 */
#include "NorvantaIME/Runtime/AutoDictionaryNotifier.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>

#include "NorvantaIME/Runtime/NativeCore.h"
#include "platform/AtomicFile.h"
#include "platform/Json5.h"
#include "platform/MainQueue.h"
#include "platform/Utf.h"

namespace norvanta {
namespace {

std::u16string kindName(AutoWordKind kind) {
  switch (kind) {
    case AutoWordKind::word:
      return u"ユーザー辞書";
    case AutoWordKind::english:
      return u"「いつも英語にする語」";
    case AutoWordKind::japanese:
      return u"「いつも日本語にする語」";
  }
  // Reached only by a value outside the three enumerators.
  return u"ユーザー辞書";
}

std::string newUuid() {
  static std::mt19937_64 random{std::random_device{}()};
  static std::mutex mutex;
  uint64_t hi, lo;
  {
    // The generator is shared by all callers, and drawing changes its state, so both halves are
    // drawn under the lock.
    std::lock_guard lock(mutex);
    hi = random();
    lo = random();
  }
  // The masks fix six bits and leave the other 122 random: the third group of the text starts with
  // 4 and the fourth with 8, 9, A or B. The text has 36 characters plus the terminator, which fits
  // the buffer of 40.
  hi = (hi & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;  // version 4
  lo = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;  // RFC 4122 variant
  char text[40];
  std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(hi >> 32),
                static_cast<unsigned>((hi >> 16) & 0xFFFF), static_cast<unsigned>(hi & 0xFFFF),
                static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
  return text;
}

}  // namespace

std::u16string displayText(const AutoWord& word) {
  if (word.kind == AutoWordKind::word) return u"“" + word.word + u"”（" + word.reading + u"）";
  return u"“" + word.word + u"”";
}

// Every failure on the way answers true, so only a real JSON false turns the notices off; 0 or the
// string "false" leaves them on. Nothing is cached: the file is read and parsed again at each
// call, so a changed setting takes effect at once.
bool notifySettingOf(const std::optional<std::string>& dataDirectory) {
  if (!dataDirectory) return true;
  // Unreadable (a folder in its place, no permission): the default, like a damaged file.
  const auto text = platform::readFile(*dataDirectory + "/config.json");
  if (!text) return true;
  const auto json = platform::parseJson5(*text);
  if (!json || !json->is_object()) return true;
  const auto it = json->find("AutoUserDictionaryNotify");
  if (it == json->end() || !it->is_boolean()) return true;
  return it->get<bool>();
}

// Missing services are replaced by the process-wide ones, so the other methods use them without
// null checks. The settings tabs have no such default and may stay null, which openSettingsTab()
// handles.
AutoDictionaryNotifier::AutoDictionaryNotifier(Setup setup)
    : setup_(std::move(setup)), self_(std::make_shared<AutoDictionaryNotifier*>(this)) {
  if (setup_.mainQueue == nullptr) setup_.mainQueue = &platform::mainQueue();
  if (setup_.center == nullptr) setup_.center = &platform::userNotificationCenter();
  if (setup_.log == nullptr) setup_.log = &platform::systemLog();
  if (!setup_.notifyEnabled) setup_.notifyEnabled = [] { return true; };
}

AutoDictionaryNotifier& AutoDictionaryNotifier::shared() {
  static AutoDictionaryNotifier notifier([] {
    Setup setup;
    setup.notifyEnabled = [] { return notifySettingOf(NativeCore::shared().dataDirectory()); };
    return setup;
  }());
  // The application's one delegate of the notification centre: clicks on its notices come here.
  static const bool delegateSet = [] {
    // Run by the initializer of a static, so later calls of shared() do not set the delegate
    // again.
    platform::userNotificationCenter().setDelegate(&notifier);
    return true;
  }();
  (void)delegateSet;
  return notifier;
}

// The body has three forms: empty for no words, a sentence for one word, and a count with a list
// for more. The list name is exact when the kinds agree; one user dictionary word and one English
// word together give "ユーザー辞書など".
std::pair<std::u16string, std::u16string> AutoDictionaryNotifier::notificationText(const std::vector<AutoWord>& words) {
  const std::u16string title = u"Norvanta";
  if (words.empty()) return {title, u""};
  if (words.size() == 1) return {title, displayText(words[0]) + u"を" + kindName(words[0].kind) + u"に登録しました"};
  bool sameKind = true;
  for (const auto& w : words) sameKind = sameKind && w.kind == words[0].kind;
  const std::u16string name = sameKind ? kindName(words[0].kind) : u"ユーザー辞書など";
  std::u16string list;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) list += u"、";
    list += displayText(words[i]);
  }
  return {title, u"よく使う言葉を " + platform::utf8ToUtf16(std::to_string(words.size())) + u" 語、" + name +
                     u"に登録しました: " + list};
}

// The first word of a batch starts the timer and later ones join without extending it. Words at 0,
// 1 and 2.9 seconds share the notice at 3 seconds; one at 3.5 seconds starts a new window. While
// the setting is off, words are dropped here and not kept for later.
void AutoDictionaryNotifier::enqueue(const AutoWord& word) {
  if (!setup_.notifyEnabled()) return;
  pending_.push_back(word);
  if (scheduled_) return;
  scheduled_ = true;
  std::weak_ptr<AutoDictionaryNotifier*> weak = self_;
  setup_.mainQueue->postAfter(kBatchWindow, [weak] {
    if (const auto self = weak.lock()) (*self)->flush();
  });
}

void AutoDictionaryNotifier::flush() {
  // The flag is cleared and the list emptied before delivery, so a word enqueued from then on
  // schedules its own flush instead of waiting for a timer that has already fired.
  scheduled_ = false;
  std::vector<AutoWord> batch;
  batch.swap(pending_);
  deliver(batch);
}

void AutoDictionaryNotifier::deliver(const std::vector<AutoWord>& words) {
  // The setting is asked again because the user may have turned it off during the batch window.
  // The batch can be empty if flush() was called directly before the timer fired.
  if (words.empty() || !setup_.notifyEnabled()) return;
  switch (setup_.center->authorizationStatus()) {
    case platform::NotificationAuthorization::authorized:
    case platform::NotificationAuthorization::provisional:
      post(words);
      break;
    case platform::NotificationAuthorization::notDetermined: {
      std::weak_ptr<AutoDictionaryNotifier*> weak = self_;
      // The words are copied into the callback, since the caller's batch is gone by the time the
      // user answers. A refusal drops them.
      setup_.center->requestAuthorization([weak, words](platform::NotificationAuthorization answer) {
        if (answer != platform::NotificationAuthorization::authorized &&
            answer != platform::NotificationAuthorization::provisional) {
          return;
        }
        if (const auto self = weak.lock()) (*self)->post(words);
      });
      break;
    }
    case platform::NotificationAuthorization::denied:
      break;
  }
}

void AutoDictionaryNotifier::post(const std::vector<AutoWord>& words) {
  const auto [title, body] = notificationText(words);
  bool anyUserWord = false;
  for (const auto& w : words) anyUserWord = anyUserWord || w.kind == AutoWordKind::word;
  platform::NotificationRequest request;
  request.identifier = "autodict-" + newUuid();
  request.title = platform::utf16ToUtf8(title);
  request.body = platform::utf16ToUtf8(body);
  // One user dictionary word is enough to choose that tab. Batches made up of list words, Japanese
  // ones included, name "englishWords".
  request.userInfo["tab"] = anyUserWord ? "userDict" : "englishWords";
  setup_.center->add(request);
}

void AutoDictionaryNotifier::didReceive(const platform::NotificationRequest& request) {
  std::optional<std::string> tab;
  if (const auto it = request.userInfo.find("tab"); it != request.userInfo.end()) tab = it->second;
  std::weak_ptr<AutoDictionaryNotifier*> weak = self_;
  // The tab is copied out first, so the posted task does not depend on the request still existing
  // when it runs on the main queue.
  setup_.mainQueue->post([weak, tab] {
    if (const auto self = weak.lock()) (*self)->openSettingsTab(tab);
  });
}

void AutoDictionaryNotifier::openSettingsTab(const std::optional<std::string>& tab) {
  // Only the exact value "englishWords" selects that tab; a missing or unknown value leads to the
  // user dictionary.
  const bool english = tab && *tab == "englishWords";
  if (setup_.tabs == nullptr) {
    setup_.log->write(english ? "設定の「英単語」を開けません (設定ウインドウがありません)"
                              : "設定の「ユーザー辞書」を開けません (設定ウインドウがありません)");
    return;
  }
  if (english) {
    setup_.tabs->showEnglishWords();
  } else {
    setup_.tabs->showUserDictionary();
  }
}

}  // namespace norvanta
