// An English spell checker the detector consults: the host's, or one over a packaged word list.
#pragma once

#include <cstdint>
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
  // Whether a caller may keep this checker's answers for a while (as the detector does for
  // its session): a checker that is slow to ask says so. Kept answers are dropped
  // whenever `AnswerGeneration` changes.
  virtual bool AnswersWorthKeeping() const { return false; }
  // Changes whenever the answers may have.
  virtual uint64_t AnswerGeneration() const { return 0; }
  // Whether any slice of the input may be asked at the cost of a set lookup (the packaged
  // list's checker): callers then ask every slice instead of leaving it to a later decision.
  virtual bool AnswersEverySlice() const { return false; }
};

}  // namespace vastrel
