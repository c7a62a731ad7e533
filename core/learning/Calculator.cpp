/*
 * Recognises arithmetic in typed text, evaluates it and builds the completion choices. Completions
 * trims the text, lets IsExpression reject what does not look like a calculation, and then has
 * TryEvaluate run the parser. The parser nests Expression, Term and Factor to get precedence, and
 * all three advance one shared position. Any problem inside it is thrown as Failure and becomes an
 * empty result in TryEvaluate.
 */
#include "core/learning/Calculator.h"

#include <algorithm>

#include "core/support/Unicode.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

bool IsOperator(char16_t c) { return c == u'+' || c == u'-' || c == u'*' || c == u'/'; }

// Turns an empty result, such as an overflow or an unreadable number, into the parser's one kind
// of failure.
Decimal Check(std::optional<Decimal> d) {
  if (!d) throw Calculator::Parser::Failure{};
  return *d;
}

// Counts a run of ASCII digits from `at`; returns its length.
size_t DigitRun(std::u16string_view s, size_t at) {
  size_t n = 0;
  while (at + n < s.size() && IsAsciiDigit(s[at + n])) ++n;
  return n;
}

}  // namespace

bool Calculator::IsDateLike(std::u16string_view s) {
  // yyyy/M/d or yyyy-M-d with the same separator twice.
  if (DigitRun(s, 0) == 4 && s.size() > 4 && (s[4] == u'/' || s[4] == u'-')) {
    const char16_t sep = s[4];
    const size_t m = DigitRun(s, 5);
    // The bound is tested before the index, since "2024/1" ends right after the month. A differing
    // second separator, as in "2024/1-5", leaves the text calculable.
    if (m >= 1 && m <= 2 && 5 + m < s.size() && s[5 + m] == sep) {
      const size_t d = DigitRun(s, 6 + m);
      if (d >= 1 && d <= 2 && 6 + m + d == s.size()) return true;
    }
  }
  // 0 + 1-4 digits, "-", 1-4 digits, "-", 3-4 digits.
  const size_t a = DigitRun(s, 0);
  // The run includes the leading 0, hence 2 to 5 for one to four further digits.
  if (a >= 2 && a <= 5 && s[0] == u'0' && a < s.size() && s[a] == u'-') {
    const size_t b = DigitRun(s, a + 1);
    if (b >= 1 && b <= 4 && a + 1 + b < s.size() && s[a + 1 + b] == u'-') {
      const size_t c = DigitRun(s, a + 2 + b);
      if (c >= 3 && c <= 4 && a + 2 + b + c == s.size()) return true;
    }
  }
  return false;
}

bool Calculator::IsExpression(std::u16string_view text) {
  if (text.empty() || text.size() > MaxLength) return false;
  bool digit = false;
  for (char16_t c : text) {
    if (IsAsciiDigit(c)) digit = true;
    else if (c != u' ' && c != u'(' && c != u')' && c != u'.' && !IsOperator(c)) return false;
  }
  if (!digit || IsDateLike(text)) return false;
  // Leading signs and brackets are skipped so that a signed number such as "-5" does not count as
  // a calculation, while "-5-3" still does.
  size_t start = 0;
  while (start < text.size() && (text[start] == u'(' || text[start] == u' ' || text[start] == u'-' || text[start] == u'+'))
    ++start;
  const std::u16string_view rest = text.substr(start);
  for (size_t i = 1; i < rest.size(); ++i)
    if (IsOperator(rest[i])) return true;
  return false;
}

std::optional<Decimal> Calculator::TryEvaluate(std::u16string_view text) {
  if (text.empty() || text.size() > MaxLength) return std::nullopt;
  try {
    Parser parser(text);
    Decimal value = parser.Expression(0);
    // Parsing stops at the first thing it cannot continue with, so "2 3" yields 2 with input left
    // over and must be refused.
    if (!parser.AtEnd()) return std::nullopt;
    return value;
  } catch (const Parser::Failure&) {
    return std::nullopt;
  }
}

std::u16string Calculator::Format(const Decimal& value, bool grouped) {
  return ToUtf16(value.RoundAwayFromZero(10).ToString(grouped));
}

std::optional<std::vector<std::u16string>> Calculator::Completions(std::u16string_view text) {
  std::u16string_view expression = TrimWhiteSpace(text);
  // Removes just one "="; a second one makes IsExpression refuse the text. The second trim handles
  // a space before the sign.
  if (!expression.empty() && expression.back() == u'=') expression = TrimWhiteSpace(expression.substr(0, expression.size() - 1));
  if (!IsExpression(expression)) return std::nullopt;
  const auto value = TryEvaluate(expression);
  if (!value) return std::nullopt;
  const std::u16string plain = Format(*value, false);
  const std::u16string grouped = Format(*value, true);
  std::vector<std::u16string> choices{plain};
  if (grouped != plain) choices.push_back(grouped);
  choices.push_back(std::u16string(expression) + u"=" + plain);
  return choices;
}

void Calculator::Parser::SkipSpaces() {
  while (position_ < text_.size() && text_[position_] == u' ') ++position_;
}

// Does not consume the character; callers advance position_ once they accept it.
std::optional<char16_t> Calculator::Parser::Peek() {
  SkipSpaces();
  if (position_ >= text_.size()) return std::nullopt;
  return text_[position_];
}

bool Calculator::Parser::AtEnd() {
  SkipSpaces();
  return position_ >= text_.size();
}

Decimal Calculator::Parser::Expression(int depth) {
  if (depth > MaxDepth) throw Failure{};
  Decimal value = Term(depth);
  // An empty Peek equals no character, so the end of input ends the loop. Folding into value keeps
  // it left to right: 10-4-3 is 6-3.
  for (auto c = Peek(); c == u'+' || c == u'-'; c = Peek()) {
    ++position_;
    const Decimal right = Term(depth);
    value = Check(*c == u'+' ? Decimal::Add(value, right) : Decimal::Subtract(value, right));
  }
  return value;
}

Decimal Calculator::Parser::Term(int depth) {
  Decimal value = Factor(depth);
  for (auto c = Peek(); c == u'*' || c == u'/'; c = Peek()) {
    ++position_;
    const Decimal right = Factor(depth);
    // Tested on the value, so 0.0 and (2-2) are caught as well as 0.
    if (*c == u'/' && right.IsZero()) throw Failure{};
    value = Check(*c == u'*' ? Decimal::Multiply(value, right) : Decimal::Divide(value, right));
  }
  return value;
}

// Signs and brackets each use a level of depth, which bounds the recursion. A sign is read here,
// so it binds tighter than * and "2*-3" works.
Decimal Calculator::Parser::Factor(int depth) {
  if (depth > MaxDepth) throw Failure{};
  const auto c = Peek();
  if (c == u'(') {
    ++position_;
    Decimal value = Expression(depth + 1);
    // Also true at the end of input, so an unclosed bracket fails.
    if (Peek() != u')') throw Failure{};
    ++position_;
    return value;
  }
  if (c == u'+') {
    ++position_;
    return Factor(depth + 1);
  }
  if (c == u'-') {
    ++position_;
    return Factor(depth + 1).Negated();
  }
  return Number();
}

Decimal Calculator::Parser::Number() {
  SkipSpaces();
  const size_t start = position_;
  while (position_ < text_.size() && (IsAsciiDigit(text_[position_]) || text_[position_] == u'.')) ++position_;
  const std::u16string_view run = text_.substr(start, position_ - start);
  // An empty run means a missing operand, as in "1+". The limit of 28 includes the decimal point.
  if (run.empty() || run.size() > 28) throw Failure{};
  return Check(Decimal::Parse(ToUtf8(run)));
}

}  // namespace vastrel
