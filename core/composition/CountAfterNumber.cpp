#include "core/composition/CountAfterNumber.h"

#include <algorithm>
#include <iterator>
#include <span>

#include "core/support/Utf.h"

namespace vastrel::CountAfterNumber {
namespace {

// Abbreviations of units whose letters read as romaji; the others ("sec", "ms", "kB") are
// no romaji and stay as typed anyway.
constexpr std::u16string_view kUnitsReadAsRomaji[] = {u"min"};
// Counters that are English words as well (分, 番, 万, 点, 件, 段): an English sentence counts
// with them ("a 3 man team"), a Japanese one does not.
constexpr std::u16string_view kCountersSpelledAsEnglish[] = {u"fun", u"pun", u"bun", u"ban",
                                                             u"man", u"ten", u"ken", u"dan"};

bool InCountTable(std::span<const std::u16string_view> table, std::u16string_view raw) {
  return std::find(table.begin(), table.end(), raw) != table.end();
}

}  // namespace

bool EndsWithNumber(std::u16string_view text) {
  if (text.size() < 2 || text.back() != u' ') return false;
  text.remove_suffix(1);
  size_t start = text.size();
  while (start > 0 && (IsAsciiDigit(text[start - 1]) || text[start - 1] == u'.')) --start;
  if (start == text.size() || !IsAsciiDigit(text[start]) || !IsAsciiDigit(text.back())) return false;
  if (start == 0) return true;
  const char16_t before = text[start - 1];
  return before == u' ' || before == u'(' || before >= 0x80;
}

bool IsUnit(std::u16string_view raw) { return InCountTable(kUnitsReadAsRomaji, raw); }

bool IsCounter(std::u16string_view raw, bool englishSentence) {
  return !englishSentence && InCountTable(kCountersSpelledAsEnglish, raw);
}

}  // namespace vastrel::CountAfterNumber
