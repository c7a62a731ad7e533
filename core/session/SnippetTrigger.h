// Recognises a snippet call typed straight into the client: the snippet mark at a word
// boundary followed by a snippet name, both passed through as typed, and expands the name
// into the snippet's text on request.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vastrel {

class SnippetStore;

class SnippetTrigger final {
 public:
  struct Expansion {
    int Count = 0;       // UTF-16 units of the typed mark and name, to delete before the caret
    std::u16string Text;  // the snippet's text
    std::u16string Typed; // the mark and name as typed
    bool operator==(const Expansion&) const = default;
  };

  SnippetTrigger() = default;
  SnippetTrigger(const SnippetTrigger&) = delete;
  SnippetTrigger& operator=(const SnippetTrigger&) = delete;

  // Only a mark of exactly one character ever triggers.
  std::optional<std::u16string> Mark = u";";

  static bool IsNameChar(char16_t c) { return c >= 0x21 && c <= 0x7E && c != u';'; }

  bool IsActive() const;
  std::optional<std::u16string> Name() const;
  // Whether `c`, about to be typed, belongs to a snippet call and goes to the client as typed.
  bool PassesThrough(char16_t c, const std::optional<std::u16string_view>& before);
  // The replacement for a known name typed so far; the trigger is idle afterwards.
  std::optional<Expansion> Expand(const SnippetStore& store);
  void Append(std::u16string_view text);
  void OnKey(int vk, std::optional<char16_t> ch);
  void Backspace();
  void Start();
  void FocusMoved();
  void Lose();

 private:
  bool MarkIs(char16_t c) const { return Mark && Mark->size() == 1 && (*Mark)[0] == c; }
  void Step(char16_t c);

  mutable std::mutex _gate;
  std::optional<bool> _boundary = true;
  std::optional<std::u16string> _name;
};

}  // namespace vastrel
