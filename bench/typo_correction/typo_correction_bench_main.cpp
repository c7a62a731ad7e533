// One typo-correction search of a ten-key romaji input with beam 32 and top-k 64, over the system's
// n-gram context, from a fresh session cache (the cost of the first request of a session) and
// after one more key with the previous beam at hand.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>

#include "KanaKanjiEngine/Neural/TypoBeamSearch.h"

namespace {

using namespace kanakanji;

const NGramContext& typoBenchContext() {
  static const NGramContext context = [] {
    std::string why;
    auto tokenizer = TulmTokenizer::load(true, &why);
    if (!tokenizer) {
      std::cerr << "tokenizer unavailable: " << why << "\n";
      std::exit(1);
    }
    return NGramContext{CompactNGram(u"", 3, 0.75, *tokenizer), *tokenizer, u"ngram", 2};
  }();
  return context;
}

ComposingText typoBenchInput(std::u16string_view keys) {
  ComposingText t;
  t.insertAtCursorPosition(keys, InputStyle::roman2kana());
  return t;
}

ExperimentalTypoCorrectionConfig typoBenchConfig() {
  return ExperimentalTypoCorrectionConfig({ExperimentalTypoCorrectionConfig::NGramLanguageModel{u"lm", 3, 0.75}}, 32, 64,
                                          5, std::nullopt, 1.0f, 1.5f, 1.0f);
}

void BM_TypoSearchTenKeysFreshCache(benchmark::State& state) {
  const NGramTypoLanguageModelContext context(typoBenchContext());
  const auto input = typoBenchInput(u"kpnnichiha");
  const auto config = typoBenchConfig();
  for (auto _ : state) {
    TulmaiTypoGenerationCache cache;
    benchmark::DoNotOptimize(generateTypoCandidates(context, u"", input, InputStyle::roman2kana(), config, cache));
  }
}
BENCHMARK(BM_TypoSearchTenKeysFreshCache)->Unit(benchmark::kMillisecond);

void BM_TypoSearchOneMoreKeyFromCheckpoint(benchmark::State& state) {
  const NGramTypoLanguageModelContext context(typoBenchContext());
  const auto before = typoBenchInput(u"kpnnichih");
  const auto after = typoBenchInput(u"kpnnichiha");
  const auto config = typoBenchConfig();
  for (auto _ : state) {
    state.PauseTiming();
    TulmaiTypoGenerationCache cache;
    generateTypoCandidates(context, u"", before, InputStyle::roman2kana(), config, cache);
    state.ResumeTiming();
    benchmark::DoNotOptimize(generateTypoCandidates(context, u"", after, InputStyle::roman2kana(), config, cache));
  }
}
BENCHMARK(BM_TypoSearchOneMoreKeyFromCheckpoint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
