// The input-method server on Linux: a Unix-domain socket named after the connection name in
// the user's runtime folder. Each connection is one client; its messages run on the main queue,
// one client's message after another's, and no client that stops reading or answering can
// hold up the others for longer than one reply time-out.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/InputMethodServer.h"
#include "platform/SystemLog.h"
#include "platform/TaskQueue.h"

namespace platform {

class SocketInputMethodServer final : public InputMethodServer {
 public:
  struct Options {
    // The folder for the socket; empty means runtimeFolder().
    std::string folder;
    // How long a client may take to answer a call before it counts as gone and is cut off.
    // Every other client's keys wait meanwhile, so it is short; a live client answers in well
    // under a millisecond.
    std::chrono::milliseconds replyTimeout{250};
  };

  // Nothing (with a log line saying why) when the name is already served by a live server,
  // the name cannot be a socket name, or the socket cannot be made. `mainQueue` runs every
  // controller call; it must outlive the server.
  static std::unique_ptr<SocketInputMethodServer> start(const std::string& connectionName,
                                                        const std::string& bundleIdentifier,
                                                        ControllerFactory factory, TaskQueue& mainQueue,
                                                        SystemLog& log, Options options);
  // Closes every connection (their controllers are dropped) and removes the socket.
  ~SocketInputMethodServer() override;

  std::unique_ptr<CandidatePanel> makeCandidatePanel(int panelType) override;
  WindowSystem& windowSystem() override;
  EventType currentEventType() const override;

  const std::string& socketPath() const;
  // Connections whose controller exists (main queue only).
  size_t clientCount() const;

  struct Impl;

 private:
  SocketInputMethodServer(std::string connectionName, std::string bundleIdentifier);
  std::shared_ptr<Impl> impl_;
};

}  // namespace platform
