// How long romaji reading and the one-key typo fix take per typed key.
#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/composition/DictionaryDetector.h"
#include "core/composition/DictionarySource.h"
#include "core/composition/KanaDetector.h"
#include "core/composition/RomajiDetector.h"
#include "core/composition/RomajiTypoCorrector.h"
#include "core/support/Utf.h"

namespace {

using vastrel::RomajiDetector;
using vastrel::RomajiTypoCorrector;

constexpr char16_t kWord12[] = u"konnichihawa";  // 12 letters

// The packaged readings when built; otherwise the test sample padded with random
// readings to the packaged list's size, so set size and longest entry are realistic.
const std::u16string& Readings() {
  static const std::u16string text = [] {
    if (vastrel::DictionarySource::EmbeddedBytes("readings.txt"))
      return vastrel::DictionarySource::ReadEmbedded("readings.txt");
    std::ifstream in(std::string(NORVANTA_SOURCE_DIR) + "/core/composition/testdata/readings-sample.txt");
    std::stringstream s;
    s << in.rdbuf();
    std::u16string out = vastrel::ToUtf16(s.str());
    std::mt19937 random(7);
    for (int i = 0; i < 20000; ++i) {
      int length = 2 + static_cast<int>(random() % 6);
      for (int k = 0; k < length; ++k) out += static_cast<char16_t>(u'ぁ' + random() % 0x53);
      out += u'\n';
    }
    return out;
  }();
  return text;
}

std::vector<std::u16string> DistinctWords(size_t count) {
  std::vector<std::u16string> words;
  const auto& table = RomajiDetector::Table();
  std::mt19937 random(11);
  words.reserve(count);
  while (words.size() < count) {
    std::u16string w;
    while (w.size() < 12) w += table[random() % table.size()].Spellings.front();
    words.push_back(w.substr(0, 12));
  }
  return words;
}

void BM_AnalyzeCached(benchmark::State& state) {
  RomajiDetector detector;
  const bool word = state.range(0) == 1;
  detector.Analyze(kWord12, word, !word);
  for (auto _ : state) benchmark::DoNotOptimize(detector.Analyze(kWord12, word, !word));
}
BENCHMARK(BM_AnalyzeCached)->Arg(1)->Arg(0)->ArgName("wordMode");

// Every iteration a letters string the cache has not seen: reading, storing and the
// occasional emptying at the bound.
void BM_AnalyzeUncached(benchmark::State& state) {
  RomajiDetector detector;
  static const auto words = DistinctWords(200000);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(detector.Analyze(words[i], false, true));
    if (++i == words.size()) i = 0;
  }
}
BENCHMARK(BM_AnalyzeUncached);

void BM_AnalyzeCore(benchmark::State& state) {
  RomajiDetector detector;
  for (auto _ : state) benchmark::DoNotOptimize(detector.AnalyzeCore(kWord12, false, true));
}
BENCHMARK(BM_AnalyzeCore);

// A long run that hardly reads (pasted code, a key held down) must stay linear.
void BM_ConvertLenientUnreadable(benchmark::State& state) {
  RomajiDetector detector;
  std::u16string letters;
  while (letters.size() < static_cast<size_t>(state.range(0))) letters += u"qzk";
  for (auto _ : state) benchmark::DoNotOptimize(detector.ConvertLenient(letters, true));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ConvertLenientUnreadable)->Range(250, 4000)->Complexity();

void BM_FixWarm(benchmark::State& state) {
  auto romaji = std::make_shared<RomajiDetector>();
  RomajiTypoCorrector corrector(romaji, Readings());
  const std::u16string typo = u"arigatpu";
  for (auto _ : state) benchmark::DoNotOptimize(corrector.Fix(typo, true));
}
BENCHMARK(BM_FixWarm)->Unit(benchmark::kMicrosecond);

// A fresh romaji cache for every fix: the first time a slip is seen.
void BM_FixCold(benchmark::State& state) {
  const std::u16string typo = u"arigatpu";
  for (auto _ : state) {
    state.PauseTiming();
    auto corrector = std::make_unique<RomajiTypoCorrector>(std::make_shared<RomajiDetector>(), Readings());
    state.ResumeTiming();
    benchmark::DoNotOptimize(corrector->Fix(typo, true));
    state.PauseTiming();
    corrector.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FixCold)->Unit(benchmark::kMicrosecond)->Iterations(200);

// Session creation: the detectors over "japanese.txt" and the corrector's word set.
void BM_BuildJapaneseDetectors(benchmark::State& state) {
  if (!vastrel::DictionarySource::EmbeddedBytes("japanese.txt")) {
    state.SkipWithError("packaged japanese.txt not built");
    return;
  }
  auto words = vastrel::DictionarySource::Load("japanese.txt", std::nullopt).ToVector();
  for (auto _ : state) {
    RomajiDetector romaji;
    vastrel::DictionaryDetector dictionary(words, romaji);
    vastrel::KanaDetector kana(words, romaji);
    benchmark::DoNotOptimize(dictionary.Words().Count());
  }
}
BENCHMARK(BM_BuildJapaneseDetectors)->Unit(benchmark::kMillisecond);

void BM_BuildCorrector(benchmark::State& state) {
  auto romaji = std::make_shared<RomajiDetector>();
  for (auto _ : state) {
    RomajiTypoCorrector corrector(romaji, Readings());
    benchmark::DoNotOptimize(corrector.Count());
  }
}
BENCHMARK(BM_BuildCorrector)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
