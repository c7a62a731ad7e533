// The application's server process under a client that floods it with keys: SIGTERM still ends
// it after the key in hand, not after every key the client sent.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/InputMethodProtocol.h"

extern char** environ;

namespace norvanta {
namespace {

// Waits until `path` exists in its folder, without sleeping: false after `seconds`.
bool appears(const std::string& path, int seconds) {
  const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  inotify_add_watch(watch, std::filesystem::path(path).parent_path().c_str(), IN_CREATE | IN_MOVED_TO);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  bool found = std::filesystem::exists(path);
  while (!found && std::chrono::steady_clock::now() < end) {
    pollfd ready{watch, POLLIN, 0};
    poll(&ready, 1, 1000);
    char events[4096];
    while (read(watch, events, sizeof events) > 0) {
    }
    found = std::filesystem::exists(path);
  }
  close(watch);
  return found;
}

// Waits for the child to end: its exit status, or nothing after `seconds` (it is then killed).
std::optional<int> waitForExit(pid_t pid, int seconds) {
  const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  pollfd ended{handle, POLLIN, 0};
  const bool inTime = handle >= 0 && poll(&ended, 1, seconds * 1000) > 0;
  if (handle >= 0) close(handle);
  if (!inTime) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!inTime) return std::nullopt;
  return status;
}

std::unique_ptr<platform::LineSocket> connectTo(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return nullptr;
  }
  return std::make_unique<platform::LineSocket>(fd);
}

// The answers of an empty document to the server's questions.
void answer(platform::LineSocket& peer, const std::string& question) {
  if (question.rfind("?selected", 0) == 0) {
    peer.writeLine("=\t0\t0");
  } else if (question.rfind("?marked", 0) == 0) {
    peer.writeLine("=\t-1\t0");
  } else if (question.rfind("?", 0) == 0) {
    peer.writeLine("=!");
  }
}

TEST(InputServerStopTest, SigtermEndsTheServerPromptlyWhileAClientFloodsIt) {
  const std::string executable = std::string(NORVANTA_BUNDLE_DIR) + "/MacOS/norvanta";
  ASSERT_TRUE(std::filesystem::exists(executable)) << executable;
  std::string pattern = (std::filesystem::temp_directory_path() / "server-stop-XXXXXX").string();
  const std::string root = mkdtemp(pattern.data());
  for (const char* folder : {"/run", "/data", "/home"}) mkdir((root + folder).c_str(), 0700);
  std::vector<std::string> settings = {"XDG_RUNTIME_DIR=" + root + "/run", "VASTREL_DATA_DIR=" + root + "/data",
                                       "HOME=" + root + "/home"};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    if (entry.rfind("XDG_RUNTIME_DIR=", 0) != 0 && entry.rfind("VASTREL_DATA_DIR=", 0) != 0 &&
        entry.rfind("HOME=", 0) != 0)
      settings.push_back(entry);
  }
  std::vector<char*> environment;
  for (auto& entry : settings) environment.push_back(entry.data());
  environment.push_back(nullptr);
  char* arguments[] = {const_cast<char*>(executable.c_str()), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (root + "/stderr").c_str(), O_WRONLY | O_CREAT, 0600);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, executable.c_str(), &actions, nullptr, arguments, environment.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  // A test that stops early leaves no server behind.
  struct Reap {
    pid_t pid;
    bool reaped = false;
    ~Reap() {
      if (reaped) return;
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } reap{pid};

  const std::string socketPath = root + "/run/Norvanta_Connection";
  ASSERT_TRUE(appears(socketPath, 60)) << "the server did not start";
  auto flood = connectTo(socketPath);
  ASSERT_TRUE(flood);
  constexpr int kFlood = 40000;
  std::atomic<int> done{0};
  // The keys go out on a descriptor of their own, so the answers never split a key's line.
  platform::LineSocket keys(dup(flood->fd()));
  std::thread writer([&] {
    keys.writeLine("hello\tcom.example.editor");
    for (int i = 0; i < kFlood && keys.writeLine("key\t0\t0\ta\ta"); ++i) {
    }
  });
  std::thread reader([&] {
    while (auto line = flood->readLine()) {
      if (line->rfind("done", 0) == 0) ++done;
      answer(*flood, *line);
    }
  });
  const auto flooding = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (done.load() < 200 && std::chrono::steady_clock::now() < flooding) std::this_thread::yield();
  EXPECT_GE(done.load(), 200) << "the server handled too few keys";
  const int beforeSignal = done.load();
  kill(pid, SIGTERM);
  const auto status = waitForExit(pid, 60);
  reap.reaped = true;
  flood->shutdown();
  writer.join();
  reader.join();
  std::string log;
  {
    std::ifstream in(root + "/stderr");
    log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::filesystem::remove_all(root);
  SCOPED_TRACE("the server's log:\n" + log);

  ASSERT_TRUE(status) << "the server was still running a minute after SIGTERM";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  // The key in hand and those already on their way, not the tens of thousands still queued.
  EXPECT_LT(done.load() - beforeSignal, 1000) << "keys handled after SIGTERM";
  EXPECT_FALSE(std::filesystem::exists(socketPath));
}

}  // namespace
}  // namespace norvanta
