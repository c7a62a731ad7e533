#include "core/composition/WordJudge.h"

#include <algorithm>

#include "core/composition/ProtectedSpanScanner.h"
#include "core/composition/TechnicalTokenScanner.h"
#include "core/support/Unicode.h"
#include "core/support/Utf.h"

namespace vastrel {

bool WordChange::NowEnglish() const {
  if (Now == Word) return true;
  for (char16_t c : Now)
    if (c >= 0x80) return false;
  return true;
}

Segments WordJudge::ComposeSegments(CompositionDetector& detector, std::u16string_view raw,
                                    const JudgeContext& context) {
  std::vector<ProtectedSpan> spans = ProtectedSpanScanner::Scan(raw);
  spans = TechnicalTokenScanner::Merge(spans, context.TechnicalTokens ? TechnicalTokenScanner::Scan(raw, detector)
                                                                      : TechnicalTokenScanner::ScanNamesAndFiles(raw, detector));
  Segments out;
  auto gap = [&](int from, int to) {
    if (from >= to) return;
    Units units;
    std::u16string pending;
    std::u16string_view text = raw.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
    if (detector.Retype)
      detector.Retype(text, units, pending);
    else
      detector.TypeText(text, units, pending);
    const bool atStart = from == 0;
    const bool atEnd = to == static_cast<int>(raw.size());
    Segments segments = detector.Segment(
        units, pending, atStart ? context.PrecedingEnglish : std::optional<bool>(false),
        atEnd ? context.FollowingEnglish : std::optional<bool>(false), context.Level,
        atStart && context.PrecedingEnglishSentence, false, true,
        atStart ? context.PrecedingWord : std::nullopt);
    if (!pending.empty() && !segments.empty() && !segments.back().IsEnglish)
      segments.back().Kana += detector.Romaji().ConvertLenient(AsciiLower(pending), true);
    out.insert(out.end(), segments.begin(), segments.end());
  };
  int position = 0;
  for (const auto& span : spans) {
    gap(position, span.Start);
    CompositionSegment literal(true, u"", std::u16string(raw.substr(static_cast<size_t>(span.Start),
                                                                    static_cast<size_t>(span.Length))));
    literal.IsProtected = true;
    out.push_back(std::move(literal));
    position = span.End();
  }
  gap(position, static_cast<int>(raw.size()));
  return out;
}

std::u16string WordJudge::Render(const Segments& segments) {
  std::u16string out;
  for (const auto& s : segments) out += s.IsEnglish ? s.Raw : s.Kana;
  return out;
}

std::u16string WordJudge::Judge(CompositionDetector& detector, std::u16string_view word) {
  return Render(ComposeSegments(detector, word, JudgeContext{}));
}

namespace {

// Two or more ASCII words end the text: the trailing run of ASCII characters, split at
// spaces, each piece holding a letter and only letters, digits and sentence punctuation.
bool EndsWithEnglishWords(std::u16string_view text) {
  size_t b = text.size();
  while (b > 0 && text[b - 1] < 0x80) --b;
  int words = 0;
  size_t i = b;
  while (i < text.size()) {
    size_t sp = text.find(u' ', i);
    if (sp == std::u16string_view::npos) sp = text.size();
    std::u16string_view w = text.substr(i, sp - i);
    if (!w.empty()) {
      bool letter = false;
      for (char16_t c : w) {
        if (IsAsciiLetter(c)) letter = true;
        else if (!IsAsciiDigit(c) && std::u16string_view(u"!',-.:;?").find(c) == std::u16string_view::npos)
          return false;
      }
      if (!letter) return false;
      ++words;
    }
    i = sp + 1;
  }
  return words >= 2;
}

}  // namespace

std::u16string WordJudge::JudgeLine(CompositionDetector& detector, std::u16string_view line,
                                    const JudgeContext& base) {
  std::u16string out;
  JudgeContext context = base;
  size_t i = 0;
  while (i <= line.size()) {
    size_t sp = line.find(u' ', i);
    if (sp == std::u16string_view::npos) sp = line.size();
    std::u16string_view word = line.substr(i, sp - i);
    if (!out.empty() || i > 0) out.push_back(u' ');
    if (!word.empty()) {
      const std::u16string rendered = Render(ComposeSegments(detector, word, context));
      out += rendered;
      // As the controller reads committed text: Latin letters at its end make it English.
      const bool english = !rendered.empty() && rendered.back() < 0x80 && !IsWhiteSpace(rendered.back());
      context.PrecedingEnglish = english;
      context.PrecedingEnglishSentence = english && EndsWithEnglishWords(out);
      context.PrecedingWord.reset();
      size_t b = rendered.size();
      while (b > 0 && IsAsciiLetter(rendered[b - 1])) --b;
      if (english && b < rendered.size()) context.PrecedingWord = AsciiLower(std::u16string_view(rendered).substr(b));
    }
    if (sp == line.size()) break;
    i = sp + 1;
  }
  return out;
}

bool WordJudge::IsWord(std::u16string_view word) {
  if (word.size() < 2) return false;
  for (char16_t c : word)
    if (!IsAsciiLetter(c)) return false;
  return true;
}

std::u16string WordJudge::JudgeAll(CompositionDetector& detector, const std::vector<std::u16string>& words) {
  std::u16string out;
  U16Set seen;
  for (const auto& w : words) {
    if (!IsWord(w) || !seen.insert(w).second) continue;
    out += w;
    out.push_back(u'\t');
    out += Judge(detector, w);
    out.push_back(u'\n');
  }
  return out;
}

std::map<std::u16string, std::u16string> WordJudge::Parse(std::u16string_view text) {
  std::map<std::u16string, std::u16string> map;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find(u'\n', pos);
    if (nl == std::u16string_view::npos) nl = text.size();
    std::u16string_view line = text.substr(pos, nl - pos);
    pos = nl + 1;
    size_t tab = line.find(u'\t');
    if (tab == std::u16string_view::npos || tab == 0) continue;
    std::u16string_view value = line.substr(tab + 1);
    while (!value.empty() && value.back() == u'\r') value.remove_suffix(1);
    map[std::u16string(line.substr(0, tab))] = std::u16string(value);
  }
  return map;
}

std::vector<WordChange> WordJudge::Changes(const std::map<std::u16string, std::u16string>& now,
                                           const std::map<std::u16string, std::u16string>& next) {
  std::vector<WordChange> out;
  for (const auto& [word, rendering] : now) {
    auto it = next.find(word);
    if (it != next.end() && it->second != rendering) out.push_back({word, rendering, it->second});
  }
  return out;  // std::map keeps the words in ordinal order
}

}  // namespace vastrel
