// What both self-check modes share: typing a text into a core session as a client would see
// it, and printing one verdict line per check.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "NorvantaIME/Runtime/NativeCore.h"

namespace norvanta {

struct SyntheticKey {
  int virtualKey = 7;
  int codeUnit = 0;
  int modifiers = 0;
  bool operator==(const SyntheticKey&) const = default;
};

// The key event that stands for one character (one grapheme cluster) of a typed text.
SyntheticKey syntheticKeyFor(std::u16string_view character);

struct TypedText {
  std::u16string produced;            // what the client holds afterwards
  std::optional<SessionResult> last;  // the reply to the last character
};

// Sends every character of `text` through the core's key entry with the same before context
// and rebuilds the client's text from the replies; a key the core does not consume reaches
// the client as it is. The session's settings are the caller's business.
TypedText typeIntoSession(const NativeCore& core, std::u16string_view text, SessionHandle session,
                          std::optional<std::u16string_view> before = std::nullopt);
// Applies one reply to the client's text: its edits, then the key itself unless consumed.
void applyReply(std::u16string& produced, const std::optional<SessionResult>& reply, std::u16string_view character);

// Equality by canonical equivalence (a precomposed character equals its decomposed form).
bool sameText(std::u16string_view a, std::u16string_view b);

class CheckReport {
 public:
  explicit CheckReport(std::FILE* out) : out_(out) {}
  // "PASS name" or "FAIL name"; returns the verdict.
  bool check(std::string_view name, bool passed);
  void print(std::string_view line);
  int64_t failures() const { return failures_; }

 private:
  std::FILE* out_;
  int64_t failures_ = 0;
};

}  // namespace norvanta
