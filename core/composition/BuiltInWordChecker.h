// An English word check over the packaged list of common English words, used when the
// host supplies no spell checker.
#pragma once

#include <memory>
#include <string_view>

#include "core/composition/IWordChecker.h"
#include "core/support/FlatU16Table.h"

namespace vastrel {

class BuiltInWordChecker final : public IWordChecker {
 public:
  // The process-wide checker over the packaged "english-words.txt", built once on first
  // use; a failed first build is not retried, every later call fails the same way.
  static const BuiltInWordChecker& Shared();
  // The same checker as a detector's SpellChecker: a handle that owns nothing, since the
  // checker lives for the whole process.
  static std::shared_ptr<const IWordChecker> SharedHandle();

  // One word per line; lines are trimmed, empty lines and "#" lines skipped.
  explicit BuiltInWordChecker(std::u16string_view text);
  BuiltInWordChecker(const BuiltInWordChecker&) = delete;
  BuiltInWordChecker& operator=(const BuiltInWordChecker&) = delete;

  bool IsAvailable() const override { return !words_.empty(); }
  // Exact, case-sensitive: the caller passes the word in lower case. Any view works, so
  // slices of the input are tested without copying.
  bool IsWord(std::u16string_view lower) const override { return words_.Contains(lower); }
  bool AnswersEverySlice() const override { return true; }
  size_t Count() const { return words_.size(); }

 private:
  FlatU16Set words_;
};

}  // namespace vastrel
