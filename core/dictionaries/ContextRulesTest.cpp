/*
 * Tests choosing a written form for a reading by the cue words found in the surrounding text.
 * Rules come in through Load, which joins a packaged list with an optional user folder, or through
 * AddText on an empty object; Choose then answers from them. The fixture list yields seven rules,
 * so the counts expected here must change along with it.
 */
#include "core/dictionaries/ContextRules.h"

#include <gtest/gtest.h>

#include "core/dictionaries/DictionaryTestSupport.h"

namespace vastrel {
namespace {

using vastrel::testing::FixturePackaged;
using vastrel::testing::LogCapture;
using vastrel::testing::TempDir;

struct ChooseCase {
  const char* name;
  std::u16string reading;
  std::u16string surrounding;
  std::optional<std::u16string> expected;
};

TEST(ContextRulesTest, ChooseByCues) {
  const auto rules = ContextRules::Load(std::nullopt, FixturePackaged());
  const ChooseCase cases[] = {
      {"two cues", u"あつい", u"今日は夏", u"暑い"},
      {"tie goes to the earlier rule", u"あつい", u"今日のお茶", u"暑い"},
      {"higher score wins", u"あつい", u"今日のお茶とお湯", u"熱い"},
      {"a cue counts once however often it occurs", u"あつい", u"本本本と夏", u"暑い"},
      {"rest is appended whatever it is", u"あついね", u"夏", u"暑いね"},
      {"longest listed prefix decides alone", u"いけない", u"学校", std::nullopt},
      {"shorter listed prefix used when longer is not listed", u"いけで", u"公園", u"池で"},
      {"comma cue", u"あと", u"、", u"あと"},
      {"empty surrounding", u"あつい", u"", std::nullopt},
      {"empty reading", u"", u"夏", std::nullopt},
      {"no listed prefix", u"さむい", u"夏", std::nullopt},
      {"no cue present", u"あつい", u"雨", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rules.Choose(c.reading, c.surrounding), c.expected);
  }
  EXPECT_EQ(rules.Count(), 7);
}

TEST(ContextRulesTest, LineRules) {
  ContextRules rules;
  // Only the last two lines become rules. For "夏 以下", 夏期 scores 1 through 夏 and 下記 scores 2
  // because 以下 is listed twice, so the later rule wins.
  rules.AddText(
      u"かき 柿 ： 秋\n"             // full-width colon is no separator
      u"かき 柿 実 : 秋\n"           // three words before the colon
      u"かき 牡蠣 :   \n"            // nothing after the colon
      u"かき 夏期 : 夏 #休み 冬\n"   // comment cut
      u"かき 下記 : 以下 以下\r\n");  // a cue listed twice counts twice
  EXPECT_EQ(rules.Count(), 2);
  EXPECT_EQ(rules.Choose(u"かき", u"秋"), std::nullopt);
  EXPECT_EQ(rules.Choose(u"かき", u"休み"), std::nullopt);
  EXPECT_EQ(rules.Choose(u"かき", u"夏 以下"), u"下記");
}

TEST(ContextRulesTest, SameCandidateMayHaveSeveralRules) {
  ContextRules rules;
  rules.AddText(u"はし 箸 : ご飯\nはし 橋 : 川\nはし 箸 : 川 渡\n");
  // The first rule scores 0, 橋 scores 1 through 川, and the third rule scores 2 through 川 and 渡.
  EXPECT_EQ(rules.Choose(u"はし", u"川を渡る"), u"箸");
  EXPECT_EQ(rules.Count(), 3);
}

TEST(ContextRulesTest, UserRulesFollowPackagedOnesAndWinOnlyWithAHigherScore) {
  TempDir user;
  user.Write("contexts.txt", "\xEF\xBB\xBFあつい 篤い : 今日 情\nあつい アツい : 夏 今日 天気 猛暑\n");
  const auto rules = ContextRules::Load(user.path(), FixturePackaged());
  // Both user rules score 1 here through 今日, which is not enough to displace the packaged rule.
  EXPECT_EQ(rules.Choose(u"あつい", u"今日"), u"暑い");
  EXPECT_EQ(rules.Choose(u"あつい", u"今日の天気は夏"), u"暑い");  // equal score: the packaged rule
  // 猛暑 lifts the アツい rule from three matched cues to four, which breaks the tie of the line above.
  EXPECT_EQ(rules.Choose(u"あつい", u"今日の天気は夏で猛暑"), u"アツい");
}

TEST(ContextRulesTest, UnreadableUserFileKeepsPackagedRules) {
  TempDir user;
  // A folder under the list's name gives a path that exists but cannot be read as a file.
  std::filesystem::create_directories(user / "contexts.txt");
  LogCapture log;
  const auto rules = ContextRules::Load(user.path(), FixturePackaged());
  EXPECT_EQ(rules.Count(), 7);
  auto warnings = log.Warnings();
  ASSERT_EQ(warnings.size(), 1u);
  // Searching backwards from position 0 tries only the start, so a result of 0 means the message
  // begins with this prefix.
  EXPECT_EQ(warnings[0].rfind("ユーザーの文脈辞書を読めませんでした: ", 0), 0u);
}

TEST(ContextRulesTest, MissingPackagedListFails) {
  TempDir empty;
  EXPECT_THROW(ContextRules::Load(std::nullopt, FixturePackaged(empty.path())), std::logic_error);
}

}  // namespace
}  // namespace vastrel
