// Cost of one key through the C interface (handle check, dispatch, JSON, UTF-8) and of
// writing a full composition view as JSON.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/session/CoreInterface.h"
#include "core/session/SessionResult.h"

namespace {

void BM_HandleKeyRoundTrip(benchmark::State& state) {
  void* h = vastrel::CoreInterface::Create();
  for (auto _ : state) {
    char* json = vastrel::CoreInterface::HandleKey(h, 65, 'a', 0, "これは前の文です", nullptr);
    benchmark::DoNotOptimize(json);
    std::free(json);
  }
  vastrel::CoreInterface::Destroy(h);
}
BENCHMARK(BM_HandleKeyRoundTrip);

void BM_ViewToJson(benchmark::State& state) {
  vastrel::CompositionView v;
  v.Text = u"今日は良い天気ですね";
  for (int i = 0; i < 9; ++i) v.Candidates.push_back(u"候補" + std::u16string(1, char16_t(u'0' + i)));
  v.Clauses = std::vector<std::u16string>{u"今日は", u"良い", u"天気ですね"};
  v.Notes = std::vector<std::optional<std::u16string>>{u"全角", std::nullopt, u"\"quoted\"\n"};
  v.Hint = u"Space 変換  Enter 確定";
  v.Converting = true;
  const vastrel::SessionResult r{true, {{2, u"text\t", u"ab"}}, std::make_shared<const vastrel::CompositionView>(v)};
  for (auto _ : state) benchmark::DoNotOptimize(r.ToJson());
}
BENCHMARK(BM_ViewToJson);

}  // namespace

int main(int argc, char** argv) {
  // Sessions are real: give them a data folder of their own so measuring never touches the
  // user's learning or dictionaries.
  std::string dir = (std::filesystem::temp_directory_path() / "core-interface-bench-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) return 1;
  setenv("VASTREL_DATA_DIR", dir.c_str(), 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return 0;
}
