// Turns a list of dictionary entries into trie dictionary files: a bit file, a label file and entry
// shards per dictionary, optionally one set per first character of the reading.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "KanaKanjiEngine/DictionaryStore/CharIDTable.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataElement.h"

namespace kanakanji {

struct DictionaryBuilder {
  static constexpr int shardShift = 11;
  static constexpr int entriesPerShard = 1 << shardShift;
  static constexpr int localMask = entriesPerShard - 1;

  // The file-name stem of an identifier: "user", "user_shortcuts" and "memory" stay; any other becomes
  // "[" + its UTF-16 units as %04X joined by "_" + "]", so no path is ever made from raw reading text.
  static std::string escapedIdentifier(std::u16string_view identifier);

  // Writes the files into `to` (which must exist). The files of the export are first written to a
  // temporary folder inside `to` and moved in only when all are complete, so a failed export leaves
  // the folder as it was, never new tries beside old shards. Throws the first error (input beyond the
  // format's limits: std::invalid_argument, before anything is moved; file-system errors).
  static void exportDictionary(const std::vector<DicdataElement>& entries, const std::filesystem::path& to,
                               std::string_view baseName, bool shardByFirstCharacter, const CharIDMap& char2UInt8,
                               std::optional<int> shardShift = std::nullopt);
  // The same with the character map read from a table file; a read error is thrown before anything is written.
  static void exportDictionary(const std::vector<DicdataElement>& entries, const std::filesystem::path& to,
                               std::string_view baseName, bool shardByFirstCharacter,
                               const std::filesystem::path& charIDFileURL, std::optional<int> shardShift = std::nullopt);

  // Encoders, shared with the learning memory's writer.
  // Writes `bytes` as the whole of `path` (created or truncated), retrying interrupted writes; throws
  // std::filesystem::filesystem_error when the file cannot be created, written or closed.
  static void writeFile(const std::filesystem::path& path, std::string_view bytes);
  static std::string bitsData(const std::vector<bool>& bits);
  static std::string charsData(const std::vector<uint8_t>& labels);
  static std::vector<uint64_t> bitWords(const std::vector<bool>& bits);
  // Breadth-first trie of the entries' readings, children in char-id order; entries with a character
  // without an id are left out.
  static std::pair<std::vector<bool>, std::vector<uint8_t>> buildTrie(const std::vector<DicdataElement>& entries,
                                                                       const CharIDMap& char2UInt8);
};

}  // namespace kanakanji
