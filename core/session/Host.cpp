/*
 * Gathers the edits, the view and replayed keys of one call between Begin and Result. Deletions
 * wait in _pendingDelete until a commit or Result turns them into an edit, and _committed mirrors
 * recent output so that edit can name the text it removes. Begin clears the per-call state, but
 * _view and _committed live on.
 */
#include "core/session/Host.h"

#include <algorithm>
#include <utility>

#include "core/session/VirtualKeys.h"

namespace vastrel {

void Host::Begin(std::optional<char16_t> ch, bool shift, std::optional<std::u16string> before,
                 std::optional<std::u16string> after) {
  _commits.clear();
  _pendingDelete = 0;
  _char = ch;
  _shift = shift;
  _before = std::move(before);
  _after = std::move(after);
  _hidden = false;
  ReplayedCurrent = false;
}

void Host::CommitText(std::u16string_view text) {
  std::optional<std::u16string> expected;
  if (_pendingDelete > 0) {
    const auto count = static_cast<size_t>(_pendingDelete);
    // Example: with "abc" remembered, deleting 2 expects "bc" and leaves "a". Deleting 5 reaches
    // past the memory, so nothing is expected and the memory is dropped.
    if (_committed.size() < count) {
      _committed.clear();
    } else {
      expected = _committed.substr(_committed.size() - count);
      _committed.erase(_committed.size() - count);
    }
  }
  _commits.push_back(TextEdit{_pendingDelete, std::u16string(text), std::move(expected)});
  _pendingDelete = 0;
  _committed.append(text);
  // Drops the oldest units, because deletions count back from the end.
  if (_committed.size() > MaxCommitted) _committed.erase(0, _committed.size() - MaxCommitted);
}

void Host::DeleteBackward(int count) {
  if (count > 0) _pendingDelete += count;
}

void Host::Replay(const KeyEvent& e) {
  if (e.IsDown() && !VirtualKeys::IsModifier(e.Vk)) ReplayedCurrent = true;
}

std::optional<char16_t> Host::CharFromKey(const KeyEvent& e, bool /*shift*/) {
  if (e.Scan >= 1 && e.Scan <= 0xFFFF) return static_cast<char16_t>(e.Scan);
  return std::nullopt;
}

std::optional<std::u16string> Host::CurrentBefore() const {
  if (!_before) return std::nullopt;
  std::u16string text = *_before;
  const auto apply = [&text](int deleteBefore, std::u16string_view inserted) {
    const auto count = static_cast<size_t>(std::max(deleteBefore, 0));
    if (count > text.size()) return false;
    text.erase(text.size() - count);
    text.append(inserted);
    return true;
  };
  // Edits are applied in the order they were made, each counting back from the text the previous
  // one left.
  for (const auto& edit : _commits)
    if (!apply(edit.DeleteBefore, edit.Text)) return std::nullopt;
  if (!apply(_pendingDelete, u"")) return std::nullopt;
  return text;
}

void Host::RequestSurroundingText(SurroundingTextCallback callback) {
  if (callback) callback(CurrentBefore(), _after);
}

void Host::Show(const CompositionView& view) {
  _view = std::make_shared<const CompositionView>(view);
  _hidden = false;
}

void Host::Hide() {
  _view.reset();
  _hidden = true;
}

SessionResult Host::Result(bool consumed) {
  // A deletion with no commit after it would otherwise be lost; the empty commit carries it. This
  // has to come before the commits are copied.
  if (_pendingDelete > 0) CommitText(u"");
  if (!consumed) _committed.clear();
  SessionResult result;
  result.Consumed = consumed;
  result.Commits = _commits;
  if (!_hidden) result.View = _view;
  return result;
}

}  // namespace vastrel
