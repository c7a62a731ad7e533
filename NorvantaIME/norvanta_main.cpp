// Entry of the Norvanta input-method application: the command-line modes, the core binding
// with its callbacks, the self-check modes, then the input-method server.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "NorvantaIME/Runtime/AutoDictionaryRegistrar.h"
#include "NorvantaIME/Runtime/CommandLine.h"
#include "NorvantaIME/Runtime/HostCallbacks.h"
#include "NorvantaIME/Runtime/InputControllerStartup.h"
#include "NorvantaIME/Runtime/NativeCore.h"
#include "NorvantaIME/Runtime/NorvantaConverter.h"
#include "NorvantaIME/Runtime/SelfCheck.h"
#include "NorvantaIME/Statistics/TypingStats.h"
#include "NorvantaIME/Setup/Installation.h"
#include "platform/BackgroundQueue.h"
#include "platform/Bundle.h"
#include "platform/MainQueue.h"
#include "platform/SystemLog.h"
#ifdef NORVANTA_HAS_WINDOWS
#include "NorvantaIME/Views/QtWindowSystem.h"
#endif

int main(int argc, char** argv) {
  // The program's own path is not an argument: a bundle folder named like a flag must not
  // switch a mode on.
  const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);

  const norvanta::CommandLine command = norvanta::parseCommandLine(arguments);
  if (const auto status = norvanta::answerWithoutCore(command, platform::mainBundle(), stdout, stderr)) {
    return *status;
  }
  // "--install", "--register" and "--uninstall-agent" end here, before the core is bound.
  if (const auto status = norvanta::runSetupMode(command, norvanta::SetupContext::forProcess())) return *status;

  // A self-check runs on a fresh data folder, chosen before the core first looks for one, and
  // removed however the run ends.
  std::unique_ptr<norvanta::TemporaryDataDirectory> selfCheckData;
  if (norvanta::isSelfCheck(command.mode)) {
    selfCheckData = norvanta::TemporaryDataDirectory::removedOnSignals();
    // Without a folder of its own a self-check would learn into, and reset, the user's.
    if (!selfCheckData || selfCheckData->path().empty()) {
      std::fprintf(stderr, "Norvanta: no temporary data folder for the self-check\n");
      return 1;
    }
  }

  // The core's questions are answered by the engine adapter (made at the first question) and
  // its registrations by the dictionary registrar.
  static norvanta::SharedConverterService conversion;
  norvanta::HostCallbackServices services;
  services.conversion = &conversion;
  services.registration = &norvanta::AutoDictionaryRegistrar::shared();
  norvanta::installHostCallbackServices(services);
  norvanta::NativeCore& core = norvanta::NativeCore::shared();
  norvanta::registerHostCallbacks(core);

  if (selfCheckData) return norvanta::runSelfCheck(command, core, stdout);

  // The spell checker's dictionary and the engine's first loads are made in the background,
  // not by the first keys the user types.
  const auto warmedUp = norvanta::NorvantaConverter::prepareShared(platform::backgroundQueue());

  // The input-method server; from here on the run loop drives everything.
  const auto transport = command.mode == norvanta::CommandLine::Mode::ibusServer ? norvanta::ServerTransport::ibus
                                                                                 : norvanta::ServerTransport::socket;
#ifdef NORVANTA_HAS_WINDOWS
  // The windows' toolkit starts with the first window, and only on a desktop.
  static norvanta::views::QtWindowSystem windows(platform::systemLog(), platform::mainQueue());
  // A click on a registration notice opens the settings at the tab that lists the words.
  norvanta::AutoDictionaryNotifier::shared().setSettingsTabs(&windows);
  const int status = norvanta::runInputMethodServer(core, &windows, transport);
#else
  const int status = norvanta::runInputMethodServer(core, nullptr, transport);
#endif
  warmedUp.wait();
  // A stop (SIGTERM) ends the run loop with the learning of the last commits still queued on the
  // main queue, which no longer runs: apply it and write the engine's learning before exiting.
  platform::mainQueue().runDue();
  if (norvanta::NorvantaConverter::isCreated()) norvanta::NorvantaConverter::shared().flushLearning();
  // The statistics counted since their last save (up to 30 s) are written too.
  if (auto* stats = norvanta::TypingStats::sharedIfCreated()) stats->flush();
  return status;
}
