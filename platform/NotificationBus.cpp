/*
 * Keeps observers in a map by token and delivers a post to those registered under exactly that
 * name. Matching entries are copied under the mutex, then called directly or handed to their queue
 * after it is released.
 */
#include "platform/NotificationBus.h"

#include <memory>
#include <vector>

namespace platform {

void InProcessNotificationBus::post(const std::string& name) {
  std::vector<std::pair<TaskQueue*, std::shared_ptr<Observer>>> targets;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [token, entry] : observers_) {
      if (entry.name == name) targets.emplace_back(entry.queue, entry.observer);
    }
  }
  // Called outside the lock so an observer may post or unsubscribe.
  for (auto& [queue, observer] : targets) {
    if (queue != nullptr) {
      // The captured pointer keeps the callback alive, so a delivery already queued still runs
      // after removeObserver.
      queue->post([observer = observer] { (*observer)(); });
    } else {
      (*observer)();
    }
  }
}

NotificationBus::Token InProcessNotificationBus::addObserver(const std::string& name, TaskQueue* queue,
                                                             Observer observer) {
  std::lock_guard lock(mutex_);
  // Tokens only count up, so map order, and with it delivery order, is the order of subscription.
  const Token token = next_++;
  observers_.emplace(token, Entry{name, queue, std::make_shared<Observer>(std::move(observer))});
  return token;
}

void InProcessNotificationBus::removeObserver(Token token) {
  std::lock_guard lock(mutex_);
  observers_.erase(token);
}

NotificationBus& distributedNotifications() {
  static InProcessNotificationBus bus;
  return bus;
}

}  // namespace platform
