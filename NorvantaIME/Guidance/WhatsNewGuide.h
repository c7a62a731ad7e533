// What an existing user sees after an update, without its toolkit: the check at launch (over the
// one what's-new decision the self-test also checks), the prompt 6 s later with its three
// answers, and the tutorial window that walks through the entries.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "NorvantaIME/Guidance/OnboardingGuide.h"
#include "NorvantaIME/Setup/WhatsNew.h"

namespace platform {
class SystemLog;
class TaskQueue;
class UserDefaults;
}  // namespace platform

namespace norvanta {

inline constexpr const char* kWhatsNewLastSeenVersionKey = "WhatsNewLastSeenVersion";
inline constexpr const char* kWhatsNewPromptDisabledKey = "WhatsNewPromptDisabled";
inline constexpr const char* kWhatsNewSnoozedDayKey = "WhatsNewSnoozedDay";
inline constexpr const char* kWhatsNewWindowTitle = "Norvanta の新しい機能";
inline constexpr std::chrono::milliseconds kWhatsNewPromptDelay{6000};
inline constexpr int kPromptWidth = 460;
inline constexpr size_t kPromptListedEntries = 4;

namespace whatsnew {
// Today as "yyyy-MM-dd" in the local time zone.
std::string todayKey();
// The running version's news count as seen; a postponement is forgotten.
void markSeen(platform::UserDefaults& defaults, std::string_view version);
}  // namespace whatsnew

// The prompt's contents.
struct WhatsNewPromptModel {
  std::string version;
  std::vector<WhatsNewEntry> entries;

  std::string heading() const;  // "Norvanta が %@ になりました"
  std::string line() const;     // "新しい使い方が %lld つあります。チュートリアルを見ますか？"
  // The newest four.
  std::vector<WhatsNewEntry> listed() const;
  // "ほか %lld つ" when more than four are new.
  std::optional<std::string> more() const;
};
// The symbol shown with an entry: its own, "sparkles" without one.
std::string whatsNewSymbol(const WhatsNewEntry& entry);

// The tutorial's page, the direction of the last change and its navigation bar.
class WhatsNewTutorialNavigator {
 public:
  static constexpr int kMaxDots = 12;
  enum class Indicator { none, dots, counter };

  void reset(std::vector<WhatsNewEntry> entries);
  const std::vector<WhatsNewEntry>& entries() const { return entries_; }
  int page() const { return page_; }
  bool forward() const { return forward_; }
  // The entry on screen; none only with an empty list.
  const WhatsNewEntry* current() const;
  // The one way the page changes; the current page or one outside the list does nothing.
  void go(int target);
  bool showsBack() const { return page_ >= 1; }
  // "完了" on the last page and with an empty list, else "次へ"; either is the default action.
  bool onLastPage() const { return page_ + 1 >= static_cast<int>(entries_.size()); }
  const char* primaryTitle() const { return onLastPage() ? "完了" : "次へ"; }
  Indicator indicator() const;
  std::string counterText() const;  // "%lld / %lld"
  // Back (Command/Control + Left) or Return; true when Return asks to finish.
  bool key(GuideKey key);
  int changes() const { return changes_; }

 private:
  std::vector<WhatsNewEntry> entries_;
  int page_ = 0;
  bool forward_ = true;
  int changes_ = 0;
};

// One tutorial page's fixed texts around the entry.
namespace whatsnew_page {
inline constexpr const char* kEmpty = "新しい機能の案内はありません";
inline constexpr const char* kTryLead = "試してみる: メモなどのアプリで";
inline constexpr const char* kTryThenKeys = "と打って";
inline constexpr const char* kTryAlone = "と打ってみてください";
std::string badge(const WhatsNewEntry& entry);  // "%@ の新機能"
}  // namespace whatsnew_page
// The key caps of a key combination: its keys split at " + ".
std::vector<std::string> keyCaps(std::string_view keys);

class WhatsNewGuide {
 public:
  struct Services {
    platform::UserDefaults* defaults = nullptr;
    platform::TaskQueue* mainQueue = nullptr;
    platform::SystemLog* log = nullptr;
    OwnWindowServices own;
    std::function<std::vector<WhatsNewEntry>()> packagedEntries;
    std::function<std::string()> appVersion;
    std::function<std::string()> today;
  };
  using SurfaceMaker = std::function<GuideSurface*(WhatsNewGuide&)>;

  explicit WhatsNewGuide(Services services) : services_(std::move(services)) {}
  WhatsNewGuide(const WhatsNewGuide&) = delete;
  WhatsNewGuide& operator=(const WhatsNewGuide&) = delete;
  static WhatsNewGuide& shared();

  void setPromptSurfaceMaker(SurfaceMaker maker) { promptMaker_ = std::move(maker); }
  void setTutorialSurfaceMaker(SurfaceMaker maker) { tutorialMaker_ = std::move(maker); }

  // Once per start, after the guide was scheduled; `existingUser` is "OnboardingShown" as read at
  // this start.
  void checkAtLaunch(bool existingUser);

  void showPrompt(std::string version, std::vector<WhatsNewEntry> entries);
  const WhatsNewPromptModel& prompt() const { return prompt_; }
  void answerNever();
  void answerLater();
  void answerShow();
  // Return and Escape in the prompt.
  void promptKey(GuideKey key);
  void promptWillClose();

  void showTutorial(std::vector<WhatsNewEntry> entries);
  // The input menu's item: every entry up to the running version; no user default is written.
  void showAllEntries();
  WhatsNewTutorialNavigator& tutorial() { return tutorial_; }
  void tutorialKey(GuideKey key);
  void finishTutorial();
  void tutorialWillClose();

  const Services& services() const { return services_; }

 private:
  GuideSurface* promptSurface();
  GuideSurface* tutorialSurface();
  Services services_;
  SurfaceMaker promptMaker_, tutorialMaker_;
  GuideSurface* promptSurface_ = nullptr;
  GuideSurface* tutorialSurface_ = nullptr;
  WhatsNewPromptModel prompt_;
  bool answered_ = false;
  WhatsNewTutorialNavigator tutorial_;
  std::shared_ptr<WhatsNewGuide*> self_ = std::make_shared<WhatsNewGuide*>(this);
};

}  // namespace norvanta
