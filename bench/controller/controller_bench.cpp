// Typing a sentence key by key through the capture gate, the composition controller and
// the session host, with the view rebuilt after every key as the session does.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/composition/BuiltInWordChecker.h"
#include "core/composition/CompositionDetector.h"
#include "core/session/CaptureGate.h"
#include "core/session/CompositionController.h"
#include "core/session/Host.h"
#include "core/session/VirtualKeys.h"
#include "core/support/Utf.h"

namespace {

vastrel::CompositionDetector& Detector() {
  static std::unique_ptr<vastrel::CompositionDetector> d = [] {
    auto detector = vastrel::CompositionDetector::CreateDefault(std::nullopt);
    detector->SpellChecker = std::shared_ptr<const vastrel::IWordChecker>(&vastrel::BuiltInWordChecker::Shared(),
                                                                          [](const vastrel::IWordChecker*) {});
    return detector;
  }();
  return *d;
}

// 40 letters: romaji Japanese around English words.
const std::u16string kSentence = u"kinougithubnipushshitafilewokakuninshite";

void TypeSentence(benchmark::State& state) {
  auto& detector = Detector();
  vastrel::Host host;
  vastrel::CaptureGate gate{[] {}};
  vastrel::CompositionController controller(gate, detector, nullptr, host);
  const auto starts = [](const vastrel::KeyEvent& e) { return vastrel::VirtualKeys::IsLetter(e.Vk); };
  int64_t keys = 0;
  for (auto _ : state) {
    for (char16_t c : kSentence) {
      host.Begin(c, false, u"", u"");
      gate.OnKey(vastrel::KeyEvent(vastrel::AsciiToUpper(c), c, false, false, false, 0), starts);
      controller.Pump();
      benchmark::DoNotOptimize(host.Result(true));
      ++keys;
    }
    state.PauseTiming();
    controller.ClearComposition();
    controller.Pump();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(keys);
  state.SetLabel("40 keys per iteration");
}
BENCHMARK(TypeSentence)->Unit(benchmark::kMicrosecond);

}  // namespace
