#include "platform/UserNotificationCenter.h"

#include <atomic>

#include "platform/DesktopNotificationCenter.h"
#include "platform/SystemLog.h"

namespace platform {

void LogUserNotificationCenter::requestAuthorization(AuthorizationHandler done) {
  if (done) done(NotificationAuthorization::authorized);
}

void LogUserNotificationCenter::add(const NotificationRequest& request) {
  // The log's prefix already names the application, which is what the title says.
  if (std::string(kLogPrefix) == request.title + ": ") {
    systemLog().write(request.body);
  } else {
    systemLog().write(request.title + ": " + request.body);
  }
}

void LogUserNotificationCenter::setDelegate(UserNotificationDelegate* delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = delegate;
}

namespace {
std::atomic<UserNotificationCenter*> testCenter{nullptr};
}

UserNotificationCenter& userNotificationCenter() {
  if (auto* c = testCenter.load()) return *c;
  // Chosen once: without a session bus there is no desktop to show a notice.
  static UserNotificationCenter* center = []() -> UserNotificationCenter* {
    if (sessionBusAvailable()) return new DesktopNotificationCenter("Norvanta", systemLog());
    return new LogUserNotificationCenter;
  }();
  return *center;
}

void setUserNotificationCenterForTesting(UserNotificationCenter* center) { testCenter.store(center); }

}  // namespace platform
