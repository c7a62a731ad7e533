// Costs on the input path: store look-ups per key press, the save after each confirmed
// conversion, and the Tab completion query at every refresh of the view.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "core/learning/AutoDictionary.h"
#include "core/learning/Calculator.h"
#include "core/learning/ConversionHistory.h"
#include "core/learning/LanguageMemory.h"
#include "core/learning/TabCompletionSource.h"
#include "core/support/FileIo.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

// Writes i in base 26, lowest digit first, between a leading w and a closing x: 0 gives "wx", 26
// gives "wabx" and 1234 gives "wmvbx". Two different non-negative numbers never give the same
// word, because the highest digit is never a.
std::u16string Word(int i) {
  std::u16string w = u"w";
  for (; i > 0; i /= 26) w += static_cast<char16_t>(u'a' + i % 26);
  return w + u"x";
}

// The process id in the folder name keeps two runs at the same time apart. The folder has to be
// created on each call, because the benchmarks that use it delete all of it when they finish.
std::filesystem::path TempFile(const char* name) {
  auto dir = std::filesystem::temp_directory_path() / ("vastrel-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir / name;
}

void BM_LanguageMemoryGet(benchmark::State& state) {
  ManualClock clock;
  LanguageMemory m(std::nullopt, clock);
  for (int i = 0; i < 3000; ++i) m.Remember(Word(i), i % 2 == 0, true);
  // 1234 is among the 3000 numbers remembered above, while the other key cannot be, since each
  // generated word starts with w. One iteration therefore times two look-ups.
  const std::u16string hit = Word(1234), miss = u"nothinghere";
  for (auto _ : state) {
    benchmark::DoNotOptimize(m.Get(hit));
    benchmark::DoNotOptimize(m.Get(miss));
  }
}
BENCHMARK(BM_LanguageMemoryGet);

void BM_ConversionHistoryRememberAndSave(benchmark::State& state) {
  ManualClock clock;
  const auto file = TempFile("conversions.json");
  ConversionHistory h(file, clock);
  // Filling happens before the timed loop, and each number gives a different reading, so the
  // argument sets how many readings are remembered beforehand.
  for (int i = 0; i < state.range(0); ++i) h.Remember(u"よみ" + ToUtf16(std::to_string(i)), u"読み");
  int i = 0;
  for (auto _ : state) {
    clock.AdvanceSeconds(1);
    // The reading stays the same while the result alternates, 返還 first and then 変換, so an
    // iteration never repeats the choice just made and adds no further readings.
    h.Remember(u"へんかん", (i++ % 2) ? u"変換" : u"返還");
  }
  std::filesystem::remove_all(file.parent_path());
}
BENCHMARK(BM_ConversionHistoryRememberAndSave)->Arg(10)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_ConversionHistoryLoad(benchmark::State& state) {
  ManualClock clock;
  const auto file = TempFile("load.json");
  {
    // Filled without a file and written out once, so the setup does not go through a file-backed
    // history for each entry.
    ConversionHistory h(std::nullopt, clock);
    for (int i = 0; i < state.range(0); ++i) h.Remember(u"よみ" + ToUtf16(std::to_string(i)), u"読み");
    std::string error;
    WriteFileAtomic(file, h.ToJson(), &error);
  }
  for (auto _ : state) {
    ConversionHistory h(file, clock);
    benchmark::DoNotOptimize(h.Count());
  }
  std::filesystem::remove_all(file.parent_path());
}
BENCHMARK(BM_ConversionHistoryLoad)->Arg(500)->Arg(1000)->Arg(2000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_ConversionHistoryRememberInMemoryAtTheLimit(benchmark::State& state) {
  ManualClock clock;
  ConversionHistory h(std::nullopt, clock);
  // Shared by both loops: the timed one goes on at よみ5000, so each of its readings is new.
  int i = 0;
  for (; i < 5000; ++i) h.Remember(u"よみ" + ToUtf16(std::to_string(i)), u"読み");
  for (auto _ : state) {
    clock.AdvanceSeconds(1);
    h.Remember(u"よみ" + ToUtf16(std::to_string(i++)), u"読み");  // a trim every 500 new readings
  }
}
BENCHMARK(BM_ConversionHistoryRememberInMemoryAtTheLimit);

void BM_AutoDictionaryRecordConversion(benchmark::State& state) {
  ManualClock clock;
  const auto file = TempFile("autodict.json");
  AutoDictionary d(file, clock);
  d.Register = [](const AutoWord&) { return AutoRegisterResult::Later; };
  for (int i = 0; i < 2000; ++i) d.RecordLanguage(Word(i), true, false);
  for (auto _ : state) d.RecordConversion(u"へんかん", u"変換", false, false);
  std::filesystem::remove_all(file.parent_path());
}
BENCHMARK(BM_AutoDictionaryRecordConversion)->Unit(benchmark::kMillisecond);

void BM_CalculatorCompletions(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Calculator::Completions(u"(1234.5 + 2 * (3 + 4)) / 7="));
}
BENCHMARK(BM_CalculatorCompletions);

void BM_TabCompletionFindWithFiftySnippets(benchmark::State& state) {
  SnippetStore store(std::nullopt);
  for (int i = 0; i < 50; ++i) store.Set(Word(i), u"snippet text " + ToUtf16(std::to_string(i)));
  // The conversion function only copies its input, which keeps a real converter's cost out of the
  // result. The store is declared first because the source holds a pointer to it and must be
  // destroyed before it.
  TabCompletionSource source(&store, [](std::u16string_view s) { return std::u16string(s); });
  const Timestamp now = Timestamp::FromCivil(2025, 1, 5, 9, 5);
  for (auto _ : state) benchmark::DoNotOptimize(source.Find(u"henkann", u"へんかん", now));
}
BENCHMARK(BM_TabCompletionFindWithFiftySnippets);

}  // namespace
}  // namespace vastrel
