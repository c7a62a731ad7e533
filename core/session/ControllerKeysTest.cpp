/*
 * Checks how virtual keys sort into Shift, Control and shortcut modifiers, which characters start
 * a literal, and which editing key a Control letter gives. Keys and characters that must stay out
 * are tested beside those that belong.
 */
#include "core/session/ControllerKeys.h"

#include <gtest/gtest.h>

namespace vastrel {
namespace {

namespace vk = VirtualKeys;
namespace K = ControllerKeys;

TEST(ControllerKeysTest, ModifierClasses) {
  for (int key : {vk::Shift, vk::LShift, vk::RShift}) {
    EXPECT_TRUE(K::IsShift(key));
    EXPECT_FALSE(K::IsCommandModifier(key));
  }
  for (int key : {vk::Control, vk::LControl, vk::RControl}) {
    EXPECT_TRUE(K::IsControl(key));
    EXPECT_TRUE(K::IsCommandModifier(key));
  }
  for (int key : {vk::Menu, vk::LMenu, vk::RMenu, vk::LWin, vk::RWin}) EXPECT_TRUE(K::IsCommandModifier(key));
  EXPECT_FALSE(K::IsCommandModifier(vk::A));
  EXPECT_FALSE(K::IsControl(vk::Shift));
}

TEST(ControllerKeysTest, SymbolStarts) {
  // These are the 42 printable ASCII characters that are neither letters nor the space.
  for (char16_t c : std::u16string_view(u"0123456789!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~")) EXPECT_TRUE(K::StartsWithSymbol(c)) << int{c};
  // Space and 0x7F sit just outside the accepted range.
  for (char16_t c : std::u16string_view(u"azAZ \x7F\u3042\uFF01")) EXPECT_FALSE(K::StartsWithSymbol(c)) << int{c};
}

TEST(ControllerKeysTest, ControlShortcuts) {
  EXPECT_EQ(K::ControlShortcut('H'), vk::Back);
  EXPECT_EQ(K::ControlShortcut('I'), vk::F7);
  EXPECT_EQ(K::ControlShortcut('O'), vk::F10);
  EXPECT_EQ(K::ControlShortcut('P'), vk::F9);
  EXPECT_EQ(K::ControlShortcut('U'), vk::F6);
  // The switch matches upper-case codes, so 'h' gives nothing although 'H' does.
  for (int key : {int{'A'}, int{'C'}, int{'V'}, int{'h'}, vk::Back}) EXPECT_EQ(K::ControlShortcut(key), std::nullopt) << key;
}

}  // namespace
}  // namespace vastrel
