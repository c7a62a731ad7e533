// Cost of one typed key in mixed Japanese and English typing: the key itself, then the
// segments and the display the controller asks for after every key.
#include <benchmark/benchmark.h>

#include <string>

#include "core/composition/CompositionText.h"

namespace {

using vastrel::CompositionDetector;
using vastrel::CompositionText;

// 40 characters each of romaji Japanese with English words: one with a name and an
// acronym (the camel-case scan finds a token), one in lower case with a final period.
constexpr std::u16string_view kSentences[] = {u"kyouhameetingdeGitHubnoPRworeviewshimasu",
                                              u"ashitanomeetingdecodereviewwoshitaidesu."};
static_assert(kSentences[0].size() == 40 && kSentences[1].size() == 40);

CompositionDetector& Detector() {
  static auto detector = CompositionDetector::CreateDefault(std::nullopt);
  return *detector;
}

void BM_TypeMixedSentenceKeyByKey(benchmark::State& state) {
  const std::u16string_view sentence = kSentences[state.range(0)];
  CompositionText text(Detector());
  for (auto _ : state) {
    text.Clear();
    for (char16_t c : sentence) {
      text.Append(c);
      benchmark::DoNotOptimize(text.Segments(false));
      benchmark::DoNotOptimize(text.Display(false));
    }
    benchmark::DoNotOptimize(text.Display(true));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(sentence.size()));
}
BENCHMARK(BM_TypeMixedSentenceKeyByKey)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same keys without segmentation: the typing and romaji reading alone.
void BM_TypeMixedSentenceUnitsOnly(benchmark::State& state) {
  const std::u16string_view sentence = kSentences[state.range(0)];
  CompositionText text(Detector());
  for (auto _ : state) {
    text.Clear();
    for (char16_t c : sentence) text.Append(c);
    benchmark::DoNotOptimize(text.Units());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(sentence.size()));
}
BENCHMARK(BM_TypeMixedSentenceUnitsOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
