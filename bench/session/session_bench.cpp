// Per-key cost of a session through the shared library, loaded and driven as a host does, with
// a convert callback of constant cost: a 40-key sentence of romaji and English words, converted
// and committed; and long unbroken compositions of four kinds of letters, measured at 10 to 400
// letters (a key should cost the same whatever the length). Reports the median, the 99th
// percentile and the slowest key; the cpu_ counters are the thread's own processor time, which a
// busy machine's scheduling does not inflate. SESSION_BENCH_TRACE=1 prints the first sentence's
// keys and every key over 1 ms.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/include/vastrel.h"

namespace {

struct Api {
  decltype(&vastrel_init) init = nullptr;
  decltype(&vastrel_create) create = nullptr;
  decltype(&vastrel_destroy) destroy = nullptr;
  decltype(&vastrel_handle_key) handle_key = nullptr;
  decltype(&vastrel_commit) commit = nullptr;
  decltype(&vastrel_free) free = nullptr;

  std::string dataDirectory;

  Api() {
    // A data directory of its own, so measuring never touches the user's files; removed at exit.
    std::string dir = (std::filesystem::temp_directory_path() / "session-bench-XXXXXX").string();
    if (mkdtemp(dir.data()) != nullptr) {
      dataDirectory = dir;
      setenv("VASTREL_DATA_DIR", dir.c_str(), 1);
    }
    // SESSION_BENCH_CORE names another build of the library (to compare two builds in one run).
    const char* other = std::getenv("SESSION_BENCH_CORE");
    const std::string path =
        other != nullptr ? std::string(other) : std::string(NORVANTA_BUNDLE_DIR) + "/Frameworks/libVastrelNative.so";
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return;
    init = reinterpret_cast<decltype(init)>(dlsym(lib, "vastrel_init"));
    create = reinterpret_cast<decltype(create)>(dlsym(lib, "vastrel_create"));
    destroy = reinterpret_cast<decltype(destroy)>(dlsym(lib, "vastrel_destroy"));
    handle_key = reinterpret_cast<decltype(handle_key)>(dlsym(lib, "vastrel_handle_key"));
    commit = reinterpret_cast<decltype(commit)>(dlsym(lib, "vastrel_commit"));
    free = reinterpret_cast<decltype(free)>(dlsym(lib, "vastrel_free"));
  }
  ~Api() {
    std::error_code ignored;
    if (!dataDirectory.empty()) std::filesystem::remove_all(dataDirectory, ignored);
  }
  Api(const Api&) = delete;
  Api& operator=(const Api&) = delete;
};

const Api& Core() {
  static const Api api;
  return api;
}

char* Dup(const std::string& s) {
  auto* p = static_cast<char*>(std::malloc(s.size() + 1));
  std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

// One clause of the whole reading, converted to itself: the same small cost every time.
char* ConstantConvert(const char* kana, const char*) { return Dup(std::string(kana) + "\t" + kana); }
char* NoCandidates(const char*) { return nullptr; }
int NoWord(const char*) { return 0; }

double ThreadCpuMicros() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

void Report(benchmark::State& state, std::vector<double>& micros, const std::string& prefix) {
  if (micros.empty()) return;
  std::sort(micros.begin(), micros.end());
  state.counters[prefix + "median_us"] = micros[micros.size() / 2];
  state.counters[prefix + "p99_us"] = micros[std::min(micros.size() - 1, micros.size() * 99 / 100)];
  state.counters[prefix + "max_us"] = micros.back();
}

struct Key {
  int vk;
  int scalar;
};

// 38 letters and spaces, then Return: 39 keys.
std::vector<Key> Sentence() {
  std::vector<Key> keys;
  for (char c : std::string("kyouha github de pull request wo okuru")) {
    if (c == ' ') keys.push_back({32, ' '});
    else keys.push_back({'A' + (c - 'a'), c});
  }
  keys.push_back({13, '\r'});
  return keys;
}

// A session over the constant-cost callbacks, or null (the benchmark is skipped).
void* OpenSession(benchmark::State& state) {
  const Api& api = Core();
  if (api.create == nullptr) {
    state.SkipWithError("libVastrelNative could not be loaded");
    return nullptr;
  }
  api.init(&ConstantConvert, &NoCandidates, &NoWord);
  return api.create();
}

// One key, its wall and processor time appended.
void TimedKey(void* h, const Key& k, const char* before, std::vector<double>& wall, std::vector<double>& cpu) {
  const Api& api = Core();
  const double c0 = ThreadCpuMicros();
  const auto t0 = std::chrono::steady_clock::now();
  char* json = api.handle_key(h, k.vk, k.scalar, 0, before, nullptr);
  const auto t1 = std::chrono::steady_clock::now();
  cpu.push_back(ThreadCpuMicros() - c0);
  wall.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  benchmark::DoNotOptimize(json);
  api.free(json);
}

void BM_MixedSentencePerKey(benchmark::State& state) {
  const Api& api = Core();
  void* h = OpenSession(state);
  if (h == nullptr) return;
  const auto keys = Sentence();
  const bool trace = std::getenv("SESSION_BENCH_TRACE") != nullptr;
  std::vector<double> perKey;
  std::vector<double> cpuPerKey;
  std::string before;
  for (auto _ : state) {
    for (const auto& k : keys) {
      TimedKey(h, k, before.c_str(), perKey, cpuPerKey);
      if (trace && (perKey.size() <= keys.size() || perKey.back() > 1000)) {
        std::fprintf(stderr, "key %zu (vk %d) %.1f us, cpu %.1f us\n", perKey.size(), k.vk, perKey.back(),
                     cpuPerKey.back());
      }
    }
    api.free(api.commit(h));
  }
  Report(state, perKey, "");
  Report(state, cpuPerKey, "cpu_");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * keys.size()));
  api.destroy(h);
}
BENCHMARK(BM_MixedSentencePerKey)->Unit(benchmark::kMicrosecond);

// Letters typed without a space or a commit, repeated up to the length measured.
constexpr const char* kKinds[] = {
    "kyouhaiitenkidesunesoudesuneashitamoharerutoiinaatanoshimidesu",  // romaji only
    "thequickbrownfoxjumpsoverthelazydogwhilethecatwatchesfromthewindow",  // English only
    "kinougithubnipushshitafilewokakuninshitekarareviewwoonegaishimasu",  // mixed
    "ktkrwwsgbnbnkhmtrsklptqzxvdrfgtcvbnmlkjhgfdsqwrtpzxcvbnmpkhj",  // consonants
};
constexpr const char* kKindNames[] = {"romaji", "english", "mixed", "consonants"};

// Per key at a composition length: a composition of `length` letters is typed from empty and
// the keys that take it from 90% to 100% of the length are timed; then it is committed.
void BM_LongCompositionPerKey(benchmark::State& state) {
  const Api& api = Core();
  void* h = OpenSession(state);
  if (h == nullptr) return;
  const std::string letters(kKinds[state.range(0)]);
  const auto length = static_cast<size_t>(state.range(1));
  const size_t firstTimed = length - std::max<size_t>(1, length / 10);
  std::vector<double> perKey;
  std::vector<double> cpuPerKey;
  // About 200 keys timed at every length.
  const size_t compositions = std::max<size_t>(1, 2000 / length);
  for (auto _ : state) {
    for (size_t n = 0; n < compositions; ++n) {
      for (size_t k = 0; k < length; ++k) {
        const char c = letters[k % letters.size()];
        TimedKey(h, {'A' + (c - 'a'), c}, "", perKey, cpuPerKey);
        // Only the keys near the length measured count.
        if (k < firstTimed) {
          perKey.pop_back();
          cpuPerKey.pop_back();
        }
      }
      api.free(api.commit(h));
    }
  }
  Report(state, perKey, "");
  Report(state, cpuPerKey, "cpu_");
  state.SetLabel(std::string(kKindNames[state.range(0)]) + " " + std::to_string(length));
  api.destroy(h);
}
void LongCompositionArgs(benchmark::internal::Benchmark* b) {
  for (int kind = 0; kind < 4; ++kind)
    for (int length : {10, 40, 100, 200, 400}) b->Args({kind, length});
}
BENCHMARK(BM_LongCompositionPerKey)
    ->Apply(LongCompositionArgs)
    ->Iterations(1)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
