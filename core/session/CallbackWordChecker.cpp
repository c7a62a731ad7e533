#include "core/session/CallbackWordChecker.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "core/session/HostCallbacks.h"

namespace vastrel {

bool CallbackWordChecker::IsAvailable() const { return HostCallbacks::IsWord() != nullptr; }

uint64_t CallbackWordChecker::AnswerGeneration() const { return HostCallbacks::IsWordRegistrations(); }

bool CallbackWordChecker::IsWord(std::u16string_view lower) const {
  const auto callback = HostCallbacks::IsWord();
  if (callback == nullptr || lower.size() < 2) return false;
  // The detector asks about many short slices of letters per key: those are passed from the
  // stack, as the same bytes the general conversion makes of ASCII.
  if (char ascii[64]; lower.size() < sizeof ascii &&
                      std::all_of(lower.begin(), lower.end(), [](char16_t c) { return c < 0x80; })) {
    std::transform(lower.begin(), lower.end(), ascii, [](char16_t c) { return static_cast<char>(c); });
    ascii[lower.size()] = '\0';
    return callback(ascii) != 0;
  }
  const std::unique_ptr<char, decltype(&std::free)> word(HostCallbacks::ToUtf8(lower), &std::free);
  return word && callback(word.get()) != 0;
}

}  // namespace vastrel
