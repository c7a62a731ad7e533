// Measures the composition paths: the application's direct insertion of a reading,
// typing romaji key by key, table matching and typo-variant enumeration.
#include <benchmark/benchmark.h>

#include "KanaKanjiEngine/Composition/ComposingText.h"
#include "KanaKanjiEngine/Composition/TypoCorrectionGenerator.h"

namespace kanakanji {
namespace {

// Times how typed input becomes kana: a whole reading inserted at once, romaji inserted one key at
// a time, the romaji table applied to a bare buffer, typo variants drawn until none is left, and
// an AZIK table built from its rules. Fixed inputs are prepared before the timed loops, while the
// objects under test are made anew inside them, so their construction and destruction count too.
constexpr std::u16string_view kReading = u"きょうはとてもいいてんきですねあしたもはれるといいですねえ";  // 30 kana
constexpr std::u16string_view kRomaji = u"kyouhatotemoiitenkidesuneashitamohareruto";

void BM_DirectReading30(benchmark::State& state) {
  for (auto _ : state) {
    ComposingText c;
    c.insertAtCursorPosition(kReading, InputStyle::direct());
    benchmark::DoNotOptimize(c.inputIndexToSurfaceIndexMap());
  }
}
BENCHMARK(BM_DirectReading30);

void BM_TypeRomajiKeyByKey(benchmark::State& state) {
  std::vector<std::u16string> keys;
  for (char16_t u : kRomaji) keys.emplace_back(1, u);
  for (auto _ : state) {
    ComposingText c;
    for (const auto& k : keys) c.insertAtCursorPosition(k, InputStyle::roman2kana());
    benchmark::DoNotOptimize(c.convertTarget());
  }
  // One iteration types the whole string, so this turns the figure into keys per second.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}
BENCHMARK(BM_TypeRomajiKeyByKey);

void BM_RomajiTableApply(benchmark::State& state) {
  const InputTable& table = InputTable::defaultRomanToKana();
  std::vector<InputPiece> pieces;
  for (const Character& c : characters(kRomaji)) pieces.push_back(InputPiece::character(c));
  for (auto _ : state) {
    // The buffer starts empty each time; otherwise it would grow from one iteration to the next.
    std::vector<Character> buffer;
    for (const InputPiece& p : pieces) table.apply(buffer, p);
    benchmark::DoNotOptimize(buffer);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pieces.size()));
}
BENCHMARK(BM_RomajiTableApply);

void BM_TypoVariantsDirect8(benchmark::State& state) {
  std::vector<ComposingText::InputElement> input;
  for (const Character& c : characters(u"ハカタノシオヒト")) input.emplace_back(c, InputStyle::direct());
  // Summed over all iterations and divided by their number below, which gives the variants of one
  // pass.
  size_t readings = 0;
  for (auto _ : state) {
    TypoCorrectionGenerator g(input, {0, 0, 8});
    while (auto r = g.next()) {
      benchmark::DoNotOptimize(r);
      ++readings;
    }
  }
  state.counters["readings"] =
      benchmark::Counter(static_cast<double>(readings) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_TypoVariantsDirect8);

void BM_BuildAZIKTable(benchmark::State& state) {
  // Copied out once, so fetching the default table's rules is not timed.
  const InputTable::Mapping rules = InputTable::defaultAZIK().baseMapping();
  for (auto _ : state) benchmark::DoNotOptimize(InputTable(rules));
}
BENCHMARK(BM_BuildAZIKTable);

}  // namespace
}  // namespace kanakanji
