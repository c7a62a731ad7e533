/*
 * Offers completions for text that is still being typed. splitPendingRomaji separates unfinished
 * letters from the settled kana, the two cache entries carry an earlier prediction over to the
 * text as it now stands, and makePredictionCandidates builds fresh candidates from the
 * dictionaries. Readings are compared in katakana, except in continuation, which works on the text
 * as typed. The last function scores a completion as if its word followed the already converted
 * prefix clauses.
 */
#include "KanaKanjiEngine/CandidateSources/InputPrediction.h"

#include <algorithm>

#include "ConverterUtils/Character.h"
#include "ConverterUtils/CharacterUtils.h"
#include "KanaKanjiEngine/CandidateSources/PostCompositionPrediction.h"
#include "KanaKanjiEngine/Composition/InputStyleManager.h"
#include "KanaKanjiEngine/Composition/InputTable.h"

namespace kanakanji {

namespace {

bool isAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// The trailing run of ASCII letters (each one UTF-16 unit and one character).
size_t pendingLength(std::u16string_view text) {
  size_t n = 0;
  while (n < text.size() && isAsciiLetter(text[text.size() - 1 - n])) ++n;
  return n;
}

// The romaji-style table of a style; none for direct text.
std::optional<InputTable> tableOf(const InputStyle& style) {
  switch (style.kind()) {
    case InputStyle::Kind::direct:
      return std::nullopt;
    case InputStyle::Kind::roman2kana:
      return InputTable::defaultRomanToKana();
    case InputStyle::Kind::mapped:
      return InputStyleManager::shared().table(style.id());
  }
  return std::nullopt;
}

// The text without its last `count` characters (count clamped to 0 ... length).
std::u16string_view withoutLastCharacters(std::u16string_view text, int count) {
  // The count is in characters but the result is cut in UTF-16 units, so the units of the kept
  // characters are summed. This keeps a character made of several units whole.
  const auto chars = characters(text);
  const size_t k = std::min(static_cast<size_t>(std::max(count, 0)), chars.size());
  size_t units = 0;
  for (size_t i = 0; i + k < chars.size(); ++i) units += chars[i].text().size();
  return text.substr(0, units);
}

// A candidate without dictionary elements has no rubies, so its own text serves as the reading.
std::u16string readingOf(const Candidate& c) {
  if (c.data.empty()) return toKatakana(c.text);
  return joinedRubies(c.data);
}

}  // namespace

// For かk with a table that lists continuations of k, this returns か, those continuations and a
// count of 1. If the style has no table or the letters have no entry, the whole text counts as
// settled and the count is 0.
PendingRomajiSplit splitPendingRomaji(std::u16string_view text, const InputStyle& inputStyle) {
  const auto table = tableOf(inputStyle);
  if (!table) return {std::u16string(text), {}, 0};
  const size_t n = pendingLength(text);
  if (n > 0) {
    const std::u16string pending(text.substr(text.size() - n));
    if (const auto* nexts = table->possibleNexts().find(pending); nexts && !nexts->empty()) {
      return {std::u16string(text.substr(0, text.size() - n)), *nexts, static_cast<int>(n)};
    }
  }
  return {std::u16string(text), {}, 0};
}

std::vector<Candidate> StablePredictionCandidateCacheEntry::reusableCandidates(
    std::u16string_view convertTarget, std::u16string_view stableConvertTarget,
    const std::vector<std::u16string>& possibleNexts) const {
  // The part of the earlier text that was settled. If the current settled text no longer begins
  // with it, the user has edited further back and the cached candidates don't apply.
  const std::u16string_view base = withoutLastCharacters(originalConvertTarget, suffixCount);
  if (!stableConvertTarget.starts_with(base)) return {};
  std::vector<std::u16string> keys;
  if (possibleNexts.empty()) {
    keys.push_back(toKatakana(convertTarget));
  } else {
    // With か settled and き and く possible next, the accepted beginnings are カキ and カク. A key made
    // from the raw text would contain the letter k and match no kana reading.
    for (const auto& kana : possibleNexts) keys.push_back(toKatakana(std::u16string(stableConvertTarget) + kana));
  }
  const std::u16string full = toKatakana(convertTarget);
  const int count = static_cast<int>(characterCount(convertTarget));
  std::vector<Candidate> kept;
  for (const auto& c : candidates) {
    const std::u16string reading = readingOf(c);
    // A reading equal to what has been typed leaves nothing to predict.
    if (c.text.empty() || reading == full) continue;
    if (std::none_of(keys.begin(), keys.end(), [&](const std::u16string& k) { return reading.starts_with(k); })) continue;
    Candidate copy = c;
    // The cached count belongs to the earlier text, so the copy gets one that covers the current
    // text.
    copy.composingCount = ComposingCount::surfaceCount(count);
    kept.push_back(std::move(copy));
  }
  return kept;
}

// Returns the part of the prediction not yet typed, up to maxCount characters. With あり as the
// base, がとう predicted and ありが typed, a maxCount of 1 gives と. A prediction that was typed in full
// gives nullopt, not an empty string.
std::optional<std::u16string> PredictiveInputCacheEntry::continuation(std::u16string_view convertTarget,
                                                                      int maxCount) const {
  if (maxCount <= 0) return std::nullopt;
  const std::u16string_view base = withoutLastCharacters(originalConvertTarget, suffixCount);
  if (!convertTarget.starts_with(base)) return std::nullopt;
  const std::u16string_view typed = convertTarget.substr(base.size());
  // Romaji input produces hiragana, so the prediction is put in the same script for the
  // comparison. The result is still cut from predictedText at typedCount, which relies on both
  // forms having matching character positions.
  const std::u16string compared =
      context.inputStyle.kind() == InputStyle::Kind::roman2kana ? toHiragana(predictedText) : predictedText;
  const size_t typedCount = characterCount(typed);
  const auto predicted = characters(predictedText);
  if (!std::u16string_view(compared).starts_with(typed) || typedCount >= predicted.size()) return std::nullopt;
  std::u16string rest;
  for (size_t i = typedCount; i < predicted.size() && i < typedCount + static_cast<size_t>(maxCount); ++i) {
    rest += predicted[i].text();
  }
  return rest;
}

std::vector<Candidate> makePredictionCandidates(const std::vector<ComposingText::InputElement>& input,
                                                std::u16string_view convertTarget,
                                                const std::vector<CandidateData::Clause>& prefixClauses,
                                                const std::vector<DicdataElement>& data,
                                                const std::vector<LatticeRange>& targetRanges, int limit,
                                                DicdataStoreState& state, const Kana2Kanji& converter) {
  // This also guards result.back() below: once the list holds limit entries, it can't be empty.
  if (limit <= 0) return {};
  DicdataStore& store = converter.dicdataStore;
  // The reading to complete.
  const auto targetChars = characters(convertTarget);
  std::u16string reading;
  for (const auto& r : targetRanges) {
    std::u16string piece;
    if (r.isInput()) {
      const size_t from = std::min(static_cast<size_t>(std::max(r.from, 0)), input.size());
      // Clamping the end to at least from keeps to - from from wrapping when a range is reversed
      // or out of bounds.
      const size_t to = std::clamp(static_cast<size_t>(std::max(r.to, 0)), from, input.size());
      piece = ComposingText::convertTarget(std::span(input).subspan(from, to - from));
    } else {
      for (int i = std::max(r.from, 0); i < r.to && i < static_cast<int>(targetChars.size()); ++i) {
        piece += targetChars[static_cast<size_t>(i)].text();
      }
    }
    reading += toKatakana(piece);
  }
  const int n = static_cast<int>(characterCount(reading));
  if (n == 0) return {};

  // The leading elements that spell the prefix clauses.
  std::u16string prefixText;
  for (const auto& c : prefixClauses) prefixText += c.clause.text;
  std::u16string spelled;
  size_t w = 0;
  // Elements are taken until their words are as long as the prefix text. Stopping on length also
  // catches an element that reaches past the clause border, because the comparison below then
  // fails.
  for (; w < data.size() && spelled.size() < prefixText.size(); ++w) spelled += data[w].word;
  if (spelled != prefixText) return {};  // clauses of another path: nothing sound to complete after
  const std::vector<DicdataElement> prefixData(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(w));

  // The prefix as a candidate, and the count every completion covers.
  Candidate prefix(u"", 0, ComposingCount::inputCount(0), 500, {}, {}, true, true);
  // With no prefix clauses the neutral candidate stays: value 0 and mid 500, which switches off
  // the meaning score below.
  if (!prefixClauses.empty()) prefix = converter.makeCandidate(CandidateData{prefixClauses, prefixData});
  // Two surface counts can be added, so 3 and 2 become 5. Another kind counts in different units
  // and has to be kept beside the surface count as a composite.
  const ComposingCount count = prefix.composingCount.kind() == ComposingCount::Kind::surfaceCount
                                   ? ComposingCount::surfaceCount(prefix.composingCount.value() + n)
                                   : ComposingCount::composite(prefix.composingCount, ComposingCount::surfaceCount(n));

  // The connection is counted from the last prefix word; the one into the next clause is backed out.
  const int p = prefixData.empty() ? 0 : prefixData.back().rcid;
  const int q = prefixClauses.empty() ? 0 : prefixClauses.back().clause.nextLcid;
  // prefix.value includes this connection, while a completion brings its own from p to its lcid.
  // Without the subtraction in the score, two connections would be charged.
  const float b = store.getCCValue(p, q);

  // The entries.
  std::vector<DicdataElement> entries;
  // The style of the last element decides how trailing letters are read, as those are the ones
  // still being typed.
  const InputStyle style = input.empty() ? InputStyle::direct() : input.back().inputStyle;
  const auto table = tableOf(style);
  const size_t pending = table ? pendingLength(reading) : 0;
  // If the reading is nothing but pending letters, neither branch runs and the store is not
  // searched; the user dictionary below is still tried.
  if (pending == 0) {
    entries = store.getPredictionDicdata(reading, state, false);
  } else if (pending < reading.size()) {
    // Each kana the letters could become is looked up after the settled head, and the results are
    // pooled before scoring.
    const std::u16string head = reading.substr(0, reading.size() - pending);
    if (const auto* nexts = table->possibleNexts().find(reading.substr(reading.size() - pending))) {
      for (const auto& kana : *nexts) {
        auto more = store.getPredictionDicdata(head + kana, state, true);
        entries.insert(entries.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
      }
    }
  }
  for (const auto& e : state.dynamicUserDictionary) {
    if (e.ruby.starts_with(reading)) entries.push_back(e);
  }

  // Scored and ranked.
  std::vector<Candidate> result;
  for (auto& e : entries) {
    const bool meaning = DicdataStore::includeMMValueCalculation(e);
    const float x = meaning && prefix.lastMid != 500 && e.mid != 500 ? store.getMMValue(prefix.lastMid, e.mid) : 0.0f;
    const float c = store.getCCValue(p, e.lcid);
    // Each character beyond the typed reading costs one point, so nearer completions rank higher
    // among otherwise equal entries.
    const float extra = static_cast<float>(static_cast<int>(characterCount(e.ruby)) - n);
    // With x = 0, a prefix of -20, c = -5, an entry of -8, two extra characters and b = -3, the
    // score is -20 - 5 - 8 - 2 + 3 = -32. Capping the entry's value at 0 keeps a positive one from
    // lifting the score.
    const float score = x + prefix.value + c + std::min(e.value(), 0.0f) - extra - b;
    // Skips the copying below for an entry that can't enter the full list. On a tie the candidate
    // already there stays.
    if (result.size() >= static_cast<size_t>(limit) && !(score > result.back().value)) continue;
    std::vector<DicdataElement> joined = prefixData;
    const int lastMid = meaning ? e.mid : prefix.lastMid;
    std::u16string text = prefix.text + e.word;
    // The entry is moved from here, so its mid, word, ruby and value have to be read before this
    // line.
    joined.push_back(std::move(e));
    insertRanked(result, Candidate(std::move(text), score, count, lastMid, std::move(joined), {}, true, true),
                 static_cast<size_t>(limit), [](const Candidate& c) { return c.value; });
  }
  return result;
}

}  // namespace kanakanji
