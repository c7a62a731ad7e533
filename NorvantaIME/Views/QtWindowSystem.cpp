/*
 * Opens the input method's windows on demand and moves its main queue into Qt's event loop when
 * the first one appears. Each opening first makes sure that a display answers and a QApplication
 * exists, then builds the window or finds the one made before, and shows it. takeOverRunLoop()
 * then stops the plain queue and raises a flag, which takeOverRequested() hands out once. After
 * that, runQtEventLoop() can serve the same queue from inside Qt, waking for posts from other
 * threads and for timed work.
 */
#include "NorvantaIME/Views/QtWindowSystem.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QMessageBox>
#include <QPushButton>
#include <QApplication>
#include <QFileDialog>
#include <QFont>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "NorvantaIME/Runtime/NativeCore.h"
#include "NorvantaIME/Runtime/NorvantaConverter.h"
#include "NorvantaIME/Settings/AppInformation.h"
#include "NorvantaIME/Settings/AppProfilesForm.h"
#include "NorvantaIME/Settings/SettingsModel.h"
#include "NorvantaIME/Settings/SettingsWindowController.h"
#include "NorvantaIME/Setup/InputSourceKeeper.h"
#include "NorvantaIME/Setup/ImportCoordinator.h"
#include "NorvantaIME/Statistics/StatsAppInfo.h"
#include "NorvantaIME/Statistics/TypingStats.h"
#include "NorvantaIME/Statistics/TypingStatsWindowController.h"
#include "NorvantaIME/Guidance/WhatsNewGuide.h"
#include "NorvantaIME/Views/GuidanceWindows.h"
#include "NorvantaIME/Views/SettingsWindow.h"
#include "NorvantaIME/Views/TypingStatsPage.h"
#include "NorvantaIME/Views/TypingStatsWindow.h"
#include "NorvantaIME/Setup/WhatsNew.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "platform/WindowList.h"

namespace norvanta::views {

namespace {

// Tries a real connection and does not just look for the file: a socket file left by a server that
// has ended still exists but refuses to connect.
bool socketAnswers(const std::string& path) {
  sockaddr_un address{};
  // The path and its closing zero must fit. With the 108 bytes of Linux, the longest path accepted
  // is 107, and the copy below takes size() + 1 bytes.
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
  // For ":10.0" the dot is at 3, so two characters are taken: "10". For ":0" find() gives npos,
  // the count becomes huge and substr() stops at the end: "0".
  const std::string number = d.substr(1, d.find('.') - 1);
  return socketAnswers("/tmp/.X11-unix/X" + number);
}

// A name without a leading slash lies in the runtime directory: "wayland-0" under "/run/user/1000"
// becomes "/run/user/1000/wayland-0". Without that directory the name cannot be resolved and
// counts as no display.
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

// True while a wake-up is queued in Qt and has not run. Atomic, because it is set from whichever
// thread posts to the queue.
std::atomic<bool> wakePending{false};

// The open panel of the user dictionary's file import.
std::optional<std::filesystem::path> chooseImportFile() {
  QFileDialog dialog(nullptr, QString::fromUtf8(UserDictionaryForm::kPanelMessage));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setLabelText(QFileDialog::Accept, QString::fromUtf8(UserDictionaryForm::kPanelPrompt));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

}  // namespace

// A platform named for Qt counts without a test, since one such as "offscreen" has no display to
// ask. An empty variable is treated as unset.
bool displayAvailable() {
  if (const char* platform = std::getenv("QT_QPA_PLATFORM"); platform != nullptr && *platform != '\0') return true;
  if (const char* wayland = std::getenv("WAYLAND_DISPLAY"); wayland != nullptr && waylandAnswers(wayland)) return true;
  if (const char* x = std::getenv("DISPLAY"); x != nullptr && xDisplayAnswers(x)) return true;
  return false;
}

// Can be called before each window: the application is made once and later calls return true at
// once. False leaves Qt untouched, so a later call can succeed when a display has appeared.
bool ensureApplication() {
  if (QApplication::instance() != nullptr) return true;
  // Qt ends the process when it cannot reach the display it was told of: ask first.
  if (!displayAvailable()) return false;
  // QApplication keeps referring to argc and argv for as long as it lives, so they are static and
  // not locals.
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

// Blocks until the queue is asked to stop or Qt quits. Returns at once if no application has been
// made.
void runQtEventLoop(platform::MainQueue& queue) {
  if (QApplication::instance() == nullptr) return;
  // Never destroyed: a wake-up posted from the socket thread as the loop ends still finds them.
  static auto* pumpObject = new QObject;
  static auto* nextTimer = new QTimer;
  QObject& pump = *pumpObject;
  QTimer& next = *nextTimer;
  next.setSingleShot(true);
  // The timer survives from one run to the next. Without this, the old connection would stay and
  // run the previous call's queue as well.
  QObject::disconnect(&next, nullptr, nullptr, nullptr);
  auto runQueue = [&queue, &next] {
    // Cleared before the work is run, so a post that arrives during runDue() queues a new wake-up.
    // Cleared afterwards, that post could be left waiting.
    wakePending = false;
    queue.runDue();
    if (queue.takeStopRequest()) {
      QCoreApplication::quit();
      return;
    }
    if (auto due = queue.nextDue()) {
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*due - queue.clock().now());
      // The cast cuts fractions: 2.7 ms becomes 2, and the added 1 keeps the timer from firing too
      // early. Overdue work gives 0. Longer waits are cut to a minute, after which the timer is
      // set again.
      next.start(static_cast<int>(std::clamp<int64_t>(wait.count() + 1, 0, 60'000)));
    }
  };
  QObject::connect(&next, &QTimer::timeout, &pump, runQueue);
  // Posts from the socket thread wake this loop; one wake-up at a time is enough.
  queue.setWakeHandler([&pump, runQueue] {
    // exchange() returns the old value, so true means that a wake-up is already on its way and
    // will find this post too.
    if (wakePending.exchange(true)) return;
    // Queued, so runQueue runs in the thread that pump belongs to and not in the one that posted.
    QMetaObject::invokeMethod(&pump, runQueue, Qt::QueuedConnection);
  });
  // Serves what was posted before the handler was set and starts the timer for the next due work.
  QMetaObject::invokeMethod(&pump, runQueue, Qt::QueuedConnection);
  QApplication::exec();
  queue.setWakeHandler({});
  // A wake-up may have been posted but not run when the loop ended. A flag left at true would hold
  // back the wake-ups of the next run.
  wakePending = false;
}

namespace {

// Declared ahead because the two windows open each other: settings leads to statistics and back.
void ensureSettingsWindow();
void ensureStatisticsWindow();

// Built on the first call, so the shared model and window list are not touched before a window is
// wanted.
SettingsWindowController& settingsController() {
  static SettingsWindowController controller([] {
    SettingsWindowController::Services services;
    services.model = &SettingsModel::shared();
    services.windows = &platform::processWindowList();
    // A source change the window's own focus causes is not the user's choice.
    services.noteOwnWindowShown = [] { InputSourceKeeper::shared().markOwnWindow(); };
    return services;
  }());
  return controller;
}

TypingStatsWindowController& statisticsController() {
  static TypingStatsWindowController controller([] {
    TypingStatsWindowController::Services services;
    services.stats = &TypingStats::shared();
    services.queue = &platform::mainQueue();
    services.windows = &platform::processWindowList();
    services.noteOwnWindowShown = [] { InputSourceKeeper::shared().markOwnWindow(); };
    // The bar's settings button: the settings window at its statistics tab.
    services.showSettingsStatistics = [] {
      ensureSettingsWindow();
      settingsController().showStatistics();
    };
    return services;
  }());
  return controller;
}

// Made on first use and kept for the life of the process, as the window is.
void ensureSettingsWindow() {
  static DesktopRunningApplications* running = [] {
    // Static as well, because the object built over it is never deleted.
    static XdgApplicationDirectory directory;
    return new DesktopRunningApplications(directory);
  }();
  static SettingsWindow* window = [] {
    SettingsWindow::Parts parts;
    parts.controller = &settingsController();
    parts.model = &SettingsModel::shared();
    // The lambda puts off asking for the converter until the learning is really reset.
    parts.resetLearning = [] { NorvantaConverter::shared().resetLearning(); };
    parts.appInfo = &AppInfoLookup::shared();
    parts.running = running;
    parts.ownIdentifier = platform::mainBundle().identifier().value_or("");
    parts.windows = &platform::processWindowList();
    parts.statisticsPage = [] {
      TypingStatsTabModel::Services services;
      services.stats = &TypingStats::shared();
      services.openStatisticsWindow = [] {
        // The window has to exist before its controller is told to show it.
        ensureStatisticsWindow();
        statisticsController().show();
      };
      return new TypingStatsPage(std::move(services), StatsAppInfoLookup::shared());
    };
    parts.userDictionary.import = &ImportCoordinator::shared();
    parts.userDictionary.mainQueue = &platform::mainQueue();
    parts.userDictionary.forget = [](const AutoWord& word) { return NativeCore::shared().autoDictionaryForget(word); };
    parts.userDictionary.chooseFile = [] { return chooseImportFile(); };
    // Unlike the callbacks around it, this list is fetched once, when the window is built.
    parts.builtInPhrases = NativeCore::shared().builtInPhrases();
    parts.about.bundle = &platform::mainBundle();
    parts.about.defaults = &platform::standardUserDefaults();
    parts.about.packagedEntries = [] { return whatsnew::packagedEntries(); };
    parts.about.showWhatsNew = [](const std::vector<WhatsNewEntry>& entries) {
      WhatsNewGuide::shared().showTutorial(entries);
    };
    return new SettingsWindow(std::move(parts));
  }();
  (void)window;
}

void ensureStatisticsWindow() {
  static TypingStatsWindow* window = [] {
    return new TypingStatsWindow(statisticsController(), StatsAppInfoLookup::shared(), &platform::processWindowList());
  }();
  (void)window;
}

}  // namespace

// Both registrations keep callbacks that capture this object, so it has to stay alive for as long
// as they can be called.
QtWindowSystem::QtWindowSystem(platform::SystemLog& log, platform::MainQueue& queue) : log_(log), queue_(queue) {
  ImportCoordinator::setSharedNoticePresenter(this, [this] { showUserDictionary(); });
  installGuidanceWindows({[this] { takeOverRunLoop(); }, [this] { showUserDictionary(); },
                          [this] { showSettingsTab("アプリ"); }, [this] { showSettings(); }});
}

// The name serves just for the log line, which is written at each failed attempt.
bool QtWindowSystem::windowsAvailable(const char* window) {
  if (ensureApplication()) return true;
  log_.write(std::string(window) + "を開けません: 画面 (DISPLAY または WAYLAND_DISPLAY) がありません");
  return false;
}

void QtWindowSystem::takeOverRunLoop() {
  // Nothing here sets the mark back. A second stop() would reach runQueue as a stop request and
  // end the Qt loop while windows are open.
  if (inQtLoop_) return;
  inQtLoop_ = true;
  // Raised before the stop, so whoever sees the queue end can tell a handover from a real stop.
  takeOver_ = true;
  queue_.stop();
}

void QtWindowSystem::showSettingsTab(std::string_view label) {
  if (!windowsAvailable("設定ウィンドウ")) return;
  ensureSettingsWindow();
  // An empty label opens the window without choosing a tab.
  if (label.empty()) {
    settingsController().showSettings();
  } else {
    settingsController().showTab(label);
  }
  takeOverRunLoop();
}

void QtWindowSystem::showStatistics() {
  if (!windowsAvailable("入力の記録ウィンドウ")) return;
  ensureStatisticsWindow();
  statisticsController().show();
  takeOverRunLoop();
}

// False means that the notice was not shown, so the caller still has to bring its text across in
// another way.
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
  // Nothing else owns the box: it is made with new and deletes itself when closed.
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  auto* open = box->addButton(QString::fromUtf8("ユーザー辞書の設定を開く"), QMessageBox::ActionRole);
  // The callback is captured by copy because present() returns while the box is still open. The
  // second button goes on to another window, so just the other endings try to return to the
  // background.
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
  takeOverRunLoop();
  return true;
}

// Reads and clears the flag in one step, so one handover is reported once.
bool QtWindowSystem::takeOverRequested() { return std::exchange(takeOver_, false); }

}  // namespace norvanta::views
