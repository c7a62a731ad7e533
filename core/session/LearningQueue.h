// Where confirmed conversions go to reach the host's learner off the typing thread.
// One serial worker runs the batches in the order they were queued, so the learner
// sees the commits in the order the user made them.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vastrel {

class LearningQueue {
 public:
  virtual ~LearningQueue() = default;
  // Runs `work` soon, after everything queued before it.
  virtual void Post(std::function<void()> work) = 0;
};

// One worker thread, first in first out. The destructor runs what is still queued, then
// stops the thread; a failing item is logged and the queue goes on.
class SerialLearningQueue final : public LearningQueue {
 public:
  SerialLearningQueue();
  ~SerialLearningQueue() override;
  SerialLearningQueue(const SerialLearningQueue&) = delete;
  SerialLearningQueue& operator=(const SerialLearningQueue&) = delete;

  void Post(std::function<void()> work) override;
  // Waits until everything queued so far has run.
  void Drain();

 private:
  void Run();

  std::mutex _mutex;
  std::condition_variable _wake;
  std::condition_variable _idle;
  std::deque<std::function<void()>> _items;
  bool _busy = false;
  bool _stopping = false;
  std::thread _worker;
};

// The process-wide queue every session shares, so learning from two sessions stays in
// commit order too. Never destroyed: a learner may still run while the process exits.
std::shared_ptr<LearningQueue> SharedLearningQueue();

}  // namespace vastrel
