// Per-entry cost adjustments learnt from conversion errors on the corpus (costs/train_costs.py),
// applied after every other cost rule of the dictionary build.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <vector>

#include "KanaKanjiDefaultDictionary/CorpusCosts.h"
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

}  // namespace kanakanji::ipadic
