/*
 * Translates between IBus's terms and the controller's through functions that keep no state; just
 * CandidatePages remembers anything, a count and a cursor. A key goes through keyEventFrom, which
 * rejects releases, converts the modifiers, then tries the two Japanese keys, the special-key
 * table and the printable key caps in that order. Marked text goes through preeditAttributes,
 * which relies on characterOffset because its ranges count UTF-16 units while IBus counts code
 * points. The paging methods derive the shown page from the cursor, so there is no separate page
 * number to keep in step.
 */
#include "platform/IBusMapping.h"

#include <algorithm>
#include <array>

#include "platform/KeyCaps.h"

namespace platform::ibus {

namespace {

// Keys that type no printable character: keysym, key code, the character the framework gives
// them, and whether they count as function keys.
struct SpecialKey {
  uint32_t keyval;
  uint16_t code;
  // Goes into the event both as the typed text and as the text ignoring modifiers.
  char16_t character;
  bool function;
};
// The size must match the rows: a missing row would leave a zero-filled entry that matches keysym
// 0. The two Tab keysyms share one key code, so Shift+Tab differs from Tab by its shift flag
// alone.
constexpr std::array<SpecialKey, 28> kSpecialKeys = {{
    {0xff0d, kReturnKeyCode, u'\r', false},   // Return
    {0xff8d, 76, 0x03, false},                // KP_Enter
    {0xff09, kTabKeyCode, u'\t', false},      // Tab
    {0xfe20, kTabKeyCode, u'\t', false},      // ISO_Left_Tab (Shift+Tab)
    {0xff08, kDeleteKeyCode, 0x7f, false},    // BackSpace
    {0xff1b, kEscapeKeyCode, 0x1b, false},    // Escape
    {0xffff, 117, 0xF728, true},              // Delete
    {0xff51, 123, 0xF702, true},              // Left
    {0xff52, 126, 0xF700, true},              // Up
    {0xff53, 124, 0xF703, true},              // Right
    {0xff54, 125, 0xF701, true},              // Down
    {0xff50, 115, 0xF729, true},              // Home
    {0xff57, 119, 0xF72B, true},              // End
    {0xff55, 116, 0xF72C, true},              // Page_Up
    {0xff56, 121, 0xF72D, true},              // Page_Down
    {0xffbe, 122, 0xF704, true},              // F1 ...
    {0xffbf, 120, 0xF705, true},
    {0xffc0, 99, 0xF706, true},
    {0xffc1, 118, 0xF707, true},
    {0xffc2, 96, 0xF708, true},
    {0xffc3, 97, 0xF709, true},
    {0xffc4, 98, 0xF70A, true},
    {0xffc5, 100, 0xF70B, true},
    {0xffc6, 101, 0xF70C, true},
    {0xffc7, 109, 0xF70D, true},
    {0xffc8, 103, 0xF70E, true},
    {0xffc9, 111, 0xF70F, true},              // ... F12
    {0x0020, kSpaceKeyCode, u' ', false},     // space
}};

// The Japanese keyboard's かな and 英数 keys.
constexpr uint32_t kHiraganaKatakanaKeysym = 0xff27;
constexpr uint32_t kEisuToggleKeysym = 0xff30;

// Three state bits lead to the command flag, so a state carrying both Super and Mod4 still gives
// it once. Bits not listed here are dropped.
uint32_t modifierFlags(uint32_t state) {
  uint32_t flags = 0;
  if (state & kShiftMask) flags |= kShiftFlag;
  if (state & kLockMask) flags |= kCapsLockFlag;
  if (state & kControlMask) flags |= kControlFlag;
  if (state & kMod1Mask) flags |= kOptionFlag;
  if (state & (kSuperMask | kMod4Mask | kMetaMask)) flags |= kCommandFlag;
  return flags;
}

}  // namespace

std::optional<KeyEvent> keyEventFrom(uint32_t keyval, uint32_t state) {
  if (state & kReleaseMask) return std::nullopt;
  const uint32_t flags = modifierFlags(state);
  // Handled ahead of the table because these keys carry empty text, while a table row yields
  // exactly one character.
  if (keyval == kHiraganaKatakanaKeysym) return KeyEvent{kKanaKeyCode, u"", u"", flags};
  if (keyval == kEisuToggleKeysym) return KeyEvent{kEisuKeyCode, u"", u"", flags};
  for (const SpecialKey& key : kSpecialKeys) {
    if (key.keyval != keyval) continue;
    const std::u16string text(1, key.character);
    return KeyEvent{key.code, text, text, flags | (key.function ? kFunctionFlag : 0u)};
  }
  // Printable ASCII keysyms are the characters themselves; the key is found by what it types.
  if (keyval > 0x20 && keyval < 0x7f) {
    const char c = static_cast<char>(keyval);
    // Matching either face of a key finds it without consulting Shift: 'K' gives characters "K"
    // but "k" ignoring modifiers. Control does not alter the text, so Control+; still reports ";".
    for (const KeyCap& cap : kKeyCaps) {
      if (c != cap.plain && c != cap.shifted) continue;
      return KeyEvent{cap.code, std::u16string(1, static_cast<char16_t>(c)),
                      std::u16string(1, static_cast<char16_t>(cap.plain)), flags};
    }
  }
  return std::nullopt;
}

uint32_t characterOffset(std::u16string_view text, int64_t units) {
  // Negative counts must be caught before the cast, which would turn them into huge sizes.
  const size_t end = units < 0 ? 0 : std::min(text.size(), static_cast<size_t>(units));
  uint32_t characters = 0;
  for (size_t i = 0; i < end; ++i) {
    // A trailing surrogate completes the character its leading one began.
    if (text[i] < 0xDC00 || text[i] > 0xDFFF) ++characters;
  }
  return characters;
}

int64_t unitOffset(std::u16string_view text, int64_t characters) {
  int64_t seen = 0;
  size_t i = 0;
  while (i < text.size() && seen < characters) {
    // Both halves must be present to advance by two; a lone surrogate counts as one character of
    // one unit.
    const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                      text[i + 1] <= 0xDFFF;
    i += pair ? 2 : 1;
    ++seen;
  }
  return static_cast<int64_t>(i);
}

std::vector<PreeditAttribute> preeditAttributes(const MarkedText& text) {
  std::vector<PreeditAttribute> out;
  for (const auto& run : text.runs) {
    const auto style = run.attributes.find(MarkedText::kStyleAttribute);
    if (style == run.attributes.end() || !run.range.found() || run.range.length <= 0) continue;
    const uint32_t start = characterOffset(text.text, run.range.location);
    const uint32_t end = characterOffset(text.text, run.range.end());
    // Ranges beyond the text clip to the same offset at both ends and would give an empty
    // attribute.
    if (end <= start) continue;
    if (style->second == std::to_string(kSelectedConvertedTextStyle)) {
      out.push_back({PreeditAttribute::Kind::underline, kUnderlineDouble, start, end});
      out.push_back({PreeditAttribute::Kind::foreground, kSelectedForeground, start, end});
      out.push_back({PreeditAttribute::Kind::background, kSelectedBackground, start, end});
    } else {
      out.push_back({PreeditAttribute::Kind::underline, kUnderlineSingle, start, end});
    }
  }
  return out;
}

bool CandidatePages::pageDown() {
  const size_t next = pageStart() + pageSize_;
  if (next >= count_) return false;
  // With 20 candidates in pages of 9, cursor 13 moves to min(22, 19) = 19. The check above also
  // rejects an empty list, where count_ - 1 would wrap.
  cursor_ = std::min(cursor_ + pageSize_, count_ - 1);
  return true;
}

bool CandidatePages::pageUp() {
  if (pageStart() == 0) return false;
  // Cannot underflow: a page start above zero means the cursor is at least one page size in.
  cursor_ -= pageSize_;
  return true;
}

std::optional<size_t> CandidatePages::indexOfRow(size_t row) const {
  if (row >= pageLength()) return std::nullopt;
  return pageStart() + row;
}

std::optional<std::string> programNameFromClient(std::string_view client) {
  const size_t colon = client.find(':');
  // A colon with nothing after it counts as no name, so callers do not receive an empty string.
  if (colon == std::string_view::npos || colon + 1 >= client.size()) return std::nullopt;
  return std::string(client.substr(colon + 1));
}

bool isSecurePurpose(uint32_t purpose) {
  constexpr uint32_t kPasswordPurpose = 8;
  constexpr uint32_t kPinPurpose = 9;
  return purpose == kPasswordPurpose || purpose == kPinPurpose;
}

}  // namespace platform::ibus
