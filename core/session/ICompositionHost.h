// What the composition controller needs from the client: text edits, key replay, keyboard
// questions, the text around the caret and a place to show the composition.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/session/CompositionView.h"
#include "core/session/KeyEvent.h"
#include "core/session/MouseButtonEvent.h"
#include "core/session/ReconversionSelection.h"

namespace vastrel {

class ICompositionHost {
 public:
  // Receives the texts before and after the caret; either may be absent.
  using SurroundingTextCallback =
      std::function<void(const std::optional<std::u16string>& before, const std::optional<std::u16string>& after)>;

  virtual ~ICompositionHost() = default;

  virtual std::optional<ReconversionSelection> GetReconversionSelection() { return std::nullopt; }
  virtual bool TryReplaceSelection(const ReconversionSelection& /*selection*/, std::u16string_view /*text*/) {
    return false;
  }
  // Inserts at the caret, after any deletion requested before it.
  virtual void CommitText(std::u16string_view text) = 0;
  // Lets the key reach the client as if the composition had not taken it.
  virtual void Replay(const KeyEvent& e) = 0;
  // Deletes `count` UTF-16 units before the caret.
  virtual void DeleteBackward(int count) = 0;
  virtual void ReplaceBackward(int count, std::u16string_view text) {
    DeleteBackward(count);
    CommitText(text);
  }
  virtual bool CanDeleteBackward() const { return true; }
  virtual void Replay(const MouseButtonEvent& e) = 0;
  // The character the key produces with the given Shift state.
  virtual std::optional<char16_t> CharFromKey(const KeyEvent& e, bool shift) = 0;
  virtual bool IsShiftDown() { return false; }
  // True when RequestSurroundingText answers at once with the current text.
  virtual bool SurroundingTextIsCurrent() const { return false; }
  virtual void RequestSurroundingText(SurroundingTextCallback callback) = 0;
  virtual void Show(const CompositionView& view) = 0;
  virtual void Hide() = 0;
};

}  // namespace vastrel
