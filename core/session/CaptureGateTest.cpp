#include "core/session/CaptureGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vastrel {
namespace {

KeyEvent Key(int vk, int64_t time = 0) { return KeyEvent(vk, vk, false, false, false, time); }

class CaptureGateTest : public ::testing::Test {
 protected:
  int signals = 0;
  CaptureGate gate{[this] { ++signals; }};
  static bool Starts(const KeyEvent& e) { return e.Vk >= 'A' && e.Vk <= 'Z'; }
};

TEST_F(CaptureGateTest, OpenGateLeavesKeysThatStartNothing) {
  EXPECT_FALSE(gate.OnKey(Key(37), Starts));
  EXPECT_FALSE(gate.IsCaptured());
  CapturedInput input;
  EXPECT_FALSE(gate.TryDequeue(input));
  EXPECT_EQ(signals, 0);
  EXPECT_FALSE(gate.OnMouseButton({513, 1, 2, 0}));
  EXPECT_EQ(signals, 0);
}

TEST_F(CaptureGateTest, StartingKeyCapturesEverythingAfterItInOrder) {
  int asked = 0;
  auto counting = [&](const KeyEvent& e) {
    ++asked;
    return Starts(e);
  };
  EXPECT_TRUE(gate.OnKey(Key('K'), counting));
  EXPECT_TRUE(gate.IsCaptured());
  EXPECT_TRUE(gate.OnKey(Key(37), counting));  // would not start one, queued all the same
  EXPECT_TRUE(gate.OnMouseButton({513, 4, 5, 6}));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(signals, 3);

  CapturedInput input;
  ASSERT_TRUE(gate.TryDequeue(input));
  EXPECT_EQ(input, (CapturedInput{Key('K'), std::nullopt}));
  EXPECT_FALSE(gate.TryRelease());
  EXPECT_TRUE(gate.IsCaptured());
  ASSERT_TRUE(gate.TryDequeue(input));
  EXPECT_EQ(input, (CapturedInput{Key(37), std::nullopt}));
  ASSERT_TRUE(gate.TryDequeue(input));
  EXPECT_EQ(input, (CapturedInput{std::nullopt, MouseButtonEvent{513, 4, 5, 6}}));
  EXPECT_FALSE(gate.TryDequeue(input));
  EXPECT_TRUE(gate.TryRelease());
  EXPECT_FALSE(gate.IsCaptured());
  EXPECT_FALSE(gate.OnKey(Key(37), Starts));
}

TEST_F(CaptureGateTest, CaptureWithoutAKeyAndRelease) {
  gate.Capture();
  EXPECT_TRUE(gate.OnKey(Key(37), Starts));
  CapturedInput input;
  ASSERT_TRUE(gate.TryDequeue(input));
  EXPECT_TRUE(gate.TryRelease());

  gate.Capture();
  EXPECT_TRUE(gate.TryRelease());
  EXPECT_FALSE(gate.IsCaptured());
  EXPECT_EQ(signals, 1);  // Capture itself signals nothing
}

TEST_F(CaptureGateTest, AbortReturnsTheQueueOldestFirstAndOpensTheGate) {
  for (int vk : {'A', 'B', 'C'}) gate.OnKey(Key(vk), Starts);
  const auto drained = gate.Abort();
  ASSERT_EQ(drained.size(), 3u);
  EXPECT_EQ(drained[0].Key->Vk, 'A');
  EXPECT_EQ(drained[2].Key->Vk, 'C');
  EXPECT_FALSE(gate.IsCaptured());
  CapturedInput input;
  EXPECT_FALSE(gate.TryDequeue(input));
  EXPECT_TRUE(gate.Abort().empty());
}

// A producer thread offers keys while a consumer drains the way the controller's pump
// does, releasing whenever its composition is over. Every key must end up either handled
// by the producer (the gate was open and it started nothing) or drained, in typing order.
TEST(CaptureGateConcurrencyTest, NoKeyIsLostOrReorderedUnderConcurrentRelease) {
  constexpr int Count = 20000;
  std::atomic<int> pending{0};
  CaptureGate gate{[&] { pending.fetch_add(1, std::memory_order_relaxed); }};
  std::vector<int64_t> passed;
  std::vector<int64_t> drained;
  std::atomic<bool> done{false};

  std::thread consumer([&] {
    // Every fourth key ends the composition, so the consumer releases often.
    auto drain = [&] {
      CapturedInput input;
      bool ended = false;
      while (gate.TryDequeue(input)) {
        drained.push_back(input.Key->TimeMs);
        ended = input.Key->TimeMs % 4 == 3;
      }
      return ended;
    };
    for (;;) {
      // Read before draining: once the producer is done, no key can arrive after this drain.
      const bool finished = done.load();
      if (drain() || finished) {
        while (!gate.TryRelease()) drain();
      }
      if (finished) break;
    }
  });

  for (int i = 0; i < Count; ++i) {
    const KeyEvent e = Key(i % 2 == 0 ? 'A' : 37, i);
    if (!gate.OnKey(e, [](const KeyEvent& k) { return k.Vk == 'A'; })) passed.push_back(i);
  }
  done = true;
  consumer.join();

  EXPECT_EQ(passed.size() + drained.size(), static_cast<size_t>(Count));
  EXPECT_TRUE(std::is_sorted(drained.begin(), drained.end()));
  EXPECT_TRUE(std::adjacent_find(drained.begin(), drained.end()) == drained.end());
  for (int64_t p : passed) EXPECT_EQ(p % 2, 1) << p;  // only non-starting keys can pass
  EXPECT_EQ(pending.load(), static_cast<int>(drained.size()));
}

}  // namespace
}  // namespace vastrel
