// Tests over the bundled core and the socket server: one core per test process, on a data
// folder of its own, and the server as the application makes its controllers.
#pragma once

#include <memory>
#include <string>

#include "NorvantaIME/Runtime/HostCallbacks.h"
#include "NorvantaIME/Runtime/InputController.h"
#include "NorvantaIME/Runtime/SelfCheck.h"
#if __has_include("NorvantaIME/Runtime/NorvantaConverter.h")
#include "NorvantaIME/Runtime/NorvantaConverter.h"
#define NORVANTA_HAS_ENGINE_ADAPTER 1
#endif
#include "platform/InputMethodSocketServer.h"
#include "platform/MainQueue.h"
#include "platform/SystemLog.h"

namespace norvanta::testing {

// The bundled core on a data folder of its own, with the callbacks registered.
inline const NativeCore& bundledCore() {
  static const NativeCore* core = [] {
    static const TemporaryDataDirectory data("typing");
    static platform::FakeSystemLog log;
#ifdef NORVANTA_HAS_ENGINE_ADAPTER
    // The engine answers the core's conversions, as in the application.
    static SharedConverterService conversion;
    HostCallbackServices services;
    services.conversion = &conversion;
    installHostCallbackServices(services);
#endif
    auto* bound = new NativeCore(std::string(NORVANTA_BUNDLE_DIR) + "/Frameworks/libVastrelNative.so", log);
    registerHostCallbacks(*bound);
    return bound;
  }();
  return *core;
}

// The socket server in `runtimeFolder`, making controllers over `services` that share one panel.
inline std::unique_ptr<platform::SocketInputMethodServer> startTestServer(
    const InputControllerServices& services, std::unique_ptr<platform::CandidatePanel>& panel,
    platform::MainQueue& queue, platform::SystemLog& log, const std::string& runtimeFolder) {
  return platform::SocketInputMethodServer::start(
      "Norvanta_Connection", "org.norvanta.inputmethod.Norvanta",
      [&services, &panel](platform::InputMethodServer& s, platform::TextInputClient* client) {
        if (!panel) panel = s.makeCandidatePanel(platform::kSingleColumnScrollingCandidatePanel);
        InputControllerServices mine = services;
        mine.candidatePanel = panel.get();
        return std::make_unique<NorvantaInputController>(s, client, mine);
      },
      queue, log, {runtimeFolder});
}

}  // namespace norvanta::testing
