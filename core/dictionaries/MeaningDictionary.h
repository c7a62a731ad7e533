// Short Japanese explanations of conversion candidates, so homophones can be told apart.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/composition/WordList.h"
#include "core/dictionaries/DictionaryText.h"

namespace vastrel {

class MeaningDictionary final {
 public:
  static constexpr size_t MaxSenses = 2;

  struct Sense {
    std::u16string Reading;  // empty: the meaning belongs to every reading of the surface
    std::u16string Meaning;
  };

  MeaningDictionary() = default;
  MeaningDictionary(MeaningDictionary&&) = default;
  MeaningDictionary& operator=(MeaningDictionary&&) = default;
  MeaningDictionary(const MeaningDictionary&) = delete;
  MeaningDictionary& operator=(const MeaningDictionary&) = delete;

  // Lines "surface<TAB>reading<TAB>meaning".
  static MeaningDictionary Parse(std::u16string_view text);
  // Parse of the packaged "meanings.txt"; throws when it is missing.
  static MeaningDictionary Load(const PackagedReader& packaged = DefaultPackagedReader());
  // The packaged table, parsed once per process on first use and shared by every
  // session: it is large, and never changes while the process runs. Thread-safe.
  static std::shared_ptr<const MeaningDictionary> Shared();

  std::optional<std::u16string> Lookup(std::u16string_view text,
                                       std::optional<std::u16string_view> reading) const;
  static std::vector<std::u16string_view> Choose(std::span<const Sense> senses,
                                                 std::optional<std::u16string_view> reading);
  static std::u16string Format(std::span<const std::u16string_view> glosses);

  static bool IsKanji(char16_t c) {
    return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || c == 0x3005;
  }
  static bool IsKatakana(char16_t c) { return c >= 0x30A1 && c <= 0x30F6; }
  int Count() const { return static_cast<int>(entries_.size()); }

 private:
  const std::vector<Sense>* Find(std::u16string_view prefix) const;

  U16Map<std::vector<Sense>> entries_;
  U16Map<std::u16string> stems_;
  size_t maxLength_ = 0;
};

}  // namespace vastrel
