/*
 * Decides at launch whether to announce new features and runs the two windows for it, a prompt
 * with three answers and a tutorial paged by its navigator. The launch check reads the stored
 * answers and, if there is something to show, posts the prompt with a delay. The answers write the
 * same defaults that the next check reads. Each window is made by its maker on first need and then
 * reused; without one, a log line is written and nothing opens. Both windows report their closing,
 * which may return the process to the background.
 */
#include "NorvantaIME/Guidance/WhatsNewGuide.h"

#include <ctime>

#include "platform/MainQueue.h"
#include "platform/SystemLog.h"
#include "platform/TaskQueue.h"
#include "platform/UserDefaults.h"
#include "platform/WindowList.h"

namespace norvanta {

namespace whatsnew {

// Uses the local calendar day, so a postponement made at 23:50 no longer matches at 00:10. Ten
// characters and the terminator fit the buffer.
std::string todayKey() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof(text), "%Y-%m-%d", &local);
  return text;
}

// Also drops the snoozed day, so no old postponement is left once a version is settled.
void markSeen(platform::UserDefaults& defaults, std::string_view version) {
  defaults.setValue(kWhatsNewLastSeenVersionKey, std::string(version));
  defaults.removeValue(kWhatsNewSnoozedDayKey);
}

}  // namespace whatsnew

std::string WhatsNewPromptModel::heading() const { return "Norvanta が " + version + " になりました"; }

std::string WhatsNewPromptModel::line() const {
  return "新しい使い方が " + std::to_string(entries.size()) + " つあります。チュートリアルを見ますか？";
}

std::vector<WhatsNewEntry> WhatsNewPromptModel::listed() const {
  // Limited to the entries there are, so the end iterator cannot pass the end of a short list.
  const size_t n = std::min(entries.size(), kPromptListedEntries);
  return {entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(n)};
}

std::optional<std::string> WhatsNewPromptModel::more() const {
  // Counts what listed() leaves out: two entries over the limit give 2, and a list exactly at the
  // limit gets no line.
  if (entries.size() <= kPromptListedEntries) return std::nullopt;
  return "ほか " + std::to_string(entries.size() - kPromptListedEntries) + " つ";
}

std::string whatsNewSymbol(const WhatsNewEntry& entry) { return entry.symbol.value_or("sparkles"); }

// Counts as a change even if the entries are the same as before, and goes back to the first page
// in the forward direction.
void WhatsNewTutorialNavigator::reset(std::vector<WhatsNewEntry> entries) {
  entries_ = std::move(entries);
  page_ = 0;
  forward_ = true;
  ++changes_;
}

// Null when there are no entries, as page_ is then 0 and so is the size. The pointer leads into
// entries_, so it must not be used after the next reset().
const WhatsNewEntry* WhatsNewTutorialNavigator::current() const {
  if (page_ < 0 || page_ >= static_cast<int>(entries_.size())) return nullptr;
  return &entries_[static_cast<size_t>(page_)];
}

void WhatsNewTutorialNavigator::go(int target) {
  // Valid targets run from 0 to size - 1. Others, and the current page, leave the direction and
  // the change count untouched, so callers may pass page_ - 1 or page_ + 1 unchecked.
  if (target == page_ || target < 0 || target >= static_cast<int>(entries_.size())) return;
  forward_ = page_ < target;
  page_ = target;
  ++changes_;
}

WhatsNewTutorialNavigator::Indicator WhatsNewTutorialNavigator::indicator() const {
  if (entries_.size() <= 1) return Indicator::none;
  return entries_.size() <= static_cast<size_t>(kMaxDots) ? Indicator::dots : Indicator::counter;
}

std::string WhatsNewTutorialNavigator::counterText() const {
  // page_ counts from 0, so page 2 of 7 entries reads 3 / 7.
  return std::to_string(page_ + 1) + " / " + std::to_string(entries_.size());
}

// True means that the tutorial should finish, which happens for Return on the last page. Back on
// the first page does nothing and gives false like any ordinary move.
bool WhatsNewTutorialNavigator::key(GuideKey key) {
  if (key == GuideKey::back) {
    if (showsBack()) go(page_ - 1);
    return false;
  }
  if (onLastPage()) return true;
  go(page_ + 1);
  return false;
}

std::string whatsnew_page::badge(const WhatsNewEntry& entry) { return entry.version + " の新機能"; }

std::vector<std::string> keyCaps(std::string_view keys) {
  std::vector<std::string> caps;
  // The spaces are part of the separator: "A + B" gives two caps, "A+B" stays one, and an empty
  // text gives a single empty cap.
  constexpr std::string_view separator = " + ";
  size_t start = 0;
  while (true) {
    const size_t at = keys.find(separator, start);
    if (at == std::string_view::npos) {
      caps.emplace_back(keys.substr(start));
      return caps;
    }
    caps.emplace_back(keys.substr(start, at - start));
    start = at + separator.size();
  }
}

WhatsNewGuide& WhatsNewGuide::shared() {
  // Built on the first call and kept until the process ends. The entries, the version and the day
  // are passed as functions and asked for at each use, so a process running past midnight stores
  // the new day.
  static WhatsNewGuide guide([] {
    Services services;
    services.defaults = &platform::standardUserDefaults();
    services.mainQueue = &platform::mainQueue();
    services.log = &platform::systemLog();
    services.own = OwnWindowServices::forProcess();
    services.packagedEntries = [] { return whatsnew::packagedEntries(); };
    services.appVersion = [] { return whatsnew::appVersion(); };
    services.today = [] { return whatsnew::todayKey(); };
    return services;
  }());
  return guide;
}

void WhatsNewGuide::checkAtLaunch(bool existingUser) {
  platform::UserDefaults& defaults = *services_.defaults;
  const auto entries = services_.packagedEntries();
  const std::string current = services_.appVersion();
  std::optional<std::string> lastSeen;
  // A missing value, or one that is not a string, counts as no version seen; get() on another type
  // would throw.
  if (auto value = defaults.value(kWhatsNewLastSeenVersionKey); value && value->is_string()) {
    lastSeen = value->get<std::string>();
  }
  const bool disabled = defaults.boolValue(kWhatsNewPromptDisabledKey);
  const auto snoozed = defaults.value(kWhatsNewSnoozedDayKey);
  // Only today's date postpones, so a snooze from an earlier day lapses without having to be
  // removed.
  const bool snoozedToday = snoozed && snoozed->is_string() && snoozed->get<std::string>() == services_.today();
  auto decision = decideWhatsNew(lastSeen, existingUser, current, std::nullopt, disabled, snoozedToday, entries);
  switch (decision.kind) {
    case WhatsNewDecision::Kind::nothing:
      return;
    case WhatsNewDecision::Kind::markSeen:
      // Settles the current version without opening a window.
      whatsnew::markSeen(defaults, current);
      return;
    case WhatsNewDecision::Kind::show:
      break;
  }
  std::weak_ptr<WhatsNewGuide*> weak = self_;
  // The task holds a weak handle, so a guide that is gone when the delay ends is not called. The
  // entries move into the task because `decision` ends with this function.
  services_.mainQueue->postAfter(kWhatsNewPromptDelay, [weak, fresh = std::move(decision.entries)] {
    // The defaults are not read again: the answers decide from here on.
    if (const auto self = weak.lock()) (*self)->showPrompt((*self)->services_.appVersion(), fresh);
  });
}

// The result is kept, so the maker runs once as long as it succeeds; after a null it is asked
// again next time.
GuideSurface* WhatsNewGuide::promptSurface() {
  if (promptSurface_ == nullptr && promptMaker_) promptSurface_ = promptMaker_(*this);
  return promptSurface_;
}

GuideSurface* WhatsNewGuide::tutorialSurface() {
  if (tutorialSurface_ == nullptr && tutorialMaker_) tutorialSurface_ = tutorialMaker_(*this);
  return tutorialSurface_;
}

void WhatsNewGuide::showPrompt(std::string version, std::vector<WhatsNewEntry> entries) {
  // Filled in before the window is fetched and raised, so a reused window does not come up with an
  // earlier prompt's contents.
  prompt_ = {std::move(version), std::move(entries)};
  // The window can be shown again; a true left from an earlier answer would keep its close button
  // from postponing.
  answered_ = false;
  GuideSurface* window = promptSurface();
  if (window == nullptr) {
    if (services_.log != nullptr) services_.log->write("新しい機能のお知らせを開けません: 画面 (DISPLAY または WAYLAND_DISPLAY) がありません");
    return;
  }
  bringGuideToFront(services_.own, *window);
}

void WhatsNewGuide::answerNever() {
  // Set before closing, because closeWindow() leads back to promptWillClose(), which would
  // otherwise store a snoozed day on top of this answer.
  answered_ = true;
  services_.defaults->setValue(kWhatsNewPromptDisabledKey, true);
  whatsnew::markSeen(*services_.defaults, services_.appVersion());
  if (promptSurface_ != nullptr) promptSurface_->closeWindow();
}

void WhatsNewGuide::answerLater() {
  answered_ = true;
  services_.defaults->setValue(kWhatsNewSnoozedDayKey, services_.today());
  if (promptSurface_ != nullptr) promptSurface_->closeWindow();
}

void WhatsNewGuide::answerShow() {
  answered_ = true;
  // Recorded as soon as the tutorial is asked for, so leaving it half-read does not bring the
  // prompt back for this version.
  whatsnew::markSeen(*services_.defaults, services_.appVersion());
  // The tutorial shows before the prompt closes, so the policy stays.
  showTutorial(prompt_.entries);
  if (promptSurface_ != nullptr) promptSurface_->closeWindow();
}

// Any key other than the default action postpones.
void WhatsNewGuide::promptKey(GuideKey key) {
  if (key == GuideKey::defaultAction) {
    answerShow();
  } else {
    answerLater();
  }
}

void WhatsNewGuide::promptWillClose() {
  // The close button postpones, as "あとで" does.
  if (!answered_) services_.defaults->setValue(kWhatsNewSnoozedDayKey, services_.today());
  // Set here too, so a second closing report stores nothing more.
  answered_ = true;
  returnToBackgroundUnlessOtherWindows(services_.own, promptSurface_ != nullptr ? promptSurface_->windowId() : 0);
}

void WhatsNewGuide::showTutorial(std::vector<WhatsNewEntry> entries) {
  GuideSurface* window = tutorialSurface();
  // Reset before the window is raised, so a reused one starts on the first page. This happens even
  // when there is no window.
  tutorial_.reset(std::move(entries));
  if (window == nullptr) {
    if (services_.log != nullptr) services_.log->write("新しい機能のウィンドウを開けません: 画面 (DISPLAY または WAYLAND_DISPLAY) がありません");
    return;
  }
  bringGuideToFront(services_.own, *window);
}

// Writes no defaults, so opening the full list neither settles nor postpones the prompt.
void WhatsNewGuide::showAllEntries() {
  showTutorial(whatsnew::newEntries(services_.packagedEntries(), std::nullopt, services_.appVersion()));
}

void WhatsNewGuide::tutorialKey(GuideKey key) {
  // The navigator just reports that the end is reached. The closing goes through the surface,
  // whose report then runs tutorialWillClose().
  if (tutorial_.key(key)) finishTutorial();
}

void WhatsNewGuide::finishTutorial() {
  if (tutorialSurface_ != nullptr) tutorialSurface_->closeWindow();
}

void WhatsNewGuide::tutorialWillClose() {
  returnToBackgroundUnlessOtherWindows(services_.own, tutorialSurface_ != nullptr ? tutorialSurface_->windowId() : 0);
}

}  // namespace norvanta
