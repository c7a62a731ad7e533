// A scored finding of a word detector about a run of typed letters.
#pragma once

#include <cstdint>
#include <string>

namespace vastrel {

class Contribution final {
 public:
  Contribution(std::u16string source, int32_t japanese, int32_t english, std::u16string reason)
      : source_(std::move(source)), japanese_(japanese), english_(english), reason_(std::move(reason)) {}

  // The detector, such as "Romaji", "Typo" or "User".
  const std::u16string& Source() const { return source_; }
  int32_t Japanese() const { return japanese_; }
  int32_t English() const { return english_; }
  // Why, in Japanese.
  const std::u16string& Reason() const { return reason_; }

  // "Typo(JP+3: reason)"; scores of zero are left out.
  std::u16string ToString() const;

  bool operator==(const Contribution&) const = default;

 private:
  std::u16string source_;
  int32_t japanese_;
  int32_t english_;
  std::u16string reason_;
};

}  // namespace vastrel
