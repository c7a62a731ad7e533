// The Windows-numbered virtual-key codes the core names, and the key classes it tests.
#pragma once

#include <cstdint>

namespace vastrel::VirtualKeys {

inline constexpr int32_t Back = 8;
inline constexpr int32_t Tab = 9;
inline constexpr int32_t Return = 13;
inline constexpr int32_t Shift = 16;
inline constexpr int32_t Control = 17;
inline constexpr int32_t Menu = 18;
inline constexpr int32_t Kana = 21;
inline constexpr int32_t ImeOn = 22;
inline constexpr int32_t Kanji = 25;
inline constexpr int32_t ImeOff = 26;
inline constexpr int32_t Escape = 27;
inline constexpr int32_t Convert = 28;
inline constexpr int32_t NonConvert = 29;
inline constexpr int32_t Space = 32;
inline constexpr int32_t PageUp = 33;
inline constexpr int32_t PageDown = 34;
inline constexpr int32_t End = 35;
inline constexpr int32_t Home = 36;
inline constexpr int32_t Left = 37;
inline constexpr int32_t Up = 38;
inline constexpr int32_t Right = 39;
inline constexpr int32_t Down = 40;
inline constexpr int32_t Delete = 46;
// Letter codes equal the ASCII capitals, so A and Z alone bound the range that IsLetter tests.
inline constexpr int32_t A = 65;
inline constexpr int32_t Z = 90;
inline constexpr int32_t LWin = 91;
inline constexpr int32_t RWin = 92;
inline constexpr int32_t F6 = 117;
inline constexpr int32_t F7 = 118;
inline constexpr int32_t F8 = 119;
inline constexpr int32_t F9 = 120;
inline constexpr int32_t F10 = 121;
// The left and right codes of Shift, Control and Menu must stay one unbroken run, 160 to 165,
// because IsModifier tests them as a range.
inline constexpr int32_t LShift = 160;
inline constexpr int32_t RShift = 161;
inline constexpr int32_t LControl = 162;
inline constexpr int32_t RControl = 163;
inline constexpr int32_t LMenu = 164;
inline constexpr int32_t RMenu = 165;
inline constexpr int32_t OemComma = 188;
inline constexpr int32_t OemMinus = 189;
inline constexpr int32_t OemPeriod = 190;
inline constexpr int32_t Oem2 = 191;
inline constexpr int32_t Oem4 = 219;
inline constexpr int32_t Oem6 = 221;
inline constexpr int32_t OemAttn = 240;
inline constexpr int32_t OemFinish = 241;
inline constexpr int32_t OemCopy = 242;
inline constexpr int32_t OemAuto = 243;
inline constexpr int32_t OemEnlw = 244;

// Both ends count. ToLetter does not check its argument, so test the code here first: 65 passes
// and becomes 97, 'a', while 91 is LWin and fails.
constexpr bool IsLetter(int32_t vk) { return vk >= A && vk <= Z; }
// The lower-case letter of a letter code.
constexpr char16_t ToLetter(int32_t vk) { return static_cast<char16_t>(vk + 32); }
// All three codes also pass IsImeToggle, so a caller that treats them differently has to ask here
// first.
constexpr bool IsHankakuZenkaku(int32_t vk) { return vk == Kanji || vk == OemAuto || vk == OemEnlw; }
// The first range, 16 to 18, holds the codes that name no side; the last holds the sided ones.
constexpr bool IsModifier(int32_t vk) {
  return (vk >= Shift && vk <= Menu) || vk == LWin || vk == RWin || (vk >= LShift && vk <= RMenu);
}
// Back and the arrow keys do not count as boundaries.
constexpr bool IsSessionBoundary(int32_t vk) { return vk == Tab || vk == Return || vk == Escape || vk == Space; }
// OemFinish is left out on purpose: it is not an input-method switch.
constexpr bool IsImeToggle(int32_t vk) {
  // Listed one by one because a range would let in other keys: Escape, 27, lies between ImeOff and
  // Convert, and OemFinish, 241, between OemAttn and OemCopy.
  switch (vk) {
    case Kana: case ImeOn: case Kanji: case ImeOff: case Convert: case NonConvert:
    case OemAttn: case OemCopy: case OemAuto: case OemEnlw:
      return true;
    default:
      return false;
  }
}

}  // namespace vastrel::VirtualKeys
