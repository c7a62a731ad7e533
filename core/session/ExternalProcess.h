// A helper program run as a child process: started with an argument vector (never through
// a shell), its standard input and output connected to the core, its standard error
// discarded, one line read at a time with a time-out.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vastrel {

class ExternalProcess final {
 public:
  // Exit status of a child whose program could not be executed (as a shell reports it).
  static constexpr int NotExecutable = 127;

  struct StartFailure {
    int Error = 0;  // errno of the failed start
    std::string Message;
  };

  ExternalProcess(const ExternalProcess&) = delete;
  ExternalProcess& operator=(const ExternalProcess&) = delete;
  ~ExternalProcess();

  // Starts `program` with `arguments` in `workingDirectory`; nothing and `failure` filled
  // when the program cannot be started (missing, not executable, no resources).
  static std::unique_ptr<ExternalProcess> Start(const std::filesystem::path& program,
                                                const std::vector<std::string>& arguments,
                                                const std::filesystem::path& workingDirectory, StartFailure& failure);

  // Writes the bytes; false when the child no longer reads.
  bool Write(std::string_view bytes);
  // One line of standard output without its line feed (and a carriage return before it),
  // when it arrives within `timeoutMs`; nothing on time-out or end of output.
  std::optional<std::string> ReadLine(int timeoutMs);
  // Whether the child closed its standard output (ReadLine then gives nothing at once).
  bool OutputClosed() const { return outputClosed_; }
  // Whether the child has exited; its status is then known.
  bool HasExited();
  // Waits up to `timeoutMs` for the child to exit.
  bool WaitForExit(int timeoutMs);
  // The exit status, or 128 plus the signal number for a child ended by a signal.
  std::optional<int> ExitCode() const { return exitCode_; }
  // Ends the child at once and reaps it.
  void Kill();
  pid_t Pid() const { return pid_; }

 private:
  ExternalProcess(pid_t pid, int input, int output) : pid_(pid), input_(input), output_(output) {}
  void Reap(int options);

  pid_t pid_;
  int input_;
  int output_;
  std::string buffer_;
  bool outputClosed_ = false;
  std::optional<int> exitCode_;
};

}  // namespace vastrel
