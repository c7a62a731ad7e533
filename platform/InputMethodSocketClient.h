// The client end of the input-method socket: a document of its own that the server's
// controller reads and edits, and what the client shows of the panels.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/InputMethodFakeClient.h"
#include "platform/InputMethodMenu.h"
#include "platform/InputMethodProtocol.h"
#include "platform/KeyEvent.h"

namespace platform {

class InputMethodSocketClient final {
 public:
  // Connects to the server at `socketPath` as application `applicationId`; nothing (with the
  // reason in `error`) when no server answers there.
  static std::unique_ptr<InputMethodSocketClient> connect(const std::string& socketPath,
                                                          const std::string& applicationId,
                                                          std::string* error = nullptr);

  // Sends a key; the server's calls are answered from the document while it runs. A key the
  // server did not handle is typed into the document the way a plain text view would.
  // False when the connection is gone.
  bool sendKey(const KeyEvent& key, bool* handled = nullptr);
  bool activate() { return exchange({"activate"}); }
  bool deactivate() { return exchange({"deactivate"}); }
  bool commit() { return exchange({"commit"}); }
  // Tells the server whether the focused field is a password field.
  bool setPasswordField(bool on) { return exchange({"purpose", on ? "password" : "text"}); }
  bool pick(const std::u16string& candidate, std::optional<int> row = std::nullopt);
  std::optional<Menu> menu();
  bool chooseMenuAction(const std::string& action) { return exchange({"action", action}); }
  // Handles what the server sent between messages (the delayed meaning annotation), waiting
  // up to `timeout` for the first line. False when the connection is gone.
  bool receive(std::chrono::milliseconds timeout);
  // For a caller that waits for its own input and the server's at once.
  int socketFd() const { return socket_.fd(); }

  FakeTextInputClient& document() { return document_; }
  const std::vector<std::u16string>& candidates() const { return candidates_; }
  bool candidatesShown() const { return candidatesShown_; }
  int highlighted() const { return highlighted_; }
  const std::optional<std::u16string>& annotation() const { return annotation_; }
  const std::optional<std::u16string>& suggestion() const { return suggestion_; }

 private:
  explicit InputMethodSocketClient(int fd) : socket_(fd) {}
  // Sends one message and serves the server until its "done"; false when the connection ends.
  bool exchange(const std::vector<std::string>& message, bool* handled = nullptr, Menu* menu = nullptr);
  void answer(const std::vector<std::string>& call);

  LineSocket socket_;
  FakeTextInputClient document_;
  std::vector<std::u16string> candidates_;
  bool candidatesShown_ = false;
  int highlighted_ = 0;
  std::optional<std::u16string> annotation_;
  std::optional<std::u16string> suggestion_;
};

}  // namespace platform
