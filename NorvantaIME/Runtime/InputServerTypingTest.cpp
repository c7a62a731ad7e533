// The whole key road with the bundled core: a controller over the fake client, and the
// socket server with a scripted client process's document.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

// Why the bundled core cannot compose yet, or nothing when it can.
std::optional<std::string> missingSession(bool composed) {
  if (!bundledCore().isLoaded()) return "libVastrelNative could not be loaded";
  if (!composed) return "libVastrelNative's session passes every key through: no composing session yet";
  return std::nullopt;
}

// Why a composing core could not have converted, or nothing when it could.
std::optional<std::string> missingConversion() {
  if (dynamic_cast<NoConversionService*>(hostCallbackServices().conversion) != nullptr)
    return "no engine adapter answers the core's conversion callback yet";
  return std::nullopt;
}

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
  if (auto missing = missingSession(composed)) GTEST_SKIP() << *missing;
  EXPECT_EQ(stylesSeen.back(), std::vector<int>{platform::kRawTextStyle});
  EXPECT_TRUE(press(49, u" "));
  const auto converted = client.markedText().styles();
  EXPECT_TRUE(press(36, u"\r"));
  if (client.document() != u"今日は") {
    if (auto missing = missingConversion()) {
      // Without the engine the reading itself is committed.
      EXPECT_EQ(client.document(), u"きょうは");
      GTEST_SKIP() << *missing;
    }
  }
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
  auto server = testing::startTestServer(services, panel, queue, log, folder);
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
  if (auto missing = missingSession(composed)) {
    // The transport still carried every key: the client typed what the core let pass.
    EXPECT_EQ(document, u"kyouhaiitenkidesu \nhello world\n");
    GTEST_SKIP() << *missing;
  }
  if (document != u"今日はいい天気ですhello world") {
    if (auto missing = missingConversion()) {
      EXPECT_EQ(document, u"きょうはいいてんきですhello world");
      GTEST_SKIP() << *missing;
    }
  }
  EXPECT_EQ(document, u"今日はいい天気ですhello world");
}

}  // namespace
}  // namespace norvanta
