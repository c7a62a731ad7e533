/*
 * Mirrors the text before the caret as keys and edits arrive, and gives it up when an event makes
 * it unknowable. The text and its known flag are guarded by one mutex. While the mirror is
 * unknown, appends and deletions do nothing until NewLine or SetFromText starts it afresh.
 */
#include "core/session/LineTracker.h"

#include "core/session/VirtualKeys.h"

namespace vastrel {

std::optional<std::u16string> LineTracker::Text() const {
  std::lock_guard lock(_gate);
  if (!_known) return std::nullopt;
  return _text;
}

bool LineTracker::IsKnown() const {
  std::lock_guard lock(_gate);
  return _known;
}

void LineTracker::Append(std::u16string_view text) {
  std::lock_guard lock(_gate);
  if (!_known) return;
  for (char16_t c : text) _text.push_back(c == u'\r' ? u'\n' : c);
  Trim();
}

void LineTracker::Backspace() {
  std::lock_guard lock(_gate);
  BackspaceLocked();
}

// The caller holds _gate, which one thread must not lock twice.
void LineTracker::BackspaceLocked() {
  if (!_known) return;
  if (_text.empty()) {
    // Deleting past what we saw: the client's text is no longer ours to know.
    _known = false;
    return;
  }
  _text.pop_back();
}

void LineTracker::NewLine() {
  std::lock_guard lock(_gate);
  if (_known) {
    _text.push_back(u'\n');
  } else {
    // The new line starts empty, so it can be trusted even when the text before it was lost.
    _text.clear();
  }
  _known = true;
  Trim();
}

void LineTracker::Invalidate() {
  std::lock_guard lock(_gate);
  _text.clear();
  _known = false;
}

void LineTracker::SetFromText(std::u16string_view before) {
  std::lock_guard lock(_gate);
  _text.clear();
  _text.reserve(before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    const char16_t c = before[i];
    if (c == u'\r') {
      _text.push_back(u'\n');
      if (i + 1 < before.size() && before[i + 1] == u'\n') ++i;
    } else {
      _text.push_back(c);
    }
  }
  _known = true;
  Trim();
}

void LineTracker::OnKey(int vk, std::optional<char16_t> ch, bool modifier) {
  namespace keys = VirtualKeys;
  // Tested first, so Return with a modifier also invalidates.
  if (modifier || (vk >= keys::PageUp && vk <= keys::Down) || vk == keys::Delete) {
    Invalidate();
  } else if (vk == keys::Return) {
    NewLine();
  } else if (vk == keys::Back) {
    Backspace();
  } else if (vk == keys::Space) {
    Append(u" ");
  } else if (ch && !(*ch < 0x20 || (*ch >= 0x7F && *ch <= 0x9F))) {
    Append(std::u16string_view(&*ch, 1));
  }
}

void LineTracker::ApplyEdit(int deleteBefore, std::u16string_view text) {
  // One lock covers both halves, so no reader sees the deletion without the insertion.
  std::lock_guard lock(_gate);
  for (int i = 0; i < deleteBefore && _known; ++i) BackspaceLocked();
  if (!_known) return;
  for (char16_t c : text) _text.push_back(c == u'\r' ? u'\n' : c);
  Trim();
}

void LineTracker::Trim() {
  // Drops the oldest units; those nearest the caret stay.
  if (_text.size() > MaxLength) _text.erase(0, _text.size() - MaxLength);
}

}  // namespace vastrel
