// The input-controller base: one per client connection, handed that client's key events,
// activation, commit and candidate-panel requests by the input-method server.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/InputMethodClient.h"
#include "platform/InputMethodMenu.h"
#include "platform/KeyEvent.h"

namespace platform {

// The framework's event types that matter here.
enum class EventType : int { none = 0, leftMouseDown = 1, leftMouseUp = 2, leftMouseDragged = 6, keyDown = 10 };

// The event mask of key-down events.
inline constexpr uint64_t kKeyDownMask = 1024;

struct InputEvent {
  EventType type = EventType::keyDown;
  KeyEvent key;
};

class InputMethodServer;

class InputMethodController {
 public:
  InputMethodController(InputMethodServer& server, TextInputClient* client) : server_(server), client_(client) {}
  virtual ~InputMethodController() = default;
  InputMethodController(const InputMethodController&) = delete;
  InputMethodController& operator=(const InputMethodController&) = delete;

  virtual uint64_t recognizedEvents(TextInputClient*) { return kKeyDownMask; }
  // True when the key was handled and the client must not see it.
  virtual bool handleEvent(const InputEvent* event, TextInputClient* client) {
    (void)event;
    (void)client;
    return false;
  }
  virtual void commitComposition(TextInputClient* sender) { (void)sender; }
  virtual void activateServer(TextInputClient* sender) { (void)sender; }
  virtual void deactivateServer(TextInputClient* sender) { (void)sender; }
  // What the candidate panel shows.
  virtual std::vector<std::u16string> candidates(TextInputClient* sender) {
    (void)sender;
    return {};
  }
  // The user chose a candidate in the panel.
  virtual void candidateSelected(const std::u16string& candidate) { (void)candidate; }
  // The same, when the panel also says which row was chosen (the list may hold a text twice).
  virtual void candidateSelected(const std::u16string& candidate, int row) {
    (void)row;
    candidateSelected(candidate);
  }
  // The panel's highlight moved (by the user's pointer or by the controller's own stepping).
  virtual void candidateSelectionChanged(const std::u16string& candidate) { (void)candidate; }
  virtual Menu menu() { return {}; }
  // A menu item was chosen: its action name.
  virtual void performMenuAction(const std::string& action) { (void)action; }

  // The attributes the platform draws a marked-text highlight style with.
  virtual TextAttributes markForStyle(int style, TextRange range) const;

  TextInputClient* client() const { return client_; }
  void setClient(TextInputClient* client) { client_ = client; }
  InputMethodServer& server() const { return server_; }

 private:
  InputMethodServer& server_;
  TextInputClient* client_;
};

}  // namespace platform
