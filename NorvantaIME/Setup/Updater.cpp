/*
 * Ties the update controller's life and callbacks to the application's activation policy. The
 * delayed start and a check from the menu both pass through startIfNeeded, and whichever comes
 * first makes the one attempt. The controller reports back through the delegate methods, which
 * raise the policy before a dialog and lower it when the session ends.
 */
#include "NorvantaIME/Setup/Updater.h"

#include <chrono>

#include "platform/MainQueue.h"

namespace norvanta {

// self_ is the sole strong owner of the pointer to this updater. Delayed tasks hold it weakly, so
// a task that outlives the updater finds nothing to lock and does nothing.
Updater::Updater(Services services) : services_(std::move(services)), self_(std::make_shared<Updater*>(this)) {}

Updater& Updater::shared() {
  static Updater updater([] {
    Services services;
    services.keeper = &InputSourceKeeper::shared();
    services.application = &platform::applicationWindows();
    services.mainQueue = &platform::mainQueue();
    services.log = &platform::systemLog();
    services.makeController = [](platform::UpdateDialogDelegate& delegate) {
      return std::make_unique<platform::OfflineUpdateController>(delegate, platform::systemLog());
    };
    // The settings window is tracked by the other window list (platform/WindowList); until the
    // two lists are one, the updater takes it as closed, which on Linux changes no window.
    services.settingsWindowVisible = [] { return false; };
    return services;
  }());
  return updater;
}

void Updater::scheduleStart() {
  services_.mainQueue->postAfter(std::chrono::seconds(60), [weak = std::weak_ptr<Updater*>(self_)] {
    if (auto updater = weak.lock()) (*updater)->startIfNeeded();
  });
}

platform::SoftwareUpdateController& Updater::controller() {
  if (!controller_) controller_ = services_.makeController(*this);
  return *controller_;
}

void Updater::startIfNeeded() {
  if (started) return;
  // Set before trying: a start that failed is not tried again.
  started = true;
  std::string error;
  if (!controller().startUpdater(error)) services_.log->write("アップデートの確認を始められませんでした: " + error);
}

void Updater::checkForUpdates() {
  startIfNeeded();
  prepareToShowUpdate();
  controller().checkForUpdates();
}

void Updater::prepareToShowUpdate() {
  services_.keeper->markOwnWindow();
  // Only a prohibited application is raised; any other policy is left as it is.
  if (services_.application->activationPolicy() == platform::ActivationPolicy::prohibited) {
    services_.application->setActivationPolicy(platform::ActivationPolicy::accessory);
  }
  services_.application->activateIgnoringOtherApps();
}

void Updater::updateSessionDidFinish() {
  // An unset callback counts as a closed settings window, so the application goes back.
  if (services_.settingsWindowVisible && services_.settingsWindowVisible()) return;
  services_.application->setActivationPolicy(platform::ActivationPolicy::prohibited);
}

void Updater::willHandleShowingUpdate(bool handleShowingUpdate) {
  if (handleShowingUpdate) prepareToShowUpdate();
}

}  // namespace norvanta
