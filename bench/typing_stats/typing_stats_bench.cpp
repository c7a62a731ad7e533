// The statistics the input controller feeds after every key: the switches and secure-input
// check, the recorder's counting and the save scheduling, on the real clock, as in the
// application (the file queue only collects the write).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "NorvantaIME/Statistics/StatsCalendar.h"
#include "NorvantaIME/Statistics/TypingStats.h"
#include "NorvantaIME/Statistics/TypingStatsMenu.h"
#include "platform/BackgroundQueue.h"

namespace {

using norvanta::TypingStatistics;
using norvanta::TypingStats;

struct Bench {
  platform::FakeUserDefaults defaults;
  platform::SecureInputFlag secure;
  platform::FakeTaskQueue mainQueue;
  platform::FakeTaskQueue files;
  platform::FakeSystemLog log;
  std::unique_ptr<TypingStats> stats;

  Bench() {
    TypingStats::Environment environment;
    environment.defaults = &defaults;
    environment.secureInput = &secure;
    environment.mainQueue = &mainQueue;
    environment.fileQueue = &files;
    environment.log = &log;
    environment.now = &norvanta::StatsCalendar::nowAbsolute;
    environment.folder = (std::filesystem::temp_directory_path() / "typing-stats-bench-none").string();
    stats = std::make_unique<TypingStats>(std::move(environment));
  }
};

// One letter key as the controller reports it: the key press, then its character.
void FeedOneKey(benchmark::State& state) {
  Bench bench;
  const char32_t letters[] = {U'a', U'k', U'5', U'あ'};
  size_t i = 0;
  for (auto _ : state) {
    bench.stats->recordKey(TypingStatistics::plainKey);
    bench.stats->recordCharacter(letters[i++ & 3], std::string("com.example.Editor"));
  }
  benchmark::DoNotOptimize(bench.stats->recorder.today.characters);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FeedOneKey);

// A key the core consumed (composing): only the key press is counted.
void FeedComposingKey(benchmark::State& state) {
  Bench bench;
  for (auto _ : state) bench.stats->recordKey(TypingStatistics::plainKey);
  benchmark::DoNotOptimize(bench.stats->recorder.today.keystrokes);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FeedComposingKey);

// A converted phrase committed into the client.
void FeedCommit(benchmark::State& state) {
  Bench bench;
  const std::u16string text = u"今日はいい天気ですね";
  for (auto _ : state) bench.stats->recordCommit(text, 0, std::string("com.example.Editor"));
  benchmark::DoNotOptimize(bench.stats->recorder.today.characters);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(FeedCommit);

// The menu lines over a year of history, built each time the menu opens.
void MenuLinesOverAYear(benchmark::State& state) {
  Bench bench;
  const double now = norvanta::StatsCalendar::nowAbsolute();
  for (int back = 1; back <= 365; ++back) {
    auto day = norvanta::StatsCalendar::addingDays(now, -back);
    auto& stats = bench.stats->recorder.history[norvanta::StatsCalendar::dayKey(*day + 3600 * 12)];
    stats.characters = 1000 + back;
    stats.apps["com.example.App" + std::to_string(back % 9)] = 100;
  }
  for (auto _ : state) benchmark::DoNotOptimize(norvanta::TypingStatsMenu::items(*bench.stats, "openStats:"));
}
BENCHMARK(MenuLinesOverAYear)->Unit(benchmark::kMicrosecond);

}  // namespace
