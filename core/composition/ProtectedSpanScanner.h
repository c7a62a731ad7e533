// Finds the URLs, Windows and POSIX paths, e-mail addresses and @-mentions in raw
// typed input, in one left-to-right pass. Pure: it looks only at what it is given.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/composition/ProtectedSpan.h"

namespace vastrel {

class ProtectedSpanScanner final {
 public:
  ProtectedSpanScanner() = delete;

  // Spans ordered by Start, never overlapping.
  static std::vector<ProtectedSpan> Scan(std::u16string_view raw);
  static bool CoversWhole(std::u16string_view raw);
  // The last span when it ends the input; otherwise false and `span` all zeros.
  static bool TryTail(std::u16string_view raw, ProtectedSpan& span);

  static std::optional<ProtectedSpan> TryUrl(std::u16string_view raw, int start, int& schemeEnd);
  static std::optional<ProtectedSpan> TryWindowsPath(std::u16string_view raw, int start);
  static std::optional<ProtectedSpan> TryEmail(std::u16string_view raw, int start);
  static std::optional<ProtectedSpan> TryMention(std::u16string_view raw, int start);
  static std::optional<ProtectedSpan> TryPosixPath(std::u16string_view raw, int start);
  static std::optional<ProtectedSpan> MatchAt(std::u16string_view raw, int start, int previousEnd, int& schemeEnd);

  // Not a path character.
  static bool IsTokenBoundary(char16_t c);
};

}  // namespace vastrel
