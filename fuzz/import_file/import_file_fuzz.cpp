// Any bytes chosen as an import file: the reader never crashes, and every word it gives is one
// the user dictionary can hold (a hiragana reading, a word without tab or line break).
#include <cstdint>

#include "NorvantaIME/Setup/ImportFileReader.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const auto parsed = norvanta::parseImportFile({data, size});
    FUZZ_CHECK(parsed.skipped >= 0);
    for (const auto& w : parsed.words) {
      FUZZ_CHECK(norvanta::isHiraganaReading(w.reading) && w.reading.size() >= 2);
      FUZZ_CHECK(!w.word.empty());
      for (char16_t c : w.word) FUZZ_CHECK(c != u'\t' && !norvanta::isLineBreakScalar(c));
    }
  } catch (const norvanta::ImportError& e) {
    FUZZ_CHECK(e.kind() == norvanta::ImportError::Kind::invalidFormat && !e.message().empty());
  }
  return 0;
}
