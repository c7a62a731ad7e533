// The five process-wide callback slots the host registers, and the string ownership rules
// of the C interface (core strings out with malloc, host replies taken back with free).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/include/vastrel.h"

namespace vastrel {

class HostCallbacks final {
 public:
  HostCallbacks() = delete;

  // Slots are atomic: sessions read them on the interface thread and learning batches on a
  // worker thread while the host may register again.
  static void SetConversion(vastrel_convert_callback convert, vastrel_candidates_callback candidates,
                            vastrel_is_word_callback isWord);
  static void SetLearn(vastrel_learn_callback learn);
  static void SetRegister(vastrel_register_auto_word_callback registerWord);

  static vastrel_convert_callback Convert();
  static vastrel_candidates_callback Candidates();
  static vastrel_is_word_callback IsWord();
  // How many times the is-word slot was registered: answers kept from the callback hold
  // while this stays the same (a host whose word list changed registers again).
  static uint64_t IsWordRegistrations();
  static vastrel_learn_callback Learn();
  static vastrel_register_auto_word_callback Register();

  // A malloc'ed NUL-terminated UTF-8 copy (lone surrogates become U+FFFD); null when out of memory.
  static char* ToUtf8(std::u16string_view text);
  // Decodes a host reply and always frees it; nothing for null.
  static std::optional<std::u16string> TakeUtf8(char* reply);
  // Decodes a string the host passed in; nothing for null.
  static std::optional<std::u16string> FromUtf8(const char* text);

  // Lines of a host reply: split at line feeds, one carriage return before each line feed
  // removed (so a CR LF reply never puts "\r" into the client), empty lines dropped.
  static std::vector<std::u16string> SplitLines(std::u16string_view reply);
};

// Candidate texts for a reading from the candidates callback; empty without one.
std::vector<std::u16string> MoreCandidates(std::u16string_view reading);

// Asks the register callback to add a word (kind 0 word with reading, 1 English, 2 Japanese).
// Returns 1 registered, 2 already present, 0 later (also without a callback): the values
// of the automatic dictionary's register result.
int RegisterAutoWord(int kind, std::u16string_view reading, std::u16string_view word);

}  // namespace vastrel
