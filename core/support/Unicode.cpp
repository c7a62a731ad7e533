/*
 * Normalises, case-maps and classifies UTF-16 text and single scalars by handing the work to ICU.
 * The string conversions go through two shared helpers, one for normalisation and one for casing,
 * which return the input unchanged when ICU reports a failure. The category predicates rest on one
 * general-category look-up, while white space uses a Unicode property instead.
 */
#include "core/support/Unicode.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <vector>

namespace vastrel {
namespace {

std::u16string Normalize(const icu::Normalizer2* normalizer, std::u16string_view text) {
  // ICU gives a null instance on failure, so the callers need not check their own status.
  if (normalizer == nullptr) return std::u16string(text);
  // Aliases the caller's units without copying; false says they need not be null-terminated.
  icu::UnicodeString source(false, text.data(), static_cast<int32_t>(text.size()));
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString result = normalizer->normalize(source, status);
  if (U_FAILURE(status)) return std::u16string(text);
  return std::u16string(result.getBuffer(), static_cast<size_t>(result.length()));
}

template <typename Fn>
std::u16string MapCase(std::u16string_view text, Fn fn) {
  if (text.empty()) return {};
  // Full case mapping can lengthen text: "ß" becomes "SS", and a few characters give three units,
  // so this size normally fits at the first try.
  std::vector<UChar> buffer(text.size() * 3 + 4);
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = fn(buffer.data(), static_cast<int32_t>(buffer.size()), text.data(), static_cast<int32_t>(text.size()), "",
                 &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    // On overflow ICU returns the length it needs, so one retry is enough. The status must be
    // reset because ICU functions return at once on an incoming failure.
    buffer.resize(static_cast<size_t>(n));
    status = U_ZERO_ERROR;
    n = fn(buffer.data(), static_cast<int32_t>(buffer.size()), text.data(), static_cast<int32_t>(text.size()), "",
           &status);
  }
  if (U_FAILURE(status)) return std::u16string(text);
  return std::u16string(buffer.data(), static_cast<size_t>(n));
}

}  // namespace

std::u16string Nfc(std::u16string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  return Normalize(icu::Normalizer2::getNFCInstance(status), text);
}

std::u16string Nfd(std::u16string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  return Normalize(icu::Normalizer2::getNFDInstance(status), text);
}

std::u16string Nfkc(std::u16string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  return Normalize(icu::Normalizer2::getNFKCInstance(status), text);
}

std::u16string ToLowerInvariant(std::u16string_view text) { return MapCase(text, u_strToLower); }
std::u16string ToUpperInvariant(std::u16string_view text) { return MapCase(text, u_strToUpper); }
char32_t ToLowerInvariant(char32_t c) { return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))); }
char32_t ToUpperInvariant(char32_t c) { return static_cast<char32_t>(u_toupper(static_cast<UChar32>(c))); }

int8_t GeneralCategory(char32_t c) { return u_charType(static_cast<UChar32>(c)); }

bool IsCombiningMark(char32_t c) {
  auto t = GeneralCategory(c);
  return t == U_NON_SPACING_MARK || t == U_COMBINING_SPACING_MARK || t == U_ENCLOSING_MARK;
}

bool IsLetter(char32_t c) {
  auto t = GeneralCategory(c);
  return t == U_UPPERCASE_LETTER || t == U_LOWERCASE_LETTER || t == U_TITLECASE_LETTER || t == U_MODIFIER_LETTER ||
         t == U_OTHER_LETTER;
}

bool IsDecimalDigit(char32_t c) { return GeneralCategory(c) == U_DECIMAL_DIGIT_NUMBER; }
bool IsLetterOrDigit(char32_t c) { return IsLetter(c) || IsDecimalDigit(c); }
// Titlecase letters such as "ǅ" have their own category, so they are neither upper nor lower.
bool IsUpper(char32_t c) { return GeneralCategory(c) == U_UPPERCASE_LETTER; }
bool IsLower(char32_t c) { return GeneralCategory(c) == U_LOWERCASE_LETTER; }
bool IsWhiteSpace(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE); }

// Testing single units is enough because White_Space characters all lie below U+10000. The result
// is a view into the caller's text, which must outlive it.
std::u16string_view TrimWhiteSpace(std::u16string_view text) {
  while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool IsPunctuation(char32_t c) {
  auto t = GeneralCategory(c);
  return t == U_CONNECTOR_PUNCTUATION || t == U_DASH_PUNCTUATION || t == U_START_PUNCTUATION ||
         t == U_END_PUNCTUATION || t == U_INITIAL_PUNCTUATION || t == U_FINAL_PUNCTUATION || t == U_OTHER_PUNCTUATION;
}

bool IsSymbol(char32_t c) {
  auto t = GeneralCategory(c);
  return t == U_MATH_SYMBOL || t == U_CURRENCY_SYMBOL || t == U_MODIFIER_SYMBOL || t == U_OTHER_SYMBOL;
}

}  // namespace vastrel
