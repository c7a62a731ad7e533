#include "core/session/KeyEvent.h"

#include <fmt/format.h>

#include "core/support/Utf.h"

namespace vastrel {

std::u16string KeyEvent::ToString() const {
  return (IsUp ? u"↑" : u"↓") + ToUtf16(fmt::format("{:02X}", static_cast<uint32_t>(Vk)));
}

}  // namespace vastrel

size_t std::hash<vastrel::KeyEvent>::operator()(const vastrel::KeyEvent& e) const noexcept {
  size_t h = std::hash<int64_t>{}(e.TimeMs);
  const auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(std::hash<int32_t>{}(e.Vk));
  mix(std::hash<int32_t>{}(e.Scan));
  mix(static_cast<size_t>(e.Extended) | static_cast<size_t>(e.IsUp) << 1 | static_cast<size_t>(e.Injected) << 2);
  return h;
}
