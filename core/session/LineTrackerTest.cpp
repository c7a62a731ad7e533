/*
 * Drives the tracker through its public calls and compares the mirrored text, where an absent
 * value means the mirror is unknown. A new tracker starts unknown, so a reported text or a new
 * line has to come before edits can show.
 */
#include "core/session/LineTracker.h"

#include <gtest/gtest.h>

#include "core/session/VirtualKeys.h"

namespace vastrel {
namespace {

namespace vk = VirtualKeys;

TEST(LineTrackerTest, UnknownUntilANewLineOrAReportedText) {
  LineTracker t;
  EXPECT_FALSE(t.IsKnown());
  t.Append(u"abc");
  EXPECT_EQ(t.Text(), std::nullopt);
  t.Backspace();
  EXPECT_EQ(t.Text(), std::nullopt);
  t.NewLine();
  EXPECT_EQ(t.Text(), u"");
  t.Append(u"a\rb");
  EXPECT_EQ(t.Text(), u"a\nb");
}

TEST(LineTrackerTest, BackspacePastTheStartForgetsTheText) {
  LineTracker t;
  t.SetFromText(u"x");
  t.Backspace();
  EXPECT_EQ(t.Text(), u"");
  t.Backspace();
  EXPECT_EQ(t.Text(), std::nullopt);
  t.NewLine();
  EXPECT_EQ(t.Text(), u"");
}

TEST(LineTrackerTest, SetFromTextNormalisesLineEndsAndKeepsTheLast4000Units) {
  LineTracker t;
  t.SetFromText(u"a\r\nb\rc\n\rd");
  EXPECT_EQ(t.Text(), u"a\nb\nc\n\nd");
  // One unit over the limit: F has to go and S becomes the first.
  std::u16string longText(4001, u'x');
  longText[0] = u'F';
  longText[1] = u'S';
  t.SetFromText(longText);
  EXPECT_EQ(t.Text()->size(), 4000u);
  EXPECT_EQ(t.Text()->front(), u'S');
  // The mirror is full, so two units leave the front for the two added.
  t.Append(u"yz");
  EXPECT_EQ(t.Text()->size(), 4000u);
  EXPECT_EQ(t.Text()->substr(3998), u"yz");
  t.Invalidate();
  EXPECT_FALSE(t.IsKnown());
}

TEST(LineTrackerTest, KeysThatMoveTheCaretInvalidate) {
  for (int key : {vk::PageUp, vk::PageDown, vk::End, vk::Home, vk::Left, vk::Up, vk::Right, vk::Down, vk::Delete}) {
    // A fresh tracker for each key, since the previous one is already unknown.
    LineTracker t;
    t.SetFromText(u"code");
    t.OnKey(key, std::nullopt, false);
    EXPECT_FALSE(t.IsKnown()) << key;
  }
  LineTracker t;
  t.SetFromText(u"code");
  t.OnKey(vk::A, u'a', true);  // any key with Control, Option or Command
  EXPECT_FALSE(t.IsKnown());
}

TEST(LineTrackerTest, TypingKeysEditTheMirror) {
  LineTracker t;
  t.SetFromText(u"ab");
  t.OnKey(vk::Space, u' ', false);
  t.OnKey(vk::A, u'x', false);
  // Back takes away the x, so the space is what stands before the line feed.
  t.OnKey(vk::Back, u'\b', false);
  t.OnKey(vk::Return, u'\r', false);
  t.OnKey(vk::Oem2, u'/', false);
  t.OnKey(vk::Escape, u'\x1b', false);  // control characters are not text
  t.OnKey(vk::Shift, std::nullopt, false);
  EXPECT_EQ(t.Text(), u"ab \n/");
  // Return on an unknown mirror starts a fresh line we can trust.
  t.Invalidate();
  t.OnKey(vk::Return, u'\r', false);
  EXPECT_EQ(t.Text(), u"");
}

TEST(LineTrackerTest, AppliedEditsDeleteThenInsert) {
  LineTracker t;
  t.SetFromText(u"ka");
  t.ApplyEdit(2, u"か");
  EXPECT_EQ(t.Text(), u"か");
  // The first deletion empties the mirror, the second makes it unknown, and x is not inserted.
  t.ApplyEdit(3, u"x");  // deleting more than we know
  EXPECT_EQ(t.Text(), std::nullopt);
}

}  // namespace
}  // namespace vastrel
