#include "core/composition/ProtectedSpanScanner.h"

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
  int schemeEnd = 0;
  int i = 0;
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
  return spans;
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
