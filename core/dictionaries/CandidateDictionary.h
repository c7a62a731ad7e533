// Conversion candidates the engine does not offer by itself: homophones, symbols by
// name, Latin-letter words and emoji, each table keyed by reading.
#pragma once

#include <filesystem>
#include <memory>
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
  struct Tables {
    Table Words;
    Table Emoji;
  };

  // The packaged lists are the same for every session, so their tables are built once
  // per process and shared; each dictionary keeps only what is added on top of them.
  CandidateDictionary() : CandidateDictionary(std::make_shared<const Tables>()) {}
  explicit CandidateDictionary(std::shared_ptr<const Tables> packaged) : base_(std::move(packaged)) {}
  CandidateDictionary(CandidateDictionary&&) = default;
  CandidateDictionary& operator=(CandidateDictionary&&) = default;
  CandidateDictionary(const CandidateDictionary&) = delete;
  CandidateDictionary& operator=(const CandidateDictionary&) = delete;

  // The packaged lists, then the user's "emoji.txt" and "candidates.txt" from
  // `userDirectory` when given. A missing packaged list throws; a bad user file is a warning.
  static CandidateDictionary Load(const std::optional<std::filesystem::path>& userDirectory);
  static CandidateDictionary Load(const std::optional<std::filesystem::path>& userDirectory,
                                  const PackagedReader& packaged);
  // The tables of the five packaged lists, in their loading order.
  static std::shared_ptr<const Tables> BuildPackaged(const PackagedReader& packaged);
  // The same from the built-in lists, once per process (thread-safe).
  static std::shared_ptr<const Tables> SharedPackaged();

  // Space list: "reading candidate candidate …", '#' starts a comment anywhere.
  void AddText(std::u16string_view text);
  // Tab list: "reading<TAB>candidate<TAB>…", only a leading '#' starts a comment.
  void AddTabText(std::u16string_view text);
  void Add(std::u16string_view reading, std::span<const std::u16string> words);
  static void Add(Table& entries, std::u16string_view reading, std::span<const std::u16string> words);
  static void AddText(Table& entries, std::u16string_view text);
  static void AddTabText(Table& entries, std::u16string_view text);

  // The words then the emoji, each table with its own ending split, repeats dropped.
  std::vector<std::u16string> Lookup(std::u16string_view reading) const;
  std::vector<std::u16string> LookupWords(std::u16string_view reading) const {
    return Lookup(base_->Words, own_.Words, reading);
  }
  std::vector<std::u16string> LookupEmoji(std::u16string_view reading) const {
    return Lookup(base_->Emoji, own_.Emoji, reading);
  }
  // A listed reading, or one followed by one of the endings, with the ending carried over.
  static std::vector<std::u16string> Lookup(const Table& entries, std::u16string_view reading);

  bool Contains(std::u16string_view reading) const;
  int Count() const;

  static bool IsEnding(std::u16string_view rest);

 private:
  // One table seen as the packaged list of each reading followed by the additions.
  static std::vector<std::u16string> Lookup(const Table& base, const Table& own, std::u16string_view reading);
  // Appends the words neither the packaged nor the own list of the reading holds.
  static void AddOver(const Table& base, Table& own, std::u16string_view reading,
                      std::span<const std::u16string> words);

  std::shared_ptr<const Tables> base_;
  Tables own_;
};

}  // namespace vastrel
