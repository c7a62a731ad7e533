// The property-list import (the user-dictionary export of macOS) with any XML: never a
// crash, never an entity from outside, and every word it gives has a reading and a word.
#include <cstdint>
#include <stdexcept>

#include "core/dictionaries/UserDictionaryFile.h"
#include "fuzz/FuzzSupport.h"

using vastrel::UserDictionaryFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)UserDictionaryFile::IsPlist(bytes);
  try {
    const auto result = UserDictionaryFile::ParsePlist(bytes);
    for (const auto& w : result.Words) FUZZ_CHECK(!w.Reading.empty() && !w.Word.empty());
  } catch (const std::runtime_error&) {
  }
  return 0;
}
