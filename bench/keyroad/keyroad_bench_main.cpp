// Typing a 40-key mixed sentence ("kyouhagithubnoissuewomitekarareviewsuru" and Return) through
// the bound core and the engine, one key per iteration. Reported per key: the median and the 99th
// percentile, for sentences the adapter has converted before (warm) and for an adapter made
// fresh for every sentence (cold: every conversion reaches the engine), and the core alone.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"
#include "NorvantaIME/Runtime/HostCallbacks.h"
#include "NorvantaIME/Runtime/NativeCore.h"
#include "NorvantaIME/Runtime/NorvantaConverter.h"
#include "NorvantaIME/Runtime/SelfCheckDriver.h"
#include "platform/MainQueue.h"

namespace {

namespace fs = std::filesystem;
constexpr char16_t kSentence[] = u"kyouhagithubnoissuewomitekarareviewsuru\n";
static_assert(std::size(kSentence) - 1 == 40);

// The data folder of the run: set before the core first looks for one.
const std::string& dataFolder() {
  static const std::string folder = [] {
    std::string pattern = (fs::temp_directory_path() / "keyroad-bench-XXXXXX").string();
    const std::string made = mkdtemp(pattern.data());
    setenv("VASTREL_DATA_DIR", made.c_str(), 1);
    return made;
  }();
  return folder;
}

norvanta::NativeCore& core() {
  dataFolder();
  static norvanta::NativeCore bound(std::string(NORVANTA_BUNDLE_DIR) + "/Frameworks/libVastrelNative.so",
                                    platform::systemLog());
  return bound;
}

std::shared_ptr<kanakanji::DicdataStore> dictionary() {
  static auto store =
      std::make_shared<kanakanji::DicdataStore>(fs::path(NORVANTA_BUNDLE_DIR) / "Resources" / "Dictionary");
  return store;
}

std::unique_ptr<norvanta::NorvantaConverter> makeConverter() {
  static platform::FakeClock clock;
  static platform::MainQueue queue(clock);  // saves are never due during the run
  norvanta::NorvantaConverter::Setup setup;
  setup.dictionary = dictionary();
  setup.dataDirectory = dataFolder();
  setup.mainQueue = &queue;
  return std::make_unique<norvanta::NorvantaConverter>(std::move(setup));
}

void install(norvanta::NorvantaConverter* converter) {
  norvanta::HostCallbackServices services;
  services.conversion = converter;
  norvanta::installHostCallbackServices(services);
}

void report(benchmark::State& state, std::vector<double>& micros) {
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  state.counters["median_us"] = micros[micros.size() / 2];
  state.counters["p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  state.counters["max_us"] = micros.back();
}

enum class Engine { warm, cold, none };

void typeKeys(benchmark::State& state, Engine engine) {
  const bool cold = engine == Engine::cold;
  auto& bound = core();
  norvanta::registerHostCallbacks(bound);
  auto converter = makeConverter();
  install(engine == Engine::none ? nullptr : converter.get());
  std::vector<double> micros;
  void* session = bound.createSession();
  size_t position = 0;
  for (auto _ : state) {
    const std::u16string_view character(&kSentence[position], 1);
    const auto key = norvanta::syntheticKeyFor(character);
    const auto start = std::chrono::steady_clock::now();
    auto reply = bound.handleKey(session, key.virtualKey, key.codeUnit, key.modifiers, std::nullopt, std::nullopt);
    benchmark::DoNotOptimize(reply);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    micros.push_back(std::chrono::duration<double, std::micro>(elapsed).count());
    if (++position == 40) {
      position = 0;
      bound.destroySession(session);
      if (cold) {
        converter = makeConverter();
        install(converter.get());
      }
      session = bound.createSession();
    }
  }
  bound.destroySession(session);
  install(nullptr);
  report(state, micros);
}

void BM_KeyRoadWarm(benchmark::State& state) { typeKeys(state, Engine::warm); }
void BM_KeyRoadCold(benchmark::State& state) { typeKeys(state, Engine::cold); }
// The core's share alone: no conversion answers, so every reading stays kana.
void BM_KeyRoadCoreOnly(benchmark::State& state) { typeKeys(state, Engine::none); }
BENCHMARK(BM_KeyRoadWarm)->UseManualTime()->Iterations(40 * 200);
BENCHMARK(BM_KeyRoadCold)->UseManualTime()->Iterations(40 * 100);
BENCHMARK(BM_KeyRoadCoreOnly)->UseManualTime()->Iterations(40 * 200);

}  // namespace

BENCHMARK_MAIN();
