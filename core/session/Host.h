// The session's composition host: collects what the controller asks for during one
// interface call and turns it into that call's result, remembering recent commits so a
// deletion of earlier text can say what it expects to remove.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/session/ICompositionHost.h"
#include "core/session/SessionResult.h"

namespace vastrel {

class Host final : public ICompositionHost {
 public:
  static constexpr size_t MaxCommitted = 256;

  Host() = default;
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Starts a call; the view and the commit memory carry over from the previous one.
  void Begin(std::optional<char16_t> ch, bool shift, std::optional<std::u16string> before,
             std::optional<std::u16string> after);
  // Ends a call. A result that is not consumed forgets the commit memory, since the
  // client then changes its text by itself.
  SessionResult Result(bool consumed);
  void ForgetCommitted() { _committed.clear(); }

  void CommitText(std::u16string_view text) override;
  void Replay(const KeyEvent& e) override;
  void DeleteBackward(int count) override;
  bool CanDeleteBackward() const override { return CanDelete; }
  void Replay(const MouseButtonEvent&) override {}
  // The session puts the key's character into the scan field; Shift changes nothing here.
  std::optional<char16_t> CharFromKey(const KeyEvent& e, bool shift) override;
  bool IsShiftDown() override { return _shift; }
  bool SurroundingTextIsCurrent() const override { return true; }
  // Answers with the text given with the call after this call's own edits, as the client
  // will have it: a composition begun after a commit of the same call sees that commit.
  void RequestSurroundingText(SurroundingTextCallback callback) override;
  void Show(const CompositionView& view) override;
  void Hide() override;

  // The character given with the current call.
  std::optional<char16_t> CurrentChar() const { return _char; }
  const std::u16string& Committed() const { return _committed; }

  // Whether a non-modifier key-down was given back during the current call.
  bool ReplayedCurrent = false;
  // Set by the host interface: whether this client can delete before the caret.
  bool CanDelete = true;

 private:
  // The text before the caret once the call's edits so far are applied; absent when the
  // call gave none, or when an edit deletes further back than it reaches.
  std::optional<std::u16string> CurrentBefore() const;

  std::vector<TextEdit> _commits;
  int _pendingDelete = 0;
  std::u16string _committed;
  std::optional<char16_t> _char;
  bool _shift = false;
  std::optional<std::u16string> _before;
  std::optional<std::u16string> _after;
  std::shared_ptr<const CompositionView> _view;
  bool _hidden = false;
};

}  // namespace vastrel
