// Converting a 30-kana reading over the bundle's system dictionary: the whole lattice (a lookup per
// position), the N-best search and the best candidate. The store's caches are warm after the first
// iteration, as they are in a running engine; the cold case opens a new store every time.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>

#include "ConverterUtils/Character.h"
#include "KanaKanjiEngine/Converter/Kana2Kanji.h"

namespace fs = std::filesystem;
using namespace kanakanji;

namespace {

const fs::path kDictionary = fs::path(NORVANTA_BUNDLE_DIR) / "Resources" / "Dictionary";
// 30 kana.
constexpr std::u16string_view kReading = u"きょうはとてもいいてんきなのでこうえんまでさんぽにいきました";

ComposingText text(std::u16string_view reading) {
  ComposingText t;
  t.insertAtCursorPosition(reading, InputStyle::direct());
  return t;
}

std::u16string convert(const Kana2Kanji& converter, const ComposingText& t, DicdataStoreState& state, int nBest) {
  const auto result = converter.buildLattice(t, nBest, false, state);
  const auto best = converter.bestCandidate(*result.result);
  return best ? best->text : std::u16string();
}

bool haveDictionary(benchmark::State& state) {
  if (fs::exists(kDictionary / "louds" / "charID.chid")) return true;
  state.SkipWithError("no system dictionary in the bundle");
  return false;
}

void BM_Convert30Kana(benchmark::State& state) {
  if (!haveDictionary(state)) return;
  DicdataStore store(kDictionary);
  auto dicState = store.prepareState();
  const Kana2Kanji converter{store};
  const ComposingText t = text(kReading);
  const int nBest = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(convert(converter, t, *dicState, nBest));
  state.SetLabel(std::to_string(characterCount(kReading)) + " kana");
  // The size of the work: words in the lattice and complete paths at the end.
  const auto result = converter.buildLattice(t, nBest, false, *dicState);
  size_t nodes = 0;
  for (const auto& slot : result.lattice.surfaceIndexedNodes) nodes += slot.size();
  state.counters["nodes"] = static_cast<double>(nodes);
  state.counters["paths"] = static_cast<double>(result.result->prevs.size());
}
BENCHMARK(BM_Convert30Kana)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

void BM_LookupOnly30Kana(benchmark::State& state) {
  if (!haveDictionary(state)) return;
  DicdataStore store(kDictionary);
  auto dicState = store.prepareState();
  const ComposingText t = text(kReading);
  const auto chars = characters(std::u16string(kReading));
  for (auto _ : state) {
    size_t n = 0;
    for (int i = 0; i < static_cast<int>(chars.size()); ++i) {
      n += store.lookupDicdata(t, DicdataStore::LookupRange{i, std::nullopt}, DicdataStore::LookupRange{i, std::nullopt},
                               false, *dicState)
               .size();
    }
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_LookupOnly30Kana)->Unit(benchmark::kMicrosecond);

// The search alone: the lattice of the reading is looked up once and searched again every time.
void BM_SearchOnly30Kana(benchmark::State& state) {
  if (!haveDictionary(state)) return;
  DicdataStore store(kDictionary);
  auto dicState = store.prepareState();
  const Kana2Kanji converter{store};
  const ComposingText t = text(kReading);
  const int nBest = static_cast<int>(state.range(0));
  Lattice lattice = converter.buildLattice(t, nBest, false, *dicState).lattice;
  for (auto _ : state) {
    lattice.resetForReuse();
    const auto result = converter.buildLattice(t, nBest, false, *dicState, lattice);
    benchmark::DoNotOptimize(converter.bestCandidate(*result.result));
  }
}
BENCHMARK(BM_SearchOnly30Kana)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

void BM_Convert30KanaColdStore(benchmark::State& state) {
  if (!haveDictionary(state)) return;
  const ComposingText t = text(kReading);
  for (auto _ : state) {
    DicdataStore store(kDictionary);
    auto dicState = store.prepareState();
    benchmark::DoNotOptimize(convert(Kana2Kanji{store}, t, *dicState, 10));
  }
}
BENCHMARK(BM_Convert30KanaColdStore)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
