// A word that automatic registration hands to the host, its kind, and the host's answer.
#pragma once

#include <cstdint>
#include <string>

namespace vastrel {

// Stored and exchanged as its number.
enum class AutoWordKind : int32_t { Word = 0, English = 1, Japanese = 2 };

enum class AutoRegisterResult : int32_t { Later = 0, Registered = 1, AlreadyPresent = 2 };

struct AutoWord {
  AutoWordKind Kind = AutoWordKind::Word;
  std::u16string Reading;  // equals Word for English and Japanese words
  std::u16string Word;
  bool operator==(const AutoWord&) const = default;
};

inline const char16_t* AutoWordKindName(AutoWordKind kind) {
  switch (kind) {
    case AutoWordKind::Word: return u"Word";
    case AutoWordKind::English: return u"English";
    case AutoWordKind::Japanese: return u"Japanese";
  }
  return u"Japanese";
}

}  // namespace vastrel
