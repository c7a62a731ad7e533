// The texts the neural model is asked with: the conversion prompt (two layouts), the next-input
// prediction prompt, the typo-correction prompt, and the normalisation applied before tokenising.
// Private-use characters U+EE00 to U+EE08 mark the prompt's parts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "KanaKanjiEngine/Converter/ConvertRequestOptions.h"

namespace kanakanji {

namespace tulm_marker {
inline constexpr char16_t inputStart = u'\uEE00';
inline constexpr char16_t inputEnd = u'\uEE01';
inline constexpr char16_t leftContext = u'\uEE02';
inline constexpr char16_t profile = u'\uEE03';
inline constexpr char16_t topic = u'\uEE04';
inline constexpr char16_t style = u'\uEE05';
inline constexpr char16_t preference = u'\uEE06';
inline constexpr char16_t rightContext = u'\uEE07';
inline constexpr char16_t alignment = u'\uEE08';
}  // namespace tulm_marker

// Default context lengths, in characters.
inline constexpr int tulmDefaultContextLength = 40;
// The typo prompt's left context is capped like the others, so that a long text before the input
// cannot make every change of the prompt tokenise an unbounded text again.
inline constexpr int tulmTypoLeftContextLength = 40;

std::u16string makeTulmConversionPrompt(std::u16string_view katakanaInput, std::optional<int> alignmentPosition,
                                        std::u16string_view userDictionaryText,
                                        const ConvertRequestOptions::TulmaiVersionDependentMode& mode);
// None for a version-2 mode.
std::optional<std::u16string> makeTulmInputPredictionPrompt(
    std::u16string_view leftSideContext, std::u16string_view composingText,
    const ConvertRequestOptions::TulmaiVersionDependentMode& mode);
std::u16string makeTulmTypoCorrectionPrompt(std::u16string_view leftSideContext);
// The first `position` characters, U+EE08 and the rest; unchanged without a position inside the input.
std::u16string tulmAlignmentSeparated(std::u16string_view input, std::optional<int> position);
// U+0020 becomes U+3000 and line feeds are dropped.
std::u16string normalizeTulmPrompt(std::u16string_view text);

// The last / first n characters (grapheme clusters); a negative n counts as 0.
std::u16string lastCharacters(std::u16string_view text, int n);
std::u16string firstCharacters(std::u16string_view text, int n);

}  // namespace kanakanji
