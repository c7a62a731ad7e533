// Cost of one typed key in mixed Japanese and English typing: the key itself, then the
// segments and the display the controller asks for after every key.
#include <benchmark/benchmark.h>

#include <string>

#include "core/composition/CompositionText.h"

namespace {

using vastrel::CompositionDetector;
using vastrel::CompositionText;

// 40 characters of romaji Japanese with English words and a name.
constexpr std::u16string_view kSentence = u"kyouhameetingdeGitHubnoPRworeviewshimasu";
static_assert(kSentence.size() == 40);

CompositionDetector& Detector() {
  static auto detector = CompositionDetector::CreateDefault(std::nullopt);
  return *detector;
}

void BM_TypeMixedSentenceKeyByKey(benchmark::State& state) {
  CompositionText text(Detector());
  for (auto _ : state) {
    text.Clear();
    for (char16_t c : kSentence) {
      text.Append(c);
      benchmark::DoNotOptimize(text.Segments(false));
      benchmark::DoNotOptimize(text.Display(false));
    }
    benchmark::DoNotOptimize(text.Display(true));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSentence.size()));
}
BENCHMARK(BM_TypeMixedSentenceKeyByKey)->Unit(benchmark::kMicrosecond);

// The same keys without segmentation: the typing and romaji reading alone.
void BM_TypeMixedSentenceUnitsOnly(benchmark::State& state) {
  CompositionText text(Detector());
  for (auto _ : state) {
    text.Clear();
    for (char16_t c : kSentence) text.Append(c);
    benchmark::DoNotOptimize(text.Units());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSentence.size()));
}
BENCHMARK(BM_TypeMixedSentenceUnitsOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
