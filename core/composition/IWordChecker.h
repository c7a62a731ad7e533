// An English spell checker the detector consults: the host's, or one over a packaged word list.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vastrel {

class IWordChecker {
 public:
  virtual ~IWordChecker() = default;
  // Whether the checker can answer at all.
  virtual bool IsAvailable() const = 0;
  // Whether the lower-case word is a correctly spelled English word.
  virtual bool IsWord(std::u16string_view lower) const = 0;
  // The automatic correction for a misspelled word; no checker here corrects.
  virtual std::optional<std::u16string> AutoCorrection(std::u16string_view lower) const { return std::nullopt; }
};

}  // namespace vastrel
