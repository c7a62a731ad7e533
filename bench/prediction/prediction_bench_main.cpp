// Completions of a 10-kana reading (the search over the whole reading, over its last clause after
// the best conversion of the rest, as a completion pass makes it, and a whole request with and
// without completion), of a one-kana reading (the widest search), of a long reading, and the
// next-word list after a committed word. Each case also reports the median
// and the 99th percentile of single calls ("p50_us", "p99_us").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <stdlib.h>

#include "KanaKanjiEngine/CandidateSources/InputPrediction.h"
#include "KanaKanjiEngine/Converter/KanaKanjiConverter.h"

namespace {

using namespace kanakanji;
namespace fs = std::filesystem;
using Options = ConvertRequestOptions;
using Clock = std::chrono::steady_clock;

// Ten kana each, each the beginning of longer words.
const std::u16string kReadings[] = {u"じょうほうしょりしけ", u"とうきょうとちょうの", u"こんぴゅーたーうぃる",
                                    u"かいぎのしりょうをお"};

std::shared_ptr<DicdataStore> store() {
  static auto s = std::make_shared<DicdataStore>(fs::path(NORVANTA_BUNDLE_DIR) / "Resources" / "Dictionary");
  return s;
}

ComposingText text(std::u16string_view reading) {
  ComposingText t;
  t.insertAtCursorPosition(reading, InputStyle::direct());
  return t;
}

void reportPercentiles(benchmark::State& state, std::vector<double>& micros) {
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  auto at = [&](double q) { return micros[static_cast<size_t>(q * static_cast<double>(micros.size() - 1))]; };
  state.counters["p50_us"] = at(0.5);
  state.counters["p99_us"] = at(0.99);
}

template <class F>
void timed(benchmark::State& state, F&& call) {
  std::vector<double> micros;
  size_t i = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    call(i++);
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  reportPercentiles(state, micros);
}

// A data folder of the run's own (nothing is learned in it), removed with the value.
struct RunFolder {
  fs::path path;
  RunFolder() {
    std::string pattern = (fs::temp_directory_path() / "norvanta-prediction-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~RunFolder() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

// The application's options with Japanese completion switched on, over the run's own folder.
std::optional<Options> predictingOptions(benchmark::State& state, const RunFolder& run) {
  if (run.path.empty()) {
    state.SkipWithError("cannot make the bench's data folder");
    return std::nullopt;
  }
  auto o = Options::application(run.path, u"bench");
  o.requireJapanesePrediction = Options::PredictionMode::autoMix;
  return o;
}

// The best path of each reading, converted once before timing.
struct Prepared {
  ComposingText input;
  CandidateData path;
};
const std::vector<Prepared>& prepared() {
  static const std::vector<Prepared> all = [] {
    std::vector<Prepared> out;
    auto state = store()->prepareState();
    const Kana2Kanji converter{*store()};
    for (const auto& r : kReadings) {
      auto input = text(r);
      const auto lattice = converter.buildLattice(input, 10, false, *state);
      auto paths = lattice.result->getCandidateData();
      const auto best = std::max_element(paths.begin(), paths.end(), [&](const CandidateData& a, const CandidateData& b) {
        return converter.makeCandidate(a).value < converter.makeCandidate(b).value;
      });
      out.push_back({std::move(input), *best});
    }
    return out;
  }();
  return all;
}

void BM_CompletionsOfWholeTenKanaReading(benchmark::State& state) {
  auto dictionaryState = store()->prepareState();
  const Kana2Kanji converter{*store()};
  const auto& inputs = prepared();
  timed(state, [&](size_t i) {
    const auto& p = inputs[i % inputs.size()];
    benchmark::DoNotOptimize(makePredictionCandidates(p.input.input(), p.input.convertTarget(), {}, {},
                                                      {LatticeRange::surface(0, 10)}, 5, *dictionaryState, converter));
  });
}
BENCHMARK(BM_CompletionsOfWholeTenKanaReading)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_CompletionsOfLastClauseOfTenKanaReading(benchmark::State& state) {
  auto dictionaryState = store()->prepareState();
  const Kana2Kanji converter{*store()};
  const auto& inputs = prepared();
  timed(state, [&](size_t i) {
    const auto& p = inputs[i % inputs.size()];
    std::vector<CandidateData::Clause> prefix(p.path.clauses.begin(), p.path.clauses.end() - 1);
    benchmark::DoNotOptimize(makePredictionCandidates(p.input.input(), p.input.convertTarget(), prefix, p.path.data,
                                                      p.path.clauses.back().clause.ranges, 5, *dictionaryState, converter));
  });
}
BENCHMARK(BM_CompletionsOfLastClauseOfTenKanaReading)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_CompletionsOfOneKana(benchmark::State& state) {
  auto dictionaryState = store()->prepareState();
  const Kana2Kanji converter{*store()};
  const std::u16string kana[] = {u"か", u"し", u"あ", u"こ"};
  timed(state, [&](size_t i) {
    const auto input = text(kana[i % std::size(kana)]);
    benchmark::DoNotOptimize(makePredictionCandidates(input.input(), input.convertTarget(), {}, {},
                                                      {LatticeRange::surface(0, 1)}, 5, *dictionaryState, converter));
  });
}
BENCHMARK(BM_CompletionsOfOneKana)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_NextWordCandidatesAfterACommittedWord(benchmark::State& state) {
  KanaKanjiConverter converter(store());
  const RunFolder run;
  const auto predicting = predictingOptions(state, run);
  if (!predicting) return;
  const Options& o = *predicting;
  std::vector<Candidate> committed;
  for (const auto* r : {u"とうきょう", u"かいぎ", u"わたし", u"あした"}) {
    converter.stopComposition();
    committed.push_back(converter.requestCandidates(text(r), o).mainResults.front());
  }
  timed(state, [&](size_t i) {
    benchmark::DoNotOptimize(converter.requestPostCompositionPredictionCandidates(committed[i % committed.size()], o));
  });
}
BENCHMARK(BM_NextWordCandidatesAfterACommittedWord)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// A whole request for a 10-kana reading with completion on (conversion and completion passes), and
// the same request with completion off: the difference is what completion costs a request.
void requestTenKana(benchmark::State& state, Options::PredictionMode mode) {
  KanaKanjiConverter converter(store());
  const RunFolder run;
  const auto predicting = predictingOptions(state, run);
  if (!predicting) return;
  Options o = *predicting;
  o.requireJapanesePrediction = mode;
  timed(state, [&](size_t i) {
    converter.stopComposition();
    benchmark::DoNotOptimize(converter.requestCandidates(text(kReadings[i % std::size(kReadings)]), o));
  });
}
void BM_RequestWithCompletionsOfTenKana(benchmark::State& state) { requestTenKana(state, Options::PredictionMode::autoMix); }
BENCHMARK(BM_RequestWithCompletionsOfTenKana)->Unit(benchmark::kMicrosecond)->Repetitions(5);
void BM_RequestWithoutCompletionsOfTenKana(benchmark::State& state) { requestTenKana(state, Options::PredictionMode::disabled); }
BENCHMARK(BM_RequestWithoutCompletionsOfTenKana)->Unit(benchmark::kMicrosecond)->Repetitions(5);

// A whole request with completion on for a long reading (10 × the 10-kana readings): the passes stop
// once the part to complete is longer than any word's reading.
void BM_RequestWithCompletionsOfALongReading(benchmark::State& state) {
  KanaKanjiConverter converter(store());
  const RunFolder run;
  const auto predicting = predictingOptions(state, run);
  if (!predicting) return;
  const Options& o = *predicting;
  std::u16string reading;
  for (int k = 0; k < 10; ++k) reading += kReadings[k % std::size(kReadings)];
  const auto input = text(reading);
  timed(state, [&](size_t) {
    converter.stopComposition();
    benchmark::DoNotOptimize(converter.requestCandidates(input, o));
  });
}
BENCHMARK(BM_RequestWithCompletionsOfALongReading)->Unit(benchmark::kMicrosecond)->Repetitions(3);

}  // namespace

BENCHMARK_MAIN();
