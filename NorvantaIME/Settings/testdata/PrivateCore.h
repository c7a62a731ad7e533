// A private copy of the bundle's core on a data folder of its own, for tests that check what the
// core's next session does with the files the settings write.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "NorvantaIME/Runtime/NativeCore.h"
#include "NorvantaIME/Runtime/testdata/TestFolder.h"
#include "platform/SystemLog.h"

namespace norvanta::testing {

// The core fixes its folder the first time it looks, so a copy another test already loaded
// would use that test's folder.
class PrivateCore {
 public:
  PrivateCore() {
    if (const char* previous = std::getenv("VASTREL_DATA_DIR")) previous_ = previous;
    std::filesystem::create_directories(data());
    setenv("VASTREL_DATA_DIR", data().c_str(), 1);
    const std::filesystem::path copy = folder_.path() / "libVastrelNative.so";
    std::filesystem::copy_file(std::string(NORVANTA_BUNDLE_DIR) + "/Frameworks/libVastrelNative.so", copy);
    core_ = std::make_unique<NativeCore>(copy.string(), log_);
  }
  ~PrivateCore() {
    core_.reset();
    if (previous_) {
      setenv("VASTREL_DATA_DIR", previous_->c_str(), 1);
    } else {
      unsetenv("VASTREL_DATA_DIR");
    }
  }
  PrivateCore(const PrivateCore&) = delete;
  PrivateCore& operator=(const PrivateCore&) = delete;
  std::filesystem::path data() const { return folder_.path() / "data"; }
  const NativeCore& core() const { return *core_; }

 private:
  std::optional<std::string> previous_;
  TestFolder folder_;
  platform::FakeSystemLog log_;
  std::unique_ptr<NativeCore> core_;
};

// Types ASCII letters into a session; the reply to the last key.
inline std::optional<SessionResult> typeLetters(const NativeCore& core, SessionHandle session, std::string_view letters) {
  std::optional<SessionResult> last;
  for (char c : letters) {
    const int vk = c == ' ' ? 0x20 : (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
    last = core.handleKey(session, vk, c, 0, std::nullopt, std::nullopt);
  }
  return last;
}

// The candidates a fresh session offers for the romaji after Space; the session is gone after.
inline std::vector<std::u16string> candidatesOfNewSession(const NativeCore& core, std::string_view romaji) {
  const SessionHandle session = core.createSession();
  typeLetters(core, session, romaji);
  const auto converted = typeLetters(core, session, " ");
  std::vector<std::u16string> candidates;
  if (converted && converted->view) candidates = converted->view->candidates;
  core.commit(session);
  core.destroySession(session);
  return candidates;
}

}  // namespace norvanta::testing
