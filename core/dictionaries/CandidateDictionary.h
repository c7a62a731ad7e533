// Conversion candidates the engine does not offer by itself: homophones, symbols by
// name, Latin-letter words and emoji, each table keyed by reading.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/composition/WordList.h"
#include "core/dictionaries/DictionaryText.h"

namespace vastrel {

class CandidateDictionary final {
 public:
  using Table = U16Map<std::vector<std::u16string>>;

  CandidateDictionary() = default;
  CandidateDictionary(CandidateDictionary&&) = default;
  CandidateDictionary& operator=(CandidateDictionary&&) = default;
  CandidateDictionary(const CandidateDictionary&) = delete;
  CandidateDictionary& operator=(const CandidateDictionary&) = delete;

  // The packaged lists, then the user's "emoji.txt" and "candidates.txt" from
  // `userDirectory` when given. A missing packaged list throws; a bad user file is a warning.
  static CandidateDictionary Load(const std::optional<std::filesystem::path>& userDirectory,
                                  const PackagedReader& packaged = DefaultPackagedReader());

  // Space list: "reading candidate candidate …", '#' starts a comment anywhere.
  void AddText(std::u16string_view text);
  // Tab list: "reading<TAB>candidate<TAB>…", only a leading '#' starts a comment.
  void AddTabText(std::u16string_view text);
  void Add(std::u16string_view reading, std::span<const std::u16string> words);
  static void Add(Table& entries, std::u16string_view reading, std::span<const std::u16string> words);

  // The words then the emoji, each table with its own ending split, repeats dropped.
  std::vector<std::u16string> Lookup(std::u16string_view reading) const;
  std::vector<std::u16string> LookupWords(std::u16string_view reading) const { return Lookup(entries_, reading); }
  std::vector<std::u16string> LookupEmoji(std::u16string_view reading) const { return Lookup(emoji_, reading); }
  // A listed reading, or one followed by one of the endings, with the ending carried over.
  static std::vector<std::u16string> Lookup(const Table& entries, std::u16string_view reading);

  bool Contains(std::u16string_view reading) const;
  int Count() const;

  static bool IsEnding(std::u16string_view rest);

 private:
  Table entries_;
  Table emoji_;
};

}  // namespace vastrel
