/*
 * Follows a snippet call from its mark to its expansion. An absent name means idle, an empty one
 * means that only the mark has been typed. PassesThrough judges a character before it is typed,
 * Append and OnKey record what reached the client, and Expand turns a known name into a
 * replacement and makes the trigger idle.
 */
#include "core/session/SnippetTrigger.h"

#include "core/learning/SnippetStore.h"
#include "core/session/VirtualKeys.h"
#include "core/support/Unicode.h"

namespace vastrel {
namespace {

bool IsSpace(char16_t c) { return IsWhiteSpace(static_cast<char32_t>(c)); }
bool IsControlChar(char16_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

bool SnippetTrigger::IsActive() const {
  std::lock_guard lock(_gate);
  return _name.has_value();
}

std::optional<std::u16string> SnippetTrigger::Name() const {
  std::lock_guard lock(_gate);
  return _name;
}

bool SnippetTrigger::PassesThrough(char16_t c, const std::optional<std::u16string_view>& before) {
  std::lock_guard lock(_gate);
  // Inside a call the client's text is not consulted; the tracked name alone decides.
  if (_name) return IsNameChar(c);
  if (!MarkIs(c)) return false;
  if (before) {
    if (before->empty()) {
      if (!_boundary) _boundary = true;
    } else {
      _boundary = IsSpace(before->back());
    }
  }
  return _boundary.value_or(false);
}

std::optional<SnippetTrigger::Expansion> SnippetTrigger::Expand(const SnippetStore& store) {
  std::lock_guard lock(_gate);
  if (!_name || _name->empty()) return std::nullopt;
  // The store is called with _gate held, so it must not call back into this trigger.
  const auto text = store.Get(*_name);
  if (!text) return std::nullopt;
  std::u16string typed = Mark.value_or(u"") + *_name;
  _name.reset();
  // Another call needs a new boundary first: after ";sig" expands, an immediate ";" opens nothing.
  _boundary = false;
  const int count = static_cast<int>(typed.size());
  return Expansion{count, *text, std::move(typed)};
}

// Runs under the caller's lock. A ';' inside a name is no name character, so ";a;" ends the call
// and, not being white space, leaves no boundary.
void SnippetTrigger::Step(char16_t c) {
  if (_name && IsNameChar(c)) {
    *_name += c;
  } else if (!_name && MarkIs(c) && _boundary == true) {
    _name.emplace();
    _boundary = false;
  } else {
    _name.reset();
    _boundary = IsSpace(c);
  }
}

void SnippetTrigger::Append(std::u16string_view text) {
  std::lock_guard lock(_gate);
  for (char16_t c : text) Step(c);
}

void SnippetTrigger::OnKey(int vk, std::optional<char16_t> ch) {
  namespace k = VirtualKeys;
  switch (vk) {
    case k::Return: Start(); return;
    case k::Escape: return;
    case k::Space: Append(u" "); return;
    case k::Back: Backspace(); return;
    case k::Tab:
    case k::Delete: Lose(); return;
    default: break;
  }
  if (vk >= 33 && vk <= 40) {
    Lose();
    return;
  }
  if (k::IsModifier(vk)) return;
  // The view covers the single unit held in `ch`, which outlives the call to Append.
  if (ch && !IsControlChar(*ch)) Append(std::u16string_view(&*ch, 1));
}

void SnippetTrigger::Backspace() {
  std::lock_guard lock(_gate);
  // Without a name the deleted character is unknown, so the boundary is too. Deleting the mark
  // returns to the boundary it was typed at.
  if (!_name) {
    _boundary.reset();
  } else if (_name->empty()) {
    _name.reset();
    _boundary = true;
  } else {
    _name->pop_back();
  }
}

void SnippetTrigger::Start() {
  std::lock_guard lock(_gate);
  _boundary = true;
  _name.reset();
}

void SnippetTrigger::FocusMoved() {
  std::lock_guard lock(_gate);
  if (!_name) _boundary = true;
}

void SnippetTrigger::Lose() {
  std::lock_guard lock(_gate);
  _boundary.reset();
  _name.reset();
}

}  // namespace vastrel
