// The application as the desktop sees it: its activation policy, whether it is active, its
// windows, and the notices of becoming and resigning active.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// The platform's values.
enum class ActivationPolicy : int { regular = 0, accessory = 1, prohibited = 2 };

class AppWindow {
 public:
  virtual ~AppWindow() = default;
  virtual bool isVisible() const = 0;
  virtual bool isTitled() const = 0;
  virtual bool isPanel() const = 0;
  virtual void center() = 0;
  virtual void makeKeyAndOrderFront() = 0;
  virtual void orderFrontRegardless() = 0;
};

class ApplicationWindows {
 public:
  using Observer = std::function<void()>;
  virtual ~ApplicationWindows() = default;
  virtual ActivationPolicy activationPolicy() const = 0;
  virtual void setActivationPolicy(ActivationPolicy policy) = 0;
  virtual bool isActive() const = 0;
  virtual void activateIgnoringOtherApps() = 0;
  virtual std::vector<AppWindow*> windows() const = 0;
  // Observers of the application becoming active and resigning active, called on the main queue.
  virtual void observeActivation(Observer willBecomeActive, Observer didResignActive) = 0;
};

// The application while no window toolkit runs: no windows, never active; the policy is kept.
class HeadlessApplicationWindows final : public ApplicationWindows {
 public:
  ActivationPolicy activationPolicy() const override {
    std::lock_guard lock(mutex_);
    return policy_;
  }
  void setActivationPolicy(ActivationPolicy policy) override {
    std::lock_guard lock(mutex_);
    policy_ = policy;
  }
  bool isActive() const override { return false; }
  void activateIgnoringOtherApps() override {}
  std::vector<AppWindow*> windows() const override { return {}; }
  void observeActivation(Observer, Observer) override {}

 private:
  mutable std::mutex mutex_;
  ActivationPolicy policy_ = ActivationPolicy::prohibited;
};

// A window whose state a test sets; records what was done to it.
class FakeAppWindow final : public AppWindow {
 public:
  FakeAppWindow(bool visible, bool titled, bool panel) : visible(visible), titled(titled), panel(panel) {}
  bool isVisible() const override { return visible; }
  bool isTitled() const override { return titled; }
  bool isPanel() const override { return panel; }
  void center() override { actions.push_back("center"); }
  void makeKeyAndOrderFront() override {
    visible = true;
    actions.push_back("makeKeyAndOrderFront");
  }
  void orderFrontRegardless() override { actions.push_back("orderFrontRegardless"); }

  bool visible, titled, panel;
  std::vector<std::string> actions;
};

class FakeApplicationWindows final : public ApplicationWindows {
 public:
  ActivationPolicy activationPolicy() const override { return policy; }
  void setActivationPolicy(ActivationPolicy p) override { policy = p; }
  bool isActive() const override { return active; }
  void activateIgnoringOtherApps() override { ++activations; }
  std::vector<AppWindow*> windows() const override { return windowList; }
  void observeActivation(Observer willBecomeActive, Observer didResignActive) override {
    becomeActiveObservers.push_back(std::move(willBecomeActive));
    resignActiveObservers.push_back(std::move(didResignActive));
  }
  // What the desktop does when the application becomes or stops being the active one.
  void becomeActive() {
    for (auto& o : becomeActiveObservers) o();
    active = true;
  }
  void resignActive() {
    active = false;
    for (auto& o : resignActiveObservers) o();
  }

  ActivationPolicy policy = ActivationPolicy::prohibited;
  bool active = false;
  int activations = 0;
  std::vector<AppWindow*> windowList;
  std::vector<Observer> becomeActiveObservers, resignActiveObservers;
};

// The process's application; tests may substitute their own.
ApplicationWindows& applicationWindows();
void setApplicationWindowsForTesting(ApplicationWindows* application);

}  // namespace platform
