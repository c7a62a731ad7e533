// Small helpers the fuzz targets share: a stopping check and a scratch folder.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "core/session/Log.h"
#include "core/support/FileIo.h"

namespace fuzz {

[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

#define FUZZ_CHECK(cond) \
  do {                   \
    if (!(cond)) ::fuzz::Fail(#cond); \
  } while (0)

// A fresh folder for this process's files, made once.
inline const std::filesystem::path& ScratchDir() {
  static const std::filesystem::path dir = [] {
    // Memory-backed when possible: replacing a file by rename makes ext4 write it out.
    std::error_code ec;
    const auto base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                    : std::filesystem::temp_directory_path();
    std::string pattern = (base / "norvanta-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp");
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(ScratchDir(), ec);
    });
    return std::filesystem::path(pattern);
  }();
  return dir;
}

// The stores' disk flushes cost milliseconds and prove nothing about parsing.
inline void SkipFlushes() {
  vastrel::SetFileFaultHookForTesting(
      [](std::string_view call, bool after) { return !after && call.starts_with("fsync") ? vastrel::SkipFileCall : 0; });
}

// Fills the log's ring once, so a run that logs allocates no more than it frees: libFuzzer
// runs a full leak scan after every input that does, which would slow it a hundredfold.
inline void FillLog() {
  for (int i = 0; i < vastrel::Log::Capacity; ++i) vastrel::Log::Info("a log line long enough to live on the heap");
}

}  // namespace fuzz
