/*
 * Supplies the real clock, turning system time into 100-nanosecond ticks and asking the C library
 * for the zone offset at a given instant.
 */
#include "core/learning/Clock.h"

#include <chrono>
#include <ctime>

namespace vastrel {
namespace {

class SystemClock final : public Clock {
 public:
  Timestamp UtcNow() const override {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return {Timestamp::UnixEpochTicks + std::chrono::duration_cast<std::chrono::nanoseconds>(since).count() / 100};
  }
  int32_t LocalOffsetMinutes(Timestamp at) const override {
    const std::time_t seconds = static_cast<std::time_t>((at.Ticks - Timestamp::UnixEpochTicks) / Timestamp::TicksPerSecond);
    std::tm local{};
    // If the conversion fails, local time is treated as UTC.
    if (localtime_r(&seconds, &local) == nullptr) return 0;
    return static_cast<int32_t>(local.tm_gmtoff / 60);
  }
};

}  // namespace

std::string Clock::Today() const {
  // One reading serves both offset and date, so they describe the same instant.
  const Timestamp now = UtcNow();
  return now.DateAt(LocalOffsetMinutes(now));
}

const Clock& Clock::System() {
  static const SystemClock clock;
  return clock;
}

}  // namespace vastrel
