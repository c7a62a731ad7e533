// Puts the spaces back into English phrases typed joined (thankyou -> thank you).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/composition/WordList.h"
#include "core/dictionaries/DictionaryText.h"
#include "core/support/FlatU16Table.h"

namespace vastrel {

class EnglishPhraseSpacing final {
 public:
  // Joined phrase, lower-cased (ASCII), to the lengths of its words.
  using Table = FlatU16Map<std::vector<size_t>>;

  EnglishPhraseSpacing() = delete;

  // The packaged "english-phrases.txt"; throws when it is missing.
  static Table Load(const PackagedReader& packaged = DefaultPackagedReader());
  // Lines "joined<TAB>spaced words"; a line whose words do not join to the key is skipped.
  static Table Parse(std::u16string_view text);
  // The process-wide table, built on first use from any thread and never changed.
  static const Table& Boundaries();

  static bool IsPhrase(std::u16string_view token) { return IsPhrase(token, Boundaries()); }
  static std::u16string Format(std::u16string_view text) { return Format(text, Boundaries()); }
  static bool IsPhrase(std::u16string_view token, const Table& table);
  // Every whole token that is a listed phrase (case ignored) is cut into its words,
  // keeping its own letters and their case; everything else is copied unchanged.
  static std::u16string Format(std::u16string_view text, const Table& table);
  static bool IsTokenCharacter(char16_t c);
};

}  // namespace vastrel
