// What the IBus engine translates, kept free of the IBus library so it can be tested alone:
// X keysyms and modifier states into the controller's key events, marked-text clause styles into
// preedit attributes, and the candidate list into the pages of a lookup table.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/InputMethodClient.h"
#include "platform/KeyEvent.h"

namespace platform::ibus {

// IBus's modifier state bits (the X ones, plus IBus's own Super and release bits).
enum StateBit : uint32_t {
  kShiftMask = 1u << 0,
  kLockMask = 1u << 1,
  kControlMask = 1u << 2,
  kMod1Mask = 1u << 3,  // Alt
  kMod4Mask = 1u << 6,  // Super on most keymaps
  kSuperMask = 1u << 26,
  kMetaMask = 1u << 28,
  kReleaseMask = 1u << 30,
};

// The key-down event the controller gets for a key IBus hands over; nothing for a key release,
// a lone modifier, or a key with no counterpart here (those go to the application untouched).
std::optional<KeyEvent> keyEventFrom(uint32_t keyval, uint32_t state);

// One preedit attribute in IBus's terms; positions count characters (code points), not UTF-16.
struct PreeditAttribute {
  enum class Kind { underline, foreground, background };
  Kind kind = Kind::underline;
  uint32_t value = 0;
  uint32_t start = 0;
  uint32_t end = 0;
  bool operator==(const PreeditAttribute&) const = default;
};

// IBus's underline values.
inline constexpr uint32_t kUnderlineSingle = 1;
inline constexpr uint32_t kUnderlineDouble = 2;
// The clause being edited is drawn in the selection colours.
inline constexpr uint32_t kSelectedForeground = 0xffffff;
inline constexpr uint32_t kSelectedBackground = 0x3465a4;

// Every clause is underlined; the selected one also gets a double underline and the selection
// colours, so it stands out as the clause that conversion keys act on.
std::vector<PreeditAttribute> preeditAttributes(const MarkedText& text);

// The number of code points in the first `units` UTF-16 units of `text` (clipped to its length).
uint32_t characterOffset(std::u16string_view text, int64_t units);
// The UTF-16 length of the first `characters` code points of `text`.
int64_t unitOffset(std::u16string_view text, int64_t characters);

// The lookup table's pages over the candidate list: which page shows the highlighted row, and
// where the highlight goes when the user pages or clicks a row of the shown page.
class CandidatePages {
 public:
  explicit CandidatePages(size_t pageSize) : pageSize_(pageSize == 0 ? 1 : pageSize) {}

  void reset(size_t count) {
    count_ = count;
    cursor_ = 0;
  }
  size_t count() const { return count_; }
  size_t pageSize() const { return pageSize_; }
  size_t cursor() const { return cursor_; }
  void setCursor(size_t index) {
    if (index < count_) cursor_ = index;
  }
  size_t pageStart() const { return cursor_ - cursor_ % pageSize_; }
  // Rows on the shown page.
  size_t pageLength() const { return count_ == 0 ? 0 : std::min(pageSize_, count_ - pageStart()); }
  // To the same row of the next page (the last candidate when that page is shorter); false on
  // the last page, where nothing moves.
  bool pageDown();
  bool pageUp();
  // The candidate's index for a row of the shown page; nothing for a row beyond it.
  std::optional<size_t> indexOfRow(size_t row) const;

 private:
  size_t pageSize_;
  size_t count_ = 0;
  size_t cursor_ = 0;
};

// The client's program name from IBus's client description ("gtk3-im:gedit" gives "gedit");
// nothing for clients that do not say (X input method, the desktop).
std::optional<std::string> programNameFromClient(std::string_view client);

// Whether IBus's input purpose marks a field whose text must not be looked at (password, PIN).
bool isSecurePurpose(uint32_t purpose);

}  // namespace platform::ibus
