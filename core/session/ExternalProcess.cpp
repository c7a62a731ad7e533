/*
 * Runs a program as a child process and talks to it over two socket pairs, one for its standard
 * input and one for its output. ReadLine and WaitForExit both append what they receive to the same
 * buffer, so output that arrives during a wait for the exit can still be read as lines. The exit
 * status is collected once, in Reap, and kept; after that the process id must not be signalled or
 * waited for, since the system may reuse it. Nothing here locks, so one object must not be used by
 * two threads at once.
 */
#include "core/session/ExternalProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

extern char** environ;

namespace vastrel {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Never negative, because poll takes a negative time-out as waiting without end.
int RemainingMs(SteadyClock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

void CloseQuietly(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace

std::unique_ptr<ExternalProcess> ExternalProcess::Start(const std::filesystem::path& program,
                                                        const std::vector<std::string>& arguments,
                                                        const std::filesystem::path& workingDirectory,
                                                        StartFailure& failure) {
  // Sockets rather than pipes, so a write to a child that has gone away fails with EPIPE
  // instead of raising SIGPIPE in the host.
  int in[2] = {-1, -1};
  // In both pairs index 0 is the end kept here and index 1 the child's; -1 marks an end that was
  // never opened.
  int out[2] = {-1, -1};
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0 ||
      ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, out) != 0) {
    // Saved before the closes below, which may change errno.
    failure = {errno, std::strerror(errno)};
    for (int fd : {in[0], in[1], out[0], out[1]}) CloseQuietly(fd);
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 stay open in the new program, while the original sockets close on
  // exec.
  posix_spawn_file_actions_adddup2(&actions, in[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  if (!workingDirectory.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());

  // argv only points into this string and into arguments, so both must outlive the spawn.
  const std::string path = program.string();
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = -1;
  // posix_spawn returns the error number instead of setting errno, and it does not search PATH.
  const int rc = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // If the child's ends stayed open here, its exit would never show up as the end of its output.
  CloseQuietly(in[1]);
  CloseQuietly(out[1]);
  if (rc != 0) {
    failure = {rc, std::strerror(rc)};
    CloseQuietly(in[0]);
    CloseQuietly(out[0]);
    return nullptr;
  }
  return std::unique_ptr<ExternalProcess>(new ExternalProcess(pid, in[0], out[0]));
}

ExternalProcess::~ExternalProcess() {
  CloseQuietly(input_);
  CloseQuietly(output_);
  if (!exitCode_) Kill();
}

// Sends in as many pieces as the socket takes and blocks while it is full. On false, part of the
// bytes may already have gone out.
bool ExternalProcess::Write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(input_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::optional<std::string> ExternalProcess::ReadLine(int timeoutMs) {
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // A buffered line is returned even when no time is left. From "ab\ncd" the call gives "ab" and
    // keeps "cd" until its line feed arrives.
    const size_t end = buffer_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    if (outputClosed_) return std::nullopt;
    pollfd p{output_, POLLIN, 0};
    const int ready = ::poll(&p, 1, RemainingMs(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    char chunk[4096];
    const ssize_t n = ::recv(output_, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      outputClosed_ = true;
      continue;
    }
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

// With WNOHANG a child that still runs leaves the status unset; with 0 the call blocks until the
// child ends.
void ExternalProcess::Reap(int options) {
  if (exitCode_) return;
  int status = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &status, options);
  } while (r < 0 && errno == EINTR);
  if (r == pid_) {
    // A child ended by SIGKILL, signal 9, gives 137.
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  } else if (r < 0) {
    exitCode_ = -1;  // not our child any more; nothing left to wait for
  }
}

bool ExternalProcess::HasExited() {
  Reap(WNOHANG);
  return exitCode_.has_value();
}

bool ExternalProcess::WaitForExit(int timeoutMs) {
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
  while (!HasExited()) {
    const int left = RemainingMs(deadline);
    if (left == 0) return false;
    // The end of the child's output usually comes with its exit; otherwise check again soon.
    if (!outputClosed_) {
      pollfd p{output_, POLLIN, 0};
      // Waits in steps of at most 10 ms, since the child can exit while another process still
      // holds its output open.
      if (::poll(&p, 1, std::min(left, 10)) > 0) {
        char chunk[4096];
        const ssize_t n = ::recv(output_, chunk, sizeof chunk, 0);
        if (n > 0) {
          buffer_.append(chunk, static_cast<size_t>(n));
        } else if (n == 0) {
          outputClosed_ = true;
        }
      }
    } else {
      ::poll(nullptr, 0, std::min(left, 5));
    }
  }
  return true;
}

void ExternalProcess::Kill() {
  // Also reaps a child that has already ended, so the signal cannot reach a reused process id.
  if (HasExited()) return;
  ::kill(pid_, SIGKILL);
  Reap(0);
}

}  // namespace vastrel
