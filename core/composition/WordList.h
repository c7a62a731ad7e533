// An in-memory word set the detectors test slices of typed text against:
// exact words, every prefix of every word, and the words by first character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/support/FlatU16Table.h"
#include "core/support/U16Hash.h"

namespace vastrel {

class WordList final {
 public:
  WordList() = default;
  WordList(const WordList&) = delete;
  WordList& operator=(const WordList&) = delete;
  WordList(WordList&&) = default;
  WordList& operator=(WordList&&) = default;

  // Splits at line feeds, drops "#" comments, splits at space, tab, CR and comma,
  // lower-cases invariantly and keeps only pieces made of the letters a to z.
  static void ParseWords(std::u16string_view text, const std::function<void(std::u16string&&)>& sink);
  static std::vector<std::u16string> ParseWords(std::u16string_view text);

  void Add(std::u16string_view word);
  // Text longer than the longest word is answered without hashing it: the detectors ask for
  // slices of the whole composition.
  bool ContainsWord(std::u16string_view text) const {
    return text.size() <= longest_ && words_.Contains(text);
  }
  bool HasPrefix(std::u16string_view text) const {
    return text.size() <= longest_ && prefixes_.Contains(text);
  }
  size_t Longest() const { return longest_; }
  const std::vector<std::u16string>& WordsStartingWith(char16_t first) const;
  // Where the words of at least kLongWord characters stand in WordsStartingWith(first), in
  // order: a search for long words visits these instead of every word of the letter.
  static constexpr size_t kLongWord = 12;
  const std::vector<uint32_t>& LongWordPlaces(char16_t first) const;
  size_t Count() const { return words_.size(); }

 private:
  FlatU16Set words_;
  FlatU16Set prefixes_;
  std::unordered_map<char16_t, std::vector<std::u16string>> byFirst_;
  std::unordered_map<char16_t, std::vector<uint32_t>> longPlacesByFirst_;
  size_t longest_ = 0;
};

}  // namespace vastrel
