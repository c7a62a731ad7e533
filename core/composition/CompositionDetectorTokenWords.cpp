// Token-shaped words of English and technical text whose letters happen to read as romaji:
// hashes, ordinals, names with a lower-case lead before capitals, words built with an
// English suffix, a prefix in brackets, nested calls and a manual reference used as a
// word's head. Each is one shape no Japanese part is typed in.
#include <algorithm>
#include <array>

#include "core/composition/CompositionDetector.h"
#include "core/support/Regex.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

bool IsLowerHexLetter(char16_t c) { return c >= u'a' && c <= u'f'; }
bool IsUpperHexLetter(char16_t c) { return c >= u'A' && c <= u'F'; }

// How many runs of characters the test holds for, counted left to right.
template <typename Pred>
int RunsOf(std::u16string_view s, Pred pred) {
  int runs = 0;
  bool inside = false;
  for (char16_t c : s) {
    const bool now = pred(c);
    if (now && !inside) ++runs;
    inside = now;
  }
  return runs;
}

}  // namespace

bool CompositionDetector::IsHexDigitString(std::u16string_view core) {
  if (core.size() < 6) return false;
  const bool lower = std::all_of(core.begin(), core.end(), [](char16_t c) { return IsAsciiDigit(c) || IsLowerHexLetter(c); });
  const bool upper = std::all_of(core.begin(), core.end(), [](char16_t c) { return IsAsciiDigit(c) || IsUpperHexLetter(c); });
  if (!lower && !upper) return false;
  // Letters between digits twice over: a number with a Japanese part glued to it ("100de")
  // has one run of each.
  return RunsOf(core, IsAsciiDigit) >= 2 && RunsOf(core, IsAsciiLetter) >= 2;
}

bool CompositionDetector::IsOrdinalNumber(std::u16string_view core) {
  if (core.size() < 3 || !IsAsciiDigit(core.front())) return false;
  const size_t digits = static_cast<size_t>(std::find_if_not(core.begin(), core.end(), IsAsciiDigit) - core.begin());
  const std::u16string_view suffix = core.substr(digits);
  const char16_t last = core[digits - 1];
  const bool teen = digits >= 2 && core[digits - 2] == u'1';
  std::u16string_view expected = u"th";
  if (!teen && last == u'1') expected = u"st";
  if (!teen && last == u'2') expected = u"nd";
  if (!teen && last == u'3') expected = u"rd";
  return suffix == expected;
}

bool CompositionDetector::IsLowerLeadBeforeCapitals(std::u16string_view whole, DetectionLevel level) const {
  if (level == DetectionLevel::Manual || whole.size() < 3 || !AllAsciiLetters(whole)) return false;
  const size_t lead = static_cast<size_t>(std::find_if_not(whole.begin(), whole.end(), IsAsciiLower) - whole.begin());
  if (lead == 0 || lead > 4) return false;
  const size_t capitals = static_cast<size_t>(
      std::find_if_not(whole.begin() + static_cast<std::ptrdiff_t>(lead), whole.end(), IsAsciiUpper) - whole.begin() -
      static_cast<std::ptrdiff_t>(lead));
  if (capitals < 2) return false;
  // Romaji glued before an acronym ends in a particle or is a word ("noPC", "konoOS").
  const std::u16string_view head = whole.substr(0, lead);
  if (lead == 1) return true;
  for (const auto& p : Particles())
    if (head.ends_with(p)) return false;
  return !InJapaneseList(head) && !CommonJapanese(head);
}

bool CompositionDetector::IsBracketedPrefixOfEnglishWord(std::u16string_view core) const {
  static const Regex shape(u"^\\([a-z]{1,5}\\)[a-z]{4,}$");
  if (core.size() < 7 || core[0] != u'(' || !shape.IsMatch(core)) return false;
  const size_t close = core.find(u')');
  const std::u16string_view word = core.substr(close + 1);
  std::u16string joined(core.substr(1, close - 1));
  joined += word;
  return IsKnownEnglishWord(word) || IsKnownEnglishWord(joined);
}

bool CompositionDetector::IsNestedCall(std::u16string_view core) {
  // A name, its bracket, then either another such call or a plain argument, all brackets
  // closed at the end; at least two names deep.
  static const Regex name(u"^[A-Za-z_][A-Za-z0-9_]*$");
  size_t depth = 0;
  std::u16string_view rest = core;
  while (true) {
    const size_t open = rest.find(u'(');
    if (open == std::u16string_view::npos || open == 0 || !name.IsMatch(rest.substr(0, open))) break;
    ++depth;
    rest.remove_prefix(open + 1);
  }
  if (depth < 2 || rest.size() < depth) return false;
  const std::u16string_view closing = rest.substr(rest.size() - depth);
  const std::u16string_view argument = rest.substr(0, rest.size() - depth);
  if (!std::all_of(closing.begin(), closing.end(), [](char16_t c) { return c == u')'; })) return false;
  return argument.empty() || std::all_of(argument.begin(), argument.end(), [](char16_t c) {
           return IsAsciiLetter(c) || IsAsciiDigit(c) || c == u'_';
         });
}

bool CompositionDetector::IsManualReferenceBeforeEnglishWord(std::u16string_view core) const {
  static const Regex shape(u"^[A-Za-z_][A-Za-z0-9_.+-]*\\([0-9][A-Za-z]*\\)-[A-Za-z]{3,}$");
  if (core.find(u")-") == std::u16string_view::npos || !shape.IsMatch(core)) return false;
  return IsKnownEnglishWord(core.substr(core.rfind(u'-') + 1));
}

bool CompositionDetector::IsCapitalisedHyphenatedCompound(std::u16string_view whole, DetectionLevel level) const {
  if (level == DetectionLevel::Manual || whole.size() < 5 || !IsAsciiUpper(whole[0])) return false;
  while (!whole.empty() && std::u16string_view(u".,:;!?)").find(whole.back()) != std::u16string_view::npos)
    whole.remove_suffix(1);
  const size_t first = whole.find(u'-');
  if (first == std::u16string_view::npos || first < 3) return false;
  const std::u16string lower = AsciiLower(whole);
  if (!AllLowerAscii(whole.substr(1, first - 1)) || !IsKnownEnglishWord(std::u16string_view(lower).substr(0, first)))
    return false;
  for (size_t i = first + 1; i <= whole.size();) {
    size_t hyphen = whole.find(u'-', i);
    if (hyphen == std::u16string_view::npos) hyphen = whole.size();
    const std::u16string_view piece = whole.substr(i, hyphen - i);
    if (piece.size() < 2 || !AllLowerAscii(piece) || !IsSpellWord(piece)) return false;
    i = hyphen + 1;
  }
  return Learned(lower) != false;
}

}  // namespace vastrel
