// One registered word of the user dictionary: the reading and the text to offer for it.
#pragma once

#include <functional>
#include <string>

#include "core/support/Utf.h"

namespace vastrel {

struct UserWord {
  std::u16string Reading;
  std::u16string Word;

  bool operator==(const UserWord&) const = default;
  std::string ToString() const { return "UserWord { Reading = " + ToUtf8(Reading) + ", Word = " + ToUtf8(Word) + " }"; }
};

}  // namespace vastrel

template <>
struct std::hash<vastrel::UserWord> {
  size_t operator()(const vastrel::UserWord& w) const noexcept {
    size_t a = std::hash<std::u16string>{}(w.Reading);
    size_t b = std::hash<std::u16string>{}(w.Word);
    return a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
  }
};
