// Keeps Norvanta's input source selected: remembers which of its sources the user chose in
// other applications and selects it again after the application's own windows took the focus.
// Also the steps every opener of one of those windows follows.
#pragma once

#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "platform/ApplicationWindows.h"
#include "platform/Clock.h"
#include "platform/NotificationBus.h"
#include "platform/SystemLog.h"
#include "platform/TaskQueue.h"
#include "platform/TextInputSources.h"

namespace norvanta {

class InputSourceKeeper {
 public:
  struct Services {
    platform::TextInputSources* sources = nullptr;
    platform::ApplicationWindows* application = nullptr;
    platform::TaskQueue* mainQueue = nullptr;
    const platform::Clock* clock = nullptr;
    platform::NotificationBus* notifications = nullptr;
    platform::SystemLog* log = nullptr;
    std::string bundleIdentifier;
  };

  explicit InputSourceKeeper(Services services);
  InputSourceKeeper(const InputSourceKeeper&) = delete;
  InputSourceKeeper& operator=(const InputSourceKeeper&) = delete;
  // The process's keeper, on the process's services; made at first use.
  static InputSourceKeeper& shared();

  // Once: records the current source and starts following changes and activation.
  void start();
  void rememberCurrentSource();
  void selectedSourceChanged();
  void appWillBecomeActive();
  void appDidResignActive();
  void restoreIfNeeded();

  // Seconds on the keeper's clock.
  double now() const;
  // Marks that one of the application's own windows was just opened.
  void markOwnWindow() { ownWindowAt = now(); }

  std::optional<platform::InputSource> saved;
  double ownWindowAt = -std::numeric_limits<double>::infinity();
  bool restoring = false;
  bool started = false;

  const Services& services() const { return services_; }

 private:
  bool isOurs(const platform::InputSource& source) const { return source.bundleID == services_.bundleIdentifier; }

  Services services_;
  // Delayed work and observers hold this weakly and do nothing once the keeper is gone.
  std::shared_ptr<InputSourceKeeper*> self_;
};

// Shows one of the application's windows in front, as every window opener does.
void bringOwnWindowToFront(InputSourceKeeper& keeper, platform::AppWindow& window);
void bringOwnWindowToFront(platform::AppWindow& window);
// Back to the prohibited policy unless another visible, titled window that is no panel remains.
void returnToBackgroundIfNoWindows(platform::ApplicationWindows& application, const platform::AppWindow* except);
void returnToBackgroundIfNoWindows(const platform::AppWindow* except);

}  // namespace norvanta
