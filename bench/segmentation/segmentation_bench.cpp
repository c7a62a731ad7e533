// Segmenting typed input with the packaged word lists, and scanning long lines for
// protected and technical tokens.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/composition/BuiltInWordChecker.h"
#include "core/composition/CompositionDetector.h"
#include "core/composition/ProtectedSpanScanner.h"
#include "core/composition/TechnicalTokenScanner.h"

namespace {

// Built on the first call and then shared by the benchmarks that need a detector, each of which
// calls this before its timed loop so that construction is not measured. Settings changed through
// the reference stay in force for later callers.
vastrel::CompositionDetector& Detector() {
  static std::unique_ptr<vastrel::CompositionDetector> d = [] {
    auto detector = vastrel::CompositionDetector::CreateDefault(std::nullopt);
    detector->SpellChecker = vastrel::BuiltInWordChecker::SharedHandle();
    return detector;
  }();
  return *d;
}

// 40 letters: romaji Japanese around English words and a proper noun.
const std::u16string kMixed = u"kinougithubnipushshitafilewokakuninshite";

void SegmentMixed(benchmark::State& state, bool scored) {
  auto& d = Detector();
  // The detector outlives this run, so each run sets the switch itself instead of relying on what
  // an earlier one left. The flag is captured by value because the function stays in the detector
  // after this call returns.
  d.UseScoredSegmentation = [scored] { return scored; };
  vastrel::Units units;
  std::u16string pending;
  // Typing is done once, outside the timing; the loop then segments the same units and pending
  // letters again and again.
  d.TypeText(kMixed, units, pending);
  for (auto _ : state) {
    auto segments = d.Segment(units, pending, std::nullopt, std::nullopt, vastrel::DetectionLevel::Balanced, false,
                              false, true);
    benchmark::DoNotOptimize(segments);
  }
  state.SetLabel(std::to_string(kMixed.size()) + " letters, " + std::to_string(units.size()) + " units");
}

void BM_Segment40RuleBased(benchmark::State& state) { SegmentMixed(state, false); }
void BM_Segment40Scored(benchmark::State& state) { SegmentMixed(state, true); }

// Appends whole phrases of 62 characters until the length is reached, so the line can run over:
// 10000 gives 162 phrases, 10044 characters.
std::u16string Line(size_t length) {
  std::u16string line;
  while (line.size() < length) line += u"korewo main.py de getUserName wo --force shite https://x.io/a ";
  return line;
}

void BM_TechnicalScan(benchmark::State& state) {
  auto& d = Detector();
  std::u16string line = Line(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(vastrel::TechnicalTokenScanner::Scan(line, d));
  state.SetComplexityN(state.range(0));
}

void BM_ProtectedScan(benchmark::State& state) {
  std::u16string line = Line(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(vastrel::ProtectedSpanScanner::Scan(line));
  state.SetComplexityN(state.range(0));
}

void BM_TechnicalScanLongWord(benchmark::State& state) {
  auto& d = Detector();
  // One unbroken word with its only capital near the end, so a scanner that starts over inside a
  // word would show up as faster than linear growth.
  std::u16string word(static_cast<size_t>(state.range(0)), u'a');
  word += u"Bcd";
  for (auto _ : state) benchmark::DoNotOptimize(vastrel::TechnicalTokenScanner::Scan(word, d));
  state.SetComplexityN(state.range(0));
}

}  // namespace

BENCHMARK(BM_Segment40RuleBased);
BENCHMARK(BM_Segment40Scored);
// The lengths double, so linear work takes about twice as long at each step and quadratic work
// about four times. The fit uses the N that each run reports.
BENCHMARK(BM_TechnicalScan)->Arg(10000)->Arg(20000)->Arg(40000)->Complexity();
BENCHMARK(BM_ProtectedScan)->Arg(10000)->Arg(20000)->Arg(40000)->Complexity();
BENCHMARK(BM_TechnicalScanLongWord)->Arg(10000)->Arg(20000)->Arg(40000)->Complexity();
