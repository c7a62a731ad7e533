// Information about an application bundle: its folders and its information dictionary.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace platform {

// A scalar value of the information dictionary; arrays and dictionaries are not read.
using InfoValue = std::variant<bool, int64_t, double, std::string>;

class Bundle {
 public:
  virtual ~Bundle() = default;
  virtual std::optional<std::string> identifier() const = 0;
  virtual std::optional<InfoValue> infoValue(const std::string& key) const = 0;
  // The bundle folder ("….app") and its private frameworks and resources folders.
  virtual std::string bundlePath() const = 0;
  virtual std::string privateFrameworksPath() const = 0;
  virtual std::string resourcesPath() const = 0;

  // The value when it is a string, else nothing.
  std::optional<std::string> stringValue(const std::string& key) const;
  // The value when it is a boolean, else nothing.
  std::optional<bool> boolValue(const std::string& key) const;
};

// A bundle folder on disk: "<app>/Contents/Info.plist" (XML or binary), "Frameworks", "Resources".
class FileBundle final : public Bundle {
 public:
  // An unreadable or missing Info.plist leaves the dictionary empty.
  explicit FileBundle(std::string appPath);

  std::optional<std::string> identifier() const override { return stringValue("CFBundleIdentifier"); }
  std::optional<InfoValue> infoValue(const std::string& key) const override;
  std::string bundlePath() const override { return appPath_; }
  std::string privateFrameworksPath() const override { return appPath_ + "/Contents/Frameworks"; }
  std::string resourcesPath() const override { return appPath_ + "/Contents/Resources"; }

 private:
  std::string appPath_;
  std::map<std::string, InfoValue> info_;
};

// A bundle whose dictionary and folders a test sets.
class FakeBundle final : public Bundle {
 public:
  std::map<std::string, InfoValue> info;
  std::string path = "/nonexistent/Norvanta.app";

  std::optional<std::string> identifier() const override { return stringValue("CFBundleIdentifier"); }
  std::optional<InfoValue> infoValue(const std::string& key) const override {
    auto it = info.find(key);
    if (it == info.end()) return std::nullopt;
    return it->second;
  }
  std::string bundlePath() const override { return path; }
  std::string privateFrameworksPath() const override { return path + "/Contents/Frameworks"; }
  std::string resourcesPath() const override { return path + "/Contents/Resources"; }
};

// The folder of the running program's bundle: two levels above "Contents/MacOS/<program>".
std::string runningBundlePath();
// The running program's bundle; tests may substitute their own.
const Bundle& mainBundle();
void setMainBundleForTesting(const Bundle* bundle);

}  // namespace platform
