#include "NorvantaIME/Runtime/SelfCheck.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "NorvantaIME/Runtime/InputChecks.h"
#include "NorvantaIME/Runtime/SelfTestMode.h"
#include "platform/SystemLog.h"

namespace norvanta {

int runSelfCheck(const CommandLine& command, const NativeCore& core, std::FILE* out) {
  if (command.mode == CommandLine::Mode::checkInputs) return runInputChecks(command.path, core, out);
  return runSelfTest(core, out);
}

TemporaryDataDirectory::TemporaryDataDirectory(std::string_view name) {
  std::error_code ec;
  const std::string leaf = std::string(name) + "-XXXXXX";
  std::string pattern = (std::filesystem::temp_directory_path(ec) / leaf).string();
  if (ec) pattern = "/tmp/" + leaf;
  if (mkdtemp(pattern.data()) == nullptr) {
    platform::systemLog().write("no temporary data folder: " + pattern);
    return;
  }
  path_ = pattern;
  setenv("VASTREL_DATA_DIR", path_.c_str(), 1);
}

TemporaryDataDirectory::~TemporaryDataDirectory() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// The self-check's own threads may still be writing into the folder when a signal ends it: a
// file made while the folder is being removed keeps it, and a save or a log line makes the
// folder again (they create their parent folders). So it is removed until a plain file of the
// same name can take its place, which no writer can make into a folder again.
bool TemporaryDataDirectory::replaceByPlaceholder(const std::string& path) {
  if (path.empty()) return false;
  for (int attempt = 0; attempt < 200; ++attempt) {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

void TemporaryDataDirectory::removeWhileWritten(const std::string& path) {
  if (!replaceByPlaceholder(path)) return;
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

std::unique_ptr<TemporaryDataDirectory> TemporaryDataDirectory::removedOnSignals(std::string_view name) {
  sigset_t signals;
  sigemptyset(&signals);
  // SIGPIPE too: a reader that went away (a pager closed early) makes writes fail instead of
  // ending the process with the folder left behind.
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&signals, signal);
  // Blocked before the folder exists, so no signal can end the process between the two.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  auto folder = std::make_unique<TemporaryDataDirectory>(name);
  // The removal runs on an ordinary thread, not in a handler, so it may use the file system
  // freely; the process then ends as the signal would have ended it.
  std::thread([signals, path = folder->path()] {
    int signal = 0;
    if (sigwait(&signals, &signal) != 0) return;
    const bool placed = replaceByPlaceholder(path);
    ::signal(signal, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    // The placeholder goes last, right before the process ends, so no writer has time to make
    // the folder again.
    if (placed) ::unlink(path.c_str());
    raise(signal);
    _exit(128 + signal);
  }).detach();
  return folder;
}

}  // namespace norvanta
