/*
 * Tests UTF-16 text against fixed character sets, and escapes or restores text for one template
 * field. The whole-string tests rest on allUnits with a predicate of their own, so empty text
 * fails them, while containsRomanAlphabet stops at the first letter it meets. Both escaping
 * functions run replaceAll once per special character over a copy, and the order of those passes
 * matters: escaping begins with the backslash and unescaping ends with it.
 */
#include "ConverterUtils/StringUtils.h"

namespace kanakanji {
namespace {

bool isAsciiLetter(char32_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool isAsciiDigit(char32_t c) { return c >= u'0' && c <= u'9'; }

// Code units suffice for these tests: every allowed member is a BMP scalar, and a
// surrogate unit is never a member, so any text containing one is rejected.
template <typename P>
bool allUnits(std::u16string_view text, P allowed) {
  if (text.empty()) return false;
  for (char16_t u : text)
    if (!allowed(u)) return false;
  return true;
}

void replaceAll(std::u16string& text, std::u16string_view from, std::u16string_view to) {
  // An empty pattern would match at every position without moving start forward, so the loop would
  // not end.
  if (from.empty()) return;
  std::u16string out;
  out.reserve(text.size());
  size_t start = 0;
  for (size_t pos = text.find(from); pos != std::u16string::npos; pos = text.find(from, start)) {
    out.append(text, start, pos - start);
    out.append(to);
    start = pos + from.size();
  }
  out.append(text, start, std::u16string::npos);
  text = std::move(out);
}

}  // namespace

bool onlyRomanAlphabetOrNumber(std::u16string_view text) {
  return allUnits(text, [](char16_t u) { return isAsciiLetter(u) || isAsciiDigit(u); });
}

bool onlyRomanAlphabet(std::u16string_view text) { return allUnits(text, isAsciiLetter); }

bool containsRomanAlphabet(std::u16string_view text) {
  for (char16_t u : text)
    if (isAsciiLetter(u)) return true;
  return false;
}

bool isEnglishDictionaryPrefix(std::u16string_view text) {
  static constexpr std::u16string_view kExtra = u" !&',-.:;=?\u2019";
  return allUnits(text, [](char16_t u) {
    return isAsciiLetter(u) || isAsciiDigit(u) || kExtra.find(u) != std::u16string_view::npos;
  });
}

bool isEnglishDictionaryWord(std::u16string_view text) {
  return isEnglishDictionaryPrefix(text) && containsRomanAlphabet(text);
}

bool isEnglishSentence(std::u16string_view text) {
  static constexpr std::u16string_view kExtra = u"\n !'_<>[]{}*@`^|~=\"#$%&+(),-./:;?\\\u2019";
  return allUnits(text, [](char16_t u) {
    return isAsciiLetter(u) || isAsciiDigit(u) || kExtra.find(u) != std::u16string_view::npos;
  });
}

bool isKana(std::u16string_view text) {
  return allUnits(text, [](char16_t u) { return (u >= 0x3041 && u <= 0x3096) || (u >= 0x30A1 && u <= 0x30F6); });
}

std::u16string templateDataSpecificEscaped(std::u16string_view text) {
  std::u16string out(text);
  // The backslash must go first because the later passes insert backslashes: run last, it would
  // turn the \c made from a comma into \bc.
  replaceAll(out, u"\\", u"\\b");
  // The explicit length keeps the NUL; built from the pointer alone the view would be empty and
  // replaceAll would do nothing.
  replaceAll(out, std::u16string_view(u"\0", 1), u"\\0");
  replaceAll(out, u"\n", u"\\n");
  replaceAll(out, u"\t", u"\\t");
  replaceAll(out, u",", u"\\c");
  replaceAll(out, u" ", u"\\s");
  replaceAll(out, u"\"", u"\\d");
  return out;
}

std::u16string templateDataSpecificUnescaped(std::u16string_view text) {
  std::u16string out(text);
  replaceAll(out, u"\\d", u"\"");
  replaceAll(out, u"\\s", u" ");
  replaceAll(out, u"\\c", u",");
  replaceAll(out, u"\\t", u"\t");
  replaceAll(out, u"\\n", u"\n");
  replaceAll(out, u"\\0", std::u16string_view(u"\0", 1));
  // The backslash comes back last: restored first, \bs would become \s and then a space instead of
  // a backslash and an s.
  replaceAll(out, u"\\b", u"\\");
  return out;
}

}  // namespace kanakanji
