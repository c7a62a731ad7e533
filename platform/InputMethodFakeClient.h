// An in-process client with a real document, for tests and for the typing client's model.
#pragma once

#include <string>
#include <vector>

#include "platform/InputMethodClient.h"

namespace platform {

// Insertion semantics, defined once: the marked text and the replacement range (both in
// document units, the marked text still counted) are removed together and `text` goes where
// the earlier of them began; without either, `text` replaces the selection. The caret ends
// after the inserted text and no marked text remains.
class FakeTextInputClient final : public TextInputClient {
 public:
  explicit FakeTextInputClient(std::optional<std::string> bundleIdentifier = std::nullopt)
      : bundleIdentifier_(std::move(bundleIdentifier)) {}

  std::optional<std::string> bundleIdentifier() const override { return bundleIdentifier_; }
  TextRange selectedRange() const override { return selection_; }
  TextRange markedRange() const override { return marked_; }
  std::optional<std::u16string> substring(TextRange range) const override;
  void insertText(const std::u16string& text, std::optional<TextRange> replacement) override;
  void setMarkedText(const MarkedText& text, TextRange selection, std::optional<TextRange> replacement) override;
  std::optional<Rect> caretRect(int64_t index) const override;

  void setBundleIdentifier(std::optional<std::string> id) { bundleIdentifier_ = std::move(id); }
  // Replaces the whole document and puts the caret at its end.
  void setDocument(std::u16string text);
  void setSelection(TextRange range) { selection_ = range; }
  // What the client's own text view does with a key the input method did not handle.
  void typeCharacters(const std::u16string& characters);
  // A backspace the client handles itself.
  void deleteBackward();
  void setCaretRect(std::optional<Rect> rect) { caretRect_ = rect; }

  const std::u16string& document() const { return document_; }
  // The document without the marked text: what stays if the marked text were dropped.
  std::u16string committedText() const;
  const MarkedText& markedText() const { return markedText_; }
  bool hasMarkedText() const { return marked_.found() && marked_.length > 0; }
  // One line per call received, for tests to read.
  const std::vector<std::string>& calls() const { return calls_; }
  void clearCalls() { calls_.clear(); }

 private:
  void replace(int64_t start, int64_t length, const std::u16string& text);

  std::optional<std::string> bundleIdentifier_;
  std::u16string document_;
  TextRange selection_{0, 0};
  TextRange marked_{kNotFound, 0};
  MarkedText markedText_;
  std::optional<Rect> caretRect_ = Rect{100, 500, 1, 18};
  std::vector<std::string> calls_;
};

}  // namespace platform
