// One key press through the input controller and the bundled core: in process over the fake
// client, and from a client process's side of the server's socket.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "NorvantaIME/Runtime/HostCallbacks.h"
#include "NorvantaIME/Runtime/InputController.h"
#include "NorvantaIME/Runtime/SelfCheck.h"
#include "platform/InputMethodFakeClient.h"
#include "platform/InputMethodSocketClient.h"
#include "platform/InputMethodSocketServer.h"
#include "platform/MainQueue.h"

namespace {

using namespace norvanta;

const NativeCore& bundledCore() {
  static const NativeCore* core = [] {
    static const TemporaryDataDirectory data("input-bench");
    static platform::FakeSystemLog log;
    auto* bound = new NativeCore(std::string(NORVANTA_BUNDLE_DIR) + "/Frameworks/libVastrelNative.so", log);
    registerHostCallbacks(*bound);
    return bound;
  }();
  return *core;
}

const char kLetters[] = "kyouhaiitenkidesune";

void BM_KeyThroughController(benchmark::State& state) {
  platform::FakeInputMethodServer server("Norvanta_Connection", "org.norvanta.inputmethod.Norvanta");
  platform::FakeCandidatePanel panel;
  AppProfiles profiles([] { return std::nullopt; });
  platform::FakeTextInputClient client(std::string("com.example.editor"));
  InputControllerServices services;
  services.core = &bundledCore();
  services.profiles = &profiles;
  services.candidatePanel = &panel;
  NorvantaInputController controller(server, &client, services);
  size_t i = 0;
  for (auto _ : state) {
    const char c = kLetters[i++ % (sizeof kLetters - 1)];
    platform::InputEvent event;
    event.key = {0, std::u16string(1, static_cast<char16_t>(c)), std::u16string(1, static_cast<char16_t>(c)), 0};
    if (!controller.handleEvent(&event, &client)) client.typeCharacters(event.key.characters);
    if (i % 1000 == 0) client.setDocument(u"");
  }
}
BENCHMARK(BM_KeyThroughController);

void BM_KeyOverSocket(benchmark::State& state) {
  std::string pattern = (std::filesystem::temp_directory_path() / "input-bench-run-XXXXXX").string();
  const std::string folder = mkdtemp(pattern.data());
  platform::SystemClock clock;
  platform::MainQueue queue(clock);
  platform::FakeSystemLog log;
  AppProfiles profiles([] { return std::nullopt; });
  std::unique_ptr<platform::CandidatePanel> panel;
  auto server = platform::SocketInputMethodServer::start(
      "Bench_Connection", "org.norvanta.inputmethod.Norvanta",
      [&](platform::InputMethodServer& s, platform::TextInputClient* client) {
        if (!panel) panel = s.makeCandidatePanel(platform::kSingleColumnScrollingCandidatePanel);
        InputControllerServices services;
        services.core = &bundledCore();
        services.profiles = &profiles;
        services.candidatePanel = panel.get();
        return std::make_unique<NorvantaInputController>(s, client, services);
      },
      queue, log, {folder});
  std::thread loop([&] { queue.run(); });
  {
    auto client = platform::InputMethodSocketClient::connect(server->socketPath(), "com.example.editor");
    size_t i = 0;
    for (auto _ : state) {
      const char16_t c = static_cast<char16_t>(kLetters[i++ % (sizeof kLetters - 1)]);
      client->sendKey({0, std::u16string(1, c), std::u16string(1, c), 0});
      if (i % 1000 == 0) client->document().setDocument(u"");
    }
  }
  queue.post([&] { queue.stop(); });
  loop.join();
  server.reset();
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_KeyOverSocket);

}  // namespace
