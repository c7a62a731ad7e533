#include "platform/InputMethodSocketServer.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <thread>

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
    if (composing_.size() >= 2) {
      panel->update({composing_, u"other"});
      panel->show(kCandidatesBelowComposition);
    }
    return true;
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

  std::string folder_;
  SystemClock clock_;
  MainQueue queue_{clock_};
  FakeSystemLog log_;
};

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

}  // namespace
}  // namespace platform
