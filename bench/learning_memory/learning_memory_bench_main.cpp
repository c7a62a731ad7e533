// Time of one commit of the learning memory (read, age, merge and rewrite all stored words, with the
// crash-safe replacement) over memories of growing size, and of learning one word into the trie.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "KanaKanjiEngine/DictionaryStore/CharIDTable.h"
#include "KanaKanjiEngine/DictionaryStore/LongTermLearningMemory.h"
#include "KanaKanjiEngine/DictionaryStore/TemporalLearningMemoryTrie.h"
#include "KanaKanjiEngine/DictionaryStore/TextHelpers.h"

namespace {

using namespace kanakanji;
namespace fs = std::filesystem;

const char* kKatakana =
    "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン"
    "ガギグゲゴザジズゼゾダヂヅデドバビブベボパピプペポァィゥェォッャュョー";

struct Words {
  CharIDMap table = *parseCharIDTable(kKatakana);
  std::vector<std::u16string> chars = detail::graphemeClusters(detail::toUtf16(kKatakana));

  // Word i: a distinct reading of three characters.
  DicdataElement word(int i) const {
    const size_t n = chars.size();
    const auto u = static_cast<size_t>(i);
    std::u16string reading = chars[u % n] + chars[(u / n) % n] + chars[(u / n / n) % n];
    return DicdataElement(u"w" + detail::toUtf16(std::to_string(i)), reading, 1285, 1285, 501, -8, 0,
                          DicdataElementMetadata::empty);
  }
  TemporalLearningMemoryTrie trie(int from, int count) const {
    TemporalLearningMemoryTrie t;
    for (int i = from; i < from + count; ++i) {
      const auto w = word(i);
      t.record(w, *charIDs(w.ruby, table), 1500);
    }
    return t;
  }
};

fs::path freshFolder() {
  const fs::path p = fs::temp_directory_path() / ("learning-bench-" + std::to_string(::getpid()));
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

// A commit of 20 newly learned words into a memory of `stored` words.
void BM_Commit(benchmark::State& state) {
  const Words words;
  const int stored = static_cast<int>(state.range(0));
  const fs::path folder = freshFolder();
  LongTermLearningMemory::updateLongTermMemory(words.trie(0, stored), {}, folder, 65536, words.table, 1500);
  const auto learned = words.trie(stored, 20);
  for (auto _ : state) {
    LongTermLearningMemory::updateLongTermMemory(learned, {}, folder, 65536, words.table, 1500);
  }
  state.counters["files KiB"] = [&] {
    uintmax_t total = 0;
    for (const auto& e : fs::directory_iterator(folder)) total += e.is_regular_file() ? e.file_size() : 0;
    return static_cast<double>(total) / 1024;
  }();
  fs::remove_all(folder);
}
BENCHMARK(BM_Commit)->Arg(0)->Arg(1000)->Arg(10000)->Arg(65536)->Unit(benchmark::kMillisecond);

// Learning one more choice of a word into a trie of 10000 words.
void BM_Record(benchmark::State& state) {
  const Words words;
  auto trie = words.trie(0, 10000);
  const auto w = words.word(1234);
  const auto ids = *charIDs(w.ruby, words.table);
  for (auto _ : state) {
    trie.record(w, ids, 1500);
    benchmark::DoNotOptimize(trie.metadata.data());
  }
}
BENCHMARK(BM_Record);

}  // namespace

BENCHMARK_MAIN();
