/*
 * Keeps the process's window records and moves the activation policy between prohibited and
 * accessory as windows show and close. Showing a window lifts a prohibited policy; closing one
 * checks the remaining records before it restores that policy.
 */
#include "platform/WindowList.h"

#include <algorithm>

namespace platform {

uint64_t ProcessWindowList::add(bool titled, bool panel) {
  WindowState state;
  // Ids start at 1 and are not reused after a removal, so a stale id matches no later window.
  state.id = next_++;
  state.titled = titled;
  state.panel = panel;
  windows_.push_back(state);
  return state.id;
}

void ProcessWindowList::setVisible(uint64_t id, bool visible) {
  for (auto& w : windows_) {
    if (w.id == id) w.visible = visible;
  }
}

void ProcessWindowList::remove(uint64_t id) {
  std::erase_if(windows_, [id](const WindowState& w) { return w.id == id; });
}

void allowOwnWindowToFront(WindowList* windows, const std::function<void()>& noteOwnWindowShown) {
  if (noteOwnWindowShown) noteOwnWindowShown();
  if (windows != nullptr && windows->activationPolicy() == ActivationPolicy::prohibited) {
    windows->setActivationPolicy(ActivationPolicy::accessory);
  }
}

void returnToBackgroundUnlessTitledWindowShows(WindowList& windows, uint64_t closing) {
  for (const auto& window : windows.windows()) {
    // The closing window may still be listed as visible, so its id is skipped.
    if (window.id == closing || !window.visible || window.panel) continue;
    if (window.titled) return;
  }
  windows.setActivationPolicy(ActivationPolicy::prohibited);
}

ProcessWindowList& processWindowList() {
  static ProcessWindowList list;
  return list;
}

}  // namespace platform
