// The first-run guide without its toolkit: the five steps and the navigation between them, the
// opening 1.5 s after the very first start, the menu item's opening and the activation policy
// around the window. The pages' contents are in OnboardingPages.h.
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "NorvantaIME/Guidance/OwnWindow.h"

namespace platform {
class SystemLog;
class TaskQueue;
class UserDefaults;
}  // namespace platform

namespace norvanta {

// In display order; the order also decides the direction of a move.
enum class OnboardingStep : int { welcome, imported, inputSource, codeApps, tryIt };

inline constexpr const char* kOnboardingShownKey = "OnboardingShown";
inline constexpr const char* kOnboardingWindowTitle = "Norvanta へようこそ";
inline constexpr int kGuideWidth = 640;
inline constexpr int kGuideHeight = 500;
inline constexpr std::chrono::milliseconds kOnboardingDelay{1500};

const std::array<OnboardingStep, 5>& visibleOnboardingSteps();
// The tooltip of a step's dot in the navigation bar.
const char* onboardingDotTooltip(OnboardingStep step);

// The keys the navigation bars answer: Command (Control here) + Left and Return.
enum class GuideKey { back, defaultAction };

// Which page is on screen and the direction of the last move (for the slide).
class OnboardingNavigator {
 public:
  OnboardingStep step() const { return step_; }
  bool forward() const { return forward_; }
  int index() const { return static_cast<int>(step_); }
  void move(int offset);
  void go(OnboardingStep target);
  // "戻る" shows on every step but the first.
  bool showsBack() const { return step_ != OnboardingStep::welcome; }
  // On the last step "はじめる" stands in place of "次へ".
  bool onLastStep() const { return step_ == visibleOnboardingSteps().back(); }
  const char* primaryTitle() const { return onLastStep() ? "はじめる" : "次へ"; }
  // Only "次へ" is the default action: Return on the last step does not close the guide.
  bool primaryIsDefault() const { return !onLastStep(); }
  // Whether the key did anything.
  bool key(GuideKey key);
  // Counts page changes, so a rendering knows when to rebuild the page.
  int changes() const { return changes_; }

 private:
  OnboardingStep step_ = OnboardingStep::welcome;
  bool forward_ = true;
  int changes_ = 0;
};

class OnboardingGuide {
 public:
  struct Services {
    platform::UserDefaults* defaults = nullptr;
    platform::TaskQueue* mainQueue = nullptr;
    platform::SystemLog* log = nullptr;
    OwnWindowServices own;
  };
  // Makes (once) and returns the window over this guide; none without a display.
  using SurfaceMaker = std::function<GuideSurface*(OnboardingGuide&)>;

  explicit OnboardingGuide(Services services) : services_(std::move(services)) {}
  OnboardingGuide(const OnboardingGuide&) = delete;
  OnboardingGuide& operator=(const OnboardingGuide&) = delete;
  // The process's guide, on the standard defaults and the main queue.
  static OnboardingGuide& shared();

  void setSurfaceMaker(SurfaceMaker maker) { maker_ = std::move(maker); }

  // Start-up, after the automatic import: on a first start the guide opens 1.5 s later; the
  // flag is set as it opens, so quitting while it shows does not bring it back.
  void scheduleOnboardingIfNeeded();
  // The menu item, and the scheduled opening. The guide shows the page it was left on.
  void show();
  // "はじめる".
  void finish();
  // The rendering reports its window closing.
  void windowWillClose();

  OnboardingNavigator& navigator() { return navigator_; }
  const Services& services() const { return services_; }

 private:
  GuideSurface* surface();
  Services services_;
  SurfaceMaker maker_;
  GuideSurface* surface_ = nullptr;
  OnboardingNavigator navigator_;
  // The delayed opening holds this weakly: nothing happens once the guide is gone.
  std::shared_ptr<OnboardingGuide*> self_ = std::make_shared<OnboardingGuide*>(this);
};

}  // namespace norvanta
