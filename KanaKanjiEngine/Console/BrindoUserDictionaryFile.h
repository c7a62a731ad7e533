// The console session's own words: a JSON array of {"word", "reading", "hint"?} objects in UTF-8,
// read whole (one bad element or byte fails the file, no partial list) and written atomically.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "KanaKanjiEngine/Console/BrindoSessionSettings.h"

namespace kanakanji {

struct BrindoUserDictionaryItem {
  std::string word;
  std::string reading;  // hiragana or katakana
  std::optional<std::string> hint;
  friend bool operator==(const BrindoUserDictionaryItem&, const BrindoUserDictionaryItem&) = default;
};

struct BrindoUserDictionaryFile {
  // No file: no items. A file that cannot be read, or whose bytes are not such an array (bad
  // JSON or UTF-8, an element missing "word" or "reading", a "hint" that is neither text nor null),
  // gives the session error naming the file and, for bad JSON, the line and column.
  static std::vector<BrindoUserDictionaryItem> read(const std::optional<std::filesystem::path>& file);
  // The items as the file's JSON text ("hint" only when present).
  static std::string encode(const std::vector<BrindoUserDictionaryItem>& items);
  // Replaces the file as a whole or not at all; the error sentence names the file.
  static std::optional<std::string> write(const std::filesystem::path& file,
                                          const std::vector<BrindoUserDictionaryItem>& items);
};

// What read() throws.
class BrindoSessionFailure : public std::runtime_error {
 public:
  explicit BrindoSessionFailure(BrindoSessionError e) : std::runtime_error(e.errorDescription()), error(std::move(e)) {}
  BrindoSessionError error;
};

}  // namespace kanakanji
