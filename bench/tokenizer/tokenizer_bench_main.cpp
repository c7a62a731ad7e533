// Cost of the model tokenizer: loading the packaged definition, and encoding a 40-character prompt of
// kana, kanji and ASCII through the per-character fast path and through the whole-text encoding.
#include <benchmark/benchmark.h>

#include <stdexcept>

#include "CompactNGram/TulmTokenizer.h"

namespace {

using namespace kanakanji;

const std::u16string kPrompt = u"\uEE02昨日はとても良い天気でしたね。Hello 2025!\uEE00キョウハイイテンキデスネ\uEE01";

TulmTokenizer packaged(bool fast) {
  std::string why;
  auto t = TulmTokenizer::load(fast, &why);
  if (!t) throw std::runtime_error(why);
  return *t;
}

void load(benchmark::State& state) {
  int tokens = 0;
  for (auto _ : state) {
    tokens = packaged(true).definedTokenCount();
    benchmark::DoNotOptimize(tokens);
  }
  state.counters["tokens"] = tokens;
}
BENCHMARK(load)->Unit(benchmark::kMillisecond);

void encodeFast(benchmark::State& state) {
  const TulmTokenizer t = packaged(true);
  t.encode(kPrompt);  // the cache holds every character from here on
  for (auto _ : state) benchmark::DoNotOptimize(t.encode(kPrompt));
}
BENCHMARK(encodeFast);

void encodeSlow(benchmark::State& state) {
  const TulmTokenizer t = packaged(false);
  for (auto _ : state) benchmark::DoNotOptimize(t.encodeSlow(kPrompt));
}
BENCHMARK(encodeSlow);

void decode(benchmark::State& state) {
  const TulmTokenizer t = packaged(true);
  const auto ids = t.encode(kPrompt);
  for (auto _ : state) benchmark::DoNotOptimize(t.decode(ids));
}
BENCHMARK(decode);

}  // namespace

BENCHMARK_MAIN();
