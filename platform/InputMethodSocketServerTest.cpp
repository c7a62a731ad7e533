#include "platform/InputMethodSocketServer.h"

#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <thread>
#include <future>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <sys/resource.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/InputMethodSocketClient.h"
#include "platform/MainQueue.h"
#include "platform/SecureInput.h"
#include "platform/Utf.h"

namespace platform {
namespace {

// A controller that composes letters as marked text, asks the client for the text before
// the caret, and commits the composition in upper case on Return.
class UpperCaseController final : public InputMethodController {
 public:
  using InputMethodController::InputMethodController;
  bool handleEvent(const InputEvent* event, TextInputClient* client) override {
    const KeyEvent& key = event->key;
    if (key.keyCode == 36) {
      if (composing_.empty()) return false;
      std::u16string upper = composing_;
      for (auto& c : upper) c = static_cast<char16_t>(std::toupper(c));
      client->insertText(upper, std::nullopt);
      composing_.clear();
      return true;
    }
    if (key.characters.size() != 1 || key.characters[0] < u'a' || key.characters[0] > u'z') return false;
    if (composing_.empty()) {
      const TextRange selection = client->selectedRange();
      seenBefore = client->substring({0, selection.location}).value_or(u"?");
    }
    composing_ += key.characters;
    MarkedText text{composing_, {{{0, static_cast<int64_t>(composing_.size())}, markForStyle(kRawTextStyle, {})}}};
    client->setMarkedText(text, {static_cast<int64_t>(composing_.size()), 0}, std::nullopt);
    if (composing_.size() >= 2 && panel) {
      panel->update({composing_, u"other"});
      panel->show(kCandidatesBelowComposition);
    }
    // Like a meaning annotation, shown by a delayed task between the client's messages.
    if (composing_.size() == 3 && panel && queue) {
      queue->post([p = panel] { p->showAnnotation(u"意味"); });
    }
    return true;
  }
  void deactivateServer(TextInputClient* client) override {
    ++deactivations;
    if (composing_.empty()) return;
    client->insertText(composing_, std::nullopt);
    composing_.clear();
  }
  void candidateSelected(const std::u16string& candidate) override { picked = candidate; }
  void candidateSelected(const std::u16string& candidate, int row) override {
    picked = candidate;
    pickedRow = row;
  }
  Menu menu() override {
    Menu menu;
    MenuItem item;
    item.title = "設定…";
    item.action = "openSettings:";
    menu.items = {item, MenuItem::makeSeparator()};
    return menu;
  }

  static inline CandidatePanel* panel = nullptr;
  static inline std::u16string seenBefore;
  static inline std::u16string picked;
  static inline int pickedRow = -1;
  static inline TaskQueue* queue = nullptr;
  static inline std::atomic<int> deactivations{0};

 private:
  std::u16string composing_;
};

class SocketServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "imserver-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::unique_ptr<SocketInputMethodServer> start(SocketInputMethodServer::Options options = {}) {
    options.folder = folder_;
    return SocketInputMethodServer::start(
        "Test_Connection", "org.norvanta.test",
        [](InputMethodServer& server, TextInputClient* client) {
          return std::make_unique<UpperCaseController>(server, client);
        },
        queue_, log_, options);
  }
  // Runs `client` on its own thread while this thread pumps the main queue, as the
  // application's run loop would.
  void drive(const std::function<void()>& client) {
    std::thread thread([&] {
      client();
      queue_.post([this] { queue_.stop(); });
    });
    queue_.run();
    thread.join();
  }

  // Runs `client` as drive() does; when it has not finished within `deadline`, `unblock` is
  // called (it cuts off the bad peers) so the test fails instead of hanging. True when the
  // client finished in time.
  bool driveWithin(std::chrono::seconds deadline, const std::function<void()>& client,
                   const std::function<void()>& unblock) {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    bool inTime = true;
    std::thread watchdog([&] {
      std::unique_lock lock(mutex);
      if (!finished.wait_for(lock, deadline, [&] { return done; })) {
        inTime = false;
        unblock();
      }
    });
    drive([&] {
      client();
      std::lock_guard lock(mutex);
      done = true;
      finished.notify_all();
    });
    watchdog.join();
    return inTime;
  }

  // A peer speaking the protocol by hand, so it can misbehave.
  std::unique_ptr<LineSocket> rawPeer(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      if (fd >= 0) close(fd);
      return nullptr;
    }
    return std::make_unique<LineSocket>(fd);
  }
  // Says hello and reads up to its "done", answering any question.
  std::unique_ptr<LineSocket> greetedPeer(const std::string& path, const std::string& application) {
    auto peer = rawPeer(path);
    if (!peer || !peer->writeLine("hello\t" + application) || !readUntilDone(*peer)) return nullptr;
    return peer;
  }
  static bool readUntilDone(LineSocket& peer) {
    while (auto line = peer.readLine()) {
      if (line->rfind("done", 0) == 0) return true;
      if (line->rfind("?selected", 0) == 0) peer.writeLine("=\t0\t0");
      else if (line->rfind("?", 0) == 0) peer.writeLine("=!");
    }
    return false;
  }
  // Reads what is left until the server ends the connection; false when it stays open.
  static bool endsWithin(LineSocket& peer, size_t maxLines) {
    for (size_t i = 0; i <= maxLines; ++i) {
      if (!peer.waitReadable(std::chrono::seconds(10))) return false;
      if (!peer.readLine()) return true;
    }
    return false;
  }
  bool logHas(const std::string& words) const {
    for (const auto& line : log_.lines()) {
      if (line.find(words) != std::string::npos) return true;
    }
    return false;
  }

  std::string folder_;
  SocketInputMethodServer::Options options_;
  SystemClock clock_;
  MainQueue queue_{clock_};
  FakeSystemLog log_;
};

// Waits (without sleeping) until `condition` holds or 20 s have passed; says which.
bool eventually(const std::function<bool()>& condition) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::yield();
  }
  return true;
}

KeyEvent letter(char16_t c) { return KeyEvent{0, std::u16string(1, c), std::u16string(1, c), 0}; }

TEST_F(SocketServerTest, AClientTypesThroughTheControllerAndReadsItsDocumentBack) {
  auto server = start();
  ASSERT_TRUE(server);
  auto panel = server->makeCandidatePanel(kSingleColumnScrollingCandidatePanel);
  UpperCaseController::panel = panel.get();
  struct stat info {};
  ASSERT_EQ(stat(server->socketPath().c_str(), &info), 0);
  EXPECT_TRUE(S_ISSOCK(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);

  std::u16string whileComposing;
  std::vector<int> styles;
  std::vector<std::u16string> candidates;
  std::u16string finalDocument;
  std::optional<Menu> menu;
  drive([&] {
    std::string error;
    auto client = InputMethodSocketClient::connect(server->socketPath(), "com.example.editor", &error);
    ASSERT_TRUE(client) << error;
    client->document().setDocument(u"> ");
    bool handled = false;
    for (char16_t c : std::u16string(u"hi")) ASSERT_TRUE(client->sendKey(letter(c), &handled));
    EXPECT_TRUE(handled);
    whileComposing = client->document().document();
    styles = client->document().markedText().styles();
    candidates = client->candidates();
    client->pick(u"other", 1);
    ASSERT_TRUE(client->sendKey(KeyEvent{36, u"\r", u"\r", 0}, &handled));
    // Not handled: the client's own text view types it.
    ASSERT_TRUE(client->sendKey(KeyEvent{49, u" ", u" ", 0}, &handled));
    EXPECT_FALSE(handled);
    finalDocument = client->document().document();
    menu = client->menu();
  });
  EXPECT_EQ(whileComposing, u"> hi");
  EXPECT_EQ(styles, std::vector<int>{kRawTextStyle});
  EXPECT_EQ(candidates, (std::vector<std::u16string>{u"hi", u"other"}));
  EXPECT_EQ(UpperCaseController::seenBefore, u"> ");
  EXPECT_EQ(UpperCaseController::picked, u"other");
  EXPECT_EQ(UpperCaseController::pickedRow, 1);
  EXPECT_EQ(finalDocument, u"> HI ");
  ASSERT_TRUE(menu);
  EXPECT_EQ(menu->titles(), (std::vector<std::string>{"設定…", "-"}));
}

TEST_F(SocketServerTest, ASecondServerUnderTheSameNameFailsAndLeavesTheFirstServing) {
  auto first = start();
  ASSERT_TRUE(first);
  EXPECT_EQ(start(), nullptr);
  bool found = false;
  for (const auto& line : log_.lines()) found |= line.find("Test_Connection") != std::string::npos;
  EXPECT_TRUE(found);
  bool connected = false;
  drive([&] { connected = InputMethodSocketClient::connect(first->socketPath(), "") != nullptr; });
  EXPECT_TRUE(connected);
}

TEST_F(SocketServerTest, ASocketLeftByAStoppedServerIsReplaced) {
  auto first = start();
  ASSERT_TRUE(first);
  const std::string path = first->socketPath();
  first.reset();
  EXPECT_FALSE(std::filesystem::exists(path));
  // A crash leaves the socket file behind; the lock is gone with the process.
  { std::ofstream(path) << "stale"; }
  auto second = start();
  ASSERT_TRUE(second);
  bool connected = false;
  drive([&] { connected = InputMethodSocketClient::connect(path, "") != nullptr; });
  EXPECT_TRUE(connected);
}

// A client may connect the instant the name appears (the terminal client and the session
// start-up watch for it): the server already listens then, every time.
TEST_F(SocketServerTest, AClientConnectingTheMomentTheNameAppearsIsNeverRefused) {
  const std::string name = "Test_Connection";
  int refused = 0;
  for (int round = 0; round < 200; ++round) {
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder_.c_str(), IN_CREATE | IN_MOVED_TO), 0);
    int started[2];
    ASSERT_EQ(pipe2(started, O_CLOEXEC), 0);
    std::optional<int> connectError;
    std::thread watcher([&] {
      alignas(inotify_event) char events[4096];
      for (;;) {
        pollfd ready[2] = {{watch, POLLIN, 0}, {started[0], POLLIN, 0}};
        poll(ready, 2, -1);
        // The name's events come first: they were queued before start() returned.
        if (ready[0].revents & POLLIN) {
          const ssize_t n = read(watch, events, sizeof events);
          for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->len == 0 || event->name != name) continue;
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, (folder_ + "/" + name).c_str(), sizeof address.sun_path - 1);
            connectError = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : errno;
            close(fd);
            return;
          }
        } else if (ready[1].revents & POLLIN) {
          return;  // the server did not come up; the assertion below says so
        }
      }
    });
    auto server = start();
    const char one = 1;
    EXPECT_EQ(write(started[1], &one, 1), 1);
    watcher.join();
    for (int fd : {watch, started[0], started[1]}) close(fd);
    ASSERT_TRUE(server) << "round " << round;
    ASSERT_TRUE(connectError) << "the name never appeared, round " << round;
    if (*connectError != 0) ++refused;
    EXPECT_TRUE(*connectError == 0 || *connectError == ECONNREFUSED) << std::strerror(*connectError);
  }
  EXPECT_EQ(refused, 0) << "connections refused out of 200 starts";
}

TEST_F(SocketServerTest, EachConnectionIsAClientOfItsOwn) {
  auto server = start();
  ASSERT_TRUE(server);
  UpperCaseController::panel = nullptr;
  std::u16string firstDocument, secondDocument;
  drive([&] {
    auto a = InputMethodSocketClient::connect(server->socketPath(), "app.a");
    auto b = InputMethodSocketClient::connect(server->socketPath(), "app.b");
    ASSERT_TRUE(a && b);
    a->sendKey(letter(u'x'));
    b->sendKey(letter(u'y'));
    a->sendKey(KeyEvent{36, u"\r", u"\r", 0});
    firstDocument = a->document().document();
    secondDocument = b->document().document();
  });
  EXPECT_EQ(firstDocument, u"X");
  EXPECT_EQ(secondDocument, u"y");
}

TEST_F(SocketServerTest, APasswordFieldTurnsSecureInputOnWhileItsClientIsServed) {
  auto server = start();
  ASSERT_TRUE(server);
  UpperCaseController::panel = nullptr;
  std::vector<bool> seen;
  drive([&] {
    auto password = InputMethodSocketClient::connect(server->socketPath(), "app.login");
    auto editor = InputMethodSocketClient::connect(server->socketPath(), "app.editor");
    ASSERT_TRUE(password && editor);
    password->setPasswordField(true);
    seen.push_back(secureInput().isEnabled());
    editor->sendKey(letter(u'a'));
    seen.push_back(secureInput().isEnabled());
    password->sendKey(letter(u'b'));
    seen.push_back(secureInput().isEnabled());
    password->setPasswordField(false);
    seen.push_back(secureInput().isEnabled());
  });
  EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false}));
}

TEST_F(SocketServerTest, AGarbledOrSilentPeerCannotHangTheServer) {
  SocketInputMethodServer::Options options;
  options.replyTimeout = std::chrono::milliseconds(200);
  auto server = start(options);
  ASSERT_TRUE(server);
  UpperCaseController::panel = nullptr;
  bool stillServing = false;
  drive([&] {
    // A peer that sends a key before saying hello is cut off.
    {
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, server->socketPath().c_str(), sizeof address.sun_path - 1);
      ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      LineSocket peer(fd);
      peer.writeLine("key\t0\t0\ta\ta");
      auto reply = peer.readLine();
      ASSERT_TRUE(reply);
      EXPECT_EQ(reply->rfind("error", 0), 0u);
    }
    // A peer that never answers the server's questions: the server gives up on it.
    {
      const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, server->socketPath().c_str(), sizeof address.sun_path - 1);
      ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
      LineSocket peer(fd);
      peer.writeLine("hello\tsilent");
      while (auto line = peer.readLine()) {
        if (line->rfind("done", 0) == 0) break;
      }
      peer.writeLine("key\t0\t0\ta\ta");
      // Read the question, never answer it; the connection ends.
      while (peer.readLine()) {
      }
    }
    auto client = InputMethodSocketClient::connect(server->socketPath(), "app.c");
    stillServing = client && client->sendKey(letter(u'z'));
  });
  EXPECT_TRUE(stillServing);
}

// Types `text` (Return for '\r') and returns the document, or "(gone)" when the server stopped answering.
std::u16string typeInto(InputMethodSocketClient& client, const std::u16string& text) {
  for (char16_t c : text) {
    const bool sent = c == u'\r' ? client.sendKey(KeyEvent{36, u"\r", u"\r", 0}) : client.sendKey(letter(c));
    if (!sent) return u"(gone)";
  }
  return client.document().document();
}

// A client that stops reading while the server still has output for it: it is cut off once its
// unread output passes the cap, and the server's thread never waits on its socket.
TEST_F(SocketServerTest, AClientThatStopsReadingIsCutOffAndDelaysNoOne) {
  auto server = start();
  ASSERT_TRUE(server);
  auto panel = server->makeCandidatePanel(kSingleColumnScrollingCandidatePanel);
  UpperCaseController::panel = panel.get();
  std::unique_ptr<LineSocket> frozen;
  std::u16string typed;
  const bool inTime = driveWithin(
      std::chrono::seconds(20),
      [&] {
        frozen = greetedPeer(server->socketPath(), "app.frozen");
        ASSERT_TRUE(frozen);
        // The first letter's questions are answered; then the client reads no more while each
        // letter grows the marked text and the panel it is sent.
        frozen->writeLine("key\t0\t0\ta\ta");
        ASSERT_TRUE(readUntilDone(*frozen));
        // Once it is cut off, its writes fail.
        for (int i = 0; i < 3000 && frozen->writeLine("key\t0\t0\tb\tb"); ++i) {
        }
        auto client = InputMethodSocketClient::connect(server->socketPath(), "app.editor");
        ASSERT_TRUE(client);
        typed = typeInto(*client, u"hi\r");
        // The queue keeps running until the frozen client's output has passed the cap.
        eventually([&] { return logHas("クライアントが読みません"); });
      },
      [&] {
        if (frozen) frozen->shutdown();
      });
  EXPECT_TRUE(inTime) << "the well-behaved client waited on the one that stopped reading";
  EXPECT_EQ(typed, u"HI");
  ASSERT_TRUE(frozen);
  EXPECT_TRUE(endsWithin(*frozen, 100000));
  EXPECT_TRUE(logHas("クライアントが読みません"));
}

// Clients that leave the server's question unanswered: each costs one short wait and is cut
// off, so the well-behaved client's keys wait a fraction of a second in all, not seconds each.
TEST_F(SocketServerTest, ClientsThatLeaveAQuestionUnansweredAreCutOffAfterOneShortWait) {
  auto server = start();  // the default reply time-out
  ASSERT_TRUE(server);
  UpperCaseController::panel = nullptr;
  std::vector<std::unique_ptr<LineSocket>> silent;
  std::u16string typed;
  const bool inTime = driveWithin(
      std::chrono::seconds(8),
      [&] {
        for (int i = 0; i < 8; ++i) {
          silent.push_back(greetedPeer(server->socketPath(), "app.silent"));
          ASSERT_TRUE(silent.back());
          // The first letter makes the controller ask for the selection; no answer comes.
          ASSERT_TRUE(silent.back()->writeLine("key\t0\t0\ta\ta"));
        }
        auto client = InputMethodSocketClient::connect(server->socketPath(), "app.editor");
        ASSERT_TRUE(client);
        typed = typeInto(*client, u"ok\r");
      },
      [&] {
        for (auto& peer : silent) peer->shutdown();
      });
  EXPECT_TRUE(inTime) << "unanswered questions held up the other client's keys";
  EXPECT_EQ(typed, u"OK");
  for (auto& peer : silent) EXPECT_TRUE(endsWithin(*peer, 100));
  EXPECT_TRUE(logHas("問い合わせに答えません"));
}

// A controller that asks for the selection at each key and counts the keys of the flood.
class CountingController final : public InputMethodController {
 public:
  using InputMethodController::InputMethodController;
  bool handleEvent(const InputEvent*, TextInputClient* client) override {
    if (!client->selectedRange().found()) return false;
    if (client->bundleIdentifier() == "app.flood") ++flooded;
    return true;
  }
  static inline std::atomic<int> flooded{0};
};

// A client that sends 40,000 keys at once: its keys wait in its own socket, a few at a time
// in the server, and every other client is served between two of them. It answers each key's
// question behind the keys it sent ahead, and is served to the end.
TEST_F(SocketServerTest, AFloodingClientIsReadAFewKeysAtATimeAndTakesTurns) {
  CountingController::flooded = 0;
  options_.folder = folder_;
  auto server = SocketInputMethodServer::start(
      "Test_Connection", "org.norvanta.test",
      [](InputMethodServer& s, TextInputClient* client) { return std::make_unique<CountingController>(s, client); },
      queue_, log_, options_);
  ASSERT_TRUE(server);
  constexpr int kFlood = 40000;
  size_t mostQueued = 0;
  int typedDuringFlood = 0;
  int floodAnswered = 0;
  drive([&] {
    auto flood = greetedPeer(server->socketPath(), "app.flood");
    ASSERT_TRUE(flood);
    // Keys go out on a descriptor of their own, so an answer never splits a key's line.
    LineSocket keys(dup(flood->fd()));
    std::thread writer([&] {
      for (int i = 0; i < kFlood; ++i) keys.writeLine("key\t18\t0\t1\t1");
    });
    std::thread reader([&] {
      while (floodAnswered < kFlood) {
        const auto line = flood->readLine();
        if (!line) break;
        if (line->rfind("?selected", 0) == 0) flood->writeLine("=\t0\t0");
        floodAnswered += line->rfind("done", 0) == 0;
      }
    });
    eventually([] { return CountingController::flooded.load() >= 100; });
    auto client = InputMethodSocketClient::connect(server->socketPath(), "app.editor");
    ASSERT_TRUE(client);
    for (int i = 0; i < 50; ++i) {
      mostQueued = std::max(mostQueued, queue_.pendingCount());
      ASSERT_TRUE(client->sendKey(letter(u'x')));
      typedDuringFlood += CountingController::flooded.load() < kFlood;
    }
    writer.join();
    reader.join();
  });
  // At most one task per client waits in the main queue, not one per key sent, so a key
  // waits behind one flood key, not behind the flood.
  EXPECT_LT(mostQueued, 8u);
  // The flood (tens of milliseconds of work) is still running while the other client types.
  EXPECT_GE(typedDuringFlood, 10);
  // Nothing of the flood is lost.
  EXPECT_EQ(floodAnswered, kFlood);
  EXPECT_EQ(CountingController::flooded.load(), kFlood);
}

// Stopping the server (SIGTERM ends the run loop, then the server goes) deactivates each
// connected client first: its composition is committed and what it learned is saved.
TEST_F(SocketServerTest, StoppingTheServerDeactivatesEveryConnectedClient) {
  auto server = start();
  ASSERT_TRUE(server);
  UpperCaseController::panel = nullptr;
  UpperCaseController::deactivations = 0;
  std::unique_ptr<InputMethodSocketClient> a, b;
  drive([&] {
    a = InputMethodSocketClient::connect(server->socketPath(), "app.a");
    b = InputMethodSocketClient::connect(server->socketPath(), "app.b");
    ASSERT_TRUE(a && b);
    typeInto(*a, u"ab");
  });
  ASSERT_TRUE(a && b);
  std::thread reader([&] {
    while (a->receive(std::chrono::seconds(10)) && a->document().document() != u"ab") {
    }
  });
  server.reset();
  reader.join();
  EXPECT_EQ(UpperCaseController::deactivations.load(), 2);
  EXPECT_EQ(a->document().document(), u"ab");
  EXPECT_FALSE(a->document().hasMarkedText());
}

// Fills the process's descriptor table, leaving `free` descriptors; undone at destruction.
class DescriptorsExhausted final {
 public:
  explicit DescriptorsExhausted(int free) {
    getrlimit(RLIMIT_NOFILE, &saved_);
    int highest = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      highest = std::max(highest, std::stoi(entry.path().filename().string()));
    }
    rlimit lowered = saved_;
    lowered.rlim_cur = static_cast<rlim_t>(highest + 64);
    setrlimit(RLIMIT_NOFILE, &lowered);
    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held_.push_back(fd);
    for (int i = 0; i < free && !held_.empty(); ++i) release();
  }
  ~DescriptorsExhausted() {
    while (!held_.empty()) release();
    setrlimit(RLIMIT_NOFILE, &saved_);
  }
  void release() {
    close(held_.back());
    held_.pop_back();
  }

 private:
  rlimit saved_{};
  std::vector<int> held_;
};

// Out of descriptors: a new client is told so instead of hanging, the connected one keeps
// typing, and the log says it once.
TEST_F(SocketServerTest, AtTheDescriptorLimitNewClientsAreRefusedAndConnectedOnesServed) {
#if defined(__SANITIZE_ADDRESS__)
#define NORVANTA_UNDER_SANITIZERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NORVANTA_UNDER_SANITIZERS 1
#endif
#endif
#ifdef NORVANTA_UNDER_SANITIZERS
  // The undefined-behaviour checker looks at an object through a pipe of its own; with every
  // descriptor taken that look fails and is reported as a fault of whatever it looked at.
  GTEST_SKIP() << "needs free descriptors for the sanitizers' own checks";
#endif
  auto server = start();
  ASSERT_TRUE(server);
  UpperCaseController::panel = nullptr;
  std::vector<std::optional<std::string>> refusals;
  std::u16string typed;
  bool servedAfterwards = false;
  drive([&] {
    auto client = InputMethodSocketClient::connect(server->socketPath(), "app.editor");
    ASSERT_TRUE(client);
    {
      DescriptorsExhausted exhausted(0);
      std::vector<std::unique_ptr<LineSocket>> late;
      for (int i = 0; i < 2; ++i) {
        exhausted.release();  // room for this side of the connection, none for the server's
        late.push_back(rawPeer(server->socketPath()));
        ASSERT_TRUE(late.back());
        late.back()->writeLine("hello\tapp.late");
        refusals.push_back(late.back()->waitReadable(std::chrono::seconds(10)) ? late.back()->readLine()
                                                                                : std::nullopt);
      }
      typed = typeInto(*client, u"go\r");
    }
    servedAfterwards = InputMethodSocketClient::connect(server->socketPath(), "app.later") != nullptr;
  });
  for (const auto& refusal : refusals) {
    ASSERT_TRUE(refusal) << "the new client hung";
    EXPECT_EQ(refusal->rfind("error", 0), 0u) << *refusal;
  }
  EXPECT_EQ(typed, u"GO");
  EXPECT_TRUE(servedAfterwards);
  int limitLines = 0;
  for (const auto& line : log_.lines()) limitLines += line.find("受け付けられません") != std::string::npos;
  EXPECT_EQ(limitLines, 1);
}

// A meaning annotation is shown by a delayed task, while no message of the client is being
// handled: it still reaches the client that the panel serves.
TEST_F(SocketServerTest, AnAnnotationShownBetweenMessagesReachesTheClient) {
  auto server = start();
  ASSERT_TRUE(server);
  auto panel = server->makeCandidatePanel(kSingleColumnScrollingCandidatePanel);
  UpperCaseController::panel = panel.get();
  UpperCaseController::queue = &queue_;
  std::optional<std::u16string> annotation;
  drive([&] {
    auto client = InputMethodSocketClient::connect(server->socketPath(), "app.editor");
    ASSERT_TRUE(client);
    typeInto(*client, u"abc");
    for (int i = 0; i < 100 && !client->annotation(); ++i) {
      if (!client->receive(std::chrono::milliseconds(100))) break;
    }
    annotation = client->annotation();
  });
  UpperCaseController::queue = nullptr;
  EXPECT_EQ(annotation, u"意味");
}

// A click on a row moves the panel's highlight there, with or without the row in the message.
TEST_F(SocketServerTest, AClickMovesThePanelsHighlightToTheRow) {
  auto server = start();
  ASSERT_TRUE(server);
  auto panel = server->makeCandidatePanel(kSingleColumnScrollingCandidatePanel);
  UpperCaseController::panel = panel.get();
  for (const std::optional<int> row : {std::optional<int>(1), std::optional<int>()}) {
    int before = -1, after = -1;
    drive([&] {
      auto client = InputMethodSocketClient::connect(server->socketPath(), "app.editor");
      ASSERT_TRUE(client);
      typeInto(*client, u"hi");
      before = client->highlighted();
      ASSERT_TRUE(client->pick(u"other", row));
      after = client->highlighted();
    });
    EXPECT_EQ(before, 0);
    EXPECT_EQ(after, 1) << (row ? "with the row" : "without the row");
  }
}

// The load of the issue: one client that stopped reading and twenty that say nothing stay
// connected while a well-behaved client types a few hundred keys, every one of them served.
TEST_F(SocketServerTest, OneFrozenAndTwentySilentClientsLeaveAWellBehavedClientTyping) {
  auto server = start();
  ASSERT_TRUE(server);
  UpperCaseController::panel = nullptr;
  std::unique_ptr<LineSocket> frozen;
  std::vector<std::unique_ptr<LineSocket>> silent;
  std::u16string typed;
  size_t connected = 0;
  const bool inTime = driveWithin(
      std::chrono::seconds(30),
      [&] {
        frozen = greetedPeer(server->socketPath(), "app.frozen");
        ASSERT_TRUE(frozen);
        // Menus need no answer; their lines pile up unread in the socket and the server.
        for (int i = 0; i < 6000; ++i) ASSERT_TRUE(frozen->writeLine("menu"));
        for (int i = 0; i < 20; ++i) {
          silent.push_back(rawPeer(server->socketPath()));
          ASSERT_TRUE(silent.back());
          if (i % 2 == 0) silent.back()->writeLine("hello\tapp.silent");
        }
        auto client = InputMethodSocketClient::connect(server->socketPath(), "app.editor");
        ASSERT_TRUE(client);
        std::u16string expected;
        for (int word = 0; word < 40; ++word) {
          const std::u16string letters = word % 2 ? u"abcd" : u"xyz";
          typed = typeInto(*client, letters + u"\r");
          for (char16_t c : letters) expected += static_cast<char16_t>(std::toupper(c));
          ASSERT_EQ(typed, expected);
        }
        std::promise<size_t> count;
        queue_.post([&] { count.set_value(server->clientCount()); });
        connected = count.get_future().get();
      },
      [&] {
        if (frozen) frozen->shutdown();
        for (auto& peer : silent) peer->shutdown();
      });
  EXPECT_TRUE(inTime);
  EXPECT_EQ(typed.size(), 140u);
  // The frozen client, the ten silent ones that said hello, and the typing one.
  EXPECT_EQ(connected, 12u);
}

}  // namespace
}  // namespace platform
