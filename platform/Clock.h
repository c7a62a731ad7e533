// The time source every timer and cache asks, so tests can move time by hand.
#pragma once

#include <atomic>
#include <chrono>

namespace platform {

class Clock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Duration = std::chrono::steady_clock::duration;
  virtual ~Clock() = default;
  virtual TimePoint now() const = 0;
};

// The machine's monotonic clock.
class SystemClock final : public Clock {
 public:
  TimePoint now() const override { return std::chrono::steady_clock::now(); }
};

// A clock that stands still until a test advances it; safe to read from any thread.
class FakeClock final : public Clock {
 public:
  TimePoint now() const override { return TimePoint(Duration(ticks_.load())); }
  void advance(Duration by) { ticks_ += by.count(); }
  void advanceSeconds(double seconds) {
    advance(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds)));
  }

 private:
  // Starts well after the epoch so "the distant past" stays before every reading.
  std::atomic<Duration::rep> ticks_{std::chrono::duration_cast<Duration>(std::chrono::hours(24 * 365)).count()};
};

// The clock the application's singletons use.
Clock& systemClock();

}  // namespace platform
