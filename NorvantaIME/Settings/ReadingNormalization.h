// Turning the readings users and other input methods give (romaji, katakana, half-width
// katakana, stray blanks) into the hiragana readings the user dictionary keeps.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace norvanta {

// One word taken from an import file: the reading already normalised, the word trimmed.
struct ImportedWord {
  std::u16string reading;
  std::u16string word;
  bool operator==(const ImportedWord&) const = default;
};

struct ImportedWordHash {
  size_t operator()(const ImportedWord& w) const;
};

// The failure of an import reader. Only `invalidFormat` carries a message (the reader's own).
class ImportError final : public std::exception {
 public:
  enum class Kind { invalidFormat, notFound, permissionDenied };

  static ImportError invalidFormat(std::u16string message) { return ImportError(Kind::invalidFormat, std::move(message)); }
  static ImportError notFound() { return ImportError(Kind::notFound, {}); }
  static ImportError permissionDenied() { return ImportError(Kind::permissionDenied, {}); }

  Kind kind() const { return kind_; }
  const std::u16string& message() const { return message_; }
  const char* what() const noexcept override { return utf8_.c_str(); }

  friend bool operator==(const ImportError& a, const ImportError& b) {
    return a.kind_ == b.kind_ && (a.kind_ != Kind::invalidFormat || a.message_ == b.message_);
  }

 private:
  ImportError(Kind kind, std::u16string message);
  Kind kind_;
  std::u16string message_;
  std::string utf8_;
};

// The romaji table: lower-case keys of 1 to 4 ASCII letters to one or two hiragana; built once.
const std::unordered_map<std::string, std::u16string>& romajiTable();
std::unordered_map<std::string, std::u16string> makeRomajiTable();

// The kana and the letter count of the longest table key that starts at `position`.
std::optional<std::pair<std::u16string, size_t>> longestRomajiMatch(std::u32string_view scalars, size_t position);

// A lower-case text with its romaji turned into hiragana; nothing when some letters are not
// romaji. Anything that is not an ASCII letter is kept ("-" becomes "ー"); the empty text stays empty.
std::optional<std::u16string> romajiToHiragana(std::u16string_view text);
// Katakana (U+30A1-U+30F6, ヽ, ヾ) moved to hiragana; ー, ・ and half-width forms stay.
std::u16string katakanaToHiragana(std::u16string_view text);

bool containsASCII(std::u16string_view text);
bool containsHalfwidthKatakana(std::u16string_view text);
bool containsASCIILetter(std::u16string_view text);
// Hiragana letters, ゝ, ゞ, ・, ー and ASCII digits only (true for the empty text).
bool isHiraganaReading(std::u16string_view text);

// A hiragana reading of at least 2 characters, or nothing.
std::optional<std::u16string> normalizeReading(std::u16string_view text);

// The word trimmed and the reading normalised; nothing for an empty word, a word with a tab or
// a line break, or a reading that does not normalise.
std::optional<ImportedWord> makeImportedWord(std::u16string_view reading, std::u16string_view word);

struct NewImportedWords {
  std::vector<ImportedWord> words;  // in their order
  int duplicates = 0;               // left out: already in the dictionary or earlier in the list
};
NewImportedWords newImportedWords(const std::vector<ImportedWord>& words,
                                  const std::vector<std::pair<std::u16string, std::u16string>>& existing);

// Tab and every Unicode space separator: what the settings trim (line breaks are not blanks).
bool isBlankScalar(char32_t c);
std::u16string trimmedOfBlanks(std::u16string_view text);
// Line feed, vertical tab, form feed, carriage return, U+0085, U+2028, U+2029.
bool isLineBreakScalar(char32_t c);

}  // namespace norvanta
