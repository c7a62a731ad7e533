// The windows' toolkit in the server process: one QApplication, made when the first window opens
// on a desktop (DISPLAY or WAYLAND_DISPLAY reachable); from then on the main queue runs inside
// Qt's event loop. Without a desktop a window request is logged and nothing else happens.
#pragma once

#include <memory>
#include <string>

#include "NorvantaIME/Runtime/AutoDictionaryNotifier.h"
#include "NorvantaIME/Runtime/InputControllerStartup.h"
#include "NorvantaIME/Setup/ImportCoordinator.h"
#include "platform/MainQueue.h"
#include "platform/SystemLog.h"

namespace norvanta::views {

// Whether a display server answers: a local X display's socket or the Wayland socket exists,
// or QT_QPA_PLATFORM names a platform of its own choosing.
bool displayAvailable();

// The QApplication, made on first call; nothing without a display. Main thread only.
bool ensureApplication();

// Runs Qt's event loop with `queue` pumped inside it until the queue is stopped.
void runQtEventLoop(platform::MainQueue& queue);

// Also shows the import notice after the automatic import, as a message box, and opens the tab a
// registration notice's click names.
class QtWindowSystem final : public WindowSystem, public ImportNoticePresenter, public SettingsTabs {
 public:
  QtWindowSystem(platform::SystemLog& log, platform::MainQueue& queue);
  void showSettings() override { showSettingsTab({}); }
  void showStatistics() override;
  // A registration notice's click; the import notice's second button.
  void showEnglishWords() override { showSettingsTab("英単語"); }
  void showUserDictionary() override { showSettingsTab("ユーザー辞書"); }
  // The window on the tab with this label; none keeps the tab selected last.
  void showSettingsTab(std::string_view label);
  bool takeOverRequested() override;
  void run(platform::MainQueue& queue) override { runQtEventLoop(queue); }
  bool present(const std::u16string& title, const std::u16string& text,
               const std::function<void()>& openUserDictionary) override;

 private:
  // Whether windows can open; logs what could not open when not.
  bool windowsAvailable(const char* window);
  // The first window hands the thread from the queue's own loop to Qt's, which pumps the queue.
  void takeOverRunLoop();

  platform::SystemLog& log_;
  platform::MainQueue& queue_;
  bool inQtLoop_ = false;
  bool takeOver_ = false;
};

}  // namespace norvanta::views
