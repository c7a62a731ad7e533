// The built program as a user runs it: a bundle copied elsewhere, a self-test without the core,
// and the input-method server stopped and started again over its socket.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "NorvantaIME/Runtime/InputControllerTestSupport.h"
#include "NorvantaIME/Runtime/testdata/TestFolder.h"
#include "NorvantaIME/Statistics/TypingStatsData.h"
#include "platform/InputMethodSocketClient.h"

extern char** environ;

namespace norvanta {
namespace {

namespace fs = std::filesystem;
using norvanta::testing::readFile;
using norvanta::testing::TestFolder;
using norvanta::testing::writeFile;

const fs::path kBundle = fs::path(NORVANTA_BUNDLE_DIR).parent_path();  // .../Norvanta.app
constexpr std::chrono::seconds kProgramLimit{120};

// The environment of this process with some variables replaced (an empty value removes one), so
// the program never meets the user's folders or a display.
std::vector<std::string> environmentWith(const std::map<std::string, std::string>& changes) {
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    if (changes.count(name) == 0 && name != "DISPLAY" && name != "WAYLAND_DISPLAY") out.push_back(entry);
  }
  for (const auto& [name, value] : changes) {
    if (!value.empty()) out.push_back(name + "=" + value);
  }
  return out;
}

// A running program with its standard output on a pipe.
class Program {
 public:
  Program(const fs::path& executable, const std::vector<std::string>& arguments,
          const std::vector<std::string>& environment) {
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> argv{executable.string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args, env;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> environmentCopy = environment;
    for (auto& e : environmentCopy) env.push_back(e.data());
    env.push_back(nullptr);
    if (posix_spawn(&pid_, executable.c_str(), &actions, nullptr, args.data(), env.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    output_ = out[0];
  }
  ~Program() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (output_ >= 0) close(output_);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool started() const { return pid_ > 0; }
  void signal(int number) const { kill(pid_, number); }

  // Reads the output until the program ends and returns its exit status; none when it outlives
  // the limit (it is then killed).
  std::optional<int> finish(std::string* text = nullptr) {
    const int process = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
    const auto deadline = std::chrono::steady_clock::now() + kProgramLimit;
    bool open = true;
    while (open && std::chrono::steady_clock::now() < deadline) {
      pollfd fds[2] = {{output_, POLLIN, 0}, {process, POLLIN, 0}};
      if (poll(fds, 2, 1000) < 0) break;
      if (fds[0].revents != 0) {
        char buffer[4096];
        const ssize_t n = read(output_, buffer, sizeof buffer);
        if (n > 0 && text != nullptr) text->append(buffer, static_cast<size_t>(n));
        if (n <= 0) open = false;
      }
    }
    if (process >= 0) close(process);
    if (open) return std::nullopt;
    int status = 0;
    if (waitpid(pid_, &status, 0) != pid_) return std::nullopt;
    pid_ = -1;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
};

// A copy of the built bundle in a folder of its own, files hard-linked where the file system allows.
fs::path copyBundle(const fs::path& into) {
  const fs::path copy = into / "Norvanta.app";
  std::error_code ec;
  fs::copy(kBundle, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::create_hard_links,
           ec);
  if (ec) {
    fs::remove_all(copy);
    fs::copy(kBundle, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  }
  return copy;
}

fs::path programOf(const fs::path& bundle) { return bundle / "Contents" / "MacOS" / "norvanta"; }

// The user's own folders, inside a test folder.
std::map<std::string, std::string> userFolders(const fs::path& home) {
  return {{"HOME", home.string()},
          {"XDG_DATA_HOME", (home / "data").string()},
          {"XDG_CONFIG_HOME", (home / "config").string()},
          {"VASTREL_DATA_DIR", ""}};
}

// The bundle carries every resource the program needs: a copy converts, and a copy without its
// dictionary converts nothing, so no path into the build tree stands in for it.
TEST(NorvantaProgramTest, ACopiedBundleConvertsWithItsOwnResources) {
  TestFolder folder;
  const fs::path bundle = copyBundle(folder.path());
  const fs::path inputs = folder.path() / "inputs.txt";
  writeFile(inputs, "kyouhaiitenkidesune \t今日はいい天気ですね\n");
  const auto environment = environmentWith(userFolders(folder.path() / "home"));

  std::string report;
  Program converting(programOf(bundle), {"--check-inputs", inputs.string()}, environment);
  ASSERT_TRUE(converting.started());
  EXPECT_EQ(converting.finish(&report), 0) << report;
  EXPECT_NE(report.find("1/1 input checks passed"), std::string::npos) << report;

  fs::remove_all(bundle / "Contents" / "Resources" / "Dictionary");
  report.clear();
  Program withoutDictionary(programOf(bundle), {"--check-inputs", inputs.string()}, environment);
  ASSERT_TRUE(withoutDictionary.started());
  withoutDictionary.finish(&report);
  EXPECT_NE(report.find("0/1 input checks passed"), std::string::npos)
      << "converted without the bundle's dictionary:\n" << report;
}

// With the core library missing, the self-test still learns and resets only in the folder it made:
// the user's "pembrix", data folder and everything else in the home folder stay as they were.
TEST(NorvantaProgramTest, ASelfTestWithoutTheCoreLeavesTheUsersLearningAlone) {
  TestFolder folder;
  const fs::path bundle = copyBundle(folder.path());
  fs::remove(bundle / "Contents" / "Frameworks" / "libVastrelNative.so");
  const fs::path home = folder.path() / "home";
  const fs::path userData = home / "data" / "Norvanta";
  fs::create_directories(userData / "pembrix");
  const std::map<std::string, std::string> files{{"pembrix/memory.memorymetadata", "the user's learning"},
                                                 {"pembrix/memory.louds", "the user's trie"},
                                                 {"userdict.txt", "the user's words"}};
  for (const auto& [name, bytes] : files) writeFile(userData / name, bytes);

  std::string report;
  Program selfTest(programOf(bundle), {"--self-test"}, environmentWith(userFolders(home)));
  ASSERT_TRUE(selfTest.started());
  selfTest.finish(&report);
  EXPECT_NE(report.find("PASS engine learning folder is inside the temporary one"), std::string::npos) << report;
  for (const auto& [name, bytes] : files) EXPECT_EQ(readFile(userData / name), bytes) << name;
  // Nothing new anywhere in the user's folders either.
  std::vector<std::string> present;
  for (const auto& entry : fs::recursive_directory_iterator(home)) {
    present.push_back(fs::relative(entry.path(), home).string());
  }
  std::sort(present.begin(), present.end());
  EXPECT_EQ(present, (std::vector<std::string>{"data", "data/Norvanta", "data/Norvanta/pembrix",
                                               "data/Norvanta/pembrix/memory.louds",
                                               "data/Norvanta/pembrix/memory.memorymetadata",
                                               "data/Norvanta/userdict.txt"}));
}

// Waits until `name` appears in `folder` or the program ends; true when it appeared.
bool waitForFile(const fs::path& folder, const std::string& name) {
  const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch < 0) return false;
  inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO);
  const auto deadline = std::chrono::steady_clock::now() + kProgramLimit;
  bool found = fs::exists(folder / name);
  while (!found && std::chrono::steady_clock::now() < deadline) {
    pollfd fd{watch, POLLIN, 0};
    if (poll(&fd, 1, 1000) > 0) {
      char buffer[4096];
      while (read(watch, buffer, sizeof buffer) > 0) {
      }
    }
    found = fs::exists(folder / name);
  }
  close(watch);
  return found;
}

// One start of the server on the test's folders, with a client connected to it.
struct RunningServer {
  RunningServer(const fs::path& home, const fs::path& data, const fs::path& runtime)
      : program(programOf(kBundle), {}, [&] {
          auto changes = userFolders(home);
          changes["VASTREL_DATA_DIR"] = data.string();
          changes["XDG_RUNTIME_DIR"] = runtime.string();
          return environmentWith(changes);
        }()) {
    if (!program.started() || !waitForFile(runtime, "Norvanta_Connection")) return;
    // The socket's name exists a moment before the server listens on it: a refused connection
    // is tried again, a bounded number of times.
    for (int attempt = 0; attempt < 500 && !client; ++attempt) {
      client = platform::InputMethodSocketClient::connect((runtime / "Norvanta_Connection").string(),
                                                          "com.example.editor");
      if (!client) poll(nullptr, 0, 10);
    }
  }

  // Types the letters and a Space; the candidates then shown.
  std::vector<std::u16string> convert(const std::string& letters) {
    for (const char c : letters) {
      const std::u16string ch(1, static_cast<char16_t>(c));
      client->sendKey(platform::KeyEvent{norvanta::testing::letterKeyCode(c), ch, ch, 0});
    }
    client->sendKey(platform::KeyEvent{49, u" ", u" ", 0});
    return client->candidates();
  }

  Program program;
  std::unique_ptr<platform::InputMethodSocketClient> client;
};

// A candidate chosen over the first one stays chosen after the server is stopped with SIGTERM right
// after the commit and started again: the engine's learning reaches "pembrix" at the exit.
TEST(NorvantaProgramTest, AChosenCandidateSurvivesSigtermAndARestart) {
  TestFolder folder;
  const fs::path home = folder.path() / "home", data = folder.path() / "data", runtime = folder.path() / "run";
  fs::create_directories(data);
  fs::create_directories(runtime);
  fs::permissions(runtime, fs::perms::owner_all);

  std::u16string chosen;
  {
    RunningServer server(home, data, runtime);
    ASSERT_TRUE(server.client) << "the server did not start";
    const auto first = server.convert("tsutomeru");
    ASSERT_FALSE(first.empty());
    // A second Space shows the engine's whole list; a kanji spelling other than the first is
    // chosen, as a user picks 務める over 勤める.
    ASSERT_TRUE(server.client->sendKey(platform::KeyEvent{49, u" ", u" ", 0}));
    const auto shown = server.client->candidates();
    const auto other = std::find_if(shown.begin(), shown.end(), [&](const std::u16string& c) {
      return c != first.front() && !c.empty() && c[0] >= u'\u4E00' && c[0] <= u'\u9FFF';
    });
    ASSERT_NE(other, shown.end()) << "つとめる shows no other kanji spelling";
    chosen = *other;
    ASSERT_TRUE(server.client->pick(chosen));
    server.client->sendKey(platform::KeyEvent{36, u"\r", u"\r", 0});
    EXPECT_EQ(server.client->document().document(), chosen);
    server.program.signal(SIGTERM);
    EXPECT_EQ(server.program.finish(), 0) << "the server did not end cleanly on SIGTERM";
    // The typing statistics of those keys, still waiting for their 30 s save, are written at the
    // stop too: counts only, never the text.
    std::ifstream in(data / "stats.json", std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto stats = TypingStatsData::decode(stored);
    ASSERT_TRUE(stats) << "no statistics written at the stop";
    ASSERT_EQ(stats->days.size(), 1u);
    EXPECT_EQ(stats->days.begin()->second.commits, 1);
    EXPECT_EQ(stored.find("tsutomeru"), std::string::npos);
    EXPECT_EQ(stored.find(platform::utf16ToUtf8(chosen)), std::string::npos);
  }
  // The core keeps a conversion history of its own; without it only the engine can remember.
  fs::remove(data / "conversions.json");
  RunningServer again(home, data, runtime);
  ASSERT_TRUE(again.client) << "the server did not start again";
  const auto shown = again.convert("tsutomeru");
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), chosen) << "the choice was forgotten across the restart";
  again.program.signal(SIGTERM);
  EXPECT_EQ(again.program.finish(), 0);
}

}  // namespace
}  // namespace norvanta
