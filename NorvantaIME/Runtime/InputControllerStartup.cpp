#include "NorvantaIME/Runtime/InputControllerStartup.h"

#include <chrono>

#include "NorvantaIME/Runtime/BundleSettings.h"

namespace norvanta {

std::unique_ptr<RunningInputMethod> startInputMethod(StartupEnvironment environment) {
  auto running = std::unique_ptr<RunningInputMethod>(new RunningInputMethod());
  running->services_ = std::make_shared<InputControllerServices>(environment.controllerServices);
  // Controllers made before the panel exists see none; they share this one object.
  std::shared_ptr<InputControllerServices> services = running->services_;
  services->candidatePanel = nullptr;

  const platform::Bundle& bundle = *environment.bundle;
  const std::string name = connectionName(bundle);
  const auto identifier = bundle.identifier();
  if (identifier && !identifier->empty()) {
    running->server_ = environment.makeServer(
        name, *identifier,
        [services](platform::InputMethodServer& server,
                   platform::TextInputClient* client) -> std::unique_ptr<platform::InputMethodController> {
          return std::make_unique<NorvantaInputController>(server, client, *services);
        });
  }
  if (!running->server_) {
    environment.log->write(kServerStartFailure);
    return nullptr;
  }
  running->candidatePanel_ =
      running->server_->makeCandidatePanel(platform::kSingleColumnScrollingCandidatePanel);
  services->candidatePanel = running->candidatePanel_.get();

  LaunchSteps& steps = *environment.steps;
  steps.makeNotifierDelegate();
  services->statistics = steps.createTypingStatistics();
  steps.startInputSourceKeeper();
  services->updatesEnabled = updatesEnabled(bundle);
  services->supportURL = supportURL(bundle);
  services->menuActions = steps.menuActions();
  if (services->updatesEnabled) steps.scheduleUpdaterStart();
  const bool onboardingShown = environment.defaults->boolValue("OnboardingShown");
  steps.runAutomaticImport();
  if (onboardingShown) steps.showAutomaticImportNoticeIfNeeded();
  steps.scheduleOnboardingIfNeeded();
  steps.checkWhatsNewAtLaunch(onboardingShown);
  environment.backgroundQueue->postAfter(std::chrono::milliseconds(2000),
                                         [&steps] { steps.checkInputSourcesAtLaunch(); });
  return running;
}

}  // namespace norvanta

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>

#include "NorvantaIME/Runtime/InputMenu.h"
#include "NorvantaIME/Runtime/SettingsNotice.h"
#include "NorvantaIME/Statistics/TypingStats.h"
#include "NorvantaIME/Setup/SetupLaunchSteps.h"
#if __has_include("NorvantaIME/Runtime/NorvantaConverter.h")
#include "NorvantaIME/Runtime/NorvantaConverter.h"
#define NORVANTA_HAS_ENGINE_ADAPTER 1
#endif
#include "NorvantaIME/Runtime/IBusComponent.h"
#include "platform/BackgroundQueue.h"
#include "platform/IBusInputMethodServer.h"
#include "platform/InputMethodSocketServer.h"
#include "platform/MainQueue.h"
#include "platform/NotificationBus.h"
#include "platform/SecureInput.h"

namespace norvanta {

namespace {

int stopPipe[2] = {-1, -1};

// The pipe carries the signal's number (0: stopped by the program itself), so the server can
// say why it stopped.
void requestStop(int signal) {
  const int saved = errno;
  const char byte = static_cast<char>(signal);
  (void)!write(stopPipe[1], &byte, 1);
  errno = saved;
}

// Ends the run loop on SIGTERM, SIGINT or SIGHUP, so the server closes its connections and
// removes its socket instead of dying with them open.
class StopOnSignal final {
 public:
  explicit StopOnSignal(platform::MainQueue& queue) {
    if (pipe(stopPipe) != 0) return;
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
    watcher_ = std::thread([this, &queue] {
      char byte = 0;
      while (read(stopPipe[0], &byte, 1) < 0 && errno == EINTR) {
      }
      signal_ = byte;
      queue.stop();
    });
  }
  // The signal that stopped the run loop, 0 when none did (read after the loop has returned).
  int signal() const { return signal_; }
  ~StopOnSignal() {
    if (!watcher_.joinable()) return;
    requestStop(0);
    watcher_.join();
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::signal(signal, SIG_DFL);
  }
  StopOnSignal(const StopOnSignal&) = delete;
  StopOnSignal& operator=(const StopOnSignal&) = delete;

 private:
  std::thread watcher_;
  std::atomic<int> signal_{0};
};

}  // namespace

int runInputMethodServer(const NativeCore& core, WindowSystem* windows, ServerTransport transport) {
  platform::MainQueue& queue = platform::mainQueue();
  platform::SystemLog& log = platform::systemLog();
  // Stopping is wired before the server starts: a SIGTERM while it starts up still ends the run
  // loop (which then returns at once) and removes the socket, instead of killing the process
  // with its socket left behind.
  StopOnSignal stopOnSignal(queue);
  // Never destroyed: the launch check is a delayed task on the process's background queue, which
  // may still run it while the process exits, after this function has returned.
  static auto* actions = new DesktopMenuActions(log);
  // The statistics are read at launch, in their place among the launch steps; the setup is
  // repaired 2 s in.
  static auto* steps = new SetupLaunchSteps(
      *new NoLaunchSteps(actions, []() -> TypingStatistics* { return &TypingStats::shared(); }),
      &SetupContext::forProcess);
  if (windows != nullptr) {
    actions->setSettingsOpener([windows] { windows->showSettings(); });
    actions->setStatisticsOpener([windows] { windows->showStatistics(); });
  }

  StartupEnvironment environment;
  environment.bundle = &platform::mainBundle();
  environment.defaults = &platform::standardUserDefaults();
  environment.log = &log;
  environment.mainQueue = &queue;
  environment.backgroundQueue = &platform::backgroundQueue();
  environment.steps = steps;
  std::string socketPath;
  environment.makeServer = [&queue, &log, &socketPath, transport](
                               const std::string& name, const std::string& identifier,
                               platform::ControllerFactory factory) -> std::unique_ptr<platform::InputMethodServer> {
    if (transport == ServerTransport::ibus) {
      platform::IBusInputMethodServer::Options options;
      options.componentName = kIBusComponentName;
      options.engineName = kIBusEngineName;
      // The session's IBus went away: nothing can reach this engine any more.
      options.onDisconnected = [&queue] { queue.stop(); };
      return platform::IBusInputMethodServer::start(name, identifier, std::move(factory), queue, log,
                                                    std::move(options));
    }
    auto server = platform::SocketInputMethodServer::start(name, identifier, std::move(factory), queue, log, {});
    if (server) socketPath = server->socketPath();
    return server;
  };
  InputControllerServices& services = environment.controllerServices;
  services.core = &core;
  services.profiles = &AppProfiles::shared();
  services.mainQueue = &queue;
  services.notifications = &platform::distributedNotifications();
  services.secureInput = &platform::secureInput();
#ifdef NORVANTA_HAS_ENGINE_ADAPTER
  // A deactivated client's learning is written at once, without making the adapter to do so.
  services.flushLearning = [] {
    if (NorvantaConverter::isCreated()) NorvantaConverter::shared().flushLearning();
  };
#endif

  auto running = startInputMethod(std::move(environment));
  if (!running) return 1;
  // What a person who started the server by hand needs: where clients connect, where the data
  // and the logs are, and a settings file the core could not read.
  const std::string data = core.dataDirectory().value_or("?");
  const auto settingsNotice = loadSettingsNoticingSetAside(core);
  log.write(transport == ServerTransport::ibus
                ? std::string("入力サーバーを開始しました: IBus エンジン ") + kIBusEngineName
                : "入力サーバーを開始しました: " + socketPath + " (norvanta-type で入力できます)");
  if (settingsNotice) log.write(*settingsNotice);
  log.write("データフォルダ: " + data + "; このログは標準エラーとシステムログ (journalctl -t norvanta) へ, " +
            "コアのログは設定 FileLog が有効なとき " + data + "/vastrel.log へ");
  queue.run();
  // The first window stops the queue's own loop to hand the thread to the windows' loop, which
  // pumps the queue from then on until a stop ends it.
  while (windows != nullptr && stopOnSignal.signal() == 0 && windows->takeOverRequested()) windows->run(queue);
  const int signal = stopOnSignal.signal();
  const char* name = signal != 0 ? sigabbrev_np(signal) : nullptr;
  log.write(name != nullptr ? "入力サーバーを終了しました (SIG" + std::string(name) + " を受けて)"
                            : std::string("入力サーバーを終了しました"));
  return 0;
}

}  // namespace norvanta
