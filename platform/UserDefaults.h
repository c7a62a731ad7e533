// The application's user defaults: a few named values that outlive the process.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

class UserDefaults {
 public:
  virtual ~UserDefaults() = default;
  virtual std::optional<nlohmann::json> value(const std::string& key) const = 0;
  virtual void setValue(const std::string& key, const nlohmann::json& value) = 0;
  virtual void removeValue(const std::string& key) = 0;

  // A boolean value; missing or of another type is false.
  bool boolValue(const std::string& key) const;
  std::optional<std::string> stringValue(const std::string& key) const;
};

// One JSON object in a file, rewritten atomically on every change. A file that exists but
// cannot be read as an object is set aside as "<name>.broken" before it is replaced.
class FileUserDefaults final : public UserDefaults {
 public:
  explicit FileUserDefaults(std::string path);

  std::optional<nlohmann::json> value(const std::string& key) const override;
  void setValue(const std::string& key, const nlohmann::json& value) override;
  void removeValue(const std::string& key) override;

  const std::string& path() const { return path_; }

 private:
  void save();  // under mutex_

  std::string path_;
  mutable std::mutex mutex_;
  nlohmann::json values_ = nlohmann::json::object();
};

class FakeUserDefaults final : public UserDefaults {
 public:
  std::optional<nlohmann::json> value(const std::string& key) const override {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  void setValue(const std::string& key, const nlohmann::json& v) override { values[key] = v; }
  void removeValue(const std::string& key) override { values.erase(key); }

  std::map<std::string, nlohmann::json> values;
};

// "$XDG_CONFIG_HOME/Norvanta/defaults.json", or under "$HOME/.config" when that is unset.
std::string defaultUserDefaultsPath();
// The standard user defaults; tests may substitute their own.
UserDefaults& standardUserDefaults();
void setStandardUserDefaultsForTesting(UserDefaults* defaults);

}  // namespace platform
