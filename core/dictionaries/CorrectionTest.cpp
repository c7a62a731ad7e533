/*
 * Checks how a correction is classified, compared and rendered, and how the log bounds, orders and
 * shares its entries. Make builds the corrections, so a test names just the fields it cares about.
 */
#include "core/dictionaries/Correction.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/dictionaries/CorrectionLog.h"

namespace vastrel {
namespace {

// Time stays at the clock's epoch, so two corrections made from equal texts compare equal.
Correction Make(std::u16string shown, std::u16string corrected, std::u16string before = u"") {
  return Correction{u"typed", std::move(shown), std::move(corrected), u"Enter (確定)", std::move(before), {}};
}

TEST(CorrectionTest, Kind) {
  const std::tuple<std::u16string, std::u16string, std::u16string> cases[] = {
      {u"にほんgo", u"日本語", u"日本語のつもりが英字になった (にほんgo)"},
      {u"みいてぃんg", u"meeting", u"そのほか"},
      {u"みいてぃん", u"meeting", u"英語のつもりがかなになった (みいてぃんg)"},
      {u"みいてぃん", u"ｍｅｅｔｉｎｇ", u"そのほか"},  // full-width letters are not ASCII letters
      {u"日本", u"二本", u"そのほか"},
  };
  for (const auto& [shown, corrected, kind] : cases) EXPECT_EQ(Make(shown, corrected).Kind(), kind);
}

TEST(CorrectionTest, ReportTextHasSixLinesWithoutTheTime) {
  EXPECT_EQ(Make(u"にほんgo", u"日本語").ToReportText(),
            u"種類: 日本語のつもりが英字になった (にほんgo)\n打ったもの (キーをそのまま): typed\n出たもの: にほんgo\n"
            u"期待した結果: 日本語\n最後に押したキー: Enter (確定)\n前後の文: ");
}

TEST(CorrectionTest, ValueEqualityAndTextForm) {
  EXPECT_EQ(Make(u"a", u"b"), Make(u"a", u"b"));
  EXPECT_NE(Make(u"a", u"b"), Make(u"a", u"b", u"x"));
  // The printed time depends on the local time zone, so the text is checked only before and after
  // it.
  auto text = Make(u"a", u"b").ToString();
  EXPECT_EQ(text.rfind("Correction { Typed = typed, Shown = a, Corrected = b, LastKey = Enter (確定), Before = , Time = ", 0), 0u)
      << text;
  EXPECT_NE(text.find(", Kind = そのほか }"), std::string::npos);
}

TEST(CorrectionLogTest, KeepsTheLastTwentyNewestFirst) {
  CorrectionLog log;
  // Before serves as a serial number: u'@' + 1 is A and u'@' + 21 is U, so the ends of the list
  // show which entries survived.
  for (int i = 1; i <= 21; ++i) log.Add(Make(u"s", u"c", std::u16string(1, static_cast<char16_t>(u'@' + i))));
  EXPECT_EQ(log.Count(), 20);
  auto recent = log.Recent();
  ASSERT_EQ(recent.size(), 20u);
  EXPECT_EQ(recent.front().Before, u"U");  // the 21st
  EXPECT_EQ(recent.back().Before, u"B");   // the 2nd; the 1st is gone
  log.Clear();
  EXPECT_EQ(log.Count(), 0);
  EXPECT_EQ(recent.size(), 20u);  // a copy
}

TEST(CorrectionLogTest, FilledFromOneThreadReadFromAnother) {
  CorrectionLog log;
  std::thread writer([&] {
    for (int i = 0; i < 2000; ++i) log.Add(Make(u"s", u"c"));
  });
  // Add briefly holds 21 entries before it drops the oldest; the shared lock must keep a reader
  // from seeing that state.
  for (int i = 0; i < 2000; ++i) EXPECT_LE(log.Recent().size(), CorrectionLog::MaxEntries);
  // Joining first makes the final count exact, since all 2000 additions are then done.
  writer.join();
  EXPECT_EQ(log.Count(), 20);
}

}  // namespace
}  // namespace vastrel
