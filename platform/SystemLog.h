// The system log: one line per message, each with the application's prefix.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr std::string_view kLogPrefix = "Norvanta: ";

class SystemLog {
 public:
  virtual ~SystemLog() = default;
  // `message` comes without the prefix; the log adds it.
  virtual void write(std::string_view message) = 0;
};

// Writes to standard error and to syslog.
class StandardSystemLog final : public SystemLog {
 public:
  void write(std::string_view message) override;

 private:
  std::mutex mutex_;
};

// Keeps every line, prefix included, for tests to read.
class FakeSystemLog final : public SystemLog {
 public:
  void write(std::string_view message) override {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::string(kLogPrefix) + std::string(message));
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// The process's log; tests may substitute a fake.
SystemLog& systemLog();
void setSystemLogForTesting(SystemLog* log);

}  // namespace platform
