// Starting the system's command-line tools: by absolute path, with an argument vector, never
// through a shell; every failure is logged.
#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace platform {

class ToolRunner {
 public:
  // What a tool's run ended with: started or not, and its exit status.
  struct Result {
    bool started = false;
    int status = -1;  // the exit status; 128 + the signal for a tool killed by one
    bool succeeded() const { return started && status == 0; }
  };

  virtual ~ToolRunner() = default;
  // Runs `tool` (an absolute path) with `arguments` (without the tool's own name) and waits.
  // A tool that cannot be started or ends with a non-zero status is logged, so a missing tool
  // shows in the log like any tool that failed; a relative path is refused without starting.
  Result run(const std::string& tool, const std::vector<std::string>& arguments);

 protected:
  virtual Result execute(const std::string& tool, const std::vector<std::string>& arguments) = 0;
};

// posix_spawn with standard input, output and error on the null device.
class SpawnToolRunner final : public ToolRunner {
 protected:
  Result execute(const std::string& tool, const std::vector<std::string>& arguments) override;
};

// Records each run; answers with the status a test set for the tool, else 0.
class RecordingToolRunner final : public ToolRunner {
 public:
  struct Call {
    std::string tool;
    std::vector<std::string> arguments;
    bool operator==(const Call&) const = default;
  };
  std::vector<Call> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  void clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }
  // A tool listed here is "missing": it is recorded but counts as not started.
  std::vector<std::string> missingTools;
  std::vector<std::pair<std::string, int>> statuses;

 protected:
  Result execute(const std::string& tool, const std::vector<std::string>& arguments) override;

 private:
  mutable std::mutex mutex_;
  std::vector<Call> calls_;
};

// The process's runner; tests may substitute their own.
ToolRunner& toolRunner();
void setToolRunnerForTesting(ToolRunner* runner);

}  // namespace platform
