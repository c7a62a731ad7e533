// The next-word rows of the system dictionary ("p/pc_<right id>.csv"): after a word of right id r,
// the words the corpus shows most often after r, estimated from the committed counts the
// dictionary's costs already come from: how often r is followed by each left id (connection-counts.tsv)
// times how often each word is seen among the words of that left id (word-counts.tsv). Each row
// carries the word's own dictionary entry (ids, meaning class, value), so the engine scores it
// after the committed word with the same costs as a conversion.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <vector>

#include "KanaKanjiDefaultDictionary/CorpusCosts.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataElement.h"

namespace kanakanji::ipadic {

struct NextWordParameters {
  // Rows kept per right id. The engine asks for 15 and keeps three particles at most; particles
  // follow most words far more often than anything else, so more rows leave room for other words.
  size_t rowsPerId = 40;
  uint64_t minWordCount = 2;  // words seen less often are too rare to offer
};

// Right id to its rows, best first (ties by word, reading and ids, so the files do not depend on map order).
// Only entries of the dictionary are offered; entries whose spelling holds a comma or a line break
// (which the row format cannot hold) and the sentence's start and end are left out.
std::map<int, std::vector<DicdataElement>> nextWordRows(const std::vector<DicdataElement>& entries,
                                                        const CorpusCounts& wordCounts,
                                                        const ConnectionCounts& transitions,
                                                        const NextWordParameters& parameters = {});

// Writes "p/pc_<r>.csv" under the folder for every right id of `rows`: word, reading, left id,
// right id, meaning id, value per line. Returns the number of files.
size_t writeNextWordRows(const std::filesystem::path& dictionaryFolder,
                         const std::map<int, std::vector<DicdataElement>>& rows);

}  // namespace kanakanji::ipadic
