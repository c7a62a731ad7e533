// One key press through the input controller and the bundled core: in process over the fake
// client, and from a client process's side of the server's socket.
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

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

// The i-th key of the sentence typed over and over, each time ended by Return, so the
// composition stays one sentence long.
platform::KeyEvent sentenceKey(size_t i) {
  const size_t at = i % sizeof kLetters;
  const char16_t c = at + 1 == sizeof kLetters ? u'\r' : static_cast<char16_t>(kLetters[at]);
  return {static_cast<uint16_t>(c == u'\r' ? 36 : 0), std::u16string(1, c), std::u16string(1, c), 0};
}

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
    platform::InputEvent event;
    event.key = sentenceKey(i++);
    if (!controller.handleEvent(&event, &client) && event.key.keyCode != 36) client.typeCharacters(event.key.characters);
    if (i % 1000 == 0) client.setDocument(u"");
  }
}
BENCHMARK(BM_KeyThroughController);

// The server with the bundled core behind a socket, its run loop on a thread of its own.
class SocketBench final {
 public:
  SocketBench() {
    std::string pattern = (std::filesystem::temp_directory_path() / "input-bench-run-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    server_ = platform::SocketInputMethodServer::start(
        "Bench_Connection", "org.norvanta.inputmethod.Norvanta",
        [this](platform::InputMethodServer& s, platform::TextInputClient* client) {
          if (!panel_) panel_ = s.makeCandidatePanel(platform::kSingleColumnScrollingCandidatePanel);
          InputControllerServices services;
          services.core = &bundledCore();
          services.profiles = &profiles_;
          services.candidatePanel = panel_.get();
          return std::make_unique<NorvantaInputController>(s, client, services);
        },
        queue_, log_, {folder_});
    loop_ = std::thread([this] { queue_.run(); });
  }
  ~SocketBench() {
    peers_.clear();
    queue_.post([this] { queue_.stop(); });
    loop_.join();
    server_.reset();
    std::filesystem::remove_all(folder_);
  }
  const std::string& socketPath() const { return server_->socketPath(); }

  // One client that stopped reading with the server's output for it piling up, and `silent`
  // clients that never say more than hello (every other one says nothing at all).
  void addBadClients(int silent) {
    auto frozen = peer();
    frozen->writeLine("hello\tcom.example.frozen");
    while (auto line = frozen->readLine()) {
      if (line->rfind("done", 0) == 0) break;
      if (line->rfind("?", 0) == 0) frozen->writeLine(line->rfind("?selected", 0) == 0 ? "=\t0\t0" : "=!");
    }
    // Menus ask the client nothing; their answers stay unread.
    for (int i = 0; i < 500; ++i) frozen->writeLine("menu");
    peers_.push_back(std::move(frozen));
    for (int i = 0; i < silent; ++i) {
      peers_.push_back(peer());
      if (i % 2 == 0) peers_.back()->writeLine("hello\tcom.example.silent");
    }
  }
  // Connections with a controller, counted on the run loop.
  size_t clientCount() {
    std::promise<size_t> count;
    queue_.post([&] { count.set_value(server_->clientCount()); });
    return count.get_future().get();
  }

 private:
  std::unique_ptr<platform::LineSocket> peer() {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath().c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::abort();
    return std::make_unique<platform::LineSocket>(fd);
  }

  std::string folder_;
  platform::SystemClock clock_;
  platform::MainQueue queue_{clock_};
  platform::FakeSystemLog log_;
  AppProfiles profiles_{[] { return std::nullopt; }};
  std::unique_ptr<platform::CandidatePanel> panel_;
  std::unique_ptr<platform::SocketInputMethodServer> server_;
  std::thread loop_;
  std::vector<std::unique_ptr<platform::LineSocket>> peers_;
};

// Keys of a well-behaved client over the socket; with state.range(0) set, while one frozen
// client and that many silent ones are connected. Reports the median and the 99th percentile
// of one key's round trip.
void BM_KeyOverSocket(benchmark::State& state) {
  SocketBench bench;
  const int silent = static_cast<int>(state.range(0));
  if (silent > 0) bench.addBadClients(silent);
  std::vector<double> microseconds;
  {
    auto client = platform::InputMethodSocketClient::connect(bench.socketPath(), "com.example.editor");
    size_t i = 0;
    for (auto _ : state) {
      const platform::KeyEvent key = sentenceKey(i++);
      const auto start = std::chrono::steady_clock::now();
      client->sendKey(key);
      microseconds.push_back(
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
      if (i % 1000 == 0) client->document().setDocument(u"");
    }
  }
  std::sort(microseconds.begin(), microseconds.end());
  auto at = [&](double q) { return microseconds[static_cast<size_t>(q * static_cast<double>(microseconds.size() - 1))]; };
  state.counters["p50_us"] = at(0.50);
  state.counters["p99_us"] = at(0.99);
  state.counters["max_us"] = microseconds.back();
  // The bad clients are still connected (each of them with a controller that said hello).
  if (silent > 0) state.counters["connected"] = static_cast<double>(bench.clientCount());
}
BENCHMARK(BM_KeyOverSocket)->Arg(0)->Arg(20)->UseRealTime();

}  // namespace
