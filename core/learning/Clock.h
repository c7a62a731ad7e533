// The time source of the learning stores: the current UTC instant and the local
// zone's offset at an instant (for "today" and local-time fields). Tests use ManualClock.
#pragma once

#include <cstdint>

#include "core/learning/Timestamp.h"

namespace vastrel {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Timestamp UtcNow() const = 0;
  virtual int32_t LocalOffsetMinutes(Timestamp at) const = 0;

  // The current local wall-clock time, as ticks of the local calendar.
  Timestamp LocalNow() const {
    const Timestamp now = UtcNow();
    return {now.Ticks + LocalOffsetMinutes(now) * 60LL * Timestamp::TicksPerSecond};
  }
  // "yyyy-MM-dd" of the current local date.
  std::string Today() const;

  // The machine's clock and zone; lives for the process.
  static const Clock& System();
};

class ManualClock final : public Clock {
 public:
  explicit ManualClock(Timestamp now = Timestamp::FromCivil(2025, 1, 31, 8, 15, 42), int32_t offsetMinutes = 540)
      : now_(now), offset_(offsetMinutes) {}
  Timestamp UtcNow() const override { return now_; }
  int32_t LocalOffsetMinutes(Timestamp) const override { return offset_; }
  void Set(Timestamp now) { now_ = now; }
  void Advance(int64_t ticks) { now_.Ticks += ticks; }
  void AdvanceSeconds(int64_t seconds) { Advance(seconds * Timestamp::TicksPerSecond); }
  void SetOffset(int32_t minutes) { offset_ = minutes; }

 private:
  Timestamp now_;
  int32_t offset_;
};

}  // namespace vastrel
