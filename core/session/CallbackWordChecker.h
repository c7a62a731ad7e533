// The English spell check of the host, reached through the is-word callback.
#pragma once

#include "core/composition/IWordChecker.h"

namespace vastrel {

class CallbackWordChecker final : public IWordChecker {
 public:
  bool IsAvailable() const override;
  // False without asking the host for words shorter than two UTF-16 units.
  bool IsWord(std::u16string_view lower) const override;
  // Each answer is a call into the host, asked many times per key: worth keeping until the
  // host registers its callbacks again (which a host whose word list changed does).
  bool AnswersWorthKeeping() const override { return true; }
  uint64_t AnswerGeneration() const override;
};

}  // namespace vastrel
