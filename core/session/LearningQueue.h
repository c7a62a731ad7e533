// Where confirmed conversions go to reach the host's learner off the typing thread.
// One serial worker runs the batches in the order they were queued, so the learner
// sees the commits in the order the user made them.
#pragma once

#include <chrono>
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

// One worker thread, first in first out. The destructor shuts the queue down; a failing
// item is logged and the queue goes on. The thread's own cancellation is never caught.
class SerialLearningQueue final : public LearningQueue {
 public:
  SerialLearningQueue();
  ~SerialLearningQueue() override;
  SerialLearningQueue(const SerialLearningQueue&) = delete;
  SerialLearningQueue& operator=(const SerialLearningQueue&) = delete;

  // After a shutdown the item runs at once on the calling thread, so nothing is lost.
  void Post(std::function<void()> work) override;
  // Waits until everything queued so far has run; at once on the worker itself.
  void Drain();
  // The same, for at most `limit`; at once on the worker itself (an item cannot wait for
  // itself). True when the queue was idle in time.
  bool DrainFor(std::chrono::milliseconds limit);
  // Runs what is still queued, then stops the worker and waits for it to end. Safe to call
  // more than once and from any thread, also after the worker thread was cancelled (what
  // it left queued then runs on the calling thread).
  void Shutdown();

 private:
  void Run();
  void RunLeftovers();
  // Nothing queued or running, or the worker has ended (its leftovers run on the waiter). Under `_mutex`.
  bool Settled() const { return (_items.empty() && !_busy) || _ended; }
  static void RunItem(std::function<void()>& work);

  std::mutex _mutex;
  std::condition_variable _wake;
  std::condition_variable _idle;
  std::deque<std::function<void()>> _items;
  bool _busy = false;
  bool _stopping = false;
  bool _ended = false;  // the worker has returned; items run on the poster's thread
  std::mutex _joinGate;  // one caller joins; the others find the worker gone
  std::thread _worker;
  // Read without the join gate (another thread may be joining or detaching `_worker`), and
  // still the worker's after a detach, so an item that shut its queue down cannot wait for itself.
  const std::thread::id _workerId;
};

// The process-wide queue every session shares, so learning from two sessions stays in
// commit order too. Never destroyed (sessions may outlive static destruction), but shut
// down when this library is unloaded or the process ends, so its worker has left the
// library's code before the code goes away.
std::shared_ptr<LearningQueue> SharedLearningQueue();

// Waits, for at most `limit`, until the shared queue has delivered what is queued so far;
// true at once when no session has made the queue yet.
bool DrainSharedLearningQueueFor(std::chrono::milliseconds limit);

}  // namespace vastrel
