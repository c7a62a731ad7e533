// The input-method server as an IBus engine: applications of the desktop (GTK, Qt, X11 through
// IBus) reach the same input controllers the socket server's clients do. IBus runs on a thread
// of its own; every controller call is made on the main queue, and a key waits there for the
// controller's answer, which IBus needs before the application sees the key.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/InputMethodServer.h"
#include "platform/SystemLog.h"
#include "platform/TaskQueue.h"

namespace platform {

class IBusInputMethodServer final : public InputMethodServer {
 public:
  struct Options {
    // The bus name IBus knows the component by, and the engine's name in it.
    std::string componentName = "org.freedesktop.IBus.Norvanta";
    std::string engineName = "norvanta";
    // Called on any thread once IBus goes away (the session ends): the program stops then.
    std::function<void()> onDisconnected;
  };

  // Nothing (with a log line saying why) when no IBus daemon answers or the name is taken.
  // `mainQueue` runs every controller call; it must outlive the server.
  static std::unique_ptr<IBusInputMethodServer> start(const std::string& connectionName,
                                                      const std::string& bundleIdentifier,
                                                      ControllerFactory factory, TaskQueue& mainQueue,
                                                      SystemLog& log, Options options);
  // Leaves the bus; the controllers are dropped on the main queue's thread, which must be the
  // one destroying the server.
  ~IBusInputMethodServer() override;

  std::unique_ptr<CandidatePanel> makeCandidatePanel(int panelType) override;
  WindowSystem& windowSystem() override;
  EventType currentEventType() const override;

  struct Impl;

 private:
  IBusInputMethodServer(std::string connectionName, std::string bundleIdentifier);
  std::shared_ptr<Impl> impl_;
};

}  // namespace platform
