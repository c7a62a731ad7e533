// What the input controller tells the statistics after each key: which keys, characters and
// commits count, the mode keys' rule, and nothing from a disabled or password client.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "NorvantaIME/Runtime/InputControllerTestSupport.h"

namespace norvanta {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using testing::rawView;
using testing::replyJson;

// gtest constructs a new bench for each test, so the members used below do not carry over from one
// test to the next.
class TypingStatsFeedTest : public testing::ControllerBench {};

TEST_F(TypingStatsFeedTest, KeysCharactersAndCommits) {
  struct Case {
    const char* name;
    uint16_t code;
    std::u16string characters;
    uint32_t flags;
    bool consumed;
    std::vector<std::pair<int, std::string>> commits;
    // "key" is followed by the raw TypingKeyKind, "char" by the code point and the application,
    // "commit" by the text and the number of units it replaces.
    std::vector<std::string> events;
  };
  // A key the core takes into a composition gives no "char" event; its text is reported once it is
  // committed. Delete counts even with Command held, while other Command and Control keys leave no
  // trace. In the last row the commit is reported before the key that caused it.
  const Case cases[] = {
      {"typed straight", 0, u"a", 0, false, {}, {"key 0", "char 97 com.example.editor"}},
      {"composed by the core", 0, u"a", 0, true, {}, {"key 0"}},
      {"a digit", 23, u"5", 0, false, {}, {"key 0", "char 53 com.example.editor"}},
      {"Delete", 51, u"\x7f", 0, true, {}, {"key 1"}},
      {"Delete with Command", 51, u"\x7f", platform::kCommandFlag, false, {}, {"key 1"}},
      {"Command", 0, u"a", platform::kCommandFlag, false, {}, {}},
      {"Control", 0, u"a", platform::kControlFlag, false, {}, {}},
      {"Tab", 48, u"\t", 0, false, {}, {}},
      {"Return commits", 36, u"\r", 0, true, {{0, "今日"}}, {"commit 今日 0"}},
      {"a function key", 96, u"\uF708", 0, false, {}, {}},
      {"a replacing commit", 0, u"a", 0, true, {{3, "Wi-Fi"}}, {"commit Wi-Fi 3", "key 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one bench, so the events of the previous row have to go first.
    stats.events.clear();
    script.push(replyJson(c.consumed, c.commits, std::nullopt).c_str());
    press(c.code, c.characters, c.flags);
    EXPECT_THAT(stats.events, ElementsAreArray(c.events));
  }
}

TEST_F(TypingStatsFeedTest, SpaceOverAComposition) {
  script.push(replyJson(true, {}, rawView("きょう")).c_str());
  press(40, u"k");
  script.push(replyJson(true, {}, rawView("今日")).c_str());
  // Drops the event of the "k" press, so that only the space is compared.
  stats.events.clear();
  press(49, u" ");
  EXPECT_THAT(stats.events, ElementsAreArray({"key 2"}));
  // Space with nothing composed is a plain key; the recorder itself ignores the blank.
  script.push(replyJson(true, {{0, "今日"}}, std::nullopt).c_str());
  // This reply commits the text and carries no view, which ends the composition; the next space is
  // therefore plain instead of a conversion.
  press(36, u"\r");
  script.push(replyJson(false, {}, std::nullopt).c_str());
  stats.events.clear();
  press(49, u" ");
  EXPECT_THAT(stats.events, ElementsAreArray({"key 0", "char 32 com.example.editor"}));
}

TEST_F(TypingStatsFeedTest, TheModeKeysForgetTheLastScriptOnlyWhileRecording) {
  press(104, u"");
  press(102, u"");
  EXPECT_THAT(stats.events, ElementsAreArray({"reset", "reset"}));
  // From here on neither a mode key nor a key with a commit may leave an event.
  stats.enabled = false;
  stats.events.clear();
  press(104, u"");
  script.push(replyJson(false, {{0, "a"}}, std::nullopt).c_str());
  press(0, u"a");
  EXPECT_THAT(stats.events, IsEmpty());
}

TEST_F(TypingStatsFeedTest, NothingFromADisabledOrPasswordClient) {
  // The pattern covers the bench's client, com.example.editor.
  writeConfig(R"({"AppProfiles": {"com.example.*": "disabled"}})");
  for (uint16_t code : {0, 104, 102, 51}) press(code, u"a");
  EXPECT_THAT(stats.events, IsEmpty());
  // Lifts the profile again, so the silence that follows can only come from secure input.
  writeConfig(R"({})");
  secure.setEnabled(true);
  for (uint16_t code : {0, 104, 102, 51}) press(code, u"a");
  EXPECT_THAT(stats.events, IsEmpty());
}

}  // namespace
}  // namespace norvanta
