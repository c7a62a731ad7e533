// requestCandidates on 20-kana readings with the application's request options: a full conversion
// (fresh session every time) and the incremental one after one more kana (the session holds the
// 19-kana prefix). Besides the usual figures each case reports the median and the 95th percentile
// of single requests ("p50_us", "p95_us").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <stdlib.h>

#include "KanaKanjiEngine/Converter/KanaKanjiConverter.h"

namespace {

using namespace kanakanji;
namespace fs = std::filesystem;
using Options = ConvertRequestOptions;
using Clock = std::chrono::steady_clock;

const std::u16string kSentences[] = {
    u"きょうはいいてんきですねあしたもはれる",  // 20 kana each (the last one is added in the incremental case)
    u"わたしはとうきょうにすんでいるがくせいで",
    u"かいぎのしりょうをあしたまでにおくります",
    u"このほんはとてもおもしろかったのでかした",
};

std::shared_ptr<DicdataStore> store() {
  static auto s = std::make_shared<DicdataStore>(fs::path(NORVANTA_BUNDLE_DIR) / "Resources" / "Dictionary");
  return s;
}

// The options' data folder: one per run, removed when the run ends, so no run reads another's
// learning and none is left behind.
class BenchFolder final {
 public:
  BenchFolder() {
    std::string pattern = (fs::temp_directory_path() / "norvanta-converter-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make the bench's data folder");
    path_ = pattern;
  }
  ~BenchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

Options options() {
  static const BenchFolder folder;
  return Options::application(folder.path(), u"bench");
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
  state.counters["p95_us"] = at(0.95);
}

void BM_FullConversion(benchmark::State& state) {
  KanaKanjiConverter converter(store());
  const auto o = options();
  std::vector<double> micros;
  size_t i = 0;
  for (auto _ : state) {
    const auto input = text(kSentences[i++ % std::size(kSentences)]);
    const auto start = Clock::now();
    converter.stopComposition();
    benchmark::DoNotOptimize(converter.requestCandidates(input, o));
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  reportPercentiles(state, micros);
}
BENCHMARK(BM_FullConversion)->Unit(benchmark::kMicrosecond)->Repetitions(5);

void BM_IncrementalOneMoreKana(benchmark::State& state) {
  KanaKanjiConverter converter(store());
  const auto o = options();
  std::vector<double> micros;
  size_t i = 0;
  for (auto _ : state) {
    const std::u16string& s = kSentences[i++ % std::size(kSentences)];
    state.PauseTiming();
    converter.stopComposition();
    converter.requestCandidates(text(s.substr(0, s.size() - 1)), o);
    const auto input = text(s);
    state.ResumeTiming();
    const auto start = Clock::now();
    benchmark::DoNotOptimize(converter.requestCandidates(input, o));
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  reportPercentiles(state, micros);
}
BENCHMARK(BM_IncrementalOneMoreKana)->Unit(benchmark::kMicrosecond)->Repetitions(5);

}  // namespace

BENCHMARK_MAIN();
