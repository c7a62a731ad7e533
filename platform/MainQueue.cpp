/*
 * Holds tasks in a map sorted by due time and arrival number, and runs them on whichever thread
 * calls runDue, runFor or run. Posts and stops may come from other threads: both change the state
 * under the mutex, then signal the condition variable and the wake handler once it is released.
 * Tasks are called without the lock as well, so they can use the queue themselves. A stop request
 * stays set until a pump or takeStopRequest clears it.
 */
#include "platform/MainQueue.h"

#include <atomic>

namespace platform {

Clock& systemClock() {
  static SystemClock clock;
  return clock;
}

void MainQueue::post(Task task) { postAfter(std::chrono::milliseconds(0), std::move(task)); }

void MainQueue::postAfter(std::chrono::milliseconds delay, Task task) {
  if (!task) return;
  std::function<void()> handler;
  // A negative delay counts as zero; otherwise the task could sort ahead of work that is already
  // due.
  const auto due = clock_.now() + std::max(delay, std::chrono::milliseconds(0));
  {
    std::lock_guard lock(mutex_);
    tasks_.emplace(std::make_pair(due, sequence_++), std::move(task));
    // Copied under the lock but called after it, so a handler that calls back into the queue does
    // not deadlock.
    handler = wakeHandler_;
  }
  wake_.notify_all();
  if (handler) handler();
}

std::optional<TaskQueue::Task> MainQueue::takeDue(Clock::TimePoint now) {
  std::lock_guard lock(mutex_);
  if (tasks_.empty() || tasks_.begin()->first.first > now) return std::nullopt;
  Task task = std::move(tasks_.begin()->second);
  tasks_.erase(tasks_.begin());
  return task;
}

size_t MainQueue::runDue() {
  // The clock is read again before each task, so work that falls due while earlier tasks run is
  // included.
  size_t ran = 0;
  // Tasks run outside the lock: they may post more work.
  while (auto task = takeDue(clock_.now())) {
    (*task)();
    ++ran;
  }
  return ran;
}

size_t MainQueue::runFor(Clock::Duration duration) {
  const auto end = clock_.now() + duration;
  auto* fake = dynamic_cast<FakeClock*>(&clock_);
  size_t ran = 0;
  for (;;) {
    ran += runDue();
    const auto next = nextDue();
    const auto target = (next && *next <= end) ? *next : end;
    if (clock_.now() >= end && (!next || *next > end)) return ran;
    if (fake != nullptr) {
      // With tasks at 200 and 500 ms and a window of 1 s, the clock steps to 200, 500 and then
      // 1000 ms.
      if (target > fake->now()) fake->advance(target - fake->now());
      if (!next || *next > end) {
        ran += runDue();
        return ran;
      }
      continue;
    }
    std::unique_lock lock(mutex_);
    if (stopRequested_) {
      stopRequested_ = false;
      return ran;
    }
    const auto wait = target - clock_.now();
    if (wait > Clock::Duration::zero()) {
      // A post from another thread wakes us early; the loop then re-reads the queue.
      wake_.wait_for(lock, wait);
    }
  }
}

void MainQueue::run() {
  for (;;) {
    // A stop is seen between any two tasks, so a queue that never empties cannot hold it off.
    Task task;
    {
      std::unique_lock lock(mutex_);
      if (stopRequested_) {
        stopRequested_ = false;
        return;
      }
      if (tasks_.empty()) {
        // The stop flag and the map are checked under the same lock that the wait releases, so no
        // signal is lost in between; a spurious wake-up just repeats the checks.
        wake_.wait(lock);
        continue;
      }
      const auto wait = tasks_.begin()->first.first - clock_.now();
      if (wait > Clock::Duration::zero()) {
        wake_.wait_for(lock, wait);
        continue;
      }
      task = std::move(tasks_.begin()->second);
      tasks_.erase(tasks_.begin());
    }
    task();
  }
}

void MainQueue::stop() {
  std::function<void()> handler;
  {
    std::lock_guard lock(mutex_);
    stopRequested_ = true;
    handler = wakeHandler_;
  }
  wake_.notify_all();
  if (handler) handler();
}

void MainQueue::setWakeHandler(std::function<void()> handler) {
  std::lock_guard lock(mutex_);
  wakeHandler_ = std::move(handler);
}

bool MainQueue::takeStopRequest() {
  std::lock_guard lock(mutex_);
  // Reading and clearing in one locked step reports each request to one caller only.
  return std::exchange(stopRequested_, false);
}

size_t MainQueue::pendingCount() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

std::optional<Clock::TimePoint> MainQueue::nextDue() const {
  std::lock_guard lock(mutex_);
  if (tasks_.empty()) return std::nullopt;
  return tasks_.begin()->first.first;
}

namespace {
std::atomic<MainQueue*> testQueue{nullptr};
}

MainQueue& mainQueue() {
  if (auto* q = testQueue.load()) return *q;
  static MainQueue queue(systemClock());
  return queue;
}

void setMainQueueForTesting(MainQueue* queue) { testQueue.store(queue); }

}  // namespace platform
