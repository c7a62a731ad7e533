/*
 * Runs posted tasks one after another on a thread of its own. Posting files a task under its due
 * time in a map guarded by the mutex, and the loop takes the first entry once that time has come.
 */
#include "platform/BackgroundQueue.h"

namespace platform {

BackgroundQueue::BackgroundQueue() : thread_([this](std::stop_token stop) { loop(stop); }) {}

BackgroundQueue::~BackgroundQueue() {
  thread_.request_stop();
  wake_.notify_all();
}

void BackgroundQueue::post(Task task) { postAfter(std::chrono::milliseconds(0), std::move(task)); }

void BackgroundQueue::postAfter(std::chrono::milliseconds delay, Task task) {
  if (!task) return;
  {
    std::lock_guard lock(mutex_);
    tasks_.emplace(std::chrono::steady_clock::now() + delay, std::move(task));
  }
  wake_.notify_all();
}

void BackgroundQueue::loop(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  for (;;) {
    const auto now = std::chrono::steady_clock::now();
    if (!tasks_.empty() && tasks_.begin()->first <= now) {
      Task task = std::move(tasks_.begin()->second);
      tasks_.erase(tasks_.begin());
      // Unlocked while the task runs, so that it can post to this queue without deadlocking.
      lock.unlock();
      task();
      lock.lock();
      continue;
    }
    // Reached only when nothing is due, so a stop request still lets due tasks finish.
    if (stop.stop_requested()) return;
    if (tasks_.empty()) {
      wake_.wait(lock, stop, [&] { return !tasks_.empty(); });
    } else {
      wake_.wait_until(lock, stop, tasks_.begin()->first, [] { return false; });
    }
  }
}

TaskQueue& backgroundQueue() {
  static BackgroundQueue queue;
  return queue;
}

}  // namespace platform
