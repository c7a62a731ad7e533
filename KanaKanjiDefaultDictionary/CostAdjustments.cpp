/*
 * Reads two tab-separated tables of cost deltas and applies them to an imported dictionary: one
 * shifts the value of single entries, the other shifts cells of the connection matrix. Each table
 * goes through a read step, which builds a keyed map and throws with file name and row number on
 * the first bad row, and then an apply step, which changes the caller's data in place and returns
 * counts. Deltas are relative, so applying the same map twice shifts the data twice.
 */
#include "KanaKanjiDefaultDictionary/CostAdjustments.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <cmath>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "ConverterUtils/TextEncoding.h"
#include "KanaKanjiDefaultDictionary/IpadicImporter.h"
#include "KanaKanjiDefaultDictionary/IpadicMapping.h"

namespace kanakanji::ipadic {
namespace {

// The whole text must be consumed, so "12x" and an empty field fail. A minus sign parses and is
// then refused by the range check. On false, out may already hold the out-of-range number.
bool parseId(std::string_view text, int& out, int low = 0, int high = kContextIdCount - 1) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out >= low && out <= high;
}

// Deltas are finite: from_chars reads "inf" and "nan" too.
bool parseDelta(std::string_view text, double& out) { return parseDecimal(text, out) && std::isfinite(out); }

}  // namespace

CostAdjustments readCostAdjustments(const std::filesystem::path& path) {
  CostAdjustments adjustments;
  forEachTableRow(path, [&](std::string_view line, size_t lineNumber) {
    const auto fields = tabFields(line);
    // Always throws, so the checks below can index fields and use parsed values without returning
    // early.
    auto refuse = [&](std::string_view why) {
      throw std::runtime_error(fmt::format("{}:{}: {}", path.filename().string(), lineNumber, why));
    };
    if (fields.size() != 5) refuse("not a cost adjustment row (surface, reading, left id, right id, delta)");
    int lid = 0, rid = 0;
    double delta = 0;
    if (fields[0].empty() || fields[1].empty()) refuse("empty surface or reading");
    if (!parseId(fields[2], lid) || !parseId(fields[3], rid)) refuse("bad left or right id");
    if (!parseDelta(fields[4], delta)) refuse("bad delta");
    // The key is built from the converted text, so two rows whose readings convert to the same
    // katakana count as duplicates.
    CorpusCountKey key{toUtf16(fields[0]), toKatakana(toUtf16(fields[1])), lid, rid};
    if (!adjustments.emplace(std::move(key), delta).second) refuse("the entry is adjusted twice");
  });
  return adjustments;
}

CostAdjustmentReport applyCostAdjustments(std::vector<DicdataElement>& entries, const CostAdjustments& adjustments) {
  CostAdjustmentReport report;
  if (adjustments.empty()) return report;
  // Holds addresses of keys inside adjustments, so several entries sharing one key all get the
  // delta but count once in applied.
  std::set<const CorpusCountKey*> matched;
  CorpusCountKey probe;
  for (auto& e : entries) {
    probe.word = e.word;
    probe.ruby = e.ruby;
    probe.lcid = e.lcid;
    probe.rcid = e.rcid;
    const auto it = adjustments.find(probe);
    if (it == adjustments.end()) continue;
    // A positive delta makes the entry dearer, hence the subtraction; dividing by kCostScale
    // brings the table's cost units to the engine's scale.
    e.baseValue -= static_cast<float>(it->second / kCostScale);  // engine values: higher is cheaper
    matched.insert(&it->first);
  }
  report.applied = matched.size();
  report.unknown = adjustments.size() - matched.size();
  return report;
}

ConnectionAdjustments readConnectionAdjustments(const std::filesystem::path& path) {
  ConnectionAdjustments adjustments;
  forEachTableRow(path, [&](std::string_view line, size_t lineNumber) {
    const auto fields = tabFields(line);
    auto refuse = [&](std::string_view why) {
      throw std::runtime_error(fmt::format("{}:{}: {}", path.filename().string(), lineNumber, why));
    };
    if (fields.size() != 3) refuse("not a connection adjustment row (right id, left id, delta)");
    int rid = 0, lid = 0;
    double delta = 0;
    // The sentence start is only ever a right id, the sentence end only a left id.
    if (!parseId(fields[0], rid)) refuse("bad right id");
    if (!parseId(fields[1], lid, 1, kEngineEOS)) refuse("bad left id");
    if (!parseDelta(fields[2], delta)) refuse("bad delta");
    if (!adjustments.emplace(std::pair{rid, lid}, delta).second) refuse("the pair is adjusted twice");
  });
  return adjustments;
}

ConnectionAdjustmentReport applyConnectionAdjustments(Matrix& matrix, const ConnectionAdjustments& adjustments) {
  ConnectionAdjustmentReport report;
  for (const auto& [pair, delta] : adjustments) {
    const auto [rid, lid] = pair;
    // The sentence end is stored in column 0. The reader refuses left id 0, so two pairs from a
    // table never land on the same cell.
    const int column = lid == kEngineEOS ? 0 : lid;
    if (rid < 0 || rid >= matrix.rows || column < 0 || column >= matrix.columns) {
      throw std::runtime_error(fmt::format("connection adjustment {} → {} is outside the {}×{} matrix", rid, lid,
                                           matrix.rows, matrix.columns));
    }
    auto& cell = matrix.costs[static_cast<size_t>(rid) * static_cast<size_t>(matrix.columns) + static_cast<size_t>(column)];
    // The sum is taken in a wider type because int16_t could wrap: a cell of 32000 with delta
    // 1000.4 gives 33000, is stored as 32767 and counts as both saturated and applied.
    const long moved = static_cast<long>(cell) + std::lround(delta);
    const long kept = std::clamp<long>(moved, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max());
    if (kept != moved) ++report.saturated;
    cell = static_cast<int16_t>(kept);
    ++report.applied;
  }
  return report;
}

}  // namespace kanakanji::ipadic
