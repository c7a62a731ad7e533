// Typing a sentence key by key through the capture gate, the composition controller and
// the session host, with the view rebuilt after every key as the session does.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "core/composition/BuiltInWordChecker.h"
#include "core/composition/CompositionDetector.h"
#include "core/session/CaptureGate.h"
#include "core/session/CompositionController.h"
#include "core/session/ConversionSession.h"
#include "core/session/ILearningConverter.h"
#include "core/session/Host.h"
#include "core/session/VirtualKeys.h"
#include "core/support/Utf.h"

namespace {

vastrel::CompositionDetector& Detector() {
  static std::unique_ptr<vastrel::CompositionDetector> d = [] {
    auto detector = vastrel::CompositionDetector::CreateDefault(std::nullopt);
    detector->SpellChecker = vastrel::BuiltInWordChecker::SharedHandle();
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

// Cuts every reading into clauses of three kana and learns nothing: the cost measured is
// the core's own around the engine.
class ThreeKanaConverter final : public vastrel::IKanjiConverter, public vastrel::ILearningConverter {
 public:
  std::optional<std::u16string> Convert(std::u16string_view kana) override { return std::u16string(kana); }
  std::optional<std::vector<vastrel::ConversionClause>> ConvertClauses(
      std::u16string_view kana, const std::optional<std::u16string>&) override {
    std::vector<vastrel::ConversionClause> clauses;
    for (size_t i = 0; i < kana.size(); i += 3) {
      const auto piece = std::u16string(kana.substr(i, 3));
      clauses.push_back({piece, piece});
    }
    return clauses;
  }
  void Learn(const std::optional<std::u16string>&, const std::vector<vastrel::ConversionClause>&) override {}
};

class DropQueue final : public vastrel::LearningQueue {
 public:
  void Post(std::function<void()> work) override { benchmark::DoNotOptimize(work); }
};

// Space and Return over the 40-letter sentence: clause building, candidate lists, the view,
// the commit with its learning batches.
void ConvertAndCommit(benchmark::State& state) {
  auto& detector = Detector();
  vastrel::Host host;
  vastrel::CaptureGate gate{[] {}};
  auto controller = vastrel::MakeCompositionController(gate, detector, std::make_shared<ThreeKanaConverter>(), host,
                                                       std::nullopt, {}, std::make_shared<DropQueue>());
  const auto starts = [](const vastrel::KeyEvent& e) { return vastrel::VirtualKeys::IsLetter(e.Vk); };
  const auto press = [&](int vk, std::optional<char16_t> ch) {
    host.Begin(ch, false, u"", u"");
    gate.OnKey(vastrel::KeyEvent(vk, ch.value_or(0), false, false, false, 0), starts);
    controller->Pump();
    benchmark::DoNotOptimize(host.Result(true));
  };
  for (auto _ : state) {
    state.PauseTiming();
    for (char16_t c : kSentence) press(vastrel::AsciiToUpper(c), c);
    state.ResumeTiming();
    press(vastrel::VirtualKeys::Space, u' ');
    press(vastrel::VirtualKeys::Return, std::nullopt);
  }
  state.SetLabel("Space + Return after 40 letters");
}
BENCHMARK(ConvertAndCommit)->Unit(benchmark::kMicrosecond);

}  // namespace
