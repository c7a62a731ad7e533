// The user's registered words ("userdict.txt"), the property lists in the
// "dictionaries" folder and the packaged built-in phrases, merged into one reading index.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/composition/WordList.h"
#include "core/dictionaries/DictionaryText.h"
#include "core/dictionaries/UserWord.h"

namespace vastrel {

class UserDictionary final {
 public:
  static constexpr size_t MinReadingLength = 2;
  static constexpr std::u16string_view Header = u"# Vastrel ユーザー辞書: 1 行に「読み<Tab>単語」";

  struct SplitPart {
    std::u16string Reading;
    std::optional<std::u16string> Word;  // the first word of a registered reading, else none
    bool operator==(const SplitPart&) const = default;
  };

  // `path` null: nothing is read or written. `builtIn`: the packaged "phrases.txt" at the
  // lowest priority. `importDirectory`: the "*.plist" files directly inside it.
  UserDictionary(std::optional<std::filesystem::path> path, bool builtIn,
                 std::optional<std::filesystem::path> importDirectory,
                 const PackagedReader& packaged = DefaultPackagedReader());
  UserDictionary(const UserDictionary&) = delete;
  UserDictionary& operator=(const UserDictionary&) = delete;

  // The words of exactly this reading, in priority order: the user's newest line first,
  // then the property lists, then the built-in phrases. Valid until the next change.
  std::span<const std::u16string> Lookup(std::u16string_view reading) const;
  // The reading cut greedily, longest registered reading first, from the left; nullopt
  // when no registered reading occurs in it.
  std::optional<std::vector<SplitPart>> Split(std::u16string_view kana) const;
  bool IsUserReading(std::u16string_view reading) const;

  // Returns the message to show when the input is refused; nullopt on success.
  std::optional<std::u16string> Add(std::u16string_view reading, std::u16string_view word);
  // Appends the acceptable words that are not there yet; returns how many.
  int AddRange(std::span<const UserWord> words);
  void Remove(const UserWord& word);
  // Rewrites the file: the header, then the user's lines; comments and lines the core
  // does not read are kept where they were.
  void Save();

  int Count() const { return static_cast<int>(words_.size()); }
  const std::vector<UserWord>& Words() const { return words_; }
  int ImportedCount() const { return static_cast<int>(imported_.size()); }
  int Version() const { return version_; }

  // The line rules of "userdict.txt" and "phrases.txt"; nullopt for a line they ignore.
  static std::optional<UserWord> ParseLine(std::u16string_view line);

 private:
  void ReadFile();
  void LoadPropertyLists(const std::filesystem::path& directory);
  void Rebuild();
  void Changed();
  bool Holds(const UserWord& w) const;
  void Append(UserWord w);

  std::optional<std::filesystem::path> path_;
  std::vector<UserWord> words_;
  // The file's own text of each word read from it (nullopt for words added since), so a
  // save writes those lines back exactly as the user wrote them.
  std::vector<std::optional<std::u16string>> wordLines_;
  // Lines of the file that are no entries, each with the number of entries before it.
  std::vector<std::pair<size_t, std::u16string>> keptLines_;
  U16Map<int> pairCounts_;  // "reading<TAB>word" of words_, for duplicate checks in O(1)
  bool copyBeforeSave_ = false;  // the file's bytes were not all read back as they are
  std::vector<UserWord> imported_;
  std::vector<UserWord> builtIn_;
  U16Map<std::vector<std::u16string>> byReading_;
  size_t maxReadingLength_ = 0;
  int version_ = 0;
  U16Set builtInOnly_;
};

}  // namespace vastrel
