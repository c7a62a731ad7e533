// The headless self-check modes: "--self-test" and "--check-inputs FILE".
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "NorvantaIME/Runtime/CommandLine.h"
#include "NorvantaIME/Runtime/NativeCore.h"

namespace norvanta {

// Runs the check of the command's input file, or the self-test; returns the exit status.
// Expects the core bound and the callbacks registered.
int runSelfCheck(const CommandLine& command, const NativeCore& core, std::FILE* out);

// A fresh temporary data folder for the self-check modes, made the core's data folder
// (VASTREL_DATA_DIR) before the core is first asked for it, so a self-check never touches the
// user's learning or dictionaries. Removed again when it goes out of scope. Tests and benchmarks
// that bind the core use it too, under a name of their own.
class TemporaryDataDirectory final {
 public:
  explicit TemporaryDataDirectory(std::string_view name = "norvanta-selfcheck");
  // With SIGINT, SIGTERM and SIGHUP removing the folder before they end the process with the
  // signal's usual status; a closed output (SIGPIPE) no longer ends the process. Make it before any other thread starts: the signals are blocked in
  // the calling thread (and so in every thread it starts) and taken by a watcher thread.
  static std::unique_ptr<TemporaryDataDirectory> removedOnSignals(std::string_view name = "norvanta-selfcheck");
  // Removes the folder, again while something still writes into it (a bounded number of tries).
  static void removeWhileWritten(const std::string& path);
  // Removes the folder and leaves a plain file of its name in its place, so that writers that
  // make their parent folders cannot make it again; false when that did not succeed.
  static bool replaceByPlaceholder(const std::string& path);
  ~TemporaryDataDirectory();
  TemporaryDataDirectory(const TemporaryDataDirectory&) = delete;
  TemporaryDataDirectory& operator=(const TemporaryDataDirectory&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace norvanta
