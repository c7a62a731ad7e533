// The settings loader over any bytes in "config.json": it must never crash, and what it
// loads must save and load back to the same record.
#include <cstdint>
#include <fstream>

#include "core/config/Settings.h"
#include "core/config/SettingsJson.h"
#include "core/support/LenientJson.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SkipFlushes();
  fuzz::FillLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)vastrel::ParseOrderedJsonLenient(bytes);

  const auto path = fuzz::ScratchDir() / "config.json";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const vastrel::Settings loaded = vastrel::Settings::Load(path);
  const std::string saved = loaded.ToJson();
  const vastrel::Settings again = vastrel::SettingsJson::FromTree(vastrel::SettingsJson::ParseText(saved));
  FUZZ_CHECK(again.ToJson() == saved);
  return 0;
}
