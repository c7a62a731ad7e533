// Typing a 40-key mixed sentence ("kyouhagithubnoissuewomitekarareviewsuru" and Return) through
// the bound core and the engine, one key per iteration. Reported per key: the median, the 99th
// percentile and the slowest key, for the very first sentence after start-up, for sentences the
// adapter has converted before (warm), for an adapter made fresh for every sentence (cold:
// every conversion reaches the engine), and for the core alone. The cpu_ counters are the
// thread's own processor time, which a busy machine's scheduling does not inflate.
// The first sentence is typed after the start-up warm-up the application runs on its background
// queue (its time is the warmup_ms counter); KEYROAD_NO_WARMUP=1 types it without one.
// KEYROAD_TRACE=1 prints every key of a benchmark's first two sentences, and every later key that
// took over 2 ms of processor time, to standard error. The requests counters are the engine
// conversions the core asks for per key (mean and most).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <cstdio>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"
#include "NorvantaIME/Runtime/HostCallbacks.h"
#include "NorvantaIME/Runtime/NativeCore.h"
#include "NorvantaIME/Runtime/NorvantaConverter.h"
#include "NorvantaIME/Runtime/SelfCheck.h"
#include "NorvantaIME/Runtime/SelfCheckDriver.h"
#include "platform/BackgroundQueue.h"
#include "platform/MainQueue.h"
#include "platform/SpellChecker.h"

namespace {

namespace fs = std::filesystem;
constexpr char16_t kSentence[] = u"kyouhagithubnoissuewomitekarareviewsuru\n";
static_assert(std::size(kSentence) - 1 == 40);

// The data folder of the run: set before the core first looks for one.
const std::string& dataFolder() {
  static const norvanta::TemporaryDataDirectory folder("keyroad-bench");
  return folder.path();
}

norvanta::NativeCore& core() {
  dataFolder();
  // KEYROAD_CORE names another build of the library (to compare two builds in one run).
  const char* other = getenv("KEYROAD_CORE");
  static norvanta::NativeCore bound(
      other != nullptr ? std::string(other) : std::string(NORVANTA_BUNDLE_DIR) + "/Frameworks/libVastrelNative.so",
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

// The engine's conversion requests since the last reset: the application's callback, counted.
int conversionRequests = 0;
char* countedConvert(const char* reading, const char* context) {
  ++conversionRequests;
  return norvanta::convertCallback(reading, context);
}

void registerCountedCallbacks(norvanta::NativeCore& bound) {
  norvanta::registerHostCallbacks(bound);
  const auto& f = bound.functions();
  if (f.initFunction != nullptr) f.initFunction(&countedConvert, &norvanta::candidatesCallback, &norvanta::isWordCallback);
}

double threadCpuMicros() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

void report(benchmark::State& state, std::vector<double>& micros, const char* prefix) {
  if (micros.empty()) return;
  const std::string p(prefix);
  std::sort(micros.begin(), micros.end());
  state.counters[p + "median_us"] = micros[micros.size() / 2];
  state.counters[p + "p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  state.counters[p + "max_us"] = micros.back();
}

// What the application's start-up posts to its background queue, waited for as a user who
// starts typing a moment after start-up would; milliseconds.
double warmUp(norvanta::NorvantaConverter& converter) {
  platform::BackgroundQueue queue;
  std::promise<void> done;
  const auto start = std::chrono::steady_clock::now();
  queue.post([&] {
    (void)platform::sharedSpellChecker();
    converter.warmUp();
    done.set_value();
  });
  done.get_future().wait();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

enum class Engine { warm, cold, none, first };

void typeKeys(benchmark::State& state, Engine engine, const char* name) {
  const bool cold = engine == Engine::cold;
  const bool trace = getenv("KEYROAD_TRACE") != nullptr;
  auto& bound = core();
  registerCountedCallbacks(bound);
  auto converter = makeConverter();
  if (engine == Engine::first && getenv("KEYROAD_NO_WARMUP") == nullptr) {
    state.counters["warmup_ms"] = warmUp(*converter);
  }
  install(engine == Engine::none ? nullptr : converter.get());
  std::vector<double> micros;
  std::vector<double> cpuMicros;
  double requests = 0;
  int mostRequests = 0;
  void* session = bound.createSession();
  size_t position = 0;
  for (auto _ : state) {
    const std::u16string_view character(&kSentence[position], 1);
    const auto key = norvanta::syntheticKeyFor(character);
    conversionRequests = 0;
    const double cpuStart = threadCpuMicros();
    const auto start = std::chrono::steady_clock::now();
    auto reply = bound.handleKey(session, key.virtualKey, key.codeUnit, key.modifiers, std::nullopt, std::nullopt);
    benchmark::DoNotOptimize(reply);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    cpuMicros.push_back(threadCpuMicros() - cpuStart);
    requests += conversionRequests;
    mostRequests = std::max(mostRequests, conversionRequests);
    state.SetIterationTime(std::chrono::duration<double>(elapsed).count());
    micros.push_back(std::chrono::duration<double, std::micro>(elapsed).count());
    if (trace && (micros.size() <= 80 || cpuMicros.back() > 2000)) {
      std::fprintf(stderr, "%s key %2zu %-6s %9.1f us (cpu %9.1f us, %d requests)\n", name, position + 1,
                   kSentence[position] == u'\n' ? "Return" : std::string(1, static_cast<char>(kSentence[position])).c_str(),
                   micros.back(), cpuMicros.back(), conversionRequests);
    }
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
  report(state, micros, "");
  report(state, cpuMicros, "cpu_");
  if (!micros.empty()) state.counters["requests_per_key"] = requests / static_cast<double>(micros.size());
  state.counters["requests_most"] = mostRequests;
}

// The first sentence the process types: whatever start-up leaves for the first keys shows here.
// Registered first, so it runs before any other benchmark has touched the road.
void BM_KeyRoadFirstSentence(benchmark::State& state) { typeKeys(state, Engine::first, "first"); }
void BM_KeyRoadWarm(benchmark::State& state) { typeKeys(state, Engine::warm, "warm"); }
void BM_KeyRoadCold(benchmark::State& state) { typeKeys(state, Engine::cold, "cold"); }
// The core's share alone: no conversion answers, so every reading stays kana.
void BM_KeyRoadCoreOnly(benchmark::State& state) { typeKeys(state, Engine::none, "core"); }
BENCHMARK(BM_KeyRoadFirstSentence)->UseManualTime()->Iterations(40);
BENCHMARK(BM_KeyRoadWarm)->UseManualTime()->Iterations(40 * 200);
BENCHMARK(BM_KeyRoadCold)->UseManualTime()->Iterations(40 * 100);
BENCHMARK(BM_KeyRoadCoreOnly)->UseManualTime()->Iterations(40 * 200);

}  // namespace

BENCHMARK_MAIN();
