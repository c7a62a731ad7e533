// Per-entry cost adjustments learnt from conversion errors on the corpus (costs/train_costs.py),
// applied after every other cost rule of the dictionary build.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <vector>

#include <utility>

#include "KanaKanjiDefaultDictionary/CorpusCosts.h"
#include "KanaKanjiDefaultDictionary/IpadicImporter.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataElement.h"

namespace kanakanji::ipadic {

// Entry (surface, katakana reading, left id, right id) → delta in ipadic's cost units (positive: dearer).
using CostAdjustments = std::map<CorpusCountKey, double>;

// Reads the table: '#' comment lines, then surface TAB reading TAB left id TAB right id TAB delta.
// A malformed row, a delta that is not a finite number and a repeated entry throw
// std::runtime_error naming the file and line; so does a file that cannot be read.
CostAdjustments readCostAdjustments(const std::filesystem::path& path);

struct CostAdjustmentReport {
  size_t applied = 0;  // rows that matched an entry
  size_t unknown = 0;  // rows whose entry the dictionary lacks (ignored)
};

// Moves each entry of `entries` the table names by its delta; rows naming no entry are counted.
CostAdjustmentReport applyCostAdjustments(std::vector<DicdataElement>& entries, const CostAdjustments& adjustments);

// Connection pair (right id of a word, left id of the next; 0 is the sentence start as a right id,
// kEngineEOS the sentence end as a left id) → delta in ipadic's cost units (positive: dearer).
using ConnectionAdjustments = std::map<std::pair<int, int>, double>;

// Reads the table: '#' comment lines, then right id TAB left id TAB delta. A malformed row, an id
// out of range (right ids 0 … 1315, left ids 1 … 1316), a delta that is not a finite number and a
// repeated pair throw std::runtime_error naming the file and line; so does a file that cannot be read.
ConnectionAdjustments readConnectionAdjustments(const std::filesystem::path& path);

struct ConnectionAdjustmentReport {
  size_t applied = 0;
  size_t saturated = 0;  // cells the move would have taken outside the matrix's 16-bit range
};

// Moves each named cell of `matrix` (ipadic's layout: the sentence end is its column 0) by its
// delta, rounded and kept within 16 bits. A pair outside the matrix throws std::runtime_error.
ConnectionAdjustmentReport applyConnectionAdjustments(Matrix& matrix, const ConnectionAdjustments& adjustments);

}  // namespace kanakanji::ipadic
