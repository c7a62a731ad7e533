// A word the core registers by itself once it has been typed often enough.
#pragma once

#include <string>

namespace norvanta {

// The numbers are the core's.
enum class AutoWordKind : int { word = 0, english = 1, japanese = 2 };

struct AutoWord {
  AutoWordKind kind = AutoWordKind::word;
  std::u16string reading;
  std::u16string word;

  bool operator==(const AutoWord&) const = default;
};

}  // namespace norvanta
