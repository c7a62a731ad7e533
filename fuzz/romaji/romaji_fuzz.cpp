// The romaji reader and the typo repair over random letter strings (and, when the
// first byte asks for it, a random user table "romaji.txt" before them).
#include <cstdint>
#include <memory>

#include "core/composition/RomajiDetector.h"
#include "core/composition/RomajiTypoCorrector.h"
#include "core/support/Utf.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzSupport.h"

using vastrel::RomajiDetector;

namespace {

// Mostly lower-case letters, with the marks and capitals typing produces.
constexpr std::u16string_view kAlphabet = u"abcdefghijklmnopqrstuvwxyzaeiounkstyhm-'AKNZ.,!? 1ー";

std::u16string Letters(std::string_view bytes) {
  std::u16string out;
  for (unsigned char b : bytes) out.push_back(kAlphabet[b % kAlphabet.size()]);
  return out;
}

void Check(const vastrel::RomajiAnalysis& a, size_t length) {
  FUZZ_CHECK(a.ReadLength() <= length);
  FUZZ_CHECK(a.IsValid == !a.InvalidReason.has_value());
  if (a.IsValid) FUZZ_CHECK(a.ReadLength() + a.Partial.size() == length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const auto standard = std::make_shared<const RomajiDetector>();
  static const auto corrector = vastrel::RomajiTypoCorrector::Load(standard);

  fuzz::FuzzInput in(data, size);
  const RomajiDetector* detector = standard.get();
  std::unique_ptr<RomajiDetector> custom;
  if ((in.Byte() & 7) == 0) {
    const std::u16string table = vastrel::ToUtf16(in.Bytes(200));
    custom = std::make_unique<RomajiDetector>(RomajiDetector::ParseCustomTable(table));
    detector = custom.get();
  }
  const std::u16string letters = Letters(in.Rest().substr(0, 400));

  Check(detector->AnalyzeCore(letters, true, false), letters.size());
  Check(*detector->Analyze(letters, false, true), letters.size());
  Check(*detector->Analyze(letters, false, false), letters.size());
  // Word mode reads a final lone "n" as if "nn" had been typed.
  const auto word = detector->AnalyzeWord(letters);
  const bool lateN = word->IsValid && !letters.empty() && letters.back() == u'n' && word->ReadLength() == letters.size() + 1;
  Check(*word, letters.size() + (lateN ? 1 : 0));
  (void)detector->ConvertLenient(letters, false);
  (void)detector->ConvertLenient(letters, true);
  const std::u16string kana = detector->ToKana(letters);
  (void)detector->SpellingVariants(kana, 8);

  for (bool final : {false, true}) {
    const int at = corrector.FirstUnreadable(letters, final);
    FUZZ_CHECK(at >= -1 && at <= static_cast<int>(letters.size()));
    if (auto fix = corrector.Fix(letters, final)) FUZZ_CHECK(!fix->Right.empty() || !fix->Wrong.empty());
  }
  (void)corrector.IsCommonJapanese(letters);
  (void)corrector.Segment(kana, static_cast<int>(kana.size() / 2));
  return 0;
}
