// Distributed notifications by name, within this process: writers post, sessions listen.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/TaskQueue.h"

namespace platform {

class NotificationBus {
 public:
  using Observer = std::function<void()>;
  using Token = uint64_t;
  virtual ~NotificationBus() = default;
  virtual void post(const std::string& name) = 0;
  // `queue` (when given) is where the observer runs; without one it runs inside post().
  virtual Token addObserver(const std::string& name, TaskQueue* queue, Observer observer) = 0;
  virtual void removeObserver(Token token) = 0;
};

// The in-process bus; it is also what tests use.
class InProcessNotificationBus final : public NotificationBus {
 public:
  void post(const std::string& name) override;
  Token addObserver(const std::string& name, TaskQueue* queue, Observer observer) override;
  void removeObserver(Token token) override;

 private:
  struct Entry {
    std::string name;
    TaskQueue* queue;
    std::shared_ptr<Observer> observer;
  };
  std::mutex mutex_;
  std::map<Token, Entry> observers_;
  Token next_ = 1;
};

// The distributed-notification centre of the process.
NotificationBus& distributedNotifications();

// Posted after the user's dictionaries or word lists changed on disk.
inline constexpr const char* kUserDictionaryChanged = "NorvantaUserDictionaryChanged";

}  // namespace platform
