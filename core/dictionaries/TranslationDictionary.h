// English words for Japanese words: translation candidates and short English glosses.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/composition/WordList.h"
#include "core/dictionaries/DictionaryText.h"

namespace vastrel {

class TranslationDictionary final {
 public:
  static constexpr size_t MaxCandidates = 5;
  static constexpr size_t MaxGlossWords = 4;

  struct Sense {
    std::u16string PartOfSpeech;  // "n", "na", "i", "v", "adv"; others are kept but never offered
    std::vector<std::u16string> Words;
  };

  TranslationDictionary() = default;
  TranslationDictionary(TranslationDictionary&&) = default;
  TranslationDictionary& operator=(TranslationDictionary&&) = default;
  TranslationDictionary(const TranslationDictionary&) = delete;
  TranslationDictionary& operator=(const TranslationDictionary&) = delete;

  // Lines "surface<TAB>part of speech<TAB>word,word,…".
  static TranslationDictionary Parse(std::u16string_view text);
  // Parse of the packaged "translations.txt"; throws when it is missing.
  static TranslationDictionary Load(const PackagedReader& packaged = DefaultPackagedReader());
  // The packaged table, parsed once per process on first use and shared by every session. Thread-safe.
  static std::shared_ptr<const TranslationDictionary> Shared();

  // At most five English candidates for a clause, tried by its text, then by its reading.
  std::vector<std::u16string> Lookup(std::u16string_view text, std::u16string_view reading) const;
  // At most four English words joined by ", ", or nullopt.
  std::optional<std::u16string> Meaning(std::u16string_view text) const;

  static bool IsKanji(char16_t c) {
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || c == 0x3005;
  }
  static bool IsEnding(std::u16string_view rest);
  int Count() const { return static_cast<int>(entries_.size()); }

 private:
  std::optional<std::vector<std::u16string>> LookupKey(std::u16string_view key) const;

  U16Map<std::vector<Sense>> entries_;
  size_t maxLength_ = 0;
};

}  // namespace vastrel
