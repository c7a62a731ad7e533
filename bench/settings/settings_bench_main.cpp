// Settings load and write: the load runs at every session creation, and so does the read of
// "snippets.json". The large cases are files far bigger than real ones (thousands of
// entries), to show that reading grows with the file's size and no faster.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/config/Settings.h"
#include "core/learning/SnippetStore.h"
#include "core/support/LenientJson.h"
#include "platform/Json5.h"

namespace {

std::filesystem::path TempFile(const char* name) {
  std::string pattern = (std::filesystem::temp_directory_path() / "settings-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  return std::filesystem::path(pattern) / name;
}

// One object of `entries` keys, each a short string: the shape of a settings file with many
// keys the application added, or of a large snippet file.
std::string ManyKeys(int64_t entries) {
  std::string text = "{\n  // written by hand\n  \"SettingsVersion\": 4,\n";
  for (int64_t i = 0; i < entries; ++i)
    text += "  \"Snippet" + std::to_string(i) + "\": \"text number " + std::to_string(i) + "\",\n";
  return text + "}\n";
}

void Write(const std::filesystem::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

void SetBytes(benchmark::State& state, size_t bytes) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_LoadDefaultFile(benchmark::State& state) {
  const auto path = TempFile("config.json");
  vastrel::Settings().Normalize().Save(path);
  for (auto _ : state) benchmark::DoNotOptimize(vastrel::Settings::Load(path));
  std::filesystem::remove_all(path.parent_path());
}
BENCHMARK(BM_LoadDefaultFile);

void BM_LoadManyKeys(benchmark::State& state) {
  const auto path = TempFile("config.json");
  const std::string text = ManyKeys(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    Write(path, text);  // a file the load cannot use is set aside; each round reads a fresh copy
    state.ResumeTiming();
    benchmark::DoNotOptimize(vastrel::Settings::Load(path));
  }
  SetBytes(state, text.size());
  std::filesystem::remove_all(path.parent_path());
}
BENCHMARK(BM_LoadManyKeys)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Unit(benchmark::kMillisecond);

void BM_SnippetsManyKeys(benchmark::State& state) {
  const auto path = TempFile("snippets.json");
  const std::string text = ManyKeys(state.range(0));
  Write(path, text);
  for (auto _ : state) {
    vastrel::SnippetStore store(path);
    benchmark::DoNotOptimize(store.Count());
  }
  SetBytes(state, text.size());
  std::filesystem::remove_all(path.parent_path());
}
BENCHMARK(BM_SnippetsManyKeys)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Unit(benchmark::kMillisecond);

void BM_LenientParseManyKeys(benchmark::State& state) {
  const std::string text = ManyKeys(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(vastrel::ParseOrderedJsonLenient(text));
  SetBytes(state, text.size());
}
BENCHMARK(BM_LenientParseManyKeys)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Unit(benchmark::kMillisecond);

// The application reads the same file with its own reader.
void BM_Json5ManyKeys(benchmark::State& state) {
  const std::string text = ManyKeys(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(platform::parseJson5(text));
  SetBytes(state, text.size());
}
BENCHMARK(BM_Json5ManyKeys)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Unit(benchmark::kMillisecond);

void BM_ToJson(benchmark::State& state) {
  vastrel::Settings s;
  s.Normalize();
  for (auto _ : state) benchmark::DoNotOptimize(s.ToJson());
}
BENCHMARK(BM_ToJson);

}  // namespace

BENCHMARK_MAIN();
