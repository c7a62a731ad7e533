// The English spell check of the host, reached through the is-word callback.
#pragma once

#include "core/composition/IWordChecker.h"

namespace vastrel {

class CallbackWordChecker final : public IWordChecker {
 public:
  bool IsAvailable() const override;
  // False without asking the host for words shorter than two UTF-16 units.
  bool IsWord(std::u16string_view lower) const override;
};

}  // namespace vastrel
