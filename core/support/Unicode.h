// Unicode services of the core over ICU: normalisation, culture-invariant casing, categories.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vastrel {

std::u16string Nfc(std::u16string_view text);
std::u16string Nfd(std::u16string_view text);
std::u16string Nfkc(std::u16string_view text);

// Full case mapping with the root locale, so results never depend on the user's locale.
std::u16string ToLowerInvariant(std::u16string_view text);
std::u16string ToUpperInvariant(std::u16string_view text);
// Simple one-to-one mapping of a single scalar.
char32_t ToLowerInvariant(char32_t c);
char32_t ToUpperInvariant(char32_t c);

// The ICU general category (UCharCategory value) of a scalar.
int8_t GeneralCategory(char32_t c);
bool IsCombiningMark(char32_t c);  // Mn, Mc or Me
bool IsLetter(char32_t c);         // Lu, Ll, Lt, Lm, Lo
bool IsDecimalDigit(char32_t c);   // Nd
bool IsLetterOrDigit(char32_t c);
bool IsUpper(char32_t c);          // Lu
bool IsLower(char32_t c);          // Ll
bool IsWhiteSpace(char32_t c);     // the White_Space property
bool IsPunctuation(char32_t c);    // Pc, Pd, Ps, Pe, Pi, Pf, Po
bool IsSymbol(char32_t c);         // Sm, Sc, Sk, So

// `text` without the White_Space characters at either end.
std::u16string_view TrimWhiteSpace(std::u16string_view text);

}  // namespace vastrel
