/*
 * Selects our input source again after one of our own windows has taken the front and given it up.
 * start() takes a first reading and registers the observers; from then on source changes update
 * `saved`, and losing activation schedules restoreIfNeeded on the main queue. `ownWindowAt` and
 * `restoring` mark the periods in which a source change is not taken as the user's choice. The
 * free functions at the end raise a window and drop the application back to the background policy.
 */
#include "NorvantaIME/Setup/InputSourceKeeper.h"

#include <chrono>

#include "NorvantaIME/Setup/Installation.h"
#include "platform/Bundle.h"
#include "platform/MainQueue.h"

namespace norvanta {

namespace {

// Callbacks hold only a weak pointer to the keeper's `self_` token, so one that fires after the
// keeper is gone does nothing.
template <typename F>
auto weakly(const std::shared_ptr<InputSourceKeeper*>& self, F f) {
  return [weak = std::weak_ptr<InputSourceKeeper*>(self), f] {
    if (auto keeper = weak.lock()) f(**keeper);
  };
}

}  // namespace

InputSourceKeeper::InputSourceKeeper(Services services)
    : services_(std::move(services)), self_(std::make_shared<InputSourceKeeper*>(this)) {}

InputSourceKeeper& InputSourceKeeper::shared() {
  static InputSourceKeeper keeper([] {
    Services services;
    services.sources = &platform::textInputSources();
    services.application = &platform::applicationWindows();
    services.mainQueue = &platform::mainQueue();
    services.clock = &platform::systemClock();
    services.notifications = &platform::distributedNotifications();
    services.log = &platform::systemLog();
    const auto identifier = platform::mainBundle().identifier();
    // A missing and an empty identifier both fall back to the default.
    services.bundleIdentifier = identifier && !identifier->empty() ? *identifier : kDefaultBundleIdentifier;
    return services;
  }());
  return keeper;
}

double InputSourceKeeper::now() const {
  return std::chrono::duration<double>(services_.clock->now().time_since_epoch()).count();
}

void InputSourceKeeper::start() {
  if (started) return;
  started = true;
  rememberCurrentSource();
  // Never removed: the keeper lives as long as the process.
  services_.notifications->addObserver(platform::kSelectedInputSourceChanged, services_.mainQueue,
                                       weakly(self_, [](InputSourceKeeper& k) { k.selectedSourceChanged(); }));
  services_.application->observeActivation(weakly(self_, [](InputSourceKeeper& k) { k.appWillBecomeActive(); }),
                                           weakly(self_, [](InputSourceKeeper& k) { k.appDidResignActive(); }));
}

// An unreadable source leaves `saved` as it was. A foreign one clears it, so a user who switched
// away is not switched back.
void InputSourceKeeper::rememberCurrentSource() {
  const auto current = services_.sources->current();
  if (!current) return;
  if (isOurs(*current)) {
    saved = *current;
  } else {
    saved.reset();
  }
}

// With a window opened at 10.0 s, a change at 11.5 s is ignored and one at 12.5 s is remembered,
// provided the other two conditions are clear.
void InputSourceKeeper::selectedSourceChanged() {
  // Our own re-selection, changes while we are in front, and those right after one of our
  // windows opened are not the user's choice.
  if (restoring || services_.application->isActive() || now() - ownWindowAt < 2.0) return;
  rememberCurrentSource();
}

void InputSourceKeeper::appWillBecomeActive() { ownWindowAt = now(); }

void InputSourceKeeper::appDidResignActive() {
  // restoreIfNeeded checks activation again after the delay, so a quick return to the front
  // cancels the restore.
  services_.mainQueue->postAfter(std::chrono::milliseconds(150),
                                 weakly(self_, [](InputSourceKeeper& k) { k.restoreIfNeeded(); }));
}

void InputSourceKeeper::restoreIfNeeded() {
  if (!saved || services_.application->isActive()) return;
  if (const auto current = services_.sources->current(); current && isOurs(*current)) return;
  // Must be set before select(), whose change notice would otherwise be taken for a user's choice.
  // It is cleared by a delayed post because that notice can arrive after select() returns, and
  // also when select() fails.
  restoring = true;
  if (const int status = services_.sources->select(*saved); status != 0) {
    services_.log->write("入力ソースを Norvanta に戻せませんでした (OSStatus " + std::to_string(status) + ")");
  }
  services_.mainQueue->postAfter(std::chrono::milliseconds(500),
                                 weakly(self_, [](InputSourceKeeper& k) { k.restoring = false; }));
}

void bringOwnWindowToFront(InputSourceKeeper& keeper, platform::AppWindow& window) {
  platform::ApplicationWindows& application = *keeper.services().application;
  keeper.markOwnWindow();
  // macOS does not let an application with the prohibited policy become active, so the policy is
  // raised before activation.
  if (application.activationPolicy() == platform::ActivationPolicy::prohibited) {
    application.setActivationPolicy(platform::ActivationPolicy::accessory);
  }
  if (!window.isVisible()) window.center();
  application.activateIgnoringOtherApps();
  window.makeKeyAndOrderFront();
  window.orderFrontRegardless();
}

void bringOwnWindowToFront(platform::AppWindow& window) { bringOwnWindowToFront(InputSourceKeeper::shared(), window); }

void returnToBackgroundIfNoWindows(platform::ApplicationWindows& application, const platform::AppWindow* except) {
  for (const platform::AppWindow* window : application.windows()) {
    // `except` lets a caller disregard a window that is still visible, such as one about to close.
    // Panels and untitled windows do not keep the application in the foreground either.
    if (window == except || !window->isVisible() || window->isPanel()) continue;
    if (window->isTitled()) return;
  }
  application.setActivationPolicy(platform::ActivationPolicy::prohibited);
}

void returnToBackgroundIfNoWindows(const platform::AppWindow* except) {
  returnToBackgroundIfNoWindows(platform::applicationWindows(), except);
}

}  // namespace norvanta
