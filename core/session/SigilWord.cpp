/*
 * Judges typed text one UTF-16 unit at a time. The state is the length of the open word, zero when
 * there is none, and whether the caret is at a word boundary, which may be unknown. PassesThrough
 * answers for a character not yet typed and may correct that state from the client's text; Append
 * and OnKey advance it once text has reached the client.
 */
#include "core/session/SigilWord.h"

#include "core/session/VirtualKeys.h"
#include "core/support/Unicode.h"

namespace vastrel {

bool SigilWord::IsActive() const {
  std::lock_guard lock(_gate);
  return _length > 0;
}

bool SigilWord::PassesThrough(char16_t c, const std::optional<std::u16string_view>& before) {
  std::lock_guard lock(_gate);
  // The client's text wins over what we mirrored: a word it shows as ended has ended.
  if (_length > 0 && before && !before->empty() && !IsNameChar(before->back())) _length = 0;
  if (_length > 0) return IsNameChar(c);
  if (!IsSigil(c)) return false;
  if (before) {
    if (before->empty()) {
      // An empty text settles only an unknown boundary; a known false stays false.
      if (!_boundary) _boundary = true;
    } else {
      _boundary = IsWhiteSpace(before->back());
    }
  }
  return _boundary.value_or(false);
}

// The caller must hold _gate: std::mutex is not recursive, so Step cannot lock it again.
void SigilWord::Step(char16_t c) {
  if (_length > 0) {
    if (IsNameChar(c)) {
      ++_length;
      return;
    }
    // Falls through, so the ending character also sets the boundary: a space makes it true, a kana
    // false.
    _length = 0;
  } else if (IsSigil(c) && _boundary == true) {
    _length = 1;
    _boundary = false;
    return;
  }
  _boundary = c == u'\n' || IsWhiteSpace(c);
}

void SigilWord::Append(std::u16string_view text) {
  std::lock_guard lock(_gate);
  for (char16_t c : text) Step(c);
}

void SigilWord::Append(char16_t c) {
  std::lock_guard lock(_gate);
  Step(c);
}

void SigilWord::OnKey(int vk, std::optional<char16_t> ch) {
  namespace keys = VirtualKeys;
  switch (vk) {
    case keys::Return: Start(); return;
    case keys::Escape: return;
    case keys::Space: Append(u' '); return;
    case keys::Back: Backspace(); return;
    case keys::Tab:
    case keys::Delete:
      Lose();
      return;
    default: break;
  }
  if (vk >= keys::PageUp && vk <= keys::Down) {
    Lose();
    return;
  }
  if (keys::IsModifier(vk)) return;
  if (ch && !(*ch < 0x20 || (*ch >= 0x7F && *ch <= 0x9F))) Append(*ch);
}

void SigilWord::Backspace() {
  std::lock_guard lock(_gate);
  if (_length == 0) {
    _boundary.reset();
    return;
  }
  // At zero the sigil itself is gone, and it could only have opened at a boundary.
  if (--_length == 0) _boundary = true;
}

void SigilWord::Start() {
  std::lock_guard lock(_gate);
  _boundary = true;
  _length = 0;
}

void SigilWord::FocusMoved() {
  std::lock_guard lock(_gate);
  if (_length == 0) _boundary = true;
}

void SigilWord::Lose() {
  std::lock_guard lock(_gate);
  _boundary.reset();
  _length = 0;
}

}  // namespace vastrel
