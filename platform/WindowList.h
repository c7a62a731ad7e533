// The application's own windows as the desktop sees them, and its activation policy: whether the
// process may come to the front at all. The input method stays "prohibited" (never the active
// application) until one of its windows is shown; on Linux the policy is state we keep ourselves.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/ApplicationWindows.h"  // ActivationPolicy

namespace platform {

struct WindowState {
  uint64_t id = 0;
  bool visible = false;
  bool titled = true;   // a window with a title bar (a settings or guide window, not a popup)
  bool panel = false;   // a floating panel (candidates, suggestions)
};

class WindowList {
 public:
  virtual ~WindowList() = default;
  virtual ActivationPolicy activationPolicy() const = 0;
  virtual void setActivationPolicy(ActivationPolicy policy) = 0;
  // Every window of the application, hidden ones too.
  virtual std::vector<WindowState> windows() const = 0;
  // Brings the application to the front even when another one is active.
  virtual void activateIgnoringOtherApps() = 0;
};

// The process's list: windows register themselves and report their state; the policy starts
// prohibited. Main thread only.
class ProcessWindowList final : public WindowList {
 public:
  ActivationPolicy activationPolicy() const override { return policy_; }
  void setActivationPolicy(ActivationPolicy policy) override { policy_ = policy; }
  std::vector<WindowState> windows() const override { return windows_; }
  void activateIgnoringOtherApps() override { ++activations_; }

  // A new window (hidden); returns its id.
  uint64_t add(bool titled, bool panel);
  void setVisible(uint64_t id, bool visible);
  void remove(uint64_t id);
  int activations() const { return activations_; }

 private:
  ActivationPolicy policy_ = ActivationPolicy::prohibited;
  std::vector<WindowState> windows_;
  uint64_t next_ = 1;
  int activations_ = 0;
};

ProcessWindowList& processWindowList();

// What showing one of our windows does first: whoever keeps track of our own windows is told, and
// a prohibited application becomes an accessory one, so it may come to the front.
void allowOwnWindowToFront(WindowList* windows, const std::function<void()>& noteOwnWindowShown);

// What closing one of our windows does: unless another visible titled window that is not a panel
// remains (besides `closing`), the application returns to the prohibited policy.
void returnToBackgroundUnlessTitledWindowShows(WindowList& windows, uint64_t closing);

// A list a test fills by hand.
class FakeWindowList final : public WindowList {
 public:
  ActivationPolicy activationPolicy() const override { return policy; }
  void setActivationPolicy(ActivationPolicy p) override {
    policy = p;
    policyChanges.push_back(p);
  }
  std::vector<WindowState> windows() const override { return list; }
  void activateIgnoringOtherApps() override { ++activations; }

  ActivationPolicy policy = ActivationPolicy::prohibited;
  std::vector<ActivationPolicy> policyChanges;
  std::vector<WindowState> list;
  int activations = 0;
};

}  // namespace platform
