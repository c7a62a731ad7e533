// Small helpers the fuzz targets share: a stopping check and a scratch folder.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <signal.h>
#include <unistd.h>

#include <cerrno>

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

// A fresh folder for this process's files, made once. libFuzzer ends without running exit
// handlers, so each run first removes the folders of runs whose process is gone.
inline const std::filesystem::path& ScratchDir() {
  static const std::filesystem::path dir = [] {
    // Memory-backed when possible: replacing a file by rename makes ext4 write it out.
    std::error_code ec;
    const auto base = std::filesystem::is_directory("/dev/shm", ec) ? std::filesystem::path("/dev/shm")
                                                                    : std::filesystem::temp_directory_path();
    constexpr std::string_view prefix = "norvanta-fuzz-";
    for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) != 0) continue;
      const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
      if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) std::filesystem::remove_all(entry.path(), ec);
    }
    const auto made = base / (std::string(prefix) + std::to_string(::getpid()));
    std::filesystem::remove_all(made, ec);
    if (!std::filesystem::create_directories(made, ec)) Fail("cannot make the scratch folder");
    return made;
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
