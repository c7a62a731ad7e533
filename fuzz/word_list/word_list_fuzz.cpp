// Word-list files of other input methods (plain, Microsoft IME, property lists) with
// any bytes: an import either gives words or a message, and what it gives exports
// to a file that imports back to the same words.
#include <cstdint>
#include <stdexcept>

#include "core/dictionaries/UserDictionaryFile.h"
#include "fuzz/FuzzSupport.h"

using vastrel::UserDictionaryFile;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  UserDictionaryFile::ImportResult result;
  try {
    (void)UserDictionaryFile::Decode(bytes);
    result = UserDictionaryFile::Parse(bytes);
  } catch (const std::runtime_error&) {
    return 0;
  }
  for (const auto& w : result.Words) (void)UserDictionaryFile::ToHiragana(w.Reading);
  const std::string exported = UserDictionaryFile::Export(result.Words);
  const auto back = UserDictionaryFile::Parse(exported);
  FUZZ_CHECK(back.Words == result.Words);
  return 0;
}
