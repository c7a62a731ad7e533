#include "core/session/LearningQueue.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace vastrel {
namespace {

// A gate the first item waits at, so later items are still queued when the test acts.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  bool entered = false;
  bool open = false;

  void Wait() {
    std::unique_lock lock(mutex);
    entered = true;
    changed.notify_all();
    changed.wait(lock, [this] { return open; });
  }
  void AwaitEntered() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return entered; });
  }
  void Open() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

TEST(SerialLearningQueue, ShutdownDeliversWhatIsQueuedThenRunsLaterItemsInline) {
  SerialLearningQueue queue;
  Gate gate;
  std::mutex seenGate;
  std::vector<int> seen;
  auto record = [&](int i) {
    std::lock_guard lock(seenGate);
    seen.push_back(i);
  };
  queue.Post([&] {
    gate.Wait();
    record(0);
  });
  gate.AwaitEntered();
  for (int i = 1; i <= 3; ++i) queue.Post([&record, i] { record(i); });

  std::thread stopper([&] { queue.Shutdown(); });
  gate.Open();
  stopper.join();
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3})) << "the items queued at shutdown all ran, in order";

  std::thread::id ranOn;
  queue.Post([&] { ranOn = std::this_thread::get_id(); });
  EXPECT_EQ(ranOn, std::this_thread::get_id()) << "after shutdown an item runs at once on the poster's thread";
  queue.Drain();  // returns at once: nothing is queued
  queue.Shutdown();  // a second shutdown does nothing
}

TEST(SerialLearningQueue, AFailingItemIsLoggedAndTheQueueGoesOn) {
  SerialLearningQueue queue;
  bool after = false;
  queue.Post([] { throw std::runtime_error("learner gone"); });
  queue.Post([&] { after = true; });
  queue.Drain();
  EXPECT_TRUE(after);
  queue.Shutdown();
  queue.Post([] { throw 7; });  // inline now, and still contained
}

// An item that shuts its own queue down detaches the worker; a drain from that item later must
// still see that it runs on the worker, or it would wait for itself until its limit.
TEST(SerialLearningQueue, AnItemThatShutsItsQueueDownDoesNotDrainItself) {
  SerialLearningQueue queue;
  std::atomic<bool> answered = false;
  std::atomic<bool> done = false;
  queue.Post([&] {
    queue.Shutdown();
    queue.Drain();
    answered = !queue.DrainFor(std::chrono::hours(1));
    done = true;
  });
  while (!done) std::this_thread::yield();
  EXPECT_TRUE(answered);
  // Returns once the detached worker has ended, so the queue can go.
  queue.Drain();
}

// Posts a batch that blocks in a cancellation point (as a host's blocking call would) and
// one queued behind it, and cancels the worker inside the first.
void CancelWorkerWithABatchPending(LearningQueue& queue, const char* pending) {
  std::atomic<pthread_t> worker{};
  std::atomic<bool> entered = false;
  queue.Post([&] {
    worker = pthread_self();
    entered = true;
    for (;;) ::pause();
  });
  queue.Post([pending] { std::fputs(pending, stderr); });
  while (!entered) std::this_thread::yield();
  ::pthread_cancel(worker);
}

// A host that cancels the learning worker while a batch is being delivered and then exits:
// the cancellation ends the worker (swallowing it would abort the process), and the batch
// still queued is delivered by the shutdown at exit.
TEST(SerialLearningQueueDeathTest, AHostThatExitsAfterTheWorkerWasCancelledExitsCleanly) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        CancelWorkerWithABatchPending(*SharedLearningQueue(), "pending batch delivered\n");
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "pending batch delivered");
}

// With the worker gone, what it left runs before a later batch, and Drain does not wait.
TEST(SerialLearningQueueDeathTest, AfterTheWorkerWasCancelledBatchesRunInOrderOnThePostersThread) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SerialLearningQueue queue;
        CancelWorkerWithABatchPending(queue, "pending batch delivered\n");
        queue.Drain();
        queue.Post([] { std::fputs("later batch delivered\n", stderr); });
        queue.Shutdown();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "pending batch delivered\nlater batch delivered");
}

}  // namespace
}  // namespace vastrel
