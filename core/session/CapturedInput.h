// One input the capture gate queued: a key or a mouse button, exactly one of the two.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>

#include "core/session/KeyEvent.h"
#include "core/session/MouseButtonEvent.h"

namespace vastrel {

struct CapturedInput final {
  std::optional<KeyEvent> Key;
  std::optional<MouseButtonEvent> Mouse;

  bool operator==(const CapturedInput&) const = default;
};

}  // namespace vastrel

template <>
struct std::hash<vastrel::CapturedInput> {
  size_t operator()(const vastrel::CapturedInput& c) const noexcept {
    const size_t k = c.Key ? std::hash<vastrel::KeyEvent>{}(*c.Key) : 0x51ed27;
    const size_t m = c.Mouse ? std::hash<vastrel::MouseButtonEvent>{}(*c.Mouse) : 0x2545f4;
    return k ^ (m * 0x9e3779b97f4a7c15ULL);
  }
};
