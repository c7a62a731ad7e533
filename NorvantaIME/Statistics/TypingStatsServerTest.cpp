// The statistics on the whole key road: the socket server, the bundled core and a scripted
// client process's document, with the real service writing a real file.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "NorvantaIME/Runtime/BundledCoreTestSupport.h"
#include "NorvantaIME/Runtime/InputControllerTestSupport.h"
#include "NorvantaIME/Statistics/StatsCalendar.h"
#include "NorvantaIME/Statistics/StatsFormat.h"
#include "NorvantaIME/Statistics/TypingStats.h"
#include "platform/BackgroundQueue.h"
#include "platform/InputMethodSocketClient.h"
#include "platform/Utf.h"

namespace norvanta {
namespace {

namespace fs = std::filesystem;

// The client types from its own thread while the test thread runs the main queue, so key handling
// and client calls can meet as they do in real use. The checks start once both threads are done.
// They compare four views of the same typing: the recorder, the document, the menu and the JSON
// file.
TEST(TypingStatsServerTest, ATypedSentenceIsCountedShownInTheMenuAndNeverStored) {
  if (!testing::bundledCore().isLoaded()) GTEST_SKIP() << "libVastrelNative could not be loaded";
  std::string pattern = (fs::temp_directory_path() / "typing-stats-server-XXXXXX").string();
  // mkdtemp fills in the X characters in place, so the pattern has to be a writable string and not
  // a literal.
  const std::string folder = mkdtemp(pattern.data());
  platform::SystemClock clock;
  platform::MainQueue queue(clock);
  platform::FakeSystemLog log;
  platform::FakeUserDefaults defaults;
  platform::BackgroundQueue files;
  // Moved by the client between the password field and the text, so the 2 s secure-input
  // re-check is passed without waiting.
  std::atomic<double> now{StatsCalendar::nowAbsolute()};
  // The environment keeps raw pointers to the locals above. They are declared before the service
  // and so are destroyed after it.
  TypingStats::Environment environment;
  environment.defaults = &defaults;
  environment.secureInput = &platform::secureInput();
  environment.mainQueue = &queue;
  environment.fileQueue = &files;
  environment.log = &log;
  // The client thread moves this value while the service reads it, hence the atomic.
  environment.now = [&now] { return now.load(); };
  environment.folder = folder;
  TypingStats stats(std::move(environment));

  AppProfiles profiles([] { return std::nullopt; });
  std::unique_ptr<platform::CandidatePanel> panel;
  InputControllerServices services;
  services.core = &testing::bundledCore();
  services.profiles = &profiles;
  services.mainQueue = &queue;
  services.secureInput = &platform::secureInput();
  services.statistics = &stats;
  auto server = testing::startTestServer(services, panel, queue, log, folder);
  ASSERT_TRUE(server);

  std::u16string document;
  std::optional<platform::Menu> menu;
  std::thread typist([&] {
    auto client = platform::InputMethodSocketClient::connect(server->socketPath(), "com.example.editor");
    ASSERT_TRUE(client);
    auto type = [&](const std::string& text) {
      for (char c : text) {
        const uint16_t code = c == ' ' ? 49 : c == '\r' ? 36 : testing::letterKeyCode(c);
        const std::u16string characters(1, static_cast<char16_t>(c));
        ASSERT_TRUE(client->sendKey(platform::KeyEvent{code, characters, characters, 0}));
      }
    };
    ASSERT_TRUE(client->setPasswordField(true));
    type("secret\r");
    ASSERT_TRUE(client->setPasswordField(false));
    now = now + 3;
    // Emptying the document drops whatever the password phase left there, so its final text can be
    // compared with the counted characters.
    client->document().setDocument(u"");
    type("kyouhaiitenkidesu \rhello world\r");
    document = client->document().document();
    menu = client->menu();
    // The stop is posted behind the client's last request. It ends run() on the test thread, which
    // then joins the client.
    queue.post([&queue] { queue.stop(); });
  });
  queue.run();
  typist.join();
  // The server goes first, so no further key can reach the statistics; then the flush brings the
  // file up to date before it is read.
  server.reset();
  stats.flush();

  const TypingDayStats& today = stats.recorder.today;
  // Every printable key but the password field's; Return is not counted.
  EXPECT_EQ(today.keystrokes, 29);
  EXPECT_GE(today.commits, 1);
  int64_t characters = 0;
  // Scalars of the document but blanks and line ends (a low surrogate ends a counted pair).
  for (char16_t c : document) characters += c > u' ' && !(c >= 0xDC00 && c <= 0xDFFF);
  EXPECT_EQ(today.characters, characters) << platform::utf16ToUtf8(document);
  // The ten letters of "hello world"; the space between them is a keystroke but not an English
  // character.
  EXPECT_EQ(today.english, 10);

  ASSERT_TRUE(menu);
  ASSERT_GE(menu->items.size(), 2u);
  EXPECT_EQ(menu->items[0].title, "今日 " + formatCount(characters) + " 文字");
  EXPECT_EQ(menu->items[0].action, "openStats:");
  size_t separator = 0;
  while (separator < menu->items.size() && !menu->items[separator].separator) ++separator;
  ASSERT_LT(separator, menu->items.size());
  EXPECT_EQ(menu->items[separator + 1].title, "Norvanta 設定…");

  std::ifstream in(folder + "/stats.json", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string stored = bytes.str();
  // The searches below would also succeed on an empty file, so the content is checked first.
  ASSERT_FALSE(stored.empty());
  const auto data = TypingStatsData::decode(stored);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->days.begin()->second.characters, characters);
  // Romaji, kana and converted words are all looked for, since text could leak at any stage of the
  // conversion.
  for (const std::string typed : {"secret", "kyou", "hello", "world", "今日", "天気", "きょう"}) {
    EXPECT_EQ(stored.find(typed), std::string::npos) << typed;
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace norvanta
