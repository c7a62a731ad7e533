#include "core/session/CallbackWordChecker.h"

#include <cstdlib>
#include <memory>

#include "core/session/HostCallbacks.h"

namespace vastrel {

bool CallbackWordChecker::IsAvailable() const { return HostCallbacks::IsWord() != nullptr; }

bool CallbackWordChecker::IsWord(std::u16string_view lower) const {
  const auto callback = HostCallbacks::IsWord();
  if (callback == nullptr || lower.size() < 2) return false;
  const std::unique_ptr<char, decltype(&std::free)> word(HostCallbacks::ToUtf8(lower), &std::free);
  return word && callback(word.get()) != 0;
}

}  // namespace vastrel
