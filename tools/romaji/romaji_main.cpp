// Prints the word-mode and fragment-mode readings of each argument, its lenient kana
// and the typo corrector's proposal, for looking into how the core reads letters.
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "core/composition/DictionarySource.h"
#include "core/composition/RomajiDetector.h"
#include "core/composition/RomajiTypoCorrector.h"
#include "core/support/Utf.h"

namespace {

// Puts a whole analysis on one line: the verdict, each token as letters=kana, then a leftover
// partial and the reason for a refusal where there are any, and the counters last.
void Print(const char* mode, const vastrel::RomajiAnalysis& a) {
  std::cout << "  " << mode << ": " << (a.IsValid ? "valid" : "invalid");
  for (const auto& t : a.Tokens) std::cout << " " << vastrel::ToUtf8(t.Romaji) << "=" << vastrel::ToUtf8(t.Kana);
  if (!a.Partial.empty()) std::cout << " partial=" << vastrel::ToUtf8(a.Partial);
  if (a.InvalidReason) std::cout << " (" << vastrel::ToUtf8(*a.InvalidReason) << ")";
  std::cout << " youon=" << a.StrongYouon << " tsu=" << a.Tsu << " sokuon=" << a.Sokuon << " long=" << a.LongVowels
            << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: vastrel-romaji LETTERS...\n";
    return 2;
  }
  // Shared, because the corrector is loaded with the same detector that the loop calls directly.
  auto romaji = std::make_shared<const vastrel::RomajiDetector>();
  std::optional<vastrel::RomajiTypoCorrector> corrector;
  // The corrector is made only if the readings are embedded in the program. Without them it stays
  // empty and the tool still prints the analyses and the lenient kana.
  if (vastrel::DictionarySource::EmbeddedBytes("readings.txt"))
    corrector.emplace(vastrel::RomajiTypoCorrector::Load(romaji));
  for (int i = 1; i < argc; ++i) {
    std::u16string letters = vastrel::ToUtf16(argv[i]);
    std::cout << argv[i] << "\n";
    // The two calls differ only in their flags, swapped between word and fragment mode, so
    // differences between the two lines come from the mode.
    Print("word", *romaji->Analyze(letters, true, false));
    Print("fragment", *romaji->Analyze(letters, false, true));
    std::cout << "  lenient: " << vastrel::ToUtf8(romaji->ConvertLenient(letters, true)) << "\n";
    // Leaves out the whole last line, the common-word verdict included, since both answers come
    // from the corrector.
    if (!corrector) continue;
    auto fix = corrector->Fix(letters, true);
    std::cout << "  fix: " << (fix ? vastrel::ToUtf8(fix->Right) + " " + vastrel::ToUtf8(fix->Kana) : "none")
              << "  common: " << (corrector->IsCommonJapanese(letters) ? "yes" : "no") << "\n";
  }
  return 0;
}
