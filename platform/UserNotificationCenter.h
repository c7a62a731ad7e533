// User notifications: asking leave to notify, posting a notice, and hearing its click.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

enum class NotificationAuthorization { notDetermined, denied, authorized, provisional };

struct NotificationRequest {
  std::string identifier;
  std::string title;
  std::string body;
  std::map<std::string, std::string> userInfo;
};

class UserNotificationDelegate {
 public:
  virtual ~UserNotificationDelegate() = default;
  // The user clicked the notice.
  virtual void didReceive(const NotificationRequest& request) = 0;
};

class UserNotificationCenter {
 public:
  using AuthorizationHandler = std::function<void(NotificationAuthorization)>;
  virtual ~UserNotificationCenter() = default;
  virtual NotificationAuthorization authorizationStatus() const = 0;
  // Asks once; the answer comes through `done` (on the main queue in the real centre).
  virtual void requestAuthorization(AuthorizationHandler done) = 0;
  virtual void add(const NotificationRequest& request) = 0;
  virtual void setDelegate(UserNotificationDelegate* delegate) = 0;
};

// Without a desktop session: notices go to the system log, and leave is always given.
class LogUserNotificationCenter final : public UserNotificationCenter {
 public:
  NotificationAuthorization authorizationStatus() const override { return NotificationAuthorization::authorized; }
  void requestAuthorization(AuthorizationHandler done) override;
  void add(const NotificationRequest& request) override;
  void setDelegate(UserNotificationDelegate* delegate) override;

 private:
  std::mutex mutex_;
  UserNotificationDelegate* delegate_ = nullptr;
};

// Records every request; a test decides the authorization and clicks notices.
class FakeUserNotificationCenter final : public UserNotificationCenter {
 public:
  NotificationAuthorization status = NotificationAuthorization::notDetermined;
  // What the next authorization request answers.
  NotificationAuthorization answer = NotificationAuthorization::authorized;
  std::vector<NotificationRequest> added;
  int authorizationRequests = 0;
  UserNotificationDelegate* delegate = nullptr;

  NotificationAuthorization authorizationStatus() const override { return status; }
  void requestAuthorization(AuthorizationHandler done) override {
    ++authorizationRequests;
    status = answer;
    if (done) done(answer);
  }
  void add(const NotificationRequest& request) override { added.push_back(request); }
  void setDelegate(UserNotificationDelegate* d) override { delegate = d; }
  void click(size_t index) {
    if (delegate != nullptr && index < added.size()) delegate->didReceive(added[index]);
  }
};

UserNotificationCenter& userNotificationCenter();
void setUserNotificationCenterForTesting(UserNotificationCenter* center);

}  // namespace platform
