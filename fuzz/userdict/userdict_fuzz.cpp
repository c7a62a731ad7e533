// "userdict.txt" with any bytes: reading never crashes, and a save followed by a
// fresh read gives back exactly the words that were read.
#include <cstdint>
#include <fstream>

#include "core/dictionaries/UserDictionary.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SkipFlushes();
  fuzz::FillLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto dir = fuzz::ScratchDir();
  const auto path = dir / "userdict.txt";
  std::error_code ec;
  std::filesystem::remove(dir / "userdict.txt.broken", ec);
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::vector<vastrel::UserWord> words;
  {
    vastrel::UserDictionary dictionary(path, false, std::nullopt);
    words = dictionary.Words();
    for (const auto& w : words) {
      FUZZ_CHECK(!dictionary.Lookup(w.Reading).empty());
      (void)dictionary.Split(w.Reading + w.Reading);
    }
    dictionary.Save();
  }
  vastrel::UserDictionary reread(path, false, std::nullopt);
  FUZZ_CHECK(reread.Words() == words);
  return 0;
}
