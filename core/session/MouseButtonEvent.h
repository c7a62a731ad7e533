// A mouse button message the capture gate holds for the host; the core interprets none of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace vastrel {

struct MouseButtonEvent final {
  int32_t Message = 0;
  int32_t X = 0;
  int32_t Y = 0;
  uint32_t MouseData = 0;

  bool operator==(const MouseButtonEvent&) const = default;
};

}  // namespace vastrel

template <>
struct std::hash<vastrel::MouseButtonEvent> {
  size_t operator()(const vastrel::MouseButtonEvent& e) const noexcept {
    const uint64_t a = static_cast<uint32_t>(e.Message) | static_cast<uint64_t>(e.MouseData) << 32;
    const uint64_t b = static_cast<uint32_t>(e.X) | static_cast<uint64_t>(static_cast<uint32_t>(e.Y)) << 32;
    return std::hash<uint64_t>{}(a) ^ (std::hash<uint64_t>{}(b) * 0x9e3779b97f4a7c15ULL);
  }
};
