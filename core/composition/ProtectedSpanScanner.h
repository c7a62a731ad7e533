// Finds the URLs, Windows and POSIX paths, e-mail addresses and @-mentions in raw
// typed input, in one left-to-right pass. Pure: it looks only at what it is given.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/composition/ProtectedSpan.h"

namespace vastrel {

class ProtectedSpanScanner final {
 public:
  ProtectedSpanScanner() = delete;

  // Spans ordered by Start, never overlapping.
  static std::vector<ProtectedSpan> Scan(std::u16string_view raw);

  // The last scan, for rescanning the next input from a point before its first change.
  struct Kept {
    std::u16string Raw;
    std::vector<ProtectedSpan> Spans;
    // Where Raw has its first backslash, or -1.
    int FirstBackslash = -1;
    // How many of Spans the last rescan took over unchanged.
    size_t Reused = 0;
  };
  // What Scan(raw) gives, reading again only from a little before the first character that
  // differs from kept.Raw; kept becomes the scan of raw.
  static const std::vector<ProtectedSpan>& Rescan(std::u16string_view raw, Kept& kept);
  static bool CoversWhole(std::u16string_view raw);
  // The last span when it ends the input; otherwise false and `span` all zeros.
  static bool TryTail(std::u16string_view raw, ProtectedSpan& span);

  static std::optional<ProtectedSpan> TryUrl(std::u16string_view raw, int start, int& schemeEnd);
  static std::optional<ProtectedSpan> TryWindowsPath(std::u16string_view raw, int start);
  static std::optional<ProtectedSpan> TryEmail(std::u16string_view raw, int start);
  static std::optional<ProtectedSpan> TryMention(std::u16string_view raw, int start);
  static std::optional<ProtectedSpan> TryPosixPath(std::u16string_view raw, int start);
  static std::optional<ProtectedSpan> MatchAt(std::u16string_view raw, int start, int previousEnd, int& schemeEnd);
  // Goes on scanning from `from`, after the spans already found before it.
  static void ScanFrom(std::u16string_view raw, int from, std::vector<ProtectedSpan>& spans);

  // Not a path character.
  static bool IsTokenBoundary(char16_t c);
};

}  // namespace vastrel
