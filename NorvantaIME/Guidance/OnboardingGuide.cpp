/*
 * Moves through the guide's pages and opens its window, either from a delayed task on the first
 * start or on request. The window is made on first use and then reused, and the navigator keeps
 * its page independently of it, so reopening continues where the user left off. Page changes all
 * pass through one function, which keeps direction and change count in step with the page.
 */
#include "NorvantaIME/Guidance/OnboardingGuide.h"

#include "platform/MainQueue.h"
#include "platform/SystemLog.h"
#include "platform/TaskQueue.h"
#include "platform/UserDefaults.h"

namespace norvanta {

const std::array<OnboardingStep, 5>& visibleOnboardingSteps() {
  static const std::array<OnboardingStep, 5> steps = {OnboardingStep::welcome, OnboardingStep::imported,
                                                      OnboardingStep::inputSource, OnboardingStep::codeApps,
                                                      OnboardingStep::tryIt};
  return steps;
}

const char* onboardingDotTooltip(OnboardingStep step) {
  switch (step) {
    case OnboardingStep::welcome:
      return "ようこそ";
    case OnboardingStep::imported:
      return "引き継ぎ";
    case OnboardingStep::inputSource:
      return "入力ソースを追加";
    case OnboardingStep::codeApps:
      return "コードを書くとき";
    case OnboardingStep::tryIt:
      return "試してみる";
  }
  return "";
}

void OnboardingNavigator::move(int offset) {
  const auto& steps = visibleOnboardingSteps();
  int at = -1;
  for (size_t i = 0; i < steps.size(); ++i) {
    if (steps[i] == step_) at = static_cast<int>(i);
  }
  // A move past either end is dropped rather than clamped: from the first step, -1 gives target -1
  // and changes nothing.
  if (at < 0) return;
  const int target = at + offset;
  if (target < 0 || target >= static_cast<int>(steps.size())) return;
  go(steps[static_cast<size_t>(target)]);
}

void OnboardingNavigator::go(OnboardingStep target) {
  if (target == step_) return;
  // The direction has to be worked out before the current step is overwritten.
  forward_ = static_cast<int>(step_) < static_cast<int>(target);
  step_ = target;
  ++changes_;
}

bool OnboardingNavigator::key(GuideKey key) {
  const OnboardingStep before = step_;
  if (key == GuideKey::back && showsBack()) move(-1);
  if (key == GuideKey::defaultAction && primaryIsDefault()) move(1);
  // Comparing the steps also reports false for a key that is not available on the current page,
  // such as Return on the last one.
  return step_ != before;
}

OnboardingGuide& OnboardingGuide::shared() {
  static OnboardingGuide guide([] {
    Services services;
    services.defaults = &platform::standardUserDefaults();
    services.mainQueue = &platform::mainQueue();
    services.log = &platform::systemLog();
    services.own = OwnWindowServices::forProcess();
    return services;
  }());
  return guide;
}

void OnboardingGuide::scheduleOnboardingIfNeeded() {
  if (services_.defaults->boolValue(kOnboardingShownKey)) return;
  // The task may run after the guide is destroyed, so it holds only a weak pointer and checks it
  // before touching any member.
  std::weak_ptr<OnboardingGuide*> weak = self_;
  services_.mainQueue->postAfter(kOnboardingDelay, [weak] {
    const auto self = weak.lock();
    if (!self) return;
    (*self)->services_.defaults->setValue(kOnboardingShownKey, true);
    (*self)->show();
  });
}

GuideSurface* OnboardingGuide::surface() {
  // A null result is not remembered as final, so a later opening asks the maker again.
  if (surface_ == nullptr && maker_) surface_ = maker_(*this);
  return surface_;
}

void OnboardingGuide::show() {
  GuideSurface* window = surface();
  if (window == nullptr) {
    if (services_.log != nullptr) services_.log->write("ようこそウィンドウを開けません: 画面 (DISPLAY または WAYLAND_DISPLAY) がありません");
    return;
  }
  bringGuideToFront(services_.own, *window);
}

void OnboardingGuide::finish() {
  if (surface_ != nullptr) surface_->closeWindow();
}

void OnboardingGuide::windowWillClose() {
  // An id of 0 stands in when no window was ever made.
  returnToBackgroundUnlessOtherWindows(services_.own, surface_ != nullptr ? surface_->windowId() : 0);
}

}  // namespace norvanta
