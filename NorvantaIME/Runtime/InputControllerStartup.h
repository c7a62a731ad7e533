// The normal start of the input-method application after the self-check modes: the server,
// the shared candidate panel, the other subsystems' launch steps, then the run loop.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "NorvantaIME/Runtime/InputController.h"
#include "NorvantaIME/Runtime/InputControllerServices.h"
#include "platform/Bundle.h"
#include "platform/InputMethodServer.h"
#include "platform/SystemLog.h"
#include "platform/TaskQueue.h"
#include "platform/UserDefaults.h"

namespace norvanta {

// The launch steps that belong to the notices, statistics and setup subsystems, in the order
// start-up calls them.
class LaunchSteps {
 public:
  virtual ~LaunchSteps() = default;
  // The registration notifier becomes the user-notification centre's delegate.
  virtual void makeNotifierDelegate() = 0;
  // Creates the typing statistics (loading them); what the controllers record into.
  virtual TypingStatistics* createTypingStatistics() = 0;
  virtual void startInputSourceKeeper() = 0;
  // The updater starts itself 60 s later.
  virtual void scheduleUpdaterStart() = 0;
  virtual void runAutomaticImport() = 0;
  virtual void showAutomaticImportNoticeIfNeeded() = 0;
  virtual void scheduleOnboardingIfNeeded() = 0;
  virtual void checkWhatsNewAtLaunch(bool existingUser) = 0;
  // Runs on a background queue 2 s after start-up.
  virtual void checkInputSourcesAtLaunch() = 0;
  // What the input menu's items do.
  virtual InputMenuActions* menuActions() = 0;
};

// Steps whose subsystems are not part of this build: nothing happens; statistics are off
// unless a maker of them is given.
class NoLaunchSteps final : public LaunchSteps {
 public:
  explicit NoLaunchSteps(InputMenuActions* actions = nullptr, TypingStatistics* (*makeStatistics)() = nullptr)
      : actions_(actions), makeStatistics_(makeStatistics) {}
  void makeNotifierDelegate() override {}
  TypingStatistics* createTypingStatistics() override { return makeStatistics_ ? makeStatistics_() : nullptr; }
  void startInputSourceKeeper() override {}
  void scheduleUpdaterStart() override {}
  void runAutomaticImport() override {}
  void showAutomaticImportNoticeIfNeeded() override {}
  void scheduleOnboardingIfNeeded() override {}
  void checkWhatsNewAtLaunch(bool) override {}
  void checkInputSourcesAtLaunch() override {}
  InputMenuActions* menuActions() override { return actions_; }

 private:
  InputMenuActions* actions_;
  TypingStatistics* (*makeStatistics_)();
};

// Makes the server under a connection name; nothing when it cannot.
using ServerMaker = std::function<std::unique_ptr<platform::InputMethodServer>(
    const std::string& connectionName, const std::string& bundleIdentifier, platform::ControllerFactory factory)>;

struct StartupEnvironment {
  const platform::Bundle* bundle = nullptr;
  platform::UserDefaults* defaults = nullptr;
  platform::SystemLog* log = nullptr;
  platform::TaskQueue* mainQueue = nullptr;
  platform::TaskQueue* backgroundQueue = nullptr;
  LaunchSteps* steps = nullptr;
  ServerMaker makeServer;
  // What each controller gets; start-up fills in the shared panel, the statistics, the
  // menu actions and the bundle settings.
  InputControllerServices controllerServices;
};

// Everything the normal start created; lives until the process ends.
class RunningInputMethod final {
 public:
  platform::InputMethodServer& server() const { return *server_; }
  platform::CandidatePanel* candidatePanel() const { return candidatePanel_.get(); }
  const InputControllerServices& controllerServices() const { return *services_; }

 private:
  friend std::unique_ptr<RunningInputMethod> startInputMethod(StartupEnvironment environment);
  std::shared_ptr<InputControllerServices> services_;
  std::unique_ptr<platform::CandidatePanel> candidatePanel_;
  std::unique_ptr<platform::InputMethodServer> server_;
};

// The message logged when the server cannot start (after the line that says why).
inline constexpr const char* kServerStartFailure = "入力サーバーを起動できませんでした";

// Starts the server and the shared objects and schedules the deferred launch work. Nothing
// (after logging kServerStartFailure) when the bundle has no identifier or the server cannot
// be made; the caller then exits with status 1.
std::unique_ptr<RunningInputMethod> startInputMethod(StartupEnvironment environment);

}  // namespace norvanta

namespace platform {
class MainQueue;
}

namespace norvanta {

// The program's windows, in a build that has them. The first window opened asks to take over
// the run loop: the main queue then runs inside the windows' event loop, on the same thread.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
  // The input menu's settings item; runs on the main queue.
  virtual void showSettings() = 0;
  // The input menu's statistics lines: the statistics window; runs on the main queue.
  virtual void showStatistics() = 0;
  // After the main queue's own loop returned: whether it returned for the windows' loop.
  virtual bool takeOverRequested() = 0;
  // The windows' event loop, which pumps `queue` too, until the queue is stopped.
  virtual void run(platform::MainQueue& queue) = 0;
};

// Which transport serves the controllers: the socket in the user's runtime folder (the terminal
// client, tests, machines without a desktop) or IBus (the desktop's applications).
enum class ServerTransport { socket, ibus };

// The normal start with the process's own objects: the server, the main queue's run loop.
// Returns the exit status (1 when the server cannot start).
int runInputMethodServer(const NativeCore& core, WindowSystem* windows = nullptr,
                         ServerTransport transport = ServerTransport::socket);

}  // namespace norvanta
