// The desktop around the input-source keeper, all fakes on one fake clock, for the tests of the
// keeper and of the windows that use it.
#pragma once

#include <string>

#include "NorvantaIME/Setup/InputSourceKeeper.h"
#include "platform/MainQueue.h"

namespace norvanta::testing {

struct KeeperFakes {
  KeeperFakes() : queue(clock) {}
  InputSourceKeeper::Services services(const std::string& bundleIdentifier) {
    return {&sources, &application, &queue, &clock, &bus, &log, bundleIdentifier};
  }

  platform::FakeClock clock;
  platform::MainQueue queue;
  platform::FakeTextInputSources sources;
  platform::FakeApplicationWindows application;
  platform::InProcessNotificationBus bus;
  platform::FakeSystemLog log;
};

}  // namespace norvanta::testing
