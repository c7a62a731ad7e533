// The application's main queue: tasks run only on the thread that pumps it, in time order.
#pragma once

#include <condition_variable>
#include <functional>
#include <cstdint>
#include <map>
#include <optional>
#include <mutex>
#include <utility>

#include "platform/Clock.h"
#include "platform/TaskQueue.h"

namespace platform {

class MainQueue final : public TaskQueue {
 public:
  explicit MainQueue(Clock& clock) : clock_(clock) {}
  MainQueue(const MainQueue&) = delete;
  MainQueue& operator=(const MainQueue&) = delete;

  void post(Task task) override;
  void postAfter(std::chrono::milliseconds delay, Task task) override;

  // Runs every task due now (and those they queue without delay); returns how many ran.
  size_t runDue();
  // Pumps for `duration` of the queue's clock. On a fake clock the clock is moved through
  // each due time in turn, so nothing waits; on the system clock the thread waits between tasks.
  size_t runFor(Clock::Duration duration);
  // Pumps until stop() is called (from a task or another thread); returns after the task in
  // hand, whatever else is due.
  void run();
  void stop();

  // Called on any thread after each post and stop, so another event loop that pumps this queue
  // (the windows' toolkit) wakes for it. None by default.
  void setWakeHandler(std::function<void()> handler);
  // Whether stop() was called since the last run() or check; clears the request.
  bool takeStopRequest();

  size_t pendingCount() const;
  // When the earliest queued task is due, if any.
  std::optional<Clock::TimePoint> nextDue() const;

  Clock& clock() const { return clock_; }

 private:
  std::optional<Task> takeDue(Clock::TimePoint now);

  Clock& clock_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  // Keyed by due time, then by arrival, so equal times keep their order.
  std::map<std::pair<Clock::TimePoint, uint64_t>, Task> tasks_;
  uint64_t sequence_ = 0;
  bool stopRequested_ = false;
  std::function<void()> wakeHandler_;
};

// The process's main queue, on the system clock; tests may substitute their own.
MainQueue& mainQueue();
void setMainQueueForTesting(MainQueue* queue);

}  // namespace platform
