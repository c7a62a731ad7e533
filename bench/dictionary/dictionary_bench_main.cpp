// Time and memory to open the bundle's system dictionary and to look readings up in it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"
#include "KanaKanjiEngine/DictionaryStore/DictionaryBuilder.h"
#include "KanaKanjiEngine/DictionaryStore/LOUDS.h"
#include "KanaKanjiEngine/DictionaryStore/MappedFile.h"
#include "KanaKanjiEngine/DictionaryStore/ShardFileCache.h"
#include "KanaKanjiEngine/DictionaryStore/TextHelpers.h"

namespace {

using namespace kanakanji;
namespace fs = std::filesystem;

const fs::path kDictionary = fs::path(NORVANTA_BUNDLE_DIR) / "Resources" / "Dictionary";
// Twenty kana: きょうはいいてんきですねわたしはがっこうに, less two.
const std::u16string kReading = u"キョウハイイテンキデスネワタシハガッコウ";

size_t heapBytes(const LOUDS& l) {
  return l.flatChar2nodeIndices().size() * 4 + l.rankLarge().size() * 4 + static_cast<size_t>(l.nodeCount()) + 1024;
}

// The engine's road for one reading span: the first character's trie (loaded once), the node, the
// shard file (mapped once), the slot parsed.
struct Lookup {
  DicdataStore store{kDictionary};
  std::map<std::u16string, std::shared_ptr<const LOUDS>> tries;
  size_t trieHeap = 0;

  const LOUDS* trie(const std::u16string& first) {
    auto it = tries.find(first);
    if (it == tries.end()) {
      auto l = LOUDS::load(DictionaryBuilder::escapedIdentifier(first), kDictionary);
      std::shared_ptr<const LOUDS> p = l ? std::make_shared<const LOUDS>(std::move(*l)) : nullptr;
      if (p) trieHeap += heapBytes(*p);
      it = tries.emplace(first, std::move(p)).first;
    }
    return it->second.get();
  }

  ShardFileCache shards;

  std::vector<DicdataElement> entries(const std::string& stem, int node) {
    const int nodes[] = {node};
    return shards.entries(kDictionary / "louds", stem, nodes);
  }

  // Every prefix of `reading` from `start`, walking the trie one character at a time.
  size_t prefixes(std::u16string_view reading, size_t start) {
    const std::u16string first(1, reading[start]);
    const LOUDS* l = trie(first);
    if (!l) return 0;
    const std::string stem = DictionaryBuilder::escapedIdentifier(first);
    size_t found = 0;
    int node = 1;
    for (size_t i = start; i < reading.size(); ++i) {
      const auto it = store.charsID().find(std::u16string(1, reading[i]));
      if (it == store.charsID().end()) break;
      const auto next = l->searchCharNodeIndex(node, it->second);
      if (!next) break;
      node = *next;
      for (auto& e : entries(stem, node)) {
        if (!store.shouldBeRemoved(e)) ++found;
      }
    }
    return found;
  }
};

void BM_OpenToFirstLookup(benchmark::State& state) {
  for (auto _ : state) {
    Lookup lookup;
    benchmark::DoNotOptimize(lookup.prefixes(u"カンジ", 0));
    state.counters["trieHeapBytes"] = static_cast<double>(lookup.trieHeap);
  }
}
BENCHMARK(BM_OpenToFirstLookup)->Unit(benchmark::kMillisecond);

void BM_AllPrefixesOf20Kana(benchmark::State& state) {
  Lookup lookup;
  lookup.prefixes(kReading, 0);
  size_t found = 0;
  for (auto _ : state) found = lookup.prefixes(kReading, 0);
  state.counters["entries"] = static_cast<double>(found);
}
BENCHMARK(BM_AllPrefixesOf20Kana)->Unit(benchmark::kMicrosecond);

// What the lattice asks for: every span of the reading (20 starts, each with all its prefixes).
void BM_AllSpansOf20Kana(benchmark::State& state) {
  Lookup lookup;
  for (size_t s = 0; s < kReading.size(); ++s) lookup.prefixes(kReading, s);
  size_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (size_t s = 0; s < kReading.size(); ++s) found += lookup.prefixes(kReading, s);
  }
  state.counters["entries"] = static_cast<double>(found);
  state.counters["trieHeapBytes"] = static_cast<double>(lookup.trieHeap);
}
BENCHMARK(BM_AllSpansOf20Kana)->Unit(benchmark::kMicrosecond);

void BM_ConnectionCostsOfTheRows(benchmark::State& state) {
  // First use of 100 rows, as a conversion touches them.
  for (auto _ : state) {
    DicdataStore store(kDictionary);
    float sum = 0;
    for (int left = 1200; left < 1300; ++left) sum += store.getCCValue(left, 1285);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_ConnectionCostsOfTheRows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!fs::exists(kDictionary / "manifest.txt")) {
    std::fprintf(stderr, "no system dictionary at %s\n", kDictionary.c_str());
    return 1;
  }
  // One cold-process measurement before the repeated runs warm everything up.
  {
    struct rusage before {};
    getrusage(RUSAGE_SELF, &before);
    const auto t0 = std::chrono::steady_clock::now();
    Lookup lookup;
    const size_t n = lookup.prefixes(u"カンジ", 0);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    struct rusage after {};
    getrusage(RUSAGE_SELF, &after);
    std::printf("first open to first lookup: %.2f ms, %zu entries, max RSS grew by %ld KiB (now %ld KiB), trie heap %zu bytes\n",
                ms, n, after.ru_maxrss - before.ru_maxrss, after.ru_maxrss, lookup.trieHeap);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
