#include "platform/DesktopNotificationCenter.h"

#include <libnotify/notify.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>

namespace platform {
namespace {

struct ShowJob {
  DesktopNotificationCenter* center;
  NotificationRequest request;
};

gboolean runShowJob(gpointer data) {
  auto* job = static_cast<ShowJob*>(data);
  job->center->show(job->request);
  return G_SOURCE_REMOVE;
}

void deleteShowJob(gpointer data) { delete static_cast<ShowJob*>(data); }

void onNoticeAction(NotifyNotification*, char*, gpointer data) {
  auto* job = static_cast<ShowJob*>(data);
  job->center->clicked(job->request);
}

// The notice stays referenced until the desktop says it is gone, so its click still arrives.
void onNoticeClosed(NotifyNotification* notice, gpointer) { g_object_unref(notice); }

}  // namespace

DesktopNotificationCenter::DesktopNotificationCenter(std::string applicationName, SystemLog& log)
    : applicationName_(std::move(applicationName)), log_(log) {
  loop_ = std::make_unique<GLibLoopThread>([this](GLibLoopThread& loop) {
    if (!notify_is_initted()) notify_init(applicationName_.c_str());
    loop.serve();
    // Lets go of the bus connection, so the process leaves nothing behind on the bus.
    if (notify_is_initted()) notify_uninit();
  });
}

// The thread goes before the members its notices use.
DesktopNotificationCenter::~DesktopNotificationCenter() { loop_.reset(); }

void DesktopNotificationCenter::requestAuthorization(AuthorizationHandler done) {
  if (done) done(NotificationAuthorization::authorized);
}

void DesktopNotificationCenter::add(const NotificationRequest& request) {
  g_main_context_invoke_full(loop_->context(), G_PRIORITY_DEFAULT, runShowJob, new ShowJob{this, request}, deleteShowJob);
}

void DesktopNotificationCenter::setDelegate(UserNotificationDelegate* delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = delegate;
}

void DesktopNotificationCenter::show(const NotificationRequest& request) {
  NotifyNotification* notice = notify_notification_new(request.title.c_str(), request.body.c_str(), nullptr);
  notify_notification_set_app_name(notice, applicationName_.c_str());
  notify_notification_set_hint(notice, "desktop-entry", g_variant_new_string("norvanta"));
  // The notice's own click (the "default" action) and a button for desktops that show one.
  notify_notification_add_action(notice, "default", "開く", onNoticeAction, new ShowJob{this, request}, deleteShowJob);
  g_signal_connect(notice, "closed", G_CALLBACK(onNoticeClosed), nullptr);
  GError* error = nullptr;
  if (!notify_notification_show(notice, &error)) {
    log_.write(std::string("通知を出せませんでした: ") + (error != nullptr ? error->message : "?"));
    if (error != nullptr) g_error_free(error);
    g_object_unref(notice);
  }
}

void DesktopNotificationCenter::clicked(const NotificationRequest& request) {
  UserNotificationDelegate* delegate;
  {
    std::lock_guard lock(mutex_);
    delegate = delegate_;
  }
  // The delegate takes it to the main queue.
  if (delegate != nullptr) delegate->didReceive(request);
}

bool sessionBusAvailable() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return false;
  struct stat info {};
  return ::stat((std::string(runtime) + "/bus").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

}  // namespace platform
