/*
 * Keeps named JSON values in memory and mirrors them to a file. The file is read once, in the
 * constructor; later reads come from values_, and each change writes the whole object back while
 * mutex_ is held. The typed getters sit on top of the virtual value(), so they work for any
 * implementation.
 */
#include "platform/UserDefaults.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/AtomicFile.h"
#include "platform/SystemLog.h"

namespace platform {

bool UserDefaults::boolValue(const std::string& key) const {
  auto v = value(key);
  return v && v->is_boolean() && v->get<bool>();
}

std::optional<std::string> UserDefaults::stringValue(const std::string& key) const {
  auto v = value(key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

FileUserDefaults::FileUserDefaults(std::string path) : path_(std::move(path)) {
  std::error_code ec;
  // A missing file is the normal first start: the values stay an empty object and nothing is
  // logged.
  if (!std::filesystem::exists(path_, ec)) return;
  std::ifstream in(path_, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (in && !parsed.is_discarded() && parsed.is_object()) {
    values_ = std::move(parsed);
    return;
  }
  // Keep what we could not read instead of overwriting it with the next change.
  std::filesystem::rename(path_, path_ + ".broken", ec);
  systemLog().write("user defaults " + path_ + " could not be read; set aside as .broken");
}

std::optional<nlohmann::json> FileUserDefaults::value(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return *it;
}

void FileUserDefaults::setValue(const std::string& key, const nlohmann::json& value) {
  std::lock_guard lock(mutex_);
  values_[key] = value;
  save();
}

void FileUserDefaults::removeValue(const std::string& key) {
  std::lock_guard lock(mutex_);
  // Removing a key that is not there leaves the file unwritten.
  if (values_.erase(key) > 0) save();
}

// A failed write is only logged. The change stays in memory, so the next save that succeeds writes
// it too.
void FileUserDefaults::save() {
  std::string error;
  if (!writeFileAtomically(path_, values_.dump(2) + "\n", &error)) {
    systemLog().write("user defaults could not be saved: " + error);
  }
}

std::string defaultUserDefaultsPath() {
  std::string base;
  // A relative XDG_CONFIG_HOME is skipped: "conf" with HOME "/home/u" gives
  // "/home/u/.config/Norvanta/defaults.json". Without a usable variable the base is /tmp.
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    base = std::string(home) + "/.config";
  } else {
    base = "/tmp";
  }
  return base + "/Norvanta/defaults.json";
}

namespace {
std::atomic<UserDefaults*> testDefaults{nullptr};
}

UserDefaults& standardUserDefaults() {
  // Looked up on every call, so a substitute takes effect for the next caller, while references
  // handed out earlier still point to the previous object.
  if (auto* d = testDefaults.load()) return *d;
  static FileUserDefaults defaults(defaultUserDefaultsPath());
  return defaults;
}

void setStandardUserDefaultsForTesting(UserDefaults* defaults) { testDefaults.store(defaults); }

}  // namespace platform
