#include "NorvantaIME/Views/QtWindowSystem.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QFont>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "NorvantaIME/Runtime/NorvantaConverter.h"
#include "NorvantaIME/Settings/AppInformation.h"
#include "NorvantaIME/Settings/AppProfilesForm.h"
#include "NorvantaIME/Settings/SettingsModel.h"
#include "NorvantaIME/Settings/SettingsWindowController.h"
#include "NorvantaIME/Setup/ImportCoordinator.h"
#include "NorvantaIME/Setup/InputSourceKeeper.h"
#include "NorvantaIME/Views/GuidanceWindows.h"
#include "NorvantaIME/Views/SettingsWindow.h"
#include "platform/Bundle.h"
#include "platform/WindowList.h"

namespace norvanta::views {

namespace {

bool socketAnswers(const std::string& path) {
  sockaddr_un address{};
  if (path.size() >= sizeof(address.sun_path)) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return ok;
}

bool xDisplayAnswers(const char* display) {
  // ":N" or ":N.S" is a local display; a remote one ("host:N") is trusted as it is.
  std::string d = display;
  if (d.empty()) return false;
  if (d.front() != ':') return true;
  const std::string number = d.substr(1, d.find('.') - 1);
  return socketAnswers("/tmp/.X11-unix/X" + number);
}

bool waylandAnswers(const char* name) {
  std::string path = name;
  if (path.empty()) return false;
  if (path.front() != '/') {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr) return false;
    path = std::string(runtime) + "/" + path;
  }
  return socketAnswers(path);
}

std::atomic<bool> wakePending{false};

}  // namespace

bool displayAvailable() {
  if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform != nullptr && *platform != '\0') return true;
  if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland != nullptr && waylandAnswers(wayland)) return true;
  if (const char* x = std::getenv("DISPLAY"); x != nullptr && xDisplayAnswers(x)) return true;
  return false;
}

bool ensureApplication() {
  if (QApplication::instance() != nullptr) return true;
  // Qt ends the process when it cannot reach the display it was told of: ask first.
  if (!displayAvailable()) return false;
  static int argc = 1;
  static char name[] = "norvanta";
  static char* argv[] = {name, nullptr};
  auto* app = new QApplication(argc, argv);  // lives until the process ends
  app->setQuitOnLastWindowClosed(false);     // the input method runs on without windows
  QFont font("IPAGothic");
  font.setPointSize(10);
  QApplication::setFont(font);
  return true;
}

void runQtEventLoop(platform::MainQueue& queue) {
  if (QApplication::instance() == nullptr) return;
  // Never destroyed: a wake-up posted from the socket thread as the loop ends still finds them.
  static auto* pumpObject = new QObject;
  static auto* nextTimer = new QTimer;
  QObject& pump = *pumpObject;
  QTimer& next = *nextTimer;
  next.setSingleShot(true);
  QObject::disconnect(&next, nullptr, nullptr, nullptr);
  auto runQueue = [&queue, &next] {
    wakePending = false;
    queue.runDue();
    if (queue.takeStopRequest()) {
      QCoreApplication::quit();
      return;
    }
    if (auto due = queue.nextDue()) {
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*due - queue.clock().now());
      next.start(static_cast<int>(std::clamp<int64_t>(wait.count() + 1, 0, 60'000)));
    }
  };
  QObject::connect(&next, &QTimer::timeout, &pump, runQueue);
  // Posts from the socket thread wake this loop; one wake-up at a time is enough.
  queue.setWakeHandler([&pump, runQueue] {
    if (wakePending.exchange(true)) return;
    QMetaObject::invokeMethod(&pump, runQueue, Qt::QueuedConnection);
  });
  QMetaObject::invokeMethod(&pump, runQueue, Qt::QueuedConnection);
  QApplication::exec();
  queue.setWakeHandler({});
  wakePending = false;
}

namespace {

// The settings window, made once, with the controller that shows it.
SettingsWindowController& settingsController() {
  static SettingsWindowController controller([] {
    SettingsWindowController::Services services;
    services.model = &SettingsModel::shared();
    services.windows = &platform::processWindowList();
    // A source change the window's own focus causes is not the user's choice.
    services.noteOwnWindowShown = [] { InputSourceKeeper::shared().markOwnWindow(); };
    return services;
  }());
  static DesktopRunningApplications* running = [] {
    static XdgApplicationDirectory directory;
    return new DesktopRunningApplications(directory);
  }();
  static SettingsWindow* window = [] {
    SettingsWindow::Parts parts;
    parts.controller = &controller;
    parts.model = &SettingsModel::shared();
    parts.resetLearning = [] { NorvantaConverter::shared().resetLearning(); };
    parts.appInfo = &AppInfoLookup::shared();
    parts.running = running;
    parts.ownIdentifier = platform::mainBundle().identifier().value_or("");
    parts.windows = &platform::processWindowList();
    return new SettingsWindow(std::move(parts));
  }();
  (void)window;
  return controller;
}

}  // namespace

QtWindowSystem::QtWindowSystem(platform::SystemLog& log, platform::MainQueue& queue) : log_(log), queue_(queue) {
  ImportCoordinator::setSharedNoticePresenter(this, [this] { showUserDictionary(); });
  installGuidanceWindows({[this] { takeOverLoop(); }, [this] { showUserDictionary(); },
                          [this] {
                            if (!ensureApplication()) return;
                            settingsController().showTab("アプリ");
                            takeOverLoop();
                          },
                          [this] { showSettings(); }});
}

void QtWindowSystem::showSettings() {
  if (!ensureApplication()) {
    log_.write("設定ウィンドウを開けません: 画面 (DISPLAY または WAYLAND_DISPLAY) がありません");
    return;
  }
  settingsController().showSettings();
  takeOverLoop();
}

void QtWindowSystem::showUserDictionary() {
  if (!ensureApplication()) return;
  settingsController().showUserDictionary();
  takeOverLoop();
}

void QtWindowSystem::takeOverLoop() {
  // Shown from the queue's own loop: hand the thread to Qt's loop, which pumps the queue.
  if (!inQtLoop_) {
    inQtLoop_ = true;
    takeOver_ = true;
    queue_.stop();
  }
}

bool QtWindowSystem::present(const std::u16string& title, const std::u16string& text,
                             const std::function<void()>& openUserDictionary) {
  if (!ensureApplication()) return false;
  InputSourceKeeper::shared().markOwnWindow();
  // Not modal: the input method goes on answering keys while the notice is up.
  auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Norvanta"), QString::fromStdU16String(title),
                              QMessageBox::NoButton);
  box->setInformativeText(QString::fromStdU16String(text));
  // Wide enough that a summary line stays on one line.
  box->setStyleSheet(QStringLiteral("QLabel#qt_msgbox_informativelabel { min-width: 440px; }"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  auto* open = box->addButton(QString::fromUtf8("ユーザー辞書の設定を開く"), QMessageBox::ActionRole);
  QObject::connect(box, &QMessageBox::finished, box, [box, open, openUserDictionary] {
    if (box->clickedButton() == open) {
      openUserDictionary();
      return;
    }
    returnToBackgroundIfNoWindows(nullptr);
  });
  box->show();
  box->raise();
  box->activateWindow();
  takeOverLoop();
  return true;
}

bool QtWindowSystem::takeOverRequested() { return std::exchange(takeOver_, false); }

}  // namespace norvanta::views
