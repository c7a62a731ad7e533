// One key press or release as it travels through the core, identified by its virtual-key code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vastrel {

class KeyEvent final {
 public:
  constexpr KeyEvent(int32_t vk, int32_t scan, bool extended, bool isUp, bool injected, int64_t timeMs)
      : Vk(vk), Scan(scan), Extended(extended), IsUp(isUp), Injected(injected), TimeMs(timeMs) {}

  int32_t Vk;
  // The UTF-16 unit the key produced on this platform, 0 for none.
  int32_t Scan;
  bool Extended;
  bool IsUp;
  bool Injected;
  // Monotonic milliseconds; only differences mean anything.
  int64_t TimeMs;

  constexpr bool IsDown() const { return !IsUp; }
  // "↓41" for a press of A, "↑0D" for a release of Return.
  std::u16string ToString() const;

  bool operator==(const KeyEvent&) const = default;
};

}  // namespace vastrel

template <>
struct std::hash<vastrel::KeyEvent> {
  size_t operator()(const vastrel::KeyEvent& e) const noexcept;
};
