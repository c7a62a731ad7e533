/*
 * Turns counts of neighbouring clause heads into classes, and class counts into the matrix the
 * converter loads. The clustering step's result goes out as two text tables, and the matrix step
 * works from those tables read back, not from the clustering in memory. Class-pair counts lie in
 * flat row-major arrays that both sides index through pairIndex, so writer, readers and matrix
 * must agree on that layout. The readers throw at the first malformed row instead of skipping it.
 */
#include "KanaKanjiDefaultDictionary/MeaningClasses.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <stdexcept>

#include <fmt/format.h>

#include "ConverterUtils/TextEncoding.h"
#include "KanaKanjiDefaultDictionary/CorpusCosts.h"
#include "KanaKanjiEngine/DictionaryStore/ByteOrder.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"

namespace kanakanji::meaning {
namespace fs = std::filesystem;

namespace {

// Zero stands for the limit of x log x at 0. It also absorbs the tiny negative remainders that
// subtracting counts can leave, where the logarithm would give NaN and spoil every later
// comparison.
double xlogx(double x) { return x > 0 ? x * std::log(x) : 0.0; }

}  // namespace

std::vector<HeadPair> readHeadPairs(const fs::path& file) {
  std::vector<HeadPair> pairs;
  ipadic::forEachTableRow(file, [&](std::string_view raw, size_t lineNumber) {
    const auto fields = ipadic::tabFields(raw);
    double n = 0;
    // Written as !(n >= 0) so that a NaN would be refused along with negative counts. Empty heads
    // pass, since they mean a clause without one.
    if (fields.size() != 3 || !ipadic::parseDecimal(fields[2], n) || !(n >= 0)) {
      throw std::runtime_error(fmt::format("{}:{}: not a head pair line", file.filename().string(), lineNumber));
    }
    pairs.push_back({std::string(fields[0]), std::string(fields[1]), n});
  });
  return pairs;
}

Clustering clusterHeads(const std::vector<HeadPair>& pairs, const ClusterParameters& parameters) {
  // Zero or a negative number of classes becomes 1, and 700 becomes 500.
  const int classCount = std::clamp(parameters.classes, 1, kMaxClasses);
  // The heads by frequency (either side of a pair), ties by name so the result does not depend on the input's order.
  std::unordered_map<std::string, double> frequency;
  for (const auto& p : pairs) {
    // Empty heads get no frequency, hence no index, so their pairs fall to the unclustered word
    // below.
    if (!p.previous.empty()) frequency[p.previous] += p.count;
    if (!p.next.empty()) frequency[p.next] += p.count;
  }
  std::vector<std::pair<std::string, double>> ranked(frequency.begin(), frequency.end());
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  std::erase_if(ranked, [&](const auto& r) { return r.second < parameters.minCount; });
  if (ranked.size() > parameters.heads) ranked.resize(parameters.heads);
  std::unordered_map<std::string, int> index;
  for (size_t i = 0; i < ranked.size(); ++i) index.emplace(ranked[i].first, static_cast<int>(i));
  const int words = static_cast<int>(ranked.size());
  const int other = words;          // the word index of every unclustered head
  const int otherClass = classCount;  // and its fixed class

  // For each clustered head, its followers and its predecessors with counts. A head following
  // itself is kept apart in `self`, because both ends of such a pair change class together.
  std::vector<std::vector<std::pair<int, double>>> out(static_cast<size_t>(words)), in(static_cast<size_t>(words));
  std::vector<double> self(static_cast<size_t>(words), 0.0);
  std::vector<int> classOf(static_cast<size_t>(words) + 1);
  // With 4 classes, the heads ranked 0, 4 and 8 start in class 0, so the frequent ones are spread
  // out.
  for (int w = 0; w < words; ++w) classOf[static_cast<size_t>(w)] = w % classCount;
  classOf[static_cast<size_t>(other)] = otherClass;
  // The working tables have one row more than there are classes; that last one belongs to the
  // unclustered heads.
  const size_t side = static_cast<size_t>(classCount) + 1;
  std::vector<double> n(side * side, 0.0), left(side, 0.0), right(side, 0.0);
  {
    std::unordered_map<uint64_t, double> merged;
    for (const auto& p : pairs) {
      const auto a = index.find(p.previous);
      const auto b = index.find(p.next);
      const int u = a == index.end() ? other : a->second;
      const int v = b == index.end() ? other : b->second;
      // The previous word fills the high 32 bits and the next word the low ones: words 1 and 2
      // give 0x100000002. Repeated pairs, and pairs that differ only in unclustered heads, add up
      // in one entry.
      merged[(static_cast<uint64_t>(u) << 32) | static_cast<uint32_t>(v)] += p.count;
    }
    std::vector<std::pair<uint64_t, double>> sorted(merged.begin(), merged.end());
    // Hash order is unspecified, so sorting fixes the order in which the lists are filled and the
    // counts summed.
    std::sort(sorted.begin(), sorted.end());
    for (const auto& [key, count] : sorted) {
      const int u = static_cast<int>(key >> 32);
      const int v = static_cast<int>(key & 0xffffffffu);
      // A pair of two unclustered words takes the else branch but enters neither list, as neither
      // end can move. It still counts in the totals below.
      if (u == v && u != other) self[static_cast<size_t>(u)] += count;
      else {
        if (u != other) out[static_cast<size_t>(u)].push_back({v, count});
        if (v != other) in[static_cast<size_t>(v)].push_back({u, count});
      }
      const size_t cu = static_cast<size_t>(classOf[static_cast<size_t>(u)]);
      const size_t cv = static_cast<size_t>(classOf[static_cast<size_t>(v)]);
      n[cu * side + cv] += count;
      left[cu] += count;
      right[cv] += count;
    }
  }

  // Scratch sums of one head's neighbours by class. They must be all zero before the next head,
  // which the touched lists achieve without sweeping every class.
  std::vector<double> outByClass(side, 0.0), inByClass(side, 0.0);
  std::vector<size_t> outTouched, inTouched;
  size_t moves = 0;
  for (int pass = 0; pass < parameters.iterations; ++pass) {
    moves = 0;
    for (int w = 0; w < words; ++w) {
      const size_t from = static_cast<size_t>(classOf[static_cast<size_t>(w)]);
      outTouched.clear();
      inTouched.clear();
      double asLeft = self[static_cast<size_t>(w)], asRight = self[static_cast<size_t>(w)];
      for (const auto& [v, count] : out[static_cast<size_t>(w)]) {
        const size_t d = static_cast<size_t>(classOf[static_cast<size_t>(v)]);
        if (outByClass[d] == 0) outTouched.push_back(d);
        outByClass[d] += count;
        asLeft += count;
      }
      for (const auto& [u, count] : in[static_cast<size_t>(w)]) {
        const size_t d = static_cast<size_t>(classOf[static_cast<size_t>(u)]);
        if (inByClass[d] == 0) inTouched.push_back(d);
        inByClass[d] += count;
        asRight += count;
      }
      const double loop = self[static_cast<size_t>(w)];
      // Adds (+1) or removes (-1) the current head's counts in class c. Only c's own totals
      // change: a neighbour's total stays the same whichever class this head is in.
      auto apply = [&](size_t c, double sign) {
        for (size_t d : outTouched) n[c * side + d] += sign * outByClass[d];
        for (size_t d : inTouched) n[d * side + c] += sign * inByClass[d];
        n[c * side + c] += sign * loop;
        left[c] += sign * asLeft;
        right[c] += sign * asRight;
      };
      // The head is taken out first, so its old class is scored on the same footing as the others.
      apply(from, -1);
      // The change in log-likelihood if the head joined class c, from the cells and totals it
      // touches alone. A cell going from 10 to 15 contributes 15 ln 15 - 10 ln 10, about 17.6.
      auto gainIn = [&](size_t c) {
        double gain = 0;
        for (size_t d : outTouched) {
          if (d != c) gain += xlogx(n[c * side + d] + outByClass[d]) - xlogx(n[c * side + d]);
        }
        for (size_t d : inTouched) {
          if (d != c) gain += xlogx(n[d * side + c] + inByClass[d]) - xlogx(n[d * side + c]);
        }
        // Followers and predecessors already in c, and the head's own repeats, all land in the one
        // cell (c, c). They must be added before taking xlogx, which is not additive, so both
        // loops above skip d == c.
        const double diagonal = outByClass[c] + inByClass[c] + loop;
        gain += xlogx(n[c * side + c] + diagonal) - xlogx(n[c * side + c]);
        return gain - (xlogx(left[c] + asLeft) - xlogx(left[c]) + xlogx(right[c] + asRight) - xlogx(right[c]));
      };
      size_t best = from;
      double bestGain = gainIn(from);
      // The bound leaves out the unclustered class, so no head can move into it.
      for (size_t c = 0; c < static_cast<size_t>(classCount); ++c) {
        if (c == from) continue;
        // A move must gain clearly: rounding alone never moves a word.
        const double gain = gainIn(c);
        if (gain > bestGain + 1e-9 * (1 + std::abs(bestGain))) {
          best = c;
          bestGain = gain;
        }
      }
      // Needed even when the head stays, because its counts were removed above.
      apply(best, +1);
      if (best != from) {
        classOf[static_cast<size_t>(w)] = static_cast<int>(best);
        ++moves;
      }
      for (size_t d : outTouched) outByClass[d] = 0;
      for (size_t d : inTouched) inByClass[d] = 0;
    }
    // A pass without moves changed nothing, so another would only repeat it.
    if (moves == 0) break;
  }

  Clustering result;
  result.moves = moves;
  for (int w = 0; w < words; ++w) result.classOf.emplace(ranked[static_cast<size_t>(w)].first, classOf[static_cast<size_t>(w)]);
  result.pairs.assign(kPairSide * kPairSide, 0.0);
  double likelihood = 0;
  for (size_t a = 0; a < side; ++a) {
    // With 4 classes, working row 4 becomes row 501 of the result, and rows 4 to 500 stay zero.
    const size_t ia = a == static_cast<size_t>(otherClass) ? pairIndex(kUnclustered) : a;
    // The term that depends only on word frequencies is left out, as no move changes it. Values
    // are therefore comparable only for the same heads and counts.
    likelihood -= xlogx(left[a]) + xlogx(right[a]);
    for (size_t b = 0; b < side; ++b) {
      const double v = n[a * side + b];
      if (v <= 0) continue;
      const size_t ib = b == static_cast<size_t>(otherClass) ? pairIndex(kUnclustered) : b;
      result.pairs[ia * kPairSide + ib] = v;
      likelihood += xlogx(v);
    }
  }
  result.logLikelihood = likelihood;
  return result;
}

void writeClustering(const Clustering& clustering, const fs::path& headsFile, const fs::path& pairsFile,
                     double minPairCount) {
  std::vector<std::pair<int, std::string>> heads;
  for (const auto& [head, c] : clustering.classOf) heads.push_back({c, head});
  std::sort(heads.begin(), heads.end());
  std::string text = "# head (base form of a clause's last content word)\tmeaning class\n";
  for (const auto& [c, head] : heads) text += fmt::format("{}\t{}\n", head, c);
  auto classLabel = [](size_t i) { return i == pairIndex(kUnclustered) ? kUnclustered : static_cast<int>(i); };
  std::string pairs = "# previous class\tnext class\tcount (neighbouring clauses; * rows are the full totals)\n";
  std::vector<double> rows(kPairSide, 0.0), columns(kPairSide, 0.0);
  for (size_t a = 0; a < kPairSide; ++a) {
    for (size_t b = 0; b < kPairSide; ++b) {
      const double v = clustering.pairs[a * kPairSide + b];
      rows[a] += v;
      columns[b] += v;
      // The totals above take in cells too small to be written: with a minimum of 10, a row of 30
      // and 4 lists only the 30 but totals 34. The v > 0 test keeps a minimum of 0 from listing
      // every empty cell.
      if (v > 0 && v >= minPairCount) pairs += fmt::format("{}\t{}\t{:g}\n", classLabel(a), classLabel(b), v);
    }
  }
  for (size_t a = 0; a < kPairSide; ++a) {
    if (rows[a] > 0) pairs += fmt::format("{}\t*\t{:g}\n", classLabel(a), rows[a]);
  }
  for (size_t b = 0; b < kPairSide; ++b) {
    if (columns[b] > 0) pairs += fmt::format("*\t{}\t{:g}\n", classLabel(b), columns[b]);
  }
  for (const auto& [path, bytes] : {std::pair{headsFile, &text}, std::pair{pairsFile, &pairs}}) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << *bytes;
    // Flushing here reports a failed open or write, which the destructor would swallow. The head
    // table may already be replaced when the pair table fails.
    if (!f.flush()) throw std::runtime_error("cannot write " + path.string());
  }
}

namespace {
// The whole text must be a number, so "12x" fails. 500 is refused although 501 is accepted.
bool parseClass(std::string_view text, int& out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size() &&
         ((out >= 0 && out < kMaxClasses) || out == kUnclustered);
}
}  // namespace

std::unordered_map<std::u16string, int> readMeaningClasses(const fs::path& file) {
  std::unordered_map<std::u16string, int> classes;
  ipadic::forEachTableRow(file, [&](std::string_view raw, size_t lineNumber) {
    const auto fields = ipadic::tabFields(raw);
    int c = 0;
    if (fields.size() != 2 || fields[0].empty() || !parseClass(fields[1], c) || c == kUnclustered) {
      throw std::runtime_error(fmt::format("{}:{}: not a meaning class line", file.filename().string(), lineNumber));
    }
    // If a head is listed twice, the later row wins.
    classes[toUtf16(fields[0])] = c;
  });
  return classes;
}

ClassPairs readClassPairs(const fs::path& file) {
  ClassPairs result;
  result.pairs.assign(kPairSide * kPairSide, 0.0);
  result.previous.assign(kPairSide, 0.0);
  result.next.assign(kPairSide, 0.0);
  // Cell sums are kept apart because total rows may come before or after the cells.
  std::vector<double> cellRows(kPairSide, 0.0), cellColumns(kPairSide, 0.0);
  std::vector<bool> haveRow(kPairSide, false), haveColumn(kPairSide, false);
  ipadic::forEachTableRow(file, [&](std::string_view raw, size_t lineNumber) {
    const auto fields = ipadic::tabFields(raw);
    int a = 0, b = 0;
    double v = 0;
    const bool rowTotal = fields.size() == 3 && fields[1] == "*";
    const bool columnTotal = fields.size() == 3 && fields[0] == "*";
    // A star skips the class check on its own side only, and a row with two stars is refused.
    const bool ok = fields.size() == 3 && !(rowTotal && columnTotal) && ipadic::parseDecimal(fields[2], v) && v >= 0 &&
                    (columnTotal || parseClass(fields[0], a)) && (rowTotal || parseClass(fields[1], b));
    if (!ok) throw std::runtime_error(fmt::format("{}:{}: not a class pair line", file.filename().string(), lineNumber));
    if (rowTotal) {
      result.previous[pairIndex(a)] = v;
      haveRow[pairIndex(a)] = true;
    } else if (columnTotal) {
      result.next[pairIndex(b)] = v;
      haveColumn[pairIndex(b)] = true;
    } else {
      result.pairs[pairIndex(a) * kPairSide + pairIndex(b)] = v;
      cellRows[pairIndex(a)] += v;
      cellColumns[pairIndex(b)] += v;
    }
  });
  // Without total rows the cells' sums stand in.
  for (size_t i = 0; i < kPairSide; ++i) {
    // Decided class by class: with the rows "1 2 3", "1 501 4" and "* 2 10", previous[1] is the
    // sum 7 while next[2] is the stated 10.
    if (!haveRow[i]) result.previous[i] = cellRows[i];
    if (!haveColumn[i]) result.next[i] = cellColumns[i];
  }
  return result;
}

std::vector<float> meaningMatrix(const ClassPairs& pairs, const MatrixParameters& parameters) {
  const size_t mids = static_cast<size_t>(DicdataStore::midCount);
  std::vector<float> matrix(mids * mids, 0.0f);
  double total = 0;
  for (double v : pairs.next) total += v;
  // Without counts the matrix stays all zero, which also avoids dividing by zero below.
  if (!(total > 0)) return matrix;
  for (size_t a = 0; a < static_cast<size_t>(kMaxClasses); ++a) {
    const double rowTotal = pairs.previous[a];
    if (!(rowTotal > 0)) continue;
    for (size_t b = 0; b < static_cast<size_t>(kMaxClasses); ++b) {
      const double p = pairs.next[b] / total;
      if (!(p > 0)) continue;
      const double seen = pairs.pairs[a * kPairSide + b];
      double v = 0;
      // Either count is enough. A pair never seen but expected 10 times is still evidence, while
      // one seen once and expected twice stays at 0 under the default limit of 5.
      if (seen >= parameters.minExpected || rowTotal * p >= parameters.minExpected) {
        // With 30 seen of 80, p = 0.1 and a prior of 20, this is 32 / 100 = 0.32; at scale 0.5 the
        // value is 0.5 ln 3.2, about 0.58. A prior above zero keeps the logarithm finite for
        // unseen pairs.
        const double conditional = (seen + parameters.prior * p) / (rowTotal + parameters.prior);
        v = parameters.scale * std::log(conditional / p);
        if (v < 0) v *= parameters.negativeShare;
        v = std::clamp(v, -parameters.clip, parameters.clip);
      }
      // The offset comes off after clipping, so a clip of 0.25 and an offset of 0.1 give at most
      // 0.15. Rows and columns without counts were skipped above and do not get it.
      matrix[a * mids + b] = static_cast<float>(v - parameters.offset);
    }
  }
  return matrix;
}

std::string matrixBytes(const std::vector<float>& matrix) {
  std::string bytes;
  bytes.reserve(matrix.size() * 4);
  for (float v : matrix) detail::appendF32(bytes, v);
  return bytes;
}

// Defers to the store's own test, so there is no second rule to keep in step with it.
bool takesMeaningClass(const DicdataElement& entry) { return DicdataStore::includeMMValueCalculation(entry); }

size_t assignMeaningClassesBySpelling(std::vector<DicdataElement>& entries,
                                      const std::unordered_map<std::u16string, int>& classes, int unsetMid) {
  size_t changed = 0;
  for (auto& e : entries) {
    // An entry whose class was already set, for instance through its base form, is left alone.
    if (e.mid != unsetMid || !takesMeaningClass(e)) continue;
    // The match is on the exact spelling: an entry 降り does not find the head 降る.
    const auto it = classes.find(e.word);
    if (it == classes.end()) continue;
    e.mid = it->second;
    ++changed;
  }
  return changed;
}

}  // namespace kanakanji::meaning
