// Settings load and write: the load runs at every session creation.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "core/config/Settings.h"

namespace {

std::filesystem::path TempFile() {
  std::string pattern = (std::filesystem::temp_directory_path() / "settings-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) std::abort();
  return std::filesystem::path(pattern) / "config.json";
}

void BM_LoadDefaultFile(benchmark::State& state) {
  const auto path = TempFile();
  vastrel::Settings().Normalize().Save(path);
  for (auto _ : state) benchmark::DoNotOptimize(vastrel::Settings::Load(path));
  std::filesystem::remove_all(path.parent_path());
}
BENCHMARK(BM_LoadDefaultFile);

void BM_ToJson(benchmark::State& state) {
  vastrel::Settings s;
  s.Normalize();
  for (auto _ : state) benchmark::DoNotOptimize(s.ToJson());
}
BENCHMARK(BM_ToJson);

}  // namespace

BENCHMARK_MAIN();
