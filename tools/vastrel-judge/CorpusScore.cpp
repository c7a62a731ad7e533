/*
 * Reads corpus rows, compares a rendering with the expected text in several ways and prints the
 * totals as tables. Add is the centre: it cuts both texts into ASCII tokens with AsciiTokens,
 * compares them after Lenient, and files each expected token under its TokenClass. The counts
 * gather in two maps, by kind of row and by class of token, which DetectionShare and Report only
 * read, so they can be called at any point between rows.
 */
#include "CorpusScore.h"

#include <algorithm>
#include <cstdio>
#include <regex>

#include "core/support/Unicode.h"
#include "core/support/Utf.h"

namespace vastrel::judge {

namespace {

// The upper bound leaves out DEL as well as everything beyond ASCII.
bool IsTokenChar(char16_t c) { return c > u' ' && c <= u'~'; }

bool IsLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// A total of zero gives 0.0% and avoids a division by zero. The result is six characters wide up
// to 100.0%, which keeps the report's columns in line.
std::string Percent(size_t right, size_t total) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%5.1f%%", total ? 100.0 * static_cast<double>(right) / static_cast<double>(total) : 0.0);
  return buf;
}

}  // namespace

std::optional<CorpusRow> ParseRow(std::string_view line) {
  if (line.empty() || line[0] == '#') return std::nullopt;
  const std::u16string text = ToUtf16(line);
  const size_t a = text.find(u'\t');
  if (a == std::u16string::npos) return std::nullopt;
  const size_t b = text.find(u'\t', a + 1);
  if (b == std::u16string::npos) return std::nullopt;
  // The third field runs to the end of the line, so further tabs stay part of the kind.
  return CorpusRow{text.substr(0, a), text.substr(a + 1, b - a - 1), text.substr(b + 1)};
}

std::vector<std::u16string> AsciiTokens(std::u16string_view text) {
  std::vector<std::u16string> out;
  size_t i = 0;
  while (i < text.size()) {
    if (!IsTokenChar(text[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < text.size() && IsTokenChar(text[j])) ++j;
    out.emplace_back(text.substr(i, j - i));
    i = j;
  }
  return out;
}

// The first test that matches decides, so the order is part of the result: "-D/--ifdef" is an
// option and not a path, "C-x" a key and not hyphenated, "EXT4" has digits and never reaches
// upper-case.
std::string_view TokenClass(std::u16string_view token) {
  static const std::regex manual(R"(^[A-Za-z][\w.+-]*\([0-9][a-z]*\)$)");
  static const std::regex host(R"(^([a-z0-9-]+\.)+[a-z]{2,}$)");
  static const std::regex key(R"(^([CMS]|Ctrl|Alt|Shift|Meta)-.+$|^\^[A-Z]$)");
  static const std::regex identifier(R"(^.*[_=$@#].*$|^[a-z]+[A-Z]\w*$|^\w+\(\)$)");
  const std::string t = ToUtf8(token);
  if (t.empty()) return "other";
  if (t.front() == '"' || t.front() == '\'' || t.back() == '"' || t.back() == '\'') return "quoted";
  // A lone "-" and "--" are not options; having no letters, they end up as "other".
  if (t.front() == '-' && t.size() > 1 && t != "--") return "option";
  if (std::regex_match(t, manual)) return "manual-ref";
  if (std::regex_match(t, key)) return "key";
  if (t.find('/') != std::string::npos || t.front() == '~' || (t.front() == '.' && t.size() > 1)) return "path";
  if (std::regex_match(t, host) && t.find('.') + 1 < t.size()) return "host";
  if (std::regex_match(t, identifier)) return "identifier";
  const bool digits = std::any_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  const bool letters = std::any_of(t.begin(), t.end(), [](char c) { return IsLetter(static_cast<char16_t>(c)); });
  if (!letters) return "other";
  if (t.find('-') != std::string::npos) return "hyphenated";
  if (digits) return "digits";
  if (std::all_of(t.begin(), t.end(), [](char c) { return !(c >= 'a' && c <= 'z'); })) return "upper-case";
  if (t.front() >= 'A' && t.front() <= 'Z') return "capitalised";
  return "lower-case";
}

std::u16string Lenient(std::u16string_view text) {
  // Done before the spaces are looked at, because NFKC also turns the ideographic space into a
  // plain one.
  const std::u16string n = Nfkc(text);
  std::u16string out;
  for (size_t i = 0; i < n.size(); ++i) {
    if (n[i] == u' ') {
      // Neighbours are looked up in the normalised text, not in the output. Of two spaces between
      // "あ" and "b" only the first touches "あ" and goes; the second stays.
      const bool before = i > 0 && n[i - 1] > u'~';
      const bool after = i + 1 < n.size() && n[i + 1] > u'~';
      if (before || after) continue;
    }
    out.push_back(n[i]);
  }
  return out;
}

// Counts one row under its kind. An empty converterAlone means there is no such conversion to
// score.
bool CorpusScore::Add(const CorpusRow& row, std::u16string_view got, std::u16string_view converterAlone) {
  Kind& k = kinds_[ToUtf8(row.Kind)];
  ++k.Lines;
  if (got == row.Expected) ++k.Exact;
  if (Lenient(got) == Lenient(row.Expected)) ++k.Lenient;
  if (!converterAlone.empty() && converterAlone == row.Expected) ++k.ConverterAlone;
  std::vector<std::u16string> want = AsciiTokens(row.Expected), have = AsciiTokens(got);
  // Sorting makes the comparison ignore the order of the tokens but not their number.
  std::sort(want.begin(), want.end());
  std::sort(have.begin(), have.end());
  const bool same = want == have;
  if (same) ++k.Detection;
  // A token is right while the rendering still holds an unmatched copy of it.
  std::vector<std::u16string> left = have;
  for (const auto& t : AsciiTokens(row.Expected)) {
    Class& c = classes_[std::string(TokenClass(t))];
    ++c.Tokens;
    // The search needs left sorted; it starts as a copy of the sorted have, and erasing keeps the
    // order. With "-v" expected and "-v -v" rendered, the token is right although the line fails
    // detection.
    if (auto it = std::lower_bound(left.begin(), left.end(), t); it != left.end() && *it == t) {
      ++c.Right;
      left.erase(it);
    }
  }
  return !same;
}

// Weighs lines, not kinds: 90 right lines of one kind and 10 wrong ones of another give 90, not
// 50. Without lines it is 0.
double CorpusScore::DetectionShare() const {
  size_t lines = 0, right = 0;
  for (const auto& [name, k] : kinds_) {
    lines += k.Lines;
    right += k.Detection;
  }
  return lines ? 100.0 * static_cast<double>(right) / static_cast<double>(lines) : 0.0;
}

std::string CorpusScore::Report() const {
  std::string out = "kind      lines   exact  lenient detection converter-alone\n";
  // The map is sorted by name, so the rows come in the same order whatever order the corpus had.
  for (const auto& [name, k] : kinds_) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%-9s %5zu  %s  %s  %s", name.c_str(), k.Lines, Percent(k.Exact, k.Lines).c_str(),
                  Percent(k.Lenient, k.Lines).c_str(), Percent(k.Detection, k.Lines).c_str());
    out += buf;
    // Only Japanese rows have the plain conversion to compare with, so the last column stays empty
    // for the others.
    if (name == "japanese") out += "  " + Percent(k.ConverterAlone, k.Lines);
    out += "\n";
  }
  out += "token class  tokens  right\n";
  for (const auto& [name, c] : classes_) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%-12s %6zu  %s\n", name.c_str(), c.Tokens, Percent(c.Right, c.Tokens).c_str());
    out += buf;
  }
  return out;
}

}  // namespace vastrel::judge
