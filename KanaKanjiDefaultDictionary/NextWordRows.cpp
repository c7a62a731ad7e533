/*
 * Ranks the dictionary words likely to follow a word of a given right id and writes each ranking
 * as a CSV file. Entries are first grouped by left id with their corpus counts; a pass over the
 * transitions then scores each group's words for one right id at a time and keeps the best. The
 * grouping holds pointers into the caller's entries, and the returned rows are copies. Writing is
 * a separate step that takes those rows.
 */
#include "KanaKanjiDefaultDictionary/NextWordRows.h"

#include <algorithm>
#include <fmt/format.h>
#include <fstream>
#include <stdexcept>
#include <unordered_map>

#include "KanaKanjiEngine/DictionaryStore/TextHelpers.h"

namespace kanakanji::ipadic {

namespace {

struct CountedWord {
  const DicdataElement* entry;
  uint64_t count;
};

bool fitsRow(const std::u16string& text) {
  return !text.empty() && text.find_first_of(u",\n\r") == std::u16string::npos;
}

// Breaks ties between equal counts or scores, so the order does not hang on the hash map or on the
// order of the entries.
bool rowBefore(const DicdataElement& a, const DicdataElement& b) {
  return std::tie(a.word, a.ruby, a.lcid, a.rcid) < std::tie(b.word, b.ruby, b.lcid, b.rcid);
}

}  // namespace

std::map<int, std::vector<DicdataElement>> nextWordRows(const std::vector<DicdataElement>& entries,
                                                        const CorpusCounts& wordCounts,
                                                        const ConnectionCounts& transitions,
                                                        const NextWordParameters& parameters) {
  // The counted words of each left id, most often seen first, with their left id's total.
  std::unordered_map<int, std::vector<CountedWord>> byLeftId;
  std::unordered_map<int, double> leftTotals;
  for (const auto& e : entries) {
    if (!fitsRow(e.word) || !fitsRow(e.ruby)) continue;
    const auto it = wordCounts.find(CorpusCountKey{e.word, e.ruby, e.lcid, e.rcid});
    if (it == wordCounts.end() || it->second < parameters.minWordCount) continue;
    byLeftId[e.lcid].push_back({&e, it->second});
    // Summed before the list is cut to rowsPerId, so a word's share is of all the counted words of
    // its left id, not just of the kept ones.
    leftTotals[e.lcid] += static_cast<double>(it->second);
  }
  for (auto& [lcid, words] : byLeftId) {
    std::sort(words.begin(), words.end(), [](const CountedWord& a, const CountedWord& b) {
      if (a.count != b.count) return a.count > b.count;
      return rowBefore(*a.entry, *b.entry);
    });
    // A word beyond the first rowsPerId of its left id can never be among the first rowsPerId of a row.
    if (words.size() > parameters.rowsPerId) words.resize(parameters.rowsPerId);
  }
  std::map<int, double> rowTotals;
  for (const auto& [pair, count] : transitions) rowTotals[pair.first] += static_cast<double>(count);

  std::map<int, std::vector<DicdataElement>> result;
  struct Scored {
    double p;
    const DicdataElement* entry;
  };
  std::vector<Scored> scored;
  auto flush = [&](int r) {
    std::stable_sort(scored.begin(), scored.end(), [](const Scored& a, const Scored& b) {
      if (a.p != b.p) return a.p > b.p;
      return rowBefore(*a.entry, *b.entry);
    });
    if (scored.size() > parameters.rowsPerId) scored.resize(parameters.rowsPerId);
    // Returning before result[r] is touched keeps a right id without words out of the map, so it
    // gets no file.
    if (scored.empty()) return;
    auto& rows = result[r];
    for (const auto& s : scored) rows.push_back(*s.entry);
    scored.clear();
  };
  int current = -1;
  for (const auto& [pair, count] : transitions) {  // ordered by right id, then left id
    const auto [r, l] = pair;
    // Relies on all pairs of one right id being adjacent: a change of r closes the row gathered so
    // far.
    if (r != current) {
      if (current > 0) flush(current);
      scored.clear();
      current = r;
    }
    if (r <= 0 || l <= 0) continue;  // a sentence's start has no word before it, its end is no word
    const auto words = byLeftId.find(l);
    if (words == byLeftId.end()) continue;
    // The row total also counts transitions skipped here, such as those to a sentence's end; it
    // divides every score of the row alike, so the ranking is unaffected.
    const double pl = static_cast<double>(count) / rowTotals[r];
    const double total = leftTotals[l];
    // With 6 of 60 transitions going to l and a word seen 30 times of 40, the score is 0.1 × 0.75
    // = 0.075.
    for (const auto& w : words->second) scored.push_back({pl * static_cast<double>(w.count) / total, w.entry});
  }
  if (current > 0) flush(current);
  return result;
}

size_t writeNextWordRows(const std::filesystem::path& dictionaryFolder,
                         const std::map<int, std::vector<DicdataElement>>& rows) {
  const auto folder = dictionaryFolder / "p";
  std::filesystem::create_directories(folder);
  size_t files = 0;
  for (const auto& [r, list] : rows) {
    std::string text;
    for (const auto& e : list) {
      text += fmt::format("{},{},{},{},{},{}\n", detail::toUtf8(e.word), detail::toUtf8(e.ruby), e.lcid, e.rcid, e.mid,
                          e.baseValue + e.adjust);
    }
    const auto path = folder / ("pc_" + std::to_string(r) + ".csv");
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing here brings out a failed open or write as an error; the stream's destructor would
    // swallow it.
    if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
    ++files;
  }
  return files;
}

}  // namespace kanakanji::ipadic
