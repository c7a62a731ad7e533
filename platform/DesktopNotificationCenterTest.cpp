// Desktop notices through a private session bus with a stand-in notification service: the notice
// reaches the service with its title and body and a click on it reaches the delegate; without a
// session bus the log stands in and names the application once.
#include "platform/DesktopNotificationCenter.h"

#include <gio/gio.h>
#include <gtest/gtest.h>
#if defined(__SANITIZE_ADDRESS__)
// GLib 2.74 keeps a few bytes of a bus proxy's set-up for good (libnotify makes one proxy per
// process). The sanitizer's fast unwinder sees no further than GLib's allocator, and nothing
// else in this program uses GLib, so GLib's own allocations are let through.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() { return "leak:libglib-2.0.so\n"; }
#endif

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

constexpr const char* kIntrospection = R"(<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
</node>)";

// Owns org.freedesktop.Notifications on the bus, on a thread and main context of its own, and
// records every notice it is asked to show.
class StandInNotificationService {
 public:
  struct Shown {
    std::string application, title, body;
    // The bus carries actions as one flat list, key then label, so a single action gives two
    // entries here.
    std::vector<std::string> actions;
  };

  // Blocks until the thread has made its request for the bus name, so whatever the test creates
  // next comes after that.
  explicit StandInNotificationService(const std::string& address) {
    context_ = g_main_context_new();
    loop_ = g_main_loop_new(context_, FALSE);
    thread_ = std::thread([this, address] {
      // GDBus delivers method calls to the context that was thread default at registration, so
      // this must precede the registration below; otherwise loop_ would never dispatch them.
      g_main_context_push_thread_default(context_);
      connection_ = g_dbus_connection_new_for_address_sync(
          address.c_str(),
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, nullptr);
      GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
      // The null property getter and setter match the introspection data, which declares no
      // properties.
      static const GDBusInterfaceVTable table = {&StandInNotificationService::call, nullptr, nullptr, {}};
      // The object is registered before the name is requested, so a client that finds the name
      // also finds the object.
      g_dbus_connection_register_object(connection_, "/org/freedesktop/Notifications", node->interfaces[0], &table,
                                        this, nullptr, nullptr);
      g_dbus_node_info_unref(node);
      GVariant* reply = g_dbus_connection_call_sync(
          connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", "org.freedesktop.Notifications", 4u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
          nullptr);
      if (reply != nullptr) g_variant_unref(reply);
      {
        std::lock_guard lock(mutex_);
        ready_ = true;
      }
      changed_.notify_all();
      g_main_loop_run(loop_);
      g_object_unref(connection_);
      g_main_context_pop_thread_default(context_);
    });
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return ready_; });
  }
  ~StandInNotificationService() {
    // Called from another thread, this queues the quit as a source in the loop's context. A quit
    // queued before g_main_loop_run starts is therefore still carried out once it does.
    g_main_context_invoke(context_, [](gpointer loop) {
      g_main_loop_quit(static_cast<GMainLoop*>(loop));
      return G_SOURCE_REMOVE;
    }, loop_);
    // The thread uses loop_ and context_ until it ends, so they are released only after the join.
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

  // Waits (bounded) for the first notice.
  std::optional<Shown> firstShown() {
    std::unique_lock lock(mutex_);
    // The predicate also covers a notice recorded before the wait began; after ten seconds without
    // one the result is empty.
    changed_.wait_for(lock, std::chrono::seconds(10), [this] { return !shown_.empty(); });
    if (shown_.empty()) return std::nullopt;
    return shown_.front();
  }
  // The user clicks notice `id`.
  void click(uint32_t id) {
    // Stored before the callback is queued, because the loop thread reads it there. The field
    // holds one id, so a click must be emitted before the next is asked for.
    clickId_ = id;
    g_main_context_invoke_full(context_, G_PRIORITY_DEFAULT, [](gpointer data) {
      auto* self = static_cast<StandInNotificationService*>(data);
      // The null destination broadcasts the signal to its subscribers.
      g_dbus_connection_emit_signal(self->connection_, nullptr, "/org/freedesktop/Notifications",
                                    "org.freedesktop.Notifications", "ActionInvoked",
                                    g_variant_new("(us)", self->clickId_, "default"), nullptr);
      return G_SOURCE_REMOVE;
    }, this, nullptr);
  }

 private:
  // Runs on the loop thread. `data` is the `this` given at registration, and each branch answers
  // the invocation once, which also gives up its reference.
  static void call(GDBusConnection*, const char*, const char*, const char*, const char* method, GVariant* parameters,
                   GDBusMethodInvocation* invocation, gpointer data) {
    auto* self = static_cast<StandInNotificationService*>(data);
    const std::string name = method;
    if (name == "GetCapabilities") {
      const char* caps[] = {"actions", "body", nullptr};
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
    } else if (name == "GetServerInformation") {
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "stand-in", "norvanta", "1", "1.2"));
    } else if (name == "Notify") {
      // The strings read with &s point into `parameters` and are not freed; Shown copies those it
      // keeps. The iterator and the hints are owned here and released below.
      const char *app, *icon, *summary, *body;
      guint32 replaces;
      GVariantIter* actions;
      GVariant* hints;
      gint32 timeout;
      g_variant_get(parameters, "(&su&s&s&sas@a{sv}i)", &app, &replaces, &icon, &summary, &body, &actions, &hints,
                    &timeout);
      Shown shown{app, summary, body, {}};
      const char* action;
      while (g_variant_iter_next(actions, "&s", &action)) shown.actions.push_back(action);
      g_variant_iter_free(actions);
      g_variant_unref(hints);
      {
        std::lock_guard lock(self->mutex_);
        // Recording comes before the reply, so the test may wake and call click() before id 7 is
        // sent. The click still follows the reply, since it waits for this same loop to finish the
        // call.
        self->shown_.push_back(shown);
      }
      self->changed_.notify_all();
      g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", 7u));
    } else {
      g_dbus_method_invocation_return_value(invocation, nullptr);
    }
  }

  GMainContext* context_;
  GMainLoop* loop_;
  GDBusConnection* connection_ = nullptr;
  // Started in the constructor's body, when the mutex, condition and flag declared below it
  // already exist.
  std::thread thread_;
  // Guards ready_ and shown_, which the loop thread writes and the test thread reads.
  std::mutex mutex_;
  std::condition_variable changed_;
  bool ready_ = false;
  std::vector<Shown> shown_;
  uint32_t clickId_ = 0;
};

struct ClickRecorder final : UserNotificationDelegate {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<NotificationRequest> clicked;
  // The lock lets the center call this from a thread other than the test's.
  void didReceive(const NotificationRequest& request) override {
    {
      std::lock_guard lock(mutex);
      clicked.push_back(request);
    }
    changed.notify_all();
  }
  bool waitForClick() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), [this] { return !clicked.empty(); });
  }
};

// A session bus of this test's own, with the address in the environment while it lives.
class PrivateSessionBus {
 public:
  PrivateSessionBus() : bus_(g_test_dbus_new(G_TEST_DBUS_NONE)) {
    // Read before the bus starts, because g_test_dbus_up overwrites the variable.
    if (const char* previous = std::getenv("DBUS_SESSION_BUS_ADDRESS")) previous_ = previous;
    g_test_dbus_up(bus_);
  }
  ~PrivateSessionBus() {
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
    // Comes after g_test_dbus_down, which unsets the variable; with no earlier value it stays
    // unset.
    if (previous_) setenv("DBUS_SESSION_BUS_ADDRESS", previous_->c_str(), 1);
  }
  std::string address() const { return g_test_dbus_get_bus_address(bus_); }

 private:
  GTestDBus* bus_;
  std::optional<std::string> previous_;
};

TEST(DesktopNotificationCenterTest, ANoticeReachesTheDesktopAndItsClickReachesTheDelegate) {
  if (char* daemon = g_find_program_in_path("dbus-daemon")) {
    g_free(daemon);
  } else {
    GTEST_SKIP() << "no dbus-daemon";
  }
  PrivateSessionBus bus;
  EXPECT_TRUE(sessionBusAvailable());
  StandInNotificationService service(bus.address());
  FakeSystemLog log;
  ClickRecorder recorder;
  {
    // The inner block destroys the center before the recorder it points to and before the log is
    // checked.
    DesktopNotificationCenter center("Norvanta", log);
    center.setDelegate(&recorder);
    NotificationRequest request{"autodict-1", "Norvanta", "“寿司”（すし）をユーザー辞書に登録しました", {{"tab", "userDict"}}};
    center.add(request);
    const auto shown = service.firstShown();
    // Ends the test here when no notice came, as the lines below dereference it.
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->application, "Norvanta");
    EXPECT_EQ(shown->title, "Norvanta");
    EXPECT_EQ(shown->body, request.body);
    EXPECT_EQ(shown->actions, (std::vector<std::string>{"default", "開く"}));
    service.click(7);
    ASSERT_TRUE(recorder.waitForClick());
    // The signal carries just an id and an action key, so this value shows that the original
    // request was found again.
    EXPECT_EQ(recorder.clicked[0].userInfo.at("tab"), "userDict");
  }
  EXPECT_TRUE(log.lines().empty());
}

TEST(DesktopNotificationCenterTest, TheLogStandsInWithoutADesktopAndNamesTheApplicationOnce) {
  FakeSystemLog log;
  setSystemLogForTesting(&log);
  LogUserNotificationCenter center;
  center.add({"autodict-2", "Norvanta", "“git”を「いつも英語にする語」に登録しました", {}});
  // Taken back before the checks, so the global pointer does not outlive the local log.
  setSystemLogForTesting(nullptr);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"Norvanta: “git”を「いつも英語にする語」に登録しました"}));

  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // Copied because changing the environment may invalidate the getenv pointer, which afterwards
  // serves just to tell unset from empty.
  const std::string saved = address != nullptr ? address : "";
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  const std::string savedRuntime = runtime != nullptr ? runtime : "";
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  // Both routes to a bus have to be closed: the address variable and the socket in the runtime
  // folder.
  setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
  // An EXPECT rather than an ASSERT, so the environment is restored even when it fails.
  EXPECT_FALSE(sessionBusAvailable());
  if (address != nullptr) setenv("DBUS_SESSION_BUS_ADDRESS", saved.c_str(), 1);
  if (runtime != nullptr) {
    setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
}

}  // namespace
}  // namespace platform
