// The headless self-check modes: "--self-test" and "--check-inputs FILE".
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "NorvantaIME/Runtime/NativeCore.h"

namespace norvanta {

// Runs check-inputs when "--check-inputs" is followed by a path, else the self-test;
// returns the exit status. Expects the core bound and the callbacks registered.
int runSelfCheck(const std::vector<std::string>& arguments, const NativeCore& core, std::FILE* out);

// Whether the arguments ask for a self-check mode.
bool wantsSelfCheck(const std::vector<std::string>& arguments);

// A fresh temporary data folder for the self-check modes, made the core's data folder
// (VASTREL_DATA_DIR) before the core is first asked for it, so a self-check never touches the
// user's learning or dictionaries. Removed again when it goes out of scope. Tests and benchmarks
// that bind the core use it too, under a name of their own.
class TemporaryDataDirectory final {
 public:
  explicit TemporaryDataDirectory(std::string_view name = "norvanta-selfcheck");
  ~TemporaryDataDirectory();
  TemporaryDataDirectory(const TemporaryDataDirectory&) = delete;
  TemporaryDataDirectory& operator=(const TemporaryDataDirectory&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace norvanta
