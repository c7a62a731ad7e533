/*
 * Runs command-line tools and turns each outcome into a Result. run() checks the path, passes the
 * work to the virtual execute() and logs what went wrong, so the spawning runner and the recording
 * one share the same checks and messages. The spawning runner blocks until its child has ended.
 */
#include "platform/ToolRunner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/SystemLog.h"

extern char** environ;

namespace platform {

namespace {

// For log messages only: words are joined with spaces and not quoted, so "a b" as one argument
// looks like two.
std::string commandText(const std::string& tool, const std::vector<std::string>& arguments) {
  std::string text = tool;
  for (const auto& a : arguments) text += " " + a;
  return text;
}

}  // namespace

ToolRunner::Result ToolRunner::run(const std::string& tool, const std::vector<std::string>& arguments) {
  if (tool.empty() || tool.front() != '/') {
    systemLog().write("ツールは絶対パスで指定してください: " + commandText(tool, arguments));
    // An empty Result means not started, with status -1.
    return {};
  }
  const Result result = execute(tool, arguments);
  if (!result.started) {
    systemLog().write("ツールを起動できませんでした: " + commandText(tool, arguments));
  } else if (result.status != 0) {
    systemLog().write("ツールが状態 " + std::to_string(result.status) + " で終了しました: " +
                      commandText(tool, arguments));
  }
  return result;
}

ToolRunner::Result SpawnToolRunner::execute(const std::string& tool, const std::vector<std::string>& arguments) {
  // argv needs writable character pointers, so the words are copied first. The pointers stay valid
  // because the vector does not change after they are taken; the null pointer marks the end.
  std::vector<std::string> words = {tool};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd : {0, 1, 2}) {
    // The tool reads end-of-file at once, and whatever it prints is dropped.
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  pid_t pid = 0;
  // posix_spawn, not posix_spawnp: the path is used as given, never looked up.
  const int error = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return {};
  int status = 0;
  // A signal can interrupt the wait, which is then repeated. After any other error the tool counts
  // as started with status -1, which run() logs as a failure.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return {true, -1};
  }
  if (WIFEXITED(status)) return {true, WEXITSTATUS(status)};
  // A tool killed by signal 9 gives 128 + 9 = 137.
  if (WIFSIGNALED(status)) return {true, 128 + WTERMSIG(status)};
  return {true, -1};
}

ToolRunner::Result RecordingToolRunner::execute(const std::string& tool, const std::vector<std::string>& arguments) {
  std::lock_guard lock(mutex_);
  // Recorded before the missing check, so calls() also shows tools that count as not started.
  calls_.push_back({tool, arguments});
  if (std::find(missingTools.begin(), missingTools.end(), tool) != missingTools.end()) return {};
  for (const auto& [name, status] : statuses) {
    if (name == tool) return {true, status};
  }
  return {true, 0};
}

namespace {
std::atomic<ToolRunner*> testRunner{nullptr};
}

ToolRunner& toolRunner() {
  if (auto* runner = testRunner.load()) return *runner;
  static SpawnToolRunner runner;
  return runner;
}

void setToolRunnerForTesting(ToolRunner* runner) { testRunner.store(runner); }

}  // namespace platform
