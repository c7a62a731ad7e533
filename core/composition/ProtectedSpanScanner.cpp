#include "core/composition/ProtectedSpanScanner.h"

#include <algorithm>

namespace vastrel {
namespace {

bool IsLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsAlnum(char16_t c) { return IsLetter(c) || IsDigit(c); }
bool In(char16_t c, std::u16string_view set) { return set.find(c) != std::u16string_view::npos; }

bool IsSchemeChar(char16_t c) { return IsAlnum(c) || In(c, u"+-."); }
bool IsUrlChar(char16_t c) { return IsAlnum(c) || In(c, u"!#$%&'()*+,-./:;=?@[]_~"); }
bool IsServerChar(char16_t c) { return IsAlnum(c) || In(c, u"-._"); }
bool IsPathChar(char16_t c) { return IsAlnum(c) || In(c, u"%+-./@\\_~"); }
bool IsPathElementStart(char16_t c) { return IsAlnum(c) || In(c, u"._~"); }
bool IsEmailLocalChar(char16_t c) { return IsAlnum(c) || In(c, u"%+-._"); }
bool IsEmailDomainChar(char16_t c) { return IsAlnum(c) || In(c, u"-."); }
bool IsMentionChar(char16_t c) { return IsAlnum(c) || In(c, u"-_"); }

int Size(std::u16string_view raw) { return static_cast<int>(raw.size()); }

template <typename Pred>
int RunEnd(std::u16string_view raw, int from, Pred pred) {
  int i = from;
  while (i < Size(raw) && pred(raw[static_cast<size_t>(i)])) ++i;
  return i;
}

ProtectedSpan Span(int start, int end, ProtectedKind kind) { return {start, end - start, kind}; }

}  // namespace

bool ProtectedSpanScanner::IsTokenBoundary(char16_t c) { return !IsPathChar(c); }

std::optional<ProtectedSpan> ProtectedSpanScanner::TryUrl(std::u16string_view raw, int start, int& schemeEnd) {
  if (start >= Size(raw) || !IsLetter(raw[static_cast<size_t>(start)])) return std::nullopt;
  // Inside a run already measured the run's end is the same, so long letter runs are read once.
  if (start >= schemeEnd) schemeEnd = RunEnd(raw, start + 1, IsSchemeChar);
  const int end = schemeEnd;
  if (end + 3 > Size(raw) || raw.substr(static_cast<size_t>(end), 3) != u"://") return std::nullopt;
  return Span(start, RunEnd(raw, end + 3, IsUrlChar), ProtectedKind::Url);
}

std::optional<ProtectedSpan> ProtectedSpanScanner::TryWindowsPath(std::u16string_view raw, int start) {
  const int n = Size(raw);
  auto at = [&](int i) { return raw[static_cast<size_t>(i)]; };
  if (start + 1 < n && at(start) == u'\\' && at(start + 1) == u'\\') {
    int serverEnd = RunEnd(raw, start + 2, IsServerChar);
    if (serverEnd > start + 2 && serverEnd + 1 < n && (at(serverEnd) == u'\\' || at(serverEnd) == u'/') &&
        IsPathElementStart(at(serverEnd + 1))) {
      return Span(start, RunEnd(raw, serverEnd + 1, IsPathChar), ProtectedKind::WindowsPath);
    }
  }
  if (start + 3 < n && IsLetter(at(start)) && at(start + 1) == u':' && (at(start + 2) == u'\\' || at(start + 2) == u'/') &&
      IsPathElementStart(at(start + 3))) {
    return Span(start, RunEnd(raw, start + 3, IsPathChar), ProtectedKind::WindowsPath);
  }
  return std::nullopt;
}

std::optional<ProtectedSpan> ProtectedSpanScanner::TryEmail(std::u16string_view raw, int start) {
  if (start >= Size(raw) || raw[static_cast<size_t>(start)] != u'@') return std::nullopt;
  int localStart = start;
  while (localStart > 0 && IsEmailLocalChar(raw[static_cast<size_t>(localStart - 1)])) --localStart;
  if (localStart == start) return std::nullopt;
  return Span(localStart, RunEnd(raw, start + 1, IsEmailDomainChar), ProtectedKind::Email);
}

std::optional<ProtectedSpan> ProtectedSpanScanner::TryMention(std::u16string_view raw, int start) {
  const int n = Size(raw);
  if (start >= n || raw[static_cast<size_t>(start)] != u'@') return std::nullopt;
  if (start > 0 && IsMentionChar(raw[static_cast<size_t>(start - 1)])) return std::nullopt;
  if (start + 1 >= n) return std::nullopt;
  char16_t next = raw[static_cast<size_t>(start + 1)];
  if (!IsAlnum(next) && next != u'_') return std::nullopt;
  return Span(start, RunEnd(raw, start + 1, IsMentionChar), ProtectedKind::Mention);
}

std::optional<ProtectedSpan> ProtectedSpanScanner::TryPosixPath(std::u16string_view raw, int start) {
  const int n = Size(raw);
  auto at = [&](int i) { return raw[static_cast<size_t>(i)]; };
  if (start >= n) return std::nullopt;
  if (start > 0 && !IsTokenBoundary(at(start - 1))) return std::nullopt;
  if (n - start >= 3) {
    int element = -1;
    if ((at(start) == u'.' || at(start) == u'~') && at(start + 1) == u'/') {
      element = start + 2;
    } else if (at(start) == u'.' && at(start + 1) == u'.' && at(start + 2) == u'/') {
      element = start + 3;
    }
    if (element >= 0) {
      if (element >= n || !IsPathElementStart(at(element))) return std::nullopt;
      return Span(start, RunEnd(raw, element, IsPathChar), ProtectedKind::PosixPath);
    }
  }
  if (at(start) == u'/' && start + 1 < n && IsPathElementStart(at(start + 1))) {
    return Span(start, RunEnd(raw, start + 1, IsPathChar), ProtectedKind::PosixPath);
  }
  return std::nullopt;
}

std::optional<ProtectedSpan> ProtectedSpanScanner::MatchAt(std::u16string_view raw, int start, int previousEnd,
                                                           int& schemeEnd) {
  if (auto s = TryUrl(raw, start, schemeEnd)) return s;
  if (auto s = TryWindowsPath(raw, start)) return s;
  if (auto s = TryEmail(raw, start); s && s->Start >= previousEnd) return s;
  if (auto s = TryMention(raw, start)) return s;
  return TryPosixPath(raw, start);
}

std::vector<ProtectedSpan> ProtectedSpanScanner::Scan(std::u16string_view raw) {
  std::vector<ProtectedSpan> spans;
  ScanFrom(raw, 0, spans);
  return spans;
}

void ProtectedSpanScanner::ScanFrom(std::u16string_view raw, int from, std::vector<ProtectedSpan>& spans) {
  // The scheme run's end is only a shortcut: measured afresh at `from`, it comes out the same.
  int schemeEnd = 0;
  int i = from;
  while (i < Size(raw)) {
    const int previousEnd = spans.empty() ? 0 : spans.back().End();
    auto match = MatchAt(raw, i, previousEnd, schemeEnd);
    if (!match) {
      ++i;
      continue;
    }
    spans.push_back(*match);
    i = std::max(i + 1, match->End());
  }
}

// A try that finds nothing at a start reads at most three characters past it, except two: a
// scheme run looks for "://" wherever the run ends, and a server name after two backslashes for the
// separator after it. So the decisions at starts more than three characters before the first
// change hold, unless a "://" begins near or after the change or there is a backslash at all.
// A span found holds when the character that ended it is before the change. An e-mail address
// found after the restart may begin before it (the walk back from "@"), as in a full scan.
const std::vector<ProtectedSpan>& ProtectedSpanScanner::Rescan(std::u16string_view raw, Kept& kept) {
  const int shared = static_cast<int>(
      std::mismatch(raw.begin(), raw.end(), kept.Raw.begin(), kept.Raw.end()).first - raw.begin());
  if (shared == Size(raw) && shared == Size(kept.Raw)) {
    kept.Reused = kept.Spans.size();
    return kept.Spans;
  }
  if (kept.FirstBackslash < 0 || kept.FirstBackslash >= shared) {
    const size_t b = raw.find(u'\\', static_cast<size_t>(shared));
    kept.FirstBackslash = b == std::u16string_view::npos ? -1 : static_cast<int>(b);
  }
  int restart = std::max(0, shared - 4);
  if (kept.FirstBackslash >= 0 || raw.find(u"://", static_cast<size_t>(std::max(0, shared - 3))) != std::u16string_view::npos)
    restart = 0;
  size_t reused = 0;
  for (; reused < kept.Spans.size(); ++reused) {
    const ProtectedSpan& s = kept.Spans[reused];
    if (s.Start >= restart) break;
    if (s.End() >= shared) {
      restart = s.Start;
      break;
    }
    // The scan goes on where the span ends.
    restart = std::max(restart, s.End());
  }
  kept.Spans.resize(reused);
  kept.Reused = reused;
  ScanFrom(raw, restart, kept.Spans);
  kept.Raw.assign(raw);
  return kept.Spans;
}

bool ProtectedSpanScanner::CoversWhole(std::u16string_view raw) {
  auto spans = Scan(raw);
  return spans.size() == 1 && spans[0].Start == 0 && spans[0].End() == Size(raw);
}

bool ProtectedSpanScanner::TryTail(std::u16string_view raw, ProtectedSpan& span) {
  span = {};
  if (raw.empty()) return false;
  auto spans = Scan(raw);
  if (spans.empty() || spans.back().End() != Size(raw)) return false;
  span = spans.back();
  return true;
}

}  // namespace vastrel
