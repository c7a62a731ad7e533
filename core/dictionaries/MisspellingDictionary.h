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

  // Listed wrong spellings first (the longest found wins), else the leftmost, longest
  // window that differs from a long correct form only in marks, small kana, ッ or ー.
  std::optional<Misspelling> Find(std::u16string_view reading) const;
  bool IsInsideRight(std::u16string_view text, size_t start, size_t length) const;

  static std::u16string Shape(std::u16string_view katakana);
  static std::u16string ToKatakana(std::u16string_view text);
  int Count() const { return static_cast<int>(wrong_.size() + right_.size()); }

 private:
  // Insertion order decides ties between equally long wrong spellings.
  std::vector<std::pair<std::u16string, std::u16string>> wrong_;
  U16Map<size_t> wrongIndex_;
  U16Set right_;
  std::vector<std::u16string> rightList_;
  U16Map<std::vector<std::u16string>> rightByShape_;
  // Which lengths occur among the correct spellings and their shapes: most windows of a
  // reading have none of them and need no hash lookup.
  uint64_t rightLengths_ = 0;
  uint64_t shapeLengths_ = 0;
};

}  // namespace vastrel
