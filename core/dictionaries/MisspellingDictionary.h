// Finds common misspellings of katakana words in a kana reading, for the did-you-mean hint.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/composition/WordList.h"
#include "core/support/FlatU16Table.h"
#include "core/dictionaries/DictionaryText.h"

namespace vastrel {

struct Misspelling {
  int Start = 0;   // UTF-16 offset into the reading given to Find
  int Length = 0;
  std::u16string Wrong;
  std::u16string Right;

  bool operator==(const Misspelling&) const = default;
  std::string ToString() const;
};

class MisspellingDictionary final {
 public:
  static constexpr size_t FuzzyMinimumLength = 5;
  static constexpr size_t MaxWindow = 20;
  static constexpr size_t MinWindow = 4;

  MisspellingDictionary() = default;
  MisspellingDictionary(MisspellingDictionary&&) = default;
  MisspellingDictionary& operator=(MisspellingDictionary&&) = default;
  MisspellingDictionary(const MisspellingDictionary&) = delete;
  MisspellingDictionary& operator=(const MisspellingDictionary&) = delete;

  // The packaged "misspellings.txt", then the user's file of that name when given.
  static MisspellingDictionary Load(const std::optional<std::filesystem::path>& userDirectory,
                                    const PackagedReader& packaged = DefaultPackagedReader());

  // Lines "wrong<TAB>right" or "right" alone, in either kana.
  void AddText(std::u16string_view text);
  void Add(std::u16string_view wrong, std::u16string_view right);
  void AddRight(std::u16string_view right);

  // What a search learned about a reading, so that the search over the next reading, which
  // mostly shares its beginning (the composition grew or lost a key), reads only what changed.
  // Belongs to one dictionary; a fresh one knows nothing.
  struct Progress {
    std::u16string Reading;  // in katakana
    // The listed wrong spellings found, as (index, first position), for every start below
    // WrongScanned; every start below it had all its lengths looked up.
    std::vector<std::pair<size_t, size_t>> Wrong;
    size_t WrongScanned = 0;
    // No window starting below this can match, however the reading goes on.
    size_t FuzzyClear = 0;
  };

  // Listed wrong spellings first (the longest found wins), else the leftmost, longest
  // window that differs from a long correct form only in marks, small kana, ッ or ー.
  // With `progress`, the same answer, reusing what the last search over it learned.
  std::optional<Misspelling> Find(std::u16string_view reading, Progress* progress = nullptr) const;
  bool IsInsideRight(std::u16string_view text, size_t start, size_t length) const;

  static std::u16string Shape(std::u16string_view katakana);
  // Shape of one UTF-16 unit (a lone surrogate half stays as it is).
  static std::u16string UnitShape(char16_t unit);
  static std::u16string ToKatakana(std::u16string_view text);
  int Count() const { return static_cast<int>(wrong_.size() + right_.size()); }

 private:
  // Insertion order decides ties between equally long wrong spellings.
  std::vector<std::pair<std::u16string, std::u16string>> wrong_;
  FlatU16Map<size_t> wrongIndex_;
  // The distinct lengths of the wrong spellings, ascending: a reading is searched by looking
  // up its substrings of these lengths.
  std::vector<size_t> wrongLengths_;
  size_t longestRight_ = 0;
  FlatU16Set right_;
  std::vector<std::u16string> rightList_;
  FlatU16Map<std::vector<std::u16string>> rightByShape_;
  // Which lengths occur among the correct spellings and their shapes: most windows of a
  // reading have none of them and need no hash lookup.
  uint64_t rightLengths_ = 0;
  uint64_t shapeLengths_ = 0;
};

}  // namespace vastrel
