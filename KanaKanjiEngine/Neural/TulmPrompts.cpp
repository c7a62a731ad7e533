/*
 * Builds the texts the model is asked to continue, for conversion, next-input prediction and typo
 * correction, by joining marker characters with trimmed contexts and the katakana input. Contexts
 * are cut by character from the side away from the input, so the nearest text survives. The
 * builders return raw text; normalizeTulmPrompt is a separate step, and evaluation applies it to
 * prompt and candidate alike before tokenising.
 */
#include "KanaKanjiEngine/Neural/TulmPrompts.h"

#include <vector>

#include "ConverterUtils/Character.h"
#include "ConverterUtils/CharacterUtils.h"

namespace kanakanji {

namespace {

using V3 = ConvertRequestOptions::TulmaiV3DependentMode;

// Each value gets its marker in this fixed order and is cut to its last 25 characters; a missing
// or empty one adds neither marker nor text.
std::u16string v3Conditions(const V3& m) {
  std::u16string out;
  const std::pair<char16_t, const std::optional<std::u16string>*> fields[] = {
      {tulm_marker::profile, &m.profile},
      {tulm_marker::topic, &m.topic},
      {tulm_marker::style, &m.style},
      {tulm_marker::preference, &m.preference}};
  for (const auto& [marker, value] : fields) {
    if (*value && !(*value)->empty()) {
      out += marker;
      out += lastCharacters(**value, 25);
    }
  }
  return out;
}

std::u16string contextTail(const std::u16string& prompt, const std::u16string& left, const std::u16string& right) {
  std::u16string out = prompt;
  if (!left.empty()) out += tulm_marker::leftContext + left;
  if (!right.empty()) out += tulm_marker::rightContext + right;
  return out;
}

}  // namespace

// Counts whole characters rather than UTF-16 units, so a character of several units is not split.
// For 東京か and n = 2 the count is 3, the offset is that of character 1, and 京か remains.
std::u16string lastCharacters(std::u16string_view text, int n) {
  if (n <= 0) return {};
  const size_t count = characterCount(text);
  if (count <= static_cast<size_t>(n)) return std::u16string(text);
  return std::u16string(text.substr(characterOffset(text, count - static_cast<size_t>(n))));
}

std::u16string firstCharacters(std::u16string_view text, int n) {
  if (n <= 0) return {};
  // A text shorter than n is not checked for; substr clips a length that runs past the end.
  return std::u16string(text.substr(0, characterOffset(text, static_cast<size_t>(n))));
}

std::u16string tulmAlignmentSeparated(std::u16string_view input, std::optional<int> position) {
  // Position 0 puts the marker before the whole input, while a position equal to the length adds
  // none. For トウキョウ and 2 the result is トウ, the marker, キョウ.
  if (!position || *position < 0 || static_cast<size_t>(*position) >= characterCount(input)) {
    return std::u16string(input);
  }
  const size_t cut = characterOffset(input, static_cast<size_t>(*position));
  std::u16string out(input.substr(0, cut));
  out += tulm_marker::alignment;
  out += input.substr(cut);
  return out;
}

std::u16string makeTulmConversionPrompt(std::u16string_view katakanaInput, std::optional<int> alignmentPosition,
                                        std::u16string_view userDictionaryText,
                                        const ConvertRequestOptions::TulmaiVersionDependentMode& mode) {
  using Kind = ConvertRequestOptions::TulmaiVersionDependentMode::Kind;
  const std::u16string dictionary =
      userDictionaryText.empty() ? std::u16string() : u"辞書:" + std::u16string(userDictionaryText);
  if (mode.kind == Kind::v3) {
    const V3& m = mode.v3;
    const std::u16string left =
        m.leftSideContext ? lastCharacters(*m.leftSideContext, m.maxLeftSideContextLength.value_or(tulmDefaultContextLength))
                          : std::u16string();
    const std::u16string right =
        m.rightSideContext
            ? firstCharacters(*m.rightSideContext, m.maxRightSideContextLength.value_or(tulmDefaultContextLength))
            : std::u16string();
    const std::u16string input =
        m.enableAlignmentSeparator ? tulmAlignmentSeparated(katakanaInput, alignmentPosition) : std::u16string(katakanaInput);
    // In v3 the input comes last, after dictionary, conditions and contexts, and the end marker
    // closes it so that the conversion follows directly.
    return contextTail(dictionary + v3Conditions(m), left, right) + tulm_marker::inputStart + input +
           tulm_marker::inputEnd;
  }
  // The v2 layout puts the input first and the context after it. It uses neither the alignment
  // position nor a right context.
  const auto& m = mode.v2;
  std::vector<std::u16string> conditions;
  if (!dictionary.empty()) conditions.push_back(dictionary);
  if (m.profile && !m.profile->empty()) conditions.push_back(u"プロフィール:" + lastCharacters(*m.profile, 25));
  const std::u16string left =
      m.leftSideContext ? lastCharacters(*m.leftSideContext, m.maxLeftSideContextLength.value_or(tulmDefaultContextLength))
                        : std::u16string();
  std::u16string out = tulm_marker::inputStart + std::u16string(katakanaInput);
  if (!conditions.empty()) {
    out += tulm_marker::leftContext;
    for (size_t i = 0; i < conditions.size(); ++i) {
      if (i) out += u"・";
      out += conditions[i];
    }
    // Once there are conditions, this label is written even for an empty left context. With only
    // the dictionary entry 凸凹(デコボコ), the part after the context marker reads 辞書:凸凹(デコボコ)・発言: and
    // then the end marker.
    out += u"・発言:" + left;
  } else if (!left.empty()) {
    out += tulm_marker::leftContext + left;
  }
  return out + tulm_marker::inputEnd;
}

std::optional<std::u16string> makeTulmInputPredictionPrompt(
    std::u16string_view leftSideContext, std::u16string_view composingText,
    const ConvertRequestOptions::TulmaiVersionDependentMode& mode) {
  if (mode.kind != ConvertRequestOptions::TulmaiVersionDependentMode::Kind::v3) return std::nullopt;
  const V3& m = mode.v3;
  // The left context comes from the argument, not from the mode, which supplies only the length
  // limit.
  const std::u16string left =
      leftSideContext.empty() ? std::u16string()
                              : lastCharacters(leftSideContext, m.maxLeftSideContextLength.value_or(tulmDefaultContextLength));
  const std::u16string right =
      m.rightSideContext
          ? firstCharacters(*m.rightSideContext, m.maxRightSideContextLength.value_or(tulmDefaultContextLength))
          : std::u16string();
  // No end marker follows, so the input stays open and the model continues it instead of
  // converting it.
  return contextTail(v3Conditions(m), left, right) + tulm_marker::inputStart + toKatakana(composingText);
}

std::u16string makeTulmTypoCorrectionPrompt(std::u16string_view leftSideContext) {
  if (leftSideContext.empty()) return std::u16string(1, tulm_marker::inputStart);
  return tulm_marker::leftContext + lastCharacters(leftSideContext, tulmTypoLeftContextLength) +
         tulm_marker::inputStart;
}

std::u16string normalizeTulmPrompt(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (const char16_t c : text) {
    if (c == u'\n') continue;
    // Only the plain space becomes the full-width one and only the line feed is dropped; other
    // characters pass unchanged.
    out += c == u' ' ? u'\u3000' : c;
  }
  return out;
}

}  // namespace kanakanji
