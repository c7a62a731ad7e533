// The input-method server: registered under a connection name, it creates one input
// controller per client connection and hands each client's events to it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/InputMethodController.h"
#include "platform/InputMethodPanels.h"

namespace platform {

class InputMethodServer;
using ControllerFactory =
    std::function<std::unique_ptr<InputMethodController>(InputMethodServer& server, TextInputClient* client)>;

class InputMethodServer {
 public:
  InputMethodServer(std::string connectionName, std::string bundleIdentifier)
      : connectionName_(std::move(connectionName)), bundleIdentifier_(std::move(bundleIdentifier)) {}
  virtual ~InputMethodServer() = default;
  InputMethodServer(const InputMethodServer&) = delete;
  InputMethodServer& operator=(const InputMethodServer&) = delete;

  const std::string& connectionName() const { return connectionName_; }
  const std::string& bundleIdentifier() const { return bundleIdentifier_; }

  // A candidate panel of the given style for this server's clients.
  virtual std::unique_ptr<CandidatePanel> makeCandidatePanel(int panelType) = 0;
  // Where the controllers' suggestion panels live.
  virtual WindowSystem& windowSystem() = 0;
  // The type of the event being handled now (a key, or a pointer action on the panel).
  virtual EventType currentEventType() const = 0;

 private:
  std::string connectionName_;
  std::string bundleIdentifier_;
};

// A server without transport: tests create controllers against it and call them directly.
class FakeInputMethodServer final : public InputMethodServer {
 public:
  using InputMethodServer::InputMethodServer;
  std::unique_ptr<CandidatePanel> makeCandidatePanel(int) override { return std::make_unique<FakeCandidatePanel>(); }
  WindowSystem& windowSystem() override { return windows; }
  EventType currentEventType() const override { return eventType; }

  FakeWindowSystem windows;
  EventType eventType = EventType::keyDown;
};

}  // namespace platform
