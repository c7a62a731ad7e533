/*
 * Drives the tracker as the session does, asking with PassesThrough and then reporting what
 * reached the client, and also by feeding it text and keys directly. The cases pin down the three
 * states of the boundary, true, false and unknown, and which events end an open word. Passing no
 * text before the caret makes the tracker answer from its own state alone.
 */
#include "core/session/SigilWord.h"

#include <gtest/gtest.h>

#include "core/session/VirtualKeys.h"

namespace vastrel {
namespace {

namespace vk = VirtualKeys;
using Before = std::optional<std::u16string_view>;

// Types a character the way the session does: ask, and when it passes, report it back.
bool Type(SigilWord& s, char16_t c, Before before) {
  const bool passes = s.PassesThrough(c, before);
  // The key code must not be the raw character: '$' is 36, which lies in the range of navigation
  // keys and would lose the word. Lower-case letters become their key code ('p', 112, gives 80)
  // and everything else passes 0.
  if (passes) s.OnKey(c >= u'a' && c <= u'z' ? c - 32 : 0, c);
  return passes;
}

TEST(SigilWordTest, SigilPassesOnlyAtAWordBoundary) {
  const struct {
    char16_t sigil;
    Before before;
    bool passes;
  } cases[] = {
      {u'$', u"", true},       {u'/', u"", true},     {u'@', u"", true},
      {u'$', u"a", false},     {u'@', u"a ", true},   {u'/', u"x\t", true},
      {u'@', u"名前　", true},  // the ideographic space is white space too
      {u'/', u"a/", false},    {u'a', u"", false},
  };
  for (const auto& c : cases) {
    SigilWord s;
    // PassesThrough opens no word by itself, so one call on a fresh tracker shows the boundary
    // rule alone.
    EXPECT_EQ(s.PassesThrough(c.sigil, c.before), c.passes)
        << static_cast<int>(c.sigil) << " after " << (c.before ? c.before->size() : 99);
  }
}

TEST(SigilWordTest, NameLettersPassUntilWhiteSpace) {
  for (char16_t sigil : {u'$', u'/', u'@'}) {
    SigilWord s;
    ASSERT_TRUE(s.PassesThrough(sigil, u""));
    s.Append(sigil);
    EXPECT_TRUE(s.IsActive());
    std::u16string before(1, sigil);
    for (char16_t c : std::u16string_view(u"HOME_dir-1.x")) {
      EXPECT_TRUE(s.PassesThrough(c, before)) << static_cast<int>(sigil) << " " << static_cast<int>(c);
      s.OnKey(0, c);
      before += c;
    }
    // The space itself goes to the composition; once it reached the client the word is over.
    EXPECT_FALSE(s.PassesThrough(u' ', before));
    s.OnKey(vk::Space, u' ');
    EXPECT_FALSE(s.IsActive());
    before += u' ';
    EXPECT_FALSE(s.PassesThrough(u'k', before));
    EXPECT_TRUE(s.PassesThrough(sigil, before));
  }
}

TEST(SigilWordTest, ClientTextEndingInANonNameCharacterEndsTheWord) {
  SigilWord s;
  ASSERT_TRUE(Type(s, u'$', u""));
  ASSERT_TRUE(Type(s, u'p', u"$"));
  // The mirrored word "$p" is still open here; the kana at the end of the client's text closes it
  // before 'a' is judged.
  EXPECT_FALSE(s.PassesThrough(u'a', u"$p\u3042"));
  EXPECT_FALSE(s.IsActive());
  // An absent text cannot end it.
  SigilWord t;
  t.Append(u"$p");
  EXPECT_TRUE(t.PassesThrough(u'a', std::nullopt));
}

TEST(SigilWordTest, BackspaceOverTheWordReturnsToABoundary) {
  SigilWord s;
  s.Append(u"@ab");
  // Three steps for "@ab": two letters, then the sigil, which leaves a known boundary.
  for (int i = 0; i < 3; ++i) s.OnKey(vk::Back, std::nullopt);
  EXPECT_FALSE(s.IsActive());
  EXPECT_TRUE(s.PassesThrough(u'@', std::nullopt));
}

TEST(SigilWordTest, BackspaceWithoutAWordMakesTheBoundaryUnknown) {
  SigilWord s;
  s.Backspace();
  EXPECT_FALSE(s.PassesThrough(u'@', std::nullopt));
  // The last unit of a given text replaces the unknown state, so "x" gives false and "x " gives
  // true.
  EXPECT_FALSE(s.PassesThrough(u'@', u"x"));
  EXPECT_TRUE(s.PassesThrough(u'@', u"x "));
  // No word was opened by the question above, so this makes the boundary unknown again and the
  // empty text can settle it.
  s.Backspace();
  EXPECT_TRUE(s.PassesThrough(u'@', u""));
}

TEST(SigilWordTest, KeysTheTrackerCannotFollowLoseTheWord) {
  for (int key : {vk::Tab, vk::PageUp, vk::PageDown, vk::End, vk::Home, vk::Left, vk::Up, vk::Right, vk::Down,
                  vk::Delete}) {
    SigilWord s;
    s.Append(u"$x");
    s.OnKey(key, std::nullopt);
    EXPECT_FALSE(s.IsActive()) << key;
    EXPECT_FALSE(s.PassesThrough(u'$', std::nullopt)) << key;  // unknown boundary
  }
}

TEST(SigilWordTest, KeysThatLeaveTheWordAlone) {
  for (int key : {vk::Escape, vk::Shift, vk::LControl, vk::RMenu, vk::LWin}) {
    SigilWord s;
    s.Append(u"$x");
    s.OnKey(key, std::nullopt);
    EXPECT_TRUE(s.IsActive()) << key;
  }
  SigilWord s;
  s.Append(u"$x");
  s.OnKey(vk::A, u'\x01');  // a control character is not text
  // Had the control character been taken as text, it would have ended the word and 'y' would be
  // refused.
  EXPECT_TRUE(s.PassesThrough(u'y', std::nullopt));
}

TEST(SigilWordTest, ReturnAndCommitsStartAfresh) {
  SigilWord s;
  s.Append(u"$x");
  s.OnKey(vk::Return, std::nullopt);
  EXPECT_FALSE(s.IsActive());
  EXPECT_TRUE(s.PassesThrough(u'/', std::nullopt));

  SigilWord t;
  t.Lose();
  t.Start();
  EXPECT_TRUE(t.PassesThrough(u'/', std::nullopt));
}

TEST(SigilWordTest, CommittedTextMovesTheBoundary) {
  SigilWord s;
  s.Append(u"日本語");
  // The last character left the boundary false, and with no client text nothing corrects it.
  EXPECT_FALSE(s.PassesThrough(u'$', std::nullopt));
  s.Append(u"\n");
  EXPECT_TRUE(s.PassesThrough(u'$', std::nullopt));
  s.Append(u"$HOME is");
  EXPECT_FALSE(s.IsActive());  // the space ended the word and " is" follows
  s.Append(u" ");
  EXPECT_TRUE(s.PassesThrough(u'@', std::nullopt));
}

TEST(SigilWordTest, FocusMovedResetsOnlyAnIdleBoundary) {
  SigilWord s;
  s.Lose();
  // With no word open, a focus change turns even an unknown boundary into a true one.
  s.FocusMoved();
  EXPECT_TRUE(s.PassesThrough(u'$', std::nullopt));
  SigilWord t;
  t.Append(u"$a");
  t.FocusMoved();
  EXPECT_TRUE(t.IsActive());
}

}  // namespace
}  // namespace vastrel
