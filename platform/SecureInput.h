// Whether secure input is on: the focused client is a password field, so nothing typed
// may be looked at, learned, registered or counted.
#pragma once

#include <atomic>

namespace platform {

class SecureInput {
 public:
  virtual ~SecureInput() = default;
  virtual bool isEnabled() const = 0;
};

// The front end turns this on while a client marks its field as a password (or PIN) field.
class SecureInputFlag final : public SecureInput {
 public:
  bool isEnabled() const override { return enabled_.load(); }
  void setEnabled(bool on) { enabled_.store(on); }

 private:
  std::atomic<bool> enabled_{false};
};

// The process's flag; tests set it directly or substitute their own.
SecureInputFlag& secureInput();

}  // namespace platform
