// Notices through the desktop's notification service (freedesktop notifications, by libnotify),
// whose click reaches the delegate. libnotify runs on a thread of its own with its own GLib main
// context, so its answers arrive whichever event loop the main thread runs.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/GLibLoopThread.h"
#include "platform/SystemLog.h"
#include "platform/UserNotificationCenter.h"

namespace platform {

class DesktopNotificationCenter final : public UserNotificationCenter {
 public:
  // `applicationName` names the sender to the desktop.
  DesktopNotificationCenter(std::string applicationName, SystemLog& log);
  ~DesktopNotificationCenter() override;
  DesktopNotificationCenter(const DesktopNotificationCenter&) = delete;
  DesktopNotificationCenter& operator=(const DesktopNotificationCenter&) = delete;

  // The desktop asks nobody before showing a notice; the user silences senders in its settings.
  NotificationAuthorization authorizationStatus() const override { return NotificationAuthorization::authorized; }
  void requestAuthorization(AuthorizationHandler done) override;
  // Shown by the notification thread; a failure is logged there.
  void add(const NotificationRequest& request) override;
  void setDelegate(UserNotificationDelegate* delegate) override;

  // Called on the notification thread.
  void show(const NotificationRequest& request);
  void clicked(const NotificationRequest& request);

 private:
  std::string applicationName_;
  SystemLog& log_;
  std::unique_ptr<GLibLoopThread> loop_;
  std::mutex mutex_;
  UserNotificationDelegate* delegate_ = nullptr;
};

// Whether a desktop session bus can be reached: DBUS_SESSION_BUS_ADDRESS, or the bus socket in
// the user's runtime folder.
bool sessionBusAvailable();

}  // namespace platform
