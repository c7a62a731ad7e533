/*
 * Sends each prefixed message to standard error and syslog under one lock, and hands out the
 * process's log: the test pointer while one is set, otherwise a static built on first use.
 */
#include "platform/SystemLog.h"

#include <syslog.h>

#include <atomic>
#include <cstdio>

namespace platform {

void StandardSystemLog::write(std::string_view message) {
  std::string line(kLogPrefix);
  line += message;
  std::lock_guard lock(mutex_);
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  syslog(LOG_USER | LOG_NOTICE, "%s", line.c_str());
}

namespace {
std::atomic<SystemLog*> testLog{nullptr};
}

SystemLog& systemLog() {
  if (auto* log = testLog.load()) return *log;
  static StandardSystemLog log;
  return log;
}

void setSystemLogForTesting(SystemLog* log) { testLog.store(log); }

}  // namespace platform
