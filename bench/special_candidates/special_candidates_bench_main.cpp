// Cost of the default provider list per conversion request, for readings that no provider accepts
// (the common case while typing Japanese) and for readings that give candidates.
#include <benchmark/benchmark.h>

#include "KanaKanjiEngine/CandidateSources/SpecialCandidateProvider.h"

namespace {

using namespace kanakanji;

ComposingText typed(std::u16string_view text) {
  ComposingText c;
  c.insertAtCursorPosition(text, InputStyle::direct());
  return c;
}

void run(benchmark::State& state, std::u16string_view reading, const SpecialCandidateProviderList& providers) {
  const ComposingText text = typed(reading);
  const SpecialCandidateOptions options{SpecialCandidateOptions::Metadata{u"Norvanta 1.0"}};
  for (auto _ : state) {
    auto result = provideSpecialCandidates(providers, nullptr, text, options);
    benchmark::DoNotOptimize(result);
  }
}

void defaultList(benchmark::State& state, std::u16string_view reading) {
  run(state, reading, defaultSpecialCandidateProviders());
}

BENCHMARK_CAPTURE(defaultList, kana30, u"きょうはとてもいいてんきなのでさんぽにいきましょうかね");
BENCHMARK_CAPTURE(defaultList, year, u"2024ねん");
BENCHMARK_CAPTURE(defaultList, fourDigits, u"1234");
BENCHMARK_CAPTURE(defaultList, emailAll, u"taro.yamada@");

void typography(benchmark::State& state) { run(state, u"Hello", {SpecialCandidateProvider::typography()}); }
BENCHMARK(typography);

}  // namespace

BENCHMARK_MAIN();
