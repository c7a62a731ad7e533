// Any bytes as Google Japanese Input's user dictionary: the wire-format reader never reads past
// the data or crashes; it gives pairs with both texts non-empty, or its one error.
#include <cstdint>

#include "NorvantaIME/Setup/GoogleUserDictionary.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    for (const auto& [reading, word] : norvanta::parseGoogleUserDictionary({data, size})) {
      FUZZ_CHECK(!reading.empty() && !word.empty());
    }
  } catch (const norvanta::ImportError& e) {
    FUZZ_CHECK(e.kind() == norvanta::ImportError::Kind::invalidFormat);
  }
  return 0;
}
