/*
 * Offers a reading made only of ASCII letters and digits in up to thirteen mathematical letter
 * styles. The reading is vetted once, noting whether it holds a digit; the style table is then
 * walked in order, and each style that can show the whole reading maps it character by character
 * into one candidate. Table order is therefore result order.
 */
#include "KanaKanjiEngine/CandidateSources/TypographySpecialCandidateProvider.h"

#include <array>
#include <span>

#include "KanaKanjiEngine/DictionaryStore/CIDData.h"

namespace kanakanji {

namespace {

struct Exception {
  char16_t letter;
  char32_t scalar;
};

// One alphabet, given by the code points of its A, a and 0. Other characters are reached by
// offset, so each run must be contiguous apart from the exceptions. The span owns nothing: the
// arrays behind it must outlive the table.
struct Style {
  char32_t capitalA;
  char32_t smallA;
  char32_t digit0;  // 0: the style has no digits and is offered for letters-only input
  std::span<const Exception> exceptions;
};

// Letters that the block leaves as holes because Letterlike Symbols already had them.
constexpr Exception kItalic[] = {{u'h', 0x210E}};
constexpr Exception kScript[] = {{u'B', 0x212C}, {u'E', 0x2130}, {u'F', 0x2131}, {u'H', 0x210B},
                                 {u'I', 0x2110}, {u'L', 0x2112}, {u'M', 0x2133}, {u'R', 0x211B},
                                 {u'e', 0x212F}, {u'g', 0x210A}, {u'o', 0x2134}};
constexpr Exception kFraktur[] = {{u'C', 0x212D}, {u'H', 0x210C}, {u'I', 0x2111}, {u'R', 0x211C}, {u'Z', 0x2128}};
constexpr Exception kDoubleStruck[] = {{u'C', 0x2102}, {u'H', 0x210D}, {u'N', 0x2115}, {u'P', 0x2119},
                                       {u'Q', 0x211A}, {u'R', 0x211D}, {u'Z', 0x2124}};

// In offer order.
const std::array<Style, 13> kStyles{{
    {0x1D400, 0x1D41A, 0x1D7CE, {}},            // bold
    {0x1D434, 0x1D44E, 0, kItalic},             // italic
    {0x1D468, 0x1D482, 0, {}},                  // bold italic
    {0x1D49C, 0x1D4B6, 0, kScript},             // script
    {0x1D4D0, 0x1D4EA, 0, {}},                  // bold script
    {0x1D504, 0x1D51E, 0, kFraktur},            // fraktur
    {0x1D538, 0x1D552, 0x1D7D8, kDoubleStruck}, // double-struck
    {0x1D56C, 0x1D586, 0, {}},                  // bold fraktur
    {0x1D5A0, 0x1D5BA, 0x1D7E2, {}},            // sans-serif
    {0x1D5D4, 0x1D5EE, 0x1D7EC, {}},            // sans-serif bold
    {0x1D608, 0x1D622, 0, {}},                  // sans-serif italic
    {0x1D63C, 0x1D656, 0, {}},                  // sans-serif bold italic
    {0x1D670, 0x1D68A, 0x1D7F6, {}},            // monospace
}};

// Exceptions are tried first because the offset would land on a hole: italic h would be 0x1D44E +
// 7 = 0x1D455, which is unassigned, instead of 0x210E.
char32_t styled(const Style& style, char16_t c) {
  for (const auto& e : style.exceptions)
    if (e.letter == c) return e.scalar;
  if (c >= u'A' && c <= u'Z') return style.capitalA + (c - u'A');
  if (c >= u'a' && c <= u'z') return style.smallA + (c - u'a');
  if (c >= u'0' && c <= u'9' && style.digit0 != 0) return style.digit0 + (c - u'0');
  return c;
}

bool isAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

}  // namespace

std::vector<Candidate> TypographySpecialCandidateProvider::provideCandidates(const KanaKanjiConverter*,
                                                                             const ComposingText& inputData,
                                                                             const SpecialCandidateOptions&) const {
  const std::u16string reading = special_candidate::katakanaReading(inputData);
  if (reading.empty()) return {};
  bool lettersOnly = true;
  for (const char16_t c : reading) {
    if (isAsciiLetter(c)) continue;
    // One foreign character refuses the whole reading, so a-b gives nothing rather than a partly
    // styled text.
    if (c < u'0' || c > u'9') return {};
    lettersOnly = false;
  }
  static const SpecialCandidateShape shape{-15, cid(CIDData::固有名詞), mid(MIDData::一般), true};
  const auto count = special_candidate::inputElementCount(inputData);
  std::vector<Candidate> result;
  for (const Style& style : kStyles) {
    // A single digit is enough to drop these styles: both a1 and 2024 keep five of the thirteen.
    if (style.digit0 == 0 && !lettersOnly) continue;
    std::u16string text;
    // A scalar above U+FFFF takes two char16_t units and a Letterlike one takes a single unit, so
    // twice the length suffices.
    text.reserve(reading.size() * 2);
    for (const char16_t c : reading) special_candidate::appendScalar(text, styled(style, c));
    result.push_back(makeSpecialCandidate(std::move(text), reading, count, shape));
  }
  return result;
}

}  // namespace kanakanji
