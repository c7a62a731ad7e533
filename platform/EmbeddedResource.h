// A read-only resource packaged into a binary at build time, found by name.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace platform {

struct EmbeddedResourceEntry {
  const char* name;
  const char* begin;
  const char* end;

  std::string_view bytes() const { return {begin, static_cast<size_t>(end - begin)}; }
};

inline std::optional<std::string_view> FindEmbeddedResource(std::span<const EmbeddedResourceEntry> registry,
                                                            std::string_view name) {
  for (const auto& entry : registry) {
    if (name == entry.name) return entry.bytes();
  }
  return std::nullopt;
}

}  // namespace platform
