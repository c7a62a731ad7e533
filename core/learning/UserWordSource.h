// The user dictionary as the learning side sees it: (reading, word) pairs. The user
// dictionary implements these seams; tests use small fakes.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace vastrel {

struct UserWordPair {
  std::u16string Reading;
  std::u16string Word;
  bool operator==(const UserWordPair&) const = default;
};

// The user's own words (those of "userdict.txt", not built-in or imported ones), in file order.
class IUserWordSource {
 public:
  virtual ~IUserWordSource() = default;
  virtual std::vector<UserWordPair> OwnWords() const = 0;
};

// Reading and extending a "userdict.txt" file by path, for the predecessor import.
class IUserDictionaryFiles {
 public:
  virtual ~IUserDictionaryFiles() = default;
  // The words of the file, loaded without built-in phrases and without an import folder;
  // a missing file gives none.
  virtual std::vector<UserWordPair> Words(const std::filesystem::path& file) = 0;
  // Adds each acceptable pair that is not yet present (creating the file when missing)
  // and returns how many were added; keeps the file's other lines.
  virtual int AddRange(const std::filesystem::path& file, std::span<const UserWordPair> words) = 0;
};

}  // namespace vastrel
