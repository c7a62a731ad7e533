// Reads mecab-ipadic's source files (EUC-JP CSVs and matrix.def) and writes the engine's system
// dictionary folder: "louds/" tries per first reading character, "louds/charID.chid", "cb/" rows
// and "mm.binary".
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "KanaKanjiDefaultDictionary/CorpusCosts.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataElement.h"

namespace kanakanji::ipadic {

struct ImportReport {
  size_t csvLines = 0;
  size_t duplicates = 0;        // same word, reading and ids as an earlier line; the cheaper kept
  size_t unmappedReadings = 0;  // a reading character outside the character table; left out
  size_t entries = 0;           // written
  size_t tries = 0;
  size_t connectionRows = 0;
  size_t corpusSeen = 0;       // entries whose cost the corpus counts re-estimated
  size_t corpusPenalised = 0;  // entries made dearer: the corpus shows their reading only with other words
  size_t priorsApplied = 0;    // entries edict's writing priors changed
  size_t corpusAdded = 0;      // katakana words of the corpus that ipadic lacks
  size_t numbersPenalised = 0;         // kanji numeral entries made dearer
  size_t phraseInitialParticles = 0;   // particles made cheaper at the start of a phrase
};

// One CSV line (already decoded): surface, left id, right id, cost, six part-of-speech fields,
// conjugation type and form, base form, reading, pronunciation. None for a line that breaks that shape.
std::optional<DicdataElement> parseLine(std::u16string_view line);

// Decodes EUC-JP strictly (ICU, stop on the first invalid byte). Throws std::runtime_error.
std::u16string decodeEucJp(std::string_view bytes, const std::string& name);

// Hiragana (and the hiragana iteration marks) to katakana; everything else unchanged.
std::u16string toKatakana(std::u16string_view text);

// Every entry of the CSV files of `folder`, files in name order, lines in file order, duplicates
// folded. Throws std::runtime_error on an unreadable file or a malformed line.
std::vector<DicdataElement> readEntries(const std::filesystem::path& folder, ImportReport& report);

// The connection matrix: cost of (right id of the left word, left id of the right word).
struct Matrix {
  int rows = 0;
  int columns = 0;
  std::vector<int16_t> costs;  // rows × columns
  int cost(int r, int c) const { return costs[static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c)]; }
};
Matrix readMatrix(const std::filesystem::path& path);

// The bytes of cb/<row>.binary: the row's most common cost as default, then every other column.
std::string connectionRow(const Matrix& matrix, int row);

// Builds the whole folder into a temporary sibling of `out` and swaps it in, so `out` is either the
// old or the complete new dictionary. `charIDFile` is the committed character table. A non-empty
// `countsFile` (costs/word-counts.tsv) re-estimates the word costs from corpus counts; a non-empty
// `priorsFile` (costs/writing-priors.tsv) then adds edict's writing priors.
ImportReport buildSystemDictionary(const std::filesystem::path& ipadicFolder, const std::filesystem::path& charIDFile,
                                   const std::filesystem::path& out, const std::filesystem::path& countsFile = {},
                                   const std::filesystem::path& priorsFile = {},
                                   const CorpusCostParameters& corpusParameters = {});

}  // namespace kanakanji::ipadic
