// Loading the packaged word lists: the built-in checker's set, the AI vocabulary, and the
// detector word lists a session builds from english.txt and japanese.txt.
#include <benchmark/benchmark.h>

#include "core/composition/AiDevVocabulary.h"
#include "core/composition/BuiltInWordChecker.h"
#include "core/composition/DictionarySource.h"
#include "core/composition/WordList.h"

namespace vastrel {
namespace {

// Each iteration builds its own checker, so the time covers reading the embedded text and
// inserting its words. Going through Shared() would show that cost on the first call alone.
void BM_BuiltInWordCheckerBuild(benchmark::State& state) {
  for (auto _ : state) {
    BuiltInWordChecker checker(DictionarySource::ReadEmbedded("english-words.txt"));
    benchmark::DoNotOptimize(checker.Count());
  }
}
BENCHMARK(BM_BuiltInWordCheckerBuild)->Unit(benchmark::kMillisecond);

void BM_BuiltInWordCheckerIsWord(benchmark::State& state) {
  const auto& checker = BuiltInWordChecker::Shared();
  const std::u16string words[] = {u"the", u"house", u"arigatou", u"konnichiwa", u"international"};
  size_t i = 0;
  // The index wraps at five, so successive iterations ask different words instead of repeating one
  // look-up.
  for (auto _ : state) benchmark::DoNotOptimize(checker.IsWord(words[i++ % 5]));
}
BENCHMARK(BM_BuiltInWordCheckerIsWord);

void BM_AiDevVocabularyParse(benchmark::State& state) {
  // The text is read before the loop, so the iterations time parsing and not the reading of the
  // packaged file.
  std::u16string text = DictionarySource::ReadEmbedded("ai-dev.txt");
  for (auto _ : state) benchmark::DoNotOptimize(AiDevVocabulary::Parse(text).Words().size());
}
BENCHMARK(BM_AiDevVocabularyParse)->Unit(benchmark::kMicrosecond);

void BM_DetectorWordLists(benchmark::State& state) {
  for (auto _ : state) {
    // Both lists start empty in each iteration. With std::nullopt no user dictionary directory is
    // given.
    WordList english, japanese;
    DictionarySource::Load("english.txt", std::nullopt).ForEach([&](std::u16string&& w) { english.Add(w); });
    DictionarySource::Load("japanese.txt", std::nullopt).ForEach([&](std::u16string&& w) { japanese.Add(w); });
    // The sum depends on both lists, so the optimizer cannot drop the filling of either one.
    benchmark::DoNotOptimize(english.Count() + japanese.Count());
  }
}
BENCHMARK(BM_DetectorWordLists)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vastrel

BENCHMARK_MAIN();
