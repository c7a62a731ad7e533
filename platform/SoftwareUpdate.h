// The software-update framework as the updater uses it: a controller made without starting,
// an explicit start that can fail, a check, and two notices from its dialogs.
#pragma once

#include <memory>
#include <string>

#include "platform/SystemLog.h"

namespace platform {

// What the controller's dialogs tell the application.
class UpdateDialogDelegate {
 public:
  virtual ~UpdateDialogDelegate() = default;
  // `handleShowingUpdate`: the framework shows the update in its own dialog.
  virtual void willHandleShowingUpdate(bool handleShowingUpdate) = 0;
  virtual void willFinishUpdateSession() = 0;
};

class SoftwareUpdateController {
 public:
  virtual ~SoftwareUpdateController() = default;
  // False with a description when the updater cannot start.
  virtual bool startUpdater(std::string& error) = 0;
  virtual void checkForUpdates() = 0;
};

// No update source exists for this platform, so nothing is ever fetched or run: starting
// succeeds and a check says that no updates are available here, then ends its session.
class OfflineUpdateController final : public SoftwareUpdateController {
 public:
  OfflineUpdateController(UpdateDialogDelegate& delegate, SystemLog& log) : delegate_(delegate), log_(log) {}
  bool startUpdater(std::string&) override { return true; }
  void checkForUpdates() override {
    log_.write(kNotAvailable);
    delegate_.willFinishUpdateSession();
  }
  static constexpr const char* kNotAvailable = "アップデートはこの環境では配信されていません";

 private:
  UpdateDialogDelegate& delegate_;
  SystemLog& log_;
};

// Counts what it is asked; its start fails when `startError` is set.
class FakeSoftwareUpdateController final : public SoftwareUpdateController {
 public:
  bool startUpdater(std::string& error) override {
    ++starts;
    if (startError.empty()) return true;
    error = startError;
    return false;
  }
  void checkForUpdates() override { ++checks; }
  std::string startError;
  int starts = 0;
  int checks = 0;
};

}  // namespace platform
