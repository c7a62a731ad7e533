// Any bytes as the text-replacement database: the reader copies and reads it without crashing,
// never changes the file it was given, and leaves no private folder behind.
#include <cstdint>
#include <algorithm>
#include <fstream>
#include <iterator>

#include "NorvantaIME/Setup/TextReplacementsReader.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto dir = fuzz::ScratchDir();
  const auto source = dir / "TextReplacements.db";
  const auto temporary = dir / "tmp";
  std::filesystem::create_directories(temporary);
  {
    std::ofstream out(source, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  try {
    (void)norvanta::readMacTextReplacements(source, temporary);
  } catch (const norvanta::ImportError&) {
  }
  std::ifstream in(source, std::ios::binary);
  const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  FUZZ_CHECK(after.size() == size && std::equal(after.begin(), after.end(), reinterpret_cast<const char*>(data)));
  FUZZ_CHECK(std::filesystem::is_empty(temporary));
  return 0;
}
