// Somewhere to hand work: the main queue, a background queue, or a fake of either.
#pragma once

#include <chrono>
#include <functional>

namespace platform {

class TaskQueue {
 public:
  using Task = std::function<void()>;
  virtual ~TaskQueue() = default;
  // Queues a task to run as soon as the queue gets to it; callable from any thread.
  virtual void post(Task task) = 0;
  // Queues a task to run once `delay` has passed on the queue's clock.
  virtual void postAfter(std::chrono::milliseconds delay, Task task) = 0;
};

}  // namespace platform
