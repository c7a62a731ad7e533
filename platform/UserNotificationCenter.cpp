#include "platform/UserNotificationCenter.h"

#include <atomic>

#include "platform/SystemLog.h"

namespace platform {

void LogUserNotificationCenter::requestAuthorization(AuthorizationHandler done) {
  if (done) done(NotificationAuthorization::authorized);
}

void LogUserNotificationCenter::add(const NotificationRequest& request) {
  systemLog().write(request.title + ": " + request.body);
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
  static LogUserNotificationCenter center;
  return center;
}

void setUserNotificationCenterForTesting(UserNotificationCenter* center) { testCenter.store(center); }

}  // namespace platform
