// One edit the host applies at the caret: delete some units before it, then insert text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vastrel {

struct TextEdit final {
  // UTF-16 units to delete immediately before the caret; 0 for a plain insertion.
  int32_t DeleteBefore = 0;
  // May be empty (a pure deletion).
  std::u16string Text;
  // What the core believes the deleted units are; absent when it does not know.
  std::optional<std::u16string> Expect;

  bool operator==(const TextEdit&) const = default;
};

}  // namespace vastrel
