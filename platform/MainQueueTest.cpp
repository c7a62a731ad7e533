/*
 * Exercises the main queue, the background queue, the fake task queue and the notification bus.
 * Most tests use a FakeClock, so due times are reached by moving the clock rather than by
 * sleeping. Tasks record what they did in captured variables, which the assertions compare before
 * and after each pump. Where other threads take part, they are joined or a future is awaited
 * before the results are read.
 */
#include "platform/MainQueue.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/BackgroundQueue.h"
#include "platform/NotificationBus.h"

namespace platform {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(MainQueueTest, TasksRunOnlyWhenPumpedAndInTimeOrder) {
  FakeClock clock;
  MainQueue queue(clock);
  std::vector<int> ran;
  queue.postAfter(milliseconds(3000), [&] { ran.push_back(3); });
  queue.post([&] { ran.push_back(1); });
  queue.postAfter(milliseconds(1500), [&] { ran.push_back(2); });
  queue.post([&] { ran.push_back(11); });
  EXPECT_TRUE(ran.empty());

  // The fake clock has not moved between the two undelayed posts, so their due times are equal and
  // arrival order puts 1 before 11.
  EXPECT_EQ(queue.runDue(), 2u);
  EXPECT_EQ(ran, (std::vector<int>{1, 11}));
  // After 1.4 s the 1500 ms task is still waiting; another 0.1 s makes it due and leaves only the
  // 3000 ms task queued.
  clock.advanceSeconds(1.4);
  EXPECT_EQ(queue.runDue(), 0u);
  clock.advanceSeconds(0.1);
  EXPECT_EQ(queue.runDue(), 1u);
  EXPECT_EQ(queue.pendingCount(), 1u);
}

// A stop (as on SIGTERM) ends the run after the task in hand, even while tasks keep coming,
// as they do from a client that floods the server with keys.
TEST(MainQueueTest, StopEndsARunBetweenTasksWhileWorkKeepsComing) {
  FakeClock clock;
  MainQueue queue(clock);
  constexpr int kEndless = 100000;
  int ran = 0;
  std::function<void()> work = [&] {
    // The tenth run asks for the stop and then still posts its successor, which is the one task
    // left pending below.
    if (++ran == 10) queue.stop();
    if (ran < kEndless) queue.post(work);
  };
  queue.post(work);
  queue.run();
  EXPECT_EQ(ran, 10);
  // The tasks left behind still run at the next pump.
  EXPECT_EQ(queue.pendingCount(), 1u);
}

TEST(MainQueueTest, RunForMovesAFakeClockThroughDueTimesWithoutWaiting) {
  FakeClock clock;
  MainQueue queue(clock);
  const auto start = clock.now();
  std::vector<double> at;
  auto stamp = [&] { at.push_back(std::chrono::duration<double>(clock.now() - start).count()); };
  queue.postAfter(milliseconds(500), stamp);
  queue.postAfter(milliseconds(200), [&] {
    stamp();
    queue.postAfter(milliseconds(100), stamp);  // queued by a task, due within the window
  });
  queue.postAfter(milliseconds(1500), stamp);  // after the window

  // The 200 ms task queues another for 300 ms, which overtakes the one posted earlier for 500 ms;
  // the task at 1500 ms lies beyond the window.
  EXPECT_EQ(queue.runFor(seconds(1)), 3u);
  EXPECT_EQ(at, (std::vector<double>{0.2, 0.3, 0.5}));
  // The clock ends at the edge of the window, although the last task ran at 0.5 s.
  EXPECT_DOUBLE_EQ(std::chrono::duration<double>(clock.now() - start).count(), 1.0);
  EXPECT_EQ(queue.pendingCount(), 1u);
}

TEST(MainQueueTest, PostsFromOtherThreadsAllArrive) {
  FakeClock clock;
  MainQueue queue(clock);
  int count = 0;  // touched only by the pumping thread
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 250; ++i) queue.post([&] { ++count; });
    });
  }
  for (auto& t : threads) t.join();
  // All 4 x 250 tasks are due at the same fake time, so a single pump runs the full 1000.
  queue.runDue();
  EXPECT_EQ(count, 1000);
}

TEST(MainQueueTest, RunReturnsWhenATaskStopsTheLoop) {
  MainQueue queue(systemClock());
  std::vector<int> ran;
  queue.post([&] { ran.push_back(1); });
  queue.post([&] {
    ran.push_back(2);
    // Without the stop, run() would block on the empty queue after this task.
    queue.stop();
  });
  queue.run();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(MainQueueTest, AnotherLoopIsWokenByPostsAndStopsAndSeesTheStopOnce) {
  FakeClock clock;
  MainQueue queue(clock);
  std::atomic<int> wakes{0};
  queue.setWakeHandler([&wakes] { ++wakes; });
  // The handler runs on the posting thread, hence the atomic counter; joining makes sure its call
  // is over before the count is read.
  std::thread([&queue] { queue.post([] {}); }).join();
  queue.postAfter(std::chrono::milliseconds(5), [] {});
  // The delayed post wakes the other loop at once, not when its 5 ms are up, so that the loop can
  // work out a new waiting time.
  EXPECT_EQ(wakes, 2);
  EXPECT_FALSE(queue.takeStopRequest());
  queue.stop();
  EXPECT_EQ(wakes, 3);
  EXPECT_TRUE(queue.takeStopRequest());
  EXPECT_FALSE(queue.takeStopRequest());
  queue.setWakeHandler({});
  queue.post([] {});
  EXPECT_EQ(wakes, 3);
  // Only the two undelayed tasks run, because the fake clock never reaches the 5 ms one.
  EXPECT_EQ(queue.runDue(), 2u);
}

TEST(BackgroundQueueTest, RunsTasksSeriallyOffTheCallingThread) {
  BackgroundQueue queue;
  std::promise<std::vector<int>> done;
  auto result = done.get_future();
  auto order = std::make_shared<std::vector<int>>();
  const auto caller = std::this_thread::get_id();
  auto elsewhere = std::make_shared<bool>(true);
  for (int i = 0; i < 5; ++i) {
    queue.post([order, i, caller, elsewhere] {
      order->push_back(i);
      *elsewhere = *elsewhere && std::this_thread::get_id() != caller;
    });
  }
  // Tasks run one after another, so this last one fulfils the promise after the five before it,
  // and result.get() waits for them all.
  queue.post([order, &done] { done.set_value(*order); });
  EXPECT_EQ(result.get(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(*elsewhere);
}

TEST(FakeTaskQueueTest, KeepsTasksAndTheirDelaysUntilRun) {
  FakeTaskQueue queue;
  int ran = 0;
  queue.postAfter(milliseconds(2000), [&] { ++ran; });
  queue.post([&] { ++ran; });
  // Delays are listed in posting order, with an undelayed post as zero; runAll then runs both
  // tasks without waiting for either delay.
  EXPECT_EQ(queue.delays(), (std::vector<milliseconds>{milliseconds(2000), milliseconds(0)}));
  EXPECT_EQ(queue.runAll(), 2u);
  EXPECT_EQ(ran, 2);
}

TEST(NotificationBusTest, DeliversByNameDirectOrThroughAQueueAndStopsAfterRemoval) {
  InProcessNotificationBus bus;
  FakeClock clock;
  MainQueue queue(clock);
  int direct = 0, queued = 0, other = 0;
  const auto a = bus.addObserver(kUserDictionaryChanged, nullptr, [&] { ++direct; });
  bus.addObserver(kUserDictionaryChanged, &queue, [&] { ++queued; });
  bus.addObserver("SomethingElse", nullptr, [&] { ++other; });

  bus.post(kUserDictionaryChanged);
  EXPECT_EQ(direct, 1);
  // The post has only placed this observer on the queue; it runs when the queue is pumped.
  EXPECT_EQ(queued, 0);
  queue.runDue();
  EXPECT_EQ(queued, 1);

  bus.removeObserver(a);
  // The second post reaches only the queued observer, so direct stays at 1 while queued rises to
  // 2.
  bus.post(kUserDictionaryChanged);
  queue.runDue();
  EXPECT_EQ(direct, 1);
  EXPECT_EQ(queued, 2);
  EXPECT_EQ(other, 0);
}

}  // namespace
}  // namespace platform
