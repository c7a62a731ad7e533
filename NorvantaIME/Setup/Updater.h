// The thin wrapper around the software-update controller: made on first use, started once 60 s
// after launch or at the first check from the input menu, and the application brought to the
// front for the update dialogs and sent back when the session ends.
#pragma once

#include <functional>
#include <memory>

#include "NorvantaIME/Setup/InputSourceKeeper.h"
#include "platform/ApplicationWindows.h"
#include "platform/SoftwareUpdate.h"
#include "platform/SystemLog.h"
#include "platform/TaskQueue.h"

namespace norvanta {

class Updater final : public platform::UpdateDialogDelegate {
 public:
  using ControllerMaker =
      std::function<std::unique_ptr<platform::SoftwareUpdateController>(platform::UpdateDialogDelegate&)>;
  struct Services {
    InputSourceKeeper* keeper = nullptr;
    platform::ApplicationWindows* application = nullptr;
    platform::TaskQueue* mainQueue = nullptr;
    platform::SystemLog* log = nullptr;
    ControllerMaker makeController;
    // Whether the settings window is showing; it keeps the application in front.
    std::function<bool()> settingsWindowVisible;
  };

  explicit Updater(Services services);
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;
  // The process's updater, with the controller that never reaches the network.
  static Updater& shared();

  void scheduleStart();
  // Made on first access, then the same one.
  platform::SoftwareUpdateController& controller();
  bool hasController() const { return controller_ != nullptr; }
  void startIfNeeded();
  // The input menu's "アップデートを確認…".
  void checkForUpdates();
  void prepareToShowUpdate();
  void updateSessionDidFinish();

  void willHandleShowingUpdate(bool handleShowingUpdate) override;
  void willFinishUpdateSession() override { updateSessionDidFinish(); }

  bool started = false;

 private:
  Services services_;
  std::unique_ptr<platform::SoftwareUpdateController> controller_;
  std::shared_ptr<Updater*> self_;
};

}  // namespace norvanta
