// Start-up cost of the emoji replacer: reading and parsing the packaged file, and one search.
#include <benchmark/benchmark.h>

#include "KanaKanjiDefaultDictionary/DefaultDictionary.h"

namespace {

using namespace kanakanji;

void load(benchmark::State& state) {
  size_t groups = 0;
  for (auto _ : state) {
    const TextReplacer r = DefaultDictionary::emojiTextReplacer();
    groups = r.emojiGroups().size();
    benchmark::DoNotOptimize(groups);
  }
  state.counters["groups"] = static_cast<double>(groups);
}
BENCHMARK(load)->Unit(benchmark::kMillisecond);

void search(benchmark::State& state) {
  const TextReplacer r = DefaultDictionary::emojiTextReplacer();
  for (auto _ : state) {
    auto hits = r.getSearchResult(u"ネコ", {ConverterBehaviorSemantics::ReplacementTarget::emoji}, true);
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(search);

}  // namespace

BENCHMARK_MAIN();
