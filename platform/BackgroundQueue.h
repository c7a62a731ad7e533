// A serial queue that runs its tasks on its own thread, one after another.
#pragma once

#include <condition_variable>
#include <deque>
#include <map>
#include <vector>
#include <mutex>
#include <thread>

#include "platform/MainQueue.h"
#include "platform/TaskQueue.h"

namespace platform {

class BackgroundQueue final : public TaskQueue {
 public:
  BackgroundQueue();
  // Finishes the tasks already due, drops the delayed ones, then joins the thread.
  ~BackgroundQueue() override;
  BackgroundQueue(const BackgroundQueue&) = delete;
  BackgroundQueue& operator=(const BackgroundQueue&) = delete;

  void post(Task task) override;
  // Delays are measured on the system clock.
  void postAfter(std::chrono::milliseconds delay, Task task) override;

 private:
  void loop(std::stop_token stop);

  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::multimap<std::chrono::steady_clock::time_point, Task> tasks_;
  std::jthread thread_;
};

// The process's utility-priority background queue.
TaskQueue& backgroundQueue();

// A queue that only collects tasks; a test runs them when it chooses.
class FakeTaskQueue final : public TaskQueue {
 public:
  void post(Task task) override { postAfter(std::chrono::milliseconds(0), std::move(task)); }
  void postAfter(std::chrono::milliseconds delay, Task task) override {
    std::lock_guard lock(mutex_);
    tasks_.push_back({delay, std::move(task)});
  }
  // Runs what is queued now, in arrival order, whatever its delay.
  size_t runAll() {
    std::deque<std::pair<std::chrono::milliseconds, Task>> batch;
    {
      std::lock_guard lock(mutex_);
      batch.swap(tasks_);
    }
    for (auto& [delay, task] : batch) task();
    return batch.size();
  }
  std::vector<std::chrono::milliseconds> delays() const {
    std::lock_guard lock(mutex_);
    std::vector<std::chrono::milliseconds> out;
    for (const auto& [delay, task] : tasks_) out.push_back(delay);
    return out;
  }
  size_t size() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
  }

 private:
  mutable std::mutex mutex_;
  std::deque<std::pair<std::chrono::milliseconds, Task>> tasks_;
};

}  // namespace platform
