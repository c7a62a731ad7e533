// The core's own copy of the text before the caret, mirrored from typed keys for clients
// that do not report it, so the line can still be classified.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vastrel {

class LineTracker final {
 public:
  static constexpr size_t MaxLength = 4000;

  LineTracker() = default;
  LineTracker(const LineTracker&) = delete;
  LineTracker& operator=(const LineTracker&) = delete;

  // Absent while the mirror is not trustworthy.
  std::optional<std::u16string> Text() const;
  bool IsKnown() const;
  void Append(std::u16string_view text);
  void Backspace();
  void NewLine();
  void Invalidate();
  // Replaces the mirror with what the client reported, line ends as line feeds.
  void SetFromText(std::u16string_view before);

  // A key that reached the client: a modifier, the caret keys (Page Up to the arrows) and
  // Delete leave the mirror unknowable; Return, Backspace, Space and characters edit it.
  void OnKey(int vk, std::optional<char16_t> ch, bool modifier);
  // An edit the client applied: `deleteBefore` units removed, then `text` inserted.
  void ApplyEdit(int deleteBefore, std::u16string_view text);

 private:
  void Trim();
  void BackspaceLocked();

  mutable std::mutex _gate;
  std::u16string _text;
  bool _known = false;
};

}  // namespace vastrel
