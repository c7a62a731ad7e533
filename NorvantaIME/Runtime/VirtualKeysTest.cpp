/*
 * Checks both ways windowsVirtualKey finds a code: the key-code table, then the first character
 * without modifiers.
 */
#include "NorvantaIME/Runtime/VirtualKeys.h"

#include <gtest/gtest.h>

namespace norvanta {
namespace {

using platform::KeyEvent;

// Gives the event the same string with and without modifiers; tests where the two differ build the
// event themselves.
std::optional<int> vk(uint16_t keyCode, std::u16string chars, uint32_t flags = 0) {
  return windowsVirtualKey(KeyEvent{keyCode, chars, chars, flags});
}

TEST(VirtualKeysTest, ByKeyCodeWhateverTheCharacters) {
  const std::pair<uint16_t, int> table[] = {{36, 13}, {76, 13},  {48, 9},   {49, 32},  {51, 8},   {53, 27},
                                            {97, 117}, {98, 118}, {100, 119}, {101, 120}, {109, 121}, {115, 36},
                                            {116, 33}, {117, 46}, {119, 35},  {121, 34},  {123, 37},  {124, 39},
                                            {125, 40}, {126, 38}};
  for (const auto& [code, expected] : table) {
    // By character alone U+F700 would give 7 and an empty string nothing, so a match shows that
    // the key code decided.
    EXPECT_EQ(vk(code, u"\uF700"), expected) << code;
    EXPECT_EQ(vk(code, u""), expected) << code;
  }
}

TEST(VirtualKeysTest, ByTheFirstLowerCasedCharacter) {
  struct Case {
    uint16_t keyCode;
    std::u16string chars;
    std::optional<int> expected;
  };
  // None of these key codes is in the key-code table, so the characters decide. "ab" gives 65 from
  // its first letter, and Escape's control character under key 71 gives nothing.
  const Case cases[] = {
      {0, u"a", 65},       {0, u"A", 65},        {6, u"z", 90},      {43, u",", 188},    {27, u"-", 189},
      {47, u".", 190},     {44, u"/", 191},      {29, u"0", 48},     {25, u"9", 57},     {33, u"[", 219},
      {30, u"]", 221},     {87, u"5", 53},       {69, u"+", 7},      {41, u";", 7},      {39, u"'", 7},
      {24, u"=", 7},       {50, u"`", 7},        {42, u"\\", 7},     {122, u"\uF704", 7}, {0, u"é", 7},
      {0, u"Ä", 7},        {0, u"ab", 65},       {0, u"", std::nullopt}, {71, u"\x1B", std::nullopt},
      {0, u"\x7F", 7},     {0, u"😀", 7},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(vk(c.keyCode, c.chars), c.expected) << c.keyCode;
  }
  // Shift+A: the characters with modifiers differ, the ones without decide.
  EXPECT_EQ(windowsVirtualKey(KeyEvent{0, u"A", u"a", platform::kShiftFlag}), 65);
  // With no characters left after ignoring modifiers there is no code, even though the other
  // string holds "A".
  EXPECT_EQ(windowsVirtualKey(KeyEvent{0, u"A", u"", platform::kShiftFlag}), std::nullopt);
}

}  // namespace
}  // namespace norvanta
