// Reads the word-list files of other input methods into user words (the macOS
// user-dictionary property list, plain and Microsoft IME word lists) and writes
// the Microsoft IME word list.
#pragma once

#include <chrono>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/dictionaries/UserWord.h"

namespace vastrel {

class UserDictionaryFile final {
 public:
  struct ImportResult {
    std::vector<UserWord> Words;  // in file order, repeats kept
    int Skipped = 0;              // entries or lines rejected
    std::string Encoding;         // "UTF-8", "UTF-16", "UTF-16 BE" or "plist"

    bool operator==(const ImportResult&) const = default;
    std::string ToString() const;
  };

  UserDictionaryFile() = delete;

  // Any supported file; throws std::runtime_error with a message for the user.
  static ImportResult Parse(std::string_view bytes);
  static bool IsPlist(std::string_view bytes);
  // An XML property list; document types are skipped and no entity is ever resolved
  // from outside the document.
  static ImportResult ParsePlist(std::string_view bytes);
  // UTF-16 little-endian with a byte-order mark, CR LF lines, a "!" header.
  static std::string Export(std::span<const UserWord> words,
                            std::chrono::system_clock::time_point now = std::chrono::system_clock::now());
  // The text of a word-list file and the name of the encoding it was read in.
  static std::pair<std::u16string, std::string> Decode(std::string_view bytes);

  static std::u16string ToHiragana(std::u16string_view text);
  static bool IsReadingChar(char16_t c);
};

}  // namespace vastrel
