// Reading word files that other input methods export: macOS property-list exports and word-list
// text (Microsoft IME, ATOK, Google Japanese Input, hand-made TSV/CSV). Every file is untrusted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "NorvantaIME/Settings/ReadingNormalization.h"

namespace norvanta {

enum class ImportFileFormat { plistExport, microsoftIME, atok, plainText };

// The label the import preview shows for a format.
std::u16string_view label(ImportFileFormat format);

struct ParsedImportFile {
  std::vector<ImportedWord> words;  // in file order, without repeats
  int skipped = 0;                  // unusable lines or elements plus pairs the normalisation refused
  ImportFileFormat format = ImportFileFormat::plainText;
  std::u16string encoding;          // "plist", "UTF-16", "UTF-16 BE", "UTF-8", "Shift_JIS" or "EUC-JP"
  bool operator==(const ParsedImportFile&) const = default;
};

using ReadingWordPairs = std::vector<std::pair<std::u16string, std::u16string>>;

// What an import reads at most: larger files and longer lists are refused as damaged, so a
// hostile file can neither exhaust memory nor stall the settings window.
inline constexpr size_t kMaxImportFileBytes = 32u * 1024 * 1024;
inline constexpr size_t kMaxImportEntries = 500'000;
// Containers inside containers of a property list; an export has two levels.
inline constexpr int kMaxPlistNesting = 32;

// The property-list reader first, else the text reader. Throws ImportError (invalidFormat).
ParsedImportFile parseImportFile(std::span<const uint8_t> bytes);
// Nothing when the bytes are no property list; throws when they are one that cannot be used.
std::optional<ParsedImportFile> parseMacPlistExport(std::span<const uint8_t> bytes);
// The whole text and the label of the encoding that decoded it. Throws when none does.
std::pair<std::u16string, std::u16string> decodeImportText(std::span<const uint8_t> bytes);
// One line as comma-separated fields with double-quote quoting; fields are not trimmed.
std::vector<std::u16string> splitCSVLine(std::u16string_view line);
// The string under the first key (in the dictionary's order) equal to `key` ignoring case;
// nothing when there is none or its value is not a string.
using PlistDictionaryEntries = std::vector<std::pair<std::u16string, std::optional<std::u16string>>>;
std::optional<std::u16string> stringValueForKeyIgnoringCase(std::u16string_view key,
                                                           const PlistDictionaryEntries& dictionary);

// The normalised words of (reading, word) pairs, equal ones once, and how many pairs were refused.
struct NormalizedWords {
  std::vector<ImportedWord> words;
  int rejected = 0;
};
NormalizedWords normalizeImportedPairs(const ReadingWordPairs& pairs);

}  // namespace norvanta
