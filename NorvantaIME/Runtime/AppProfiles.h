// Which kind each client application is (the user's choices over a built-in table), and
// the user's language-flip shortcut; both read from the shared settings file.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "NorvantaIME/Runtime/AppKind.h"
#include "NorvantaIME/Runtime/FlipKey.h"
#include "platform/SecureInput.h"

namespace norvanta {

class AppProfiles final {
 public:
  using DataDirectoryProvider = std::function<std::optional<std::string>()>;

  // `dataDirectory` names the core's data folder, or nothing while the core cannot say.
  explicit AppProfiles(DataDirectoryProvider dataDirectory);
  AppProfiles(const AppProfiles&) = delete;
  AppProfiles& operator=(const AppProfiles&) = delete;

  // Asks the core binding for the data folder.
  static AppProfiles& shared();

  // The built-in rows, identifiers exactly as the table writes them.
  static const std::vector<std::pair<std::string, AppKind>>& builtInKinds();

  // The kind of an application by bundle identifier; none or empty is general.
  AppKind kind(std::optional<std::string_view> bundleIdentifier);
  // The kind the key path uses for a client: a password field (secure input on) is disabled,
  // so every key passes and nothing reaches the core, the learning or the statistics.
  AppKind clientKind(std::optional<std::string_view> bundleIdentifier, const platform::SecureInput& secureInput);

  // Re-reads the settings file when its modification date changed since the last read.
  void reloadIfNeeded();

  // The shortcut as last read; none means off.
  std::optional<FlipKey> flip() const { return flip_; }
  // Whether a key-down is the flip shortcut (re-reading the settings first).
  bool isFlipKey(uint16_t keyCode, uint32_t modifierFlags);

  const std::map<std::string, AppKind>& overrides() const { return overrides_; }

  // Exact key first, else the longest "prefix*" key that matches; `identifier` is lower-cased.
  static std::optional<AppKind> lookup(std::string_view identifier, const std::map<std::string, AppKind>& map);
  static std::map<std::string, AppKind> parseOverrides(const nlohmann::json& settings);
  static std::optional<FlipKey> parseFlipKey(const nlohmann::json& settings);

  // How many times the settings file was actually read (for tests of the cheap path).
  int readCount() const { return readCount_; }

 private:
  DataDirectoryProvider dataDirectory_;
  std::map<std::string, AppKind> overrides_;
  std::optional<std::filesystem::file_time_type> configDate_;
  std::optional<std::string> configPath_;
  std::optional<FlipKey> flip_ = FlipKey::controlSemicolon;
  int readCount_ = 0;
};

// Unicode lower case of a UTF-8 text.
std::string lowercased(std::string_view text);

}  // namespace norvanta
