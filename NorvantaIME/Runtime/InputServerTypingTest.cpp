// The whole key road with the bundled core: a controller over the fake client, and the
// socket server with a scripted client process's document.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "NorvantaIME/Runtime/HostCallbacks.h"
#include "NorvantaIME/Runtime/SelfCheck.h"
#include "NorvantaIME/Runtime/NorvantaConverter.h"
#include "NorvantaIME/Runtime/InputControllerTestSupport.h"
#include "platform/InputMethodSocketClient.h"
#include "platform/InputMethodSocketServer.h"

namespace norvanta {
namespace {

using testing::ControllerBench;
using testing::letterKeyCode;
using testing::ScriptCore;

// The bundled core on a data folder of its own, with the callbacks registered.
const NativeCore& bundledCore() {
  static const NativeCore* core = [] {
    static const TemporaryDataDirectory data("typing");
    static platform::FakeSystemLog log;
    // The engine answers the core's conversions, as in the application.
    static SharedConverterService conversion;
    HostCallbackServices services;
    services.conversion = &conversion;
    installHostCallbackServices(services);
    auto* bound = new NativeCore(std::string(NORVANTA_BUNDLE_DIR) + "/Frameworks/libVastrelNative.so", log);
    registerHostCallbacks(*bound);
    return bound;
  }();
  return *core;
}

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

TEST(InputServerTypingTest, AScriptedClientTypesAMixedSentenceOverTheSocket) {
  std::string pattern = (std::filesystem::temp_directory_path() / "typing-server-XXXXXX").string();
  const std::string folder = mkdtemp(pattern.data());
  platform::SystemClock clock;
  platform::MainQueue queue(clock);
  platform::FakeSystemLog log;
  AppProfiles profiles([] { return std::nullopt; });
  std::unique_ptr<platform::CandidatePanel> panel;
  InputControllerServices services;
  services.core = &bundledCore();
  services.profiles = &profiles;
  services.mainQueue = &queue;
  auto server = platform::SocketInputMethodServer::start(
      "Norvanta_Connection", "org.norvanta.inputmethod.Norvanta",
      [&services, &panel](platform::InputMethodServer& s, platform::TextInputClient* client) {
        if (!panel) panel = s.makeCandidatePanel(platform::kSingleColumnScrollingCandidatePanel);
        InputControllerServices mine = services;
        mine.candidatePanel = panel.get();
        return std::make_unique<NorvantaInputController>(s, client, mine);
      },
      queue, log, {folder});
  ASSERT_TRUE(server);

  std::u16string document;
  bool composed = false;
  std::thread typist([&] {
    auto client = platform::InputMethodSocketClient::connect(server->socketPath(), "com.example.editor");
    ASSERT_TRUE(client);
    auto key = [&](uint16_t code, std::u16string characters) {
      ASSERT_TRUE(client->sendKey(platform::KeyEvent{code, characters, characters, 0}));
      composed |= client->document().hasMarkedText();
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
    document = client->document().document();
    queue.post([&queue] { queue.stop(); });
  });
  queue.run();
  typist.join();
  server.reset();
  std::filesystem::remove_all(folder);
  EXPECT_TRUE(composed) << kNotComposing;
  EXPECT_EQ(document, u"今日はいい天気ですhello world");
}

}  // namespace
}  // namespace norvanta
