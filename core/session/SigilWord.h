// Tracks whether the caret is inside a word that begins with "$", "/" or "@" (a shell
// variable, a command, a mention), whose letters go to the client untouched.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vastrel {

class SigilWord final {
 public:
  SigilWord() = default;
  SigilWord(const SigilWord&) = delete;
  SigilWord& operator=(const SigilWord&) = delete;

  static constexpr bool IsSigil(char16_t c) { return c == u'$' || c == u'/' || c == u'@'; }
  // Printable ASCII without the space.
  static constexpr bool IsNameChar(char16_t c) { return c >= 0x21 && c <= 0x7E; }

  bool IsActive() const;
  // Whether the typed character `c` goes to the client; `before` is the text before the caret.
  bool PassesThrough(char16_t c, const std::optional<std::u16string_view>& before);
  // Text that reached the client.
  void Append(std::u16string_view text);
  void Append(char16_t c);
  // A key that reached the client unchanged; `ch` is what it produced, if anything.
  void OnKey(int vk, std::optional<char16_t> ch);
  void Backspace();
  // After a commit of the composition or a Return: a fresh boundary.
  void Start();
  void FocusMoved();
  // After an edit the tracker cannot follow.
  void Lose();

 private:
  void Step(char16_t c);

  mutable std::mutex _gate;
  // Absent while unknown.
  std::optional<bool> _boundary = true;
  int _length = 0;
};

}  // namespace vastrel
