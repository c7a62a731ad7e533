// The whole key road with the bundled core: a controller over the fake client, and the
// socket server with a scripted client process's document.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "NorvantaIME/Runtime/BundledCoreTestSupport.h"
#include "NorvantaIME/Runtime/InputControllerTestSupport.h"
#include "platform/InputMethodSocketClient.h"
#include "platform/InputMethodSocketServer.h"

namespace norvanta {
namespace {

using testing::bundledCore;
using testing::ControllerBench;
using testing::letterKeyCode;
using testing::ScriptCore;

// These tests are about the real core and engine: a core that does not load or does not
// compose, or an engine that does not convert, fails them.
const char* const kNotComposing = "the bundled libVastrelNative did not compose (not loaded, or every key passed)";

class BundledCoreTypingTest : public ControllerBench {
 protected:
  const NativeCore& core() override { return bundledCore(); }
};

TEST_F(BundledCoreTypingTest, KyouhaSpaceReturnLeavesTodayInTheDocument) {
  std::vector<std::vector<int>> stylesSeen;
  bool composed = false;
  for (char c : std::string("kyouha")) {
    const std::u16string ch(1, static_cast<char16_t>(c));
    if (!press(letterKeyCode(c), ch)) client.typeCharacters(ch);
    composed |= client.hasMarkedText();
  }
  stylesSeen.push_back(client.markedText().styles());
  ASSERT_TRUE(bundledCore().isLoaded());
  ASSERT_TRUE(composed) << kNotComposing;
  EXPECT_EQ(stylesSeen.back(), std::vector<int>{platform::kRawTextStyle});
  EXPECT_TRUE(press(49, u" "));
  const auto converted = client.markedText().styles();
  EXPECT_TRUE(press(36, u"\r"));
  EXPECT_THAT(converted, ::testing::Contains(platform::kSelectedConvertedTextStyle));
  EXPECT_EQ(client.document(), u"今日は");
  EXPECT_FALSE(client.hasMarkedText());
}

// Words that read as romaji are converted with Space; a plainly English word after them
// turns them back into the English the user typed, in the application's own document.
TEST_F(BundledCoreTypingTest, SpaceConversionsBeforeAPlainEnglishWordBecomeEnglish) {
  ASSERT_TRUE(bundledCore().isLoaded());
  client.setDocument(u"");
  bool composed = false;
  const auto typeKeys = [&](const std::string& keys) {
    for (char c : keys) {
      const std::u16string ch(1, static_cast<char16_t>(c));
      if (!press(c == ' ' ? 49 : letterKeyCode(c), ch)) client.typeCharacters(ch);
      composed |= client.hasMarkedText();
    }
  };
  typeKeys("make same wor");
  ASSERT_TRUE(composed) << "the bundled core composes";
  ASSERT_FALSE(client.document().starts_with(u"make")) << "make and same were converted";
  ASSERT_FALSE(client.document().empty()) << "typing on settled the conversions";
  typeKeys("ld ");
  EXPECT_EQ(client.document(), u"make same world ");
}

// The socket server with controllers on a core, and a fake clock's main queue.
class InputServerTypingTest : public ::testing::Test {
 protected:
  virtual const NativeCore& core() { return bundledCore(); }
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "typing-server-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    services_.core = &core();
    services_.profiles = &profiles_;
    services_.mainQueue = &queue;
    server_ = testing::startTestServer(services_, panel_, queue, log_, folder_);
    ASSERT_TRUE(server_);
  }
  void TearDown() override {
    server_.reset();
    std::filesystem::remove_all(folder_);
  }
  // Runs `typist` with a connected client on its own thread while this one pumps the queue.
  void drive(const std::function<void(platform::InputMethodSocketClient&)>& typist) {
    std::thread thread([&] {
      auto client = platform::InputMethodSocketClient::connect(server_->socketPath(), "com.example.editor");
      EXPECT_TRUE(client);
      if (client) typist(*client);
      queue.post([this] { queue.stop(); });
    });
    queue.run();
    thread.join();
  }

  platform::FakeClock clock;
  platform::MainQueue queue{clock};

 private:
  std::string folder_;
  platform::FakeSystemLog log_;
  AppProfiles profiles_{[] { return std::nullopt; }};
  InputControllerServices services_;
  std::unique_ptr<platform::CandidatePanel> panel_;
  std::unique_ptr<platform::SocketInputMethodServer> server_;
};

TEST_F(InputServerTypingTest, AScriptedClientTypesAMixedSentenceOverTheSocket) {
  std::u16string document;
  bool composed = false;
  drive([&](platform::InputMethodSocketClient& client) {
    auto key = [&](uint16_t code, std::u16string characters) {
      EXPECT_TRUE(client.sendKey(platform::KeyEvent{code, characters, characters, 0}));
      composed |= client.document().hasMarkedText();
    };
    for (char c : std::string("kyouhaiitenkidesu")) {
      key(letterKeyCode(c), std::u16string(1, static_cast<char16_t>(c)));
    }
    key(49, u" ");
    key(36, u"\r");
    for (char c : std::string("hello world")) {
      key(c == ' ' ? 49 : letterKeyCode(c), std::u16string(1, static_cast<char16_t>(c)));
    }
    key(36, u"\r");
    document = client.document().document();
  });
  EXPECT_TRUE(composed) << kNotComposing;
  EXPECT_EQ(document, u"今日はいい天気ですhello world");
}

// The same with controllers on the scripted core.
class ScriptedServerTest : public InputServerTypingTest {
 protected:
  const NativeCore& core() override { return ScriptCore::binding(); }
  void SetUp() override {
    script.reset();
    InputServerTypingTest::SetUp();
  }
  void TearDown() override {
    InputServerTypingTest::TearDown();
    script.reset();
  }
  // Space converts to the candidates, the second one highlighted.
  void convert(platform::InputMethodSocketClient& client, std::optional<std::string> meaning = std::nullopt) {
    auto view = testing::candidatesView({"今日", "京", "強"}, 1);
    view.meaning = std::move(meaning);
    script.push(testing::replyJson(true, {}, view).c_str());
    client.sendKey(platform::KeyEvent{49, u" ", u" ", 0});
  }

  ScriptCore script;
};

// The meaning of the highlighted candidate is shown 1.5 s after the key that highlighted it,
// by a delayed task: it reaches the socket client between that client's messages.
TEST_F(ScriptedServerTest, TheMeaningOfAHighlightedCandidateReachesTheClient) {
  std::vector<std::u16string> candidates;
  std::optional<std::u16string> annotation;
  drive([&](platform::InputMethodSocketClient& client) {
    convert(client, "みやこ");
    candidates = client.candidates();
    queue.post([this] { clock.advanceSeconds(2.0); });
    for (int i = 0; i < 100 && !client.annotation(); ++i) {
      if (!client.receive(std::chrono::milliseconds(100))) break;
    }
    annotation = client.annotation();
  });
  EXPECT_EQ(candidates, (std::vector<std::u16string>{u"今日", u"京", u"強"}));
  EXPECT_EQ(annotation, u"みやこ");
}

// A click on a row: the panel's highlight goes there and stays in step with the core's
// selection, which the next key moves on from.
TEST_F(ScriptedServerTest, AClickedRowIsHighlightedAndTheCoresSelectionFollows) {
  std::vector<int> highlighted;
  drive([&](platform::InputMethodSocketClient& client) {
    convert(client);
    highlighted.push_back(client.highlighted());
    script.push(testing::replyJson(true, {}, testing::candidatesView({"今日", "京", "強"}, 2)).c_str());
    client.pick(u"強", 2);
    highlighted.push_back(client.highlighted());
    script.push(testing::replyJson(true, {}, testing::candidatesView({"今日", "京", "強"}, 1)).c_str());
    client.sendKey(platform::KeyEvent{126, u"\uF700", u"\uF700", 0});
    highlighted.push_back(client.highlighted());
  });
  EXPECT_EQ(highlighted, (std::vector<int>{1, 2, 1}));
  EXPECT_THAT(script.calls(), ::testing::Contains("select 2"));
}

}  // namespace
}  // namespace norvanta
