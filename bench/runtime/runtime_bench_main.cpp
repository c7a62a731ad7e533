// What the application adds to a key press around the core: the reply decoding, a key through
// the bound core library, and the English word check on a cache hit and a miss.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "NorvantaIME/Runtime/HostCallbacks.h"
#include "NorvantaIME/Runtime/NativeCore.h"
#include "NorvantaIME/Runtime/SelfCheck.h"
#include "NorvantaIME/Runtime/SessionResult.h"
#include "platform/Clock.h"
#include "platform/SpellChecker.h"

namespace {

constexpr const char* kReply =
    R"({"consumed":true,"commits":[{"deleteBefore":2,"text":"今日は"}],"view":{"text":"きょうははれ",)"
    R"("converting":true,"selectedIndex":1,"selectedClause":0,"hint":"Space: 次",)"
    R"("candidates":["今日は晴れ","京は晴れ","今日歯晴れ","きょうははれ","教派晴れ"],"clauses":["今日は","晴れ"],)"
    R"("suggestion":null,"meaning":null,"notes":[null,null,null,null,null]}})";

void BM_DecodeSessionResult(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(norvanta::decodeSessionResult(kReply));
}
BENCHMARK(BM_DecodeSessionResult);

void BM_KeyThroughBoundCore(benchmark::State& state) {
  static norvanta::NativeCore core(std::string(NORVANTA_BUNDLE_DIR) + "/Frameworks/libVastrelNative.so",
                                   platform::systemLog());
  void* session = core.createSession();
  for (auto _ : state) {
    benchmark::DoNotOptimize(core.handleKey(session, 65, 'a', 0, u"今日はいい天気です", u""));
  }
  core.destroySession(session);
}
BENCHMARK(BM_KeyThroughBoundCore);

void BM_WordCheck(benchmark::State& state) {
  static auto hunspell = platform::HunspellSpellChecker::english();
  platform::FakeClock clock;
  norvanta::WordCheckCache cache(clock, *hunspell);
  const bool hit = state.range(0) == 1;
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(cache.isWord(hit ? std::string("keyboard") : "keyboard" + std::to_string(i++)));
  }
}
BENCHMARK(BM_WordCheck)->Arg(1)->Arg(0);

}  // namespace

int main(int argc, char** argv) {
  // A fresh data folder: the bench must not touch the user's.
  const norvanta::TemporaryDataDirectory data("norvanta-runtime-bench");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
