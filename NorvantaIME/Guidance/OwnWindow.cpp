/*
 * Moves the process between the prohibited and the accessory activation policy as guidance windows
 * open and close. Opening leaves the prohibited policy, then activates the process and raises the
 * window. Closing scans the window list and goes back to prohibited when no other visible titled
 * window is left.
 */
#include "NorvantaIME/Guidance/OwnWindow.h"

#include "NorvantaIME/Setup/InputSourceKeeper.h"

namespace norvanta {

OwnWindowServices OwnWindowServices::forProcess() {
  return {&platform::processWindowList(), [] { InputSourceKeeper::shared().markOwnWindow(); }};
}

void bringGuideToFront(const OwnWindowServices& services, GuideSurface& surface) {
  if (services.noteOwnWindowShown) services.noteOwnWindowShown();
  if (services.windows != nullptr && services.windows->activationPolicy() == platform::ActivationPolicy::prohibited) {
    services.windows->setActivationPolicy(platform::ActivationPolicy::accessory);
  }
  // Asked before bringToFront, which makes the window visible; afterwards it would no longer be
  // centred.
  if (!surface.isVisible()) surface.center();
  if (services.windows != nullptr) services.windows->activateIgnoringOtherApps();
  surface.bringToFront();
}

void returnToBackgroundUnlessOtherWindows(const OwnWindowServices& services, uint64_t ownWindowId) {
  if (services.windows == nullptr) return;
  for (const auto& window : services.windows->windows()) {
    // The closing window is skipped by id, because the list may still show it as visible.
    if (window.id == ownWindowId || !window.visible || window.panel) continue;
    if (window.titled) return;
  }
  services.windows->setActivationPolicy(platform::ActivationPolicy::prohibited);
}

}  // namespace norvanta
