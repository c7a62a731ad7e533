/*
 * Hands out one application object for the process: the substitute while one is set, otherwise a
 * headless one built on first use.
 */
#include "platform/ApplicationWindows.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<ApplicationWindows*> testApplication{nullptr};
}

ApplicationWindows& applicationWindows() {
  if (auto* application = testApplication.load()) return *application;
  static HeadlessApplicationWindows application;
  return application;
}

void setApplicationWindowsForTesting(ApplicationWindows* application) { testApplication.store(application); }

}  // namespace platform
