// The ANSI keyboard's macOS key codes by the character each key types without and with Shift:
// what every front end that starts from characters (a terminal, X keysyms) maps keys back to.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

struct KeyCap {
  uint16_t code;
  char plain;
  char shifted;
};
inline constexpr std::array<KeyCap, 47> kKeyCaps = {{
    {0, 'a', 'A'},   {1, 's', 'S'},   {2, 'd', 'D'},   {3, 'f', 'F'},   {4, 'h', 'H'},   {5, 'g', 'G'},
    {6, 'z', 'Z'},   {7, 'x', 'X'},   {8, 'c', 'C'},   {9, 'v', 'V'},   {11, 'b', 'B'},  {12, 'q', 'Q'},
    {13, 'w', 'W'},  {14, 'e', 'E'},  {15, 'r', 'R'},  {16, 'y', 'Y'},  {17, 't', 'T'},  {18, '1', '!'},
    {19, '2', '@'},  {20, '3', '#'},  {21, '4', '$'},  {22, '6', '^'},  {23, '5', '%'},  {24, '=', '+'},
    {25, '9', '('},  {26, '7', '&'},  {27, '-', '_'},  {28, '8', '*'},  {29, '0', ')'},  {30, ']', '}'},
    {31, 'o', 'O'},  {32, 'u', 'U'},  {33, '[', '{'},  {34, 'i', 'I'},  {35, 'p', 'P'},  {37, 'l', 'L'},
    {38, 'j', 'J'},  {39, '\'', '"'}, {40, 'k', 'K'},  {41, ';', ':'},  {42, '\\', '|'}, {43, ',', '<'},
    {44, '/', '?'},  {45, 'n', 'N'},  {46, 'm', 'M'},  {47, '.', '>'},  {50, '`', '~'},
}};

// Key codes of the keys that type no character of the table.
inline constexpr uint16_t kReturnKeyCode = 36;
inline constexpr uint16_t kTabKeyCode = 48;
inline constexpr uint16_t kSpaceKeyCode = 49;
inline constexpr uint16_t kDeleteKeyCode = 51;
inline constexpr uint16_t kEscapeKeyCode = 53;
inline constexpr uint16_t kEisuKeyCode = 102;
inline constexpr uint16_t kKanaKeyCode = 104;

}  // namespace platform
