#include "core/session/KeyEvent.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "core/session/CapturedInput.h"
#include "core/session/VirtualKeys.h"

namespace vastrel {
namespace {

namespace vk = VirtualKeys;

TEST(KeyEventTest, Classifiers) {
  struct Case {
    int vk;
    bool letter, hankaku, modifier, boundary, toggle;
  };
  const Case cases[] = {
      {64, false, false, false, false, false},  {65, true, false, false, false, false},
      {90, true, false, false, false, false},   {91, false, false, true, false, false},
      {92, false, false, true, false, false},   {93, false, false, false, false, false},
      {15, false, false, false, false, false},  {16, false, false, true, false, false},
      {18, false, false, true, false, false},   {19, false, false, false, false, false},
      {159, false, false, false, false, false}, {160, false, false, true, false, false},
      {165, false, false, true, false, false},  {166, false, false, false, false, false},
      {9, false, false, false, true, false},    {13, false, false, false, true, false},
      {27, false, false, false, true, false},   {32, false, false, false, true, false},
      {8, false, false, false, false, false},   {21, false, false, false, false, true},
      {22, false, false, false, false, true},   {23, false, false, false, false, false},
      {25, false, true, false, false, true},    {26, false, false, false, false, true},
      {28, false, false, false, false, true},   {29, false, false, false, false, true},
      {240, false, false, false, false, true},  {241, false, false, false, false, false},
      {242, false, false, false, false, true},  {243, false, true, false, false, true},
      {244, false, true, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vk);
    EXPECT_EQ(vk::IsLetter(c.vk), c.letter);
    EXPECT_EQ(vk::IsHankakuZenkaku(c.vk), c.hankaku);
    EXPECT_EQ(vk::IsModifier(c.vk), c.modifier);
    EXPECT_EQ(vk::IsSessionBoundary(c.vk), c.boundary);
    EXPECT_EQ(vk::IsImeToggle(c.vk), c.toggle);
  }
  EXPECT_EQ(vk::ToLetter(65), u'a');
  EXPECT_EQ(vk::ToLetter(90), u'z');
  EXPECT_EQ(vk::F6, 117);
  EXPECT_EQ(vk::F10, 121);
}

TEST(KeyEventTest, TextForm) {
  EXPECT_EQ(KeyEvent(65, 'a', false, false, false, 0).ToString(), u"↓41");
  EXPECT_EQ(KeyEvent(13, 0, false, true, false, 0).ToString(), u"↑0D");
  EXPECT_EQ(KeyEvent(8, 0, false, false, false, 0).ToString(), u"↓08");
  EXPECT_EQ(KeyEvent(0x1A2, 0, false, false, false, 0).ToString(), u"↓1A2");
}

TEST(KeyEventTest, EqualityAndHashCoverEveryField) {
  const KeyEvent a(65, 'a', false, false, false, 100);
  EXPECT_TRUE(a.IsDown());
  EXPECT_EQ(a, KeyEvent(65, 'a', false, false, false, 100));
  EXPECT_NE(a, KeyEvent(65, 'a', false, false, false, 101));
  EXPECT_NE(a, KeyEvent(65, 'a', false, true, false, 100));
  EXPECT_NE(a, KeyEvent(65, 'a', false, false, true, 100));
  EXPECT_NE(a, KeyEvent(65, 'a', true, false, false, 100));
  EXPECT_NE(a, KeyEvent(65, 'b', false, false, false, 100));

  std::unordered_set<CapturedInput> set;
  set.insert({a, std::nullopt});
  set.insert({KeyEvent(65, 'a', false, false, false, 100), std::nullopt});
  set.insert({std::nullopt, MouseButtonEvent{0x201, 10, 20, 0}});
  set.insert({std::nullopt, MouseButtonEvent{0x201, 10, 20, 0}});
  set.insert({std::nullopt, MouseButtonEvent{0x201, 20, 10, 0}});
  EXPECT_EQ(set.size(), 3u);
}

}  // namespace
}  // namespace vastrel
