#include "KanaKanjiDefaultDictionary/CostAdjustments.h"

#include <charconv>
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

bool parseId(std::string_view text, int& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out >= 0 && out < kContextIdCount;
}

bool parseDelta(std::string_view text, double& out) {
  if (text.empty()) return false;
  const std::string copy(text);
  char* end = nullptr;
  out = std::strtod(copy.c_str(), &end);
  return end == copy.c_str() + copy.size() && std::isfinite(out);
}

}  // namespace

CostAdjustments readCostAdjustments(const std::filesystem::path& path) {
  CostAdjustments adjustments;
  forEachTableRow(path, [&](std::string_view line, size_t lineNumber) {
    if (line.back() == '\r') line.remove_suffix(1);
    std::vector<std::string_view> fields;
    for (size_t start = 0;;) {
      const size_t tab = line.find('\t', start);
      fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
      if (tab == std::string_view::npos) break;
      start = tab + 1;
    }
    auto refuse = [&](std::string_view why) {
      throw std::runtime_error(fmt::format("{}:{}: {}", path.filename().string(), lineNumber, why));
    };
    if (fields.size() != 5) refuse("not a cost adjustment row (surface, reading, left id, right id, delta)");
    int lid = 0, rid = 0;
    double delta = 0;
    if (fields[0].empty() || fields[1].empty()) refuse("empty surface or reading");
    if (!parseId(fields[2], lid) || !parseId(fields[3], rid)) refuse("bad left or right id");
    if (!parseDelta(fields[4], delta)) refuse("bad delta");
    CorpusCountKey key{toUtf16(fields[0]), toKatakana(toUtf16(fields[1])), lid, rid};
    if (!adjustments.emplace(std::move(key), delta).second) refuse("the entry is adjusted twice");
  });
  return adjustments;
}

CostAdjustmentReport applyCostAdjustments(std::vector<DicdataElement>& entries, const CostAdjustments& adjustments) {
  CostAdjustmentReport report;
  if (adjustments.empty()) return report;
  std::set<const CorpusCountKey*> matched;
  CorpusCountKey probe;
  for (auto& e : entries) {
    probe.word = e.word;
    probe.ruby = e.ruby;
    probe.lcid = e.lcid;
    probe.rcid = e.rcid;
    const auto it = adjustments.find(probe);
    if (it == adjustments.end()) continue;
    e.baseValue -= static_cast<float>(it->second / kCostScale);  // engine values: higher is cheaper
    matched.insert(&it->first);
  }
  report.applied = matched.size();
  report.unknown = adjustments.size() - matched.size();
  return report;
}

}  // namespace kanakanji::ipadic
