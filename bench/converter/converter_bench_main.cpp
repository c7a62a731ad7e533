// requestCandidates on 20-kana readings: a full conversion (fresh session every time) and the
// incremental one after one more kana (the session holds the 19-kana prefix).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "KanaKanjiEngine/Converter/KanaKanjiConverter.h"

namespace {

using namespace kanakanji;
namespace fs = std::filesystem;
using Options = ConvertRequestOptions;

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

Options options() {
  const fs::path folder = fs::temp_directory_path() / "norvanta-converter-bench";
  return Options(10, Options::PredictionMode::disabled, Options::PredictionMode::disabled, KeyboardLanguage::ja_JP,
                 false, false, false, LearningType::nothing, 0, false, folder, folder, TextReplacer{},
                 SpecialCandidateProviderList{}, Options::TulmaiMode::off(), false, false,
                 Options::TypoCorrectionMode::automatic, std::nullopt);
}

ComposingText text(std::u16string_view reading) {
  ComposingText t;
  t.insertAtCursorPosition(reading, InputStyle::direct());
  return t;
}

void BM_FullConversion(benchmark::State& state) {
  KanaKanjiConverter converter(store());
  const auto o = options();
  size_t i = 0;
  for (auto _ : state) {
    const auto input = text(kSentences[i++ % std::size(kSentences)]);
    converter.stopComposition();
    benchmark::DoNotOptimize(converter.requestCandidates(input, o));
  }
}
BENCHMARK(BM_FullConversion)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ComputeStatistics(
    "p95", [](const std::vector<double>& v) {
      std::vector<double> s(v);
      std::sort(s.begin(), s.end());
      return s[static_cast<size_t>(0.95 * static_cast<double>(s.size() - 1))];
    });

void BM_IncrementalOneMoreKana(benchmark::State& state) {
  KanaKanjiConverter converter(store());
  const auto o = options();
  size_t i = 0;
  for (auto _ : state) {
    const std::u16string& s = kSentences[i++ % std::size(kSentences)];
    state.PauseTiming();
    converter.stopComposition();
    converter.requestCandidates(text(s.substr(0, s.size() - 1)), o);
    const auto input = text(s);
    state.ResumeTiming();
    benchmark::DoNotOptimize(converter.requestCandidates(input, o));
  }
}
BENCHMARK(BM_IncrementalOneMoreKana)->Unit(benchmark::kMicrosecond)->Repetitions(10);

}  // namespace

BENCHMARK_MAIN();
