/*
 * Gathers the candidates of a clause from the user dictionary, the engine, the word lists and the
 * clock, then adds or moves special forms in a finished clause. The Japanese and English lists
 * keep the first of equal texts, so the order of the sources is the ranking. The later steps
 * change the clause's Candidates in place. Those that insert or move ahead of the end copy the
 * selected text first and look it up again afterwards, because Index is only a position and would
 * otherwise point at another candidate.
 */
#include "core/session/CandidateLists.h"

#include <algorithm>

#include "core/composition/CompositionText.h"
#include "core/composition/ProperNouns.h"
#include "core/composition/RomajiDetector.h"
#include "core/dictionaries/CandidateDictionary.h"
#include "core/dictionaries/MeaningDictionary.h"
#include "core/dictionaries/TranslationDictionary.h"
#include "core/dictionaries/UserDictionary.h"
#include "core/session/DateTimeCandidates.h"
#include "core/support/Regex.h"
#include "core/support/Unicode.h"

namespace vastrel {
namespace {

using Texts = std::vector<std::u16string>;

// Empty texts are dropped and a repeated text keeps its earlier place, so callers can offer every
// source without checking.
void Append(Texts& list, std::u16string_view text) {
  if (text.empty()) return;
  if (std::find(list.begin(), list.end(), text) == list.end()) list.emplace_back(text);
}

bool Contains(const Texts& list, std::u16string_view text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// Matches only a reading that is wholly an operator word with optional digits on either side:
// 3かける4 gives a=3, op=かける, b=4, while たす alone gives empty a and b.
const Regex& MathOperator() {
  static const Regex r(u"^(?<a>[0-9０-９]*)(?<op>かける|わる|たす|ひく|ぷらす|まいなす|いこーる)(?<b>[0-9０-９]*)$");
  return r;
}

constexpr std::u16string_view MathSymbols = u"×÷+＋-－=＝";

// The search resumes after the inserted text, so a replacement is not scanned again. An empty
// `from` would match at every position and never end.
std::u16string ReplaceAll(std::u16string text, std::u16string_view from, std::u16string_view to) {
  for (size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::u16string OldForm(const std::u16string& text) {
  return ReplaceAll(ReplaceAll(ReplaceAll(ReplaceAll(text, u"うぃ", u"ゐ"), u"うぇ", u"ゑ"), u"ウィ", u"ヰ"), u"ウェ",
                    u"ヱ");
}

}  // namespace

// The options are kept by reference: they must outlive this object, and a source set in them later
// is seen by the next call.
CandidateLists::CandidateLists(const CompositionOptions& options, Converter convert)
    : _options(options), _convert(std::move(convert)) {}

std::vector<std::u16string> CandidateLists::EmojiBlock(std::u16string_view reading) const {
  if (!_options.Candidates) return {};
  Texts emoji = _options.Candidates->LookupEmoji(reading);
  std::reverse(emoji.begin(), emoji.end());
  return emoji;
}

std::vector<std::u16string> CandidateLists::JapaneseCandidates(std::u16string_view reading,
                                                               const std::optional<std::u16string>& inContext) const {
  Texts list;
  if (inContext) Append(list, *inContext);
  if (_options.UserDictionary)
    for (const auto& word : _options.UserDictionary->Lookup(reading)) Append(list, word);
  if (_convert)
    if (auto whole = _convert(reading)) Append(list, *whole);
  if (_options.Candidates)
    for (const auto& word : _options.Candidates->LookupWords(reading)) Append(list, word);
  // The reading and its kana forms need no dictionary, so a non-empty reading always has a
  // candidate.
  Append(list, reading);
  const std::u16string katakana = CompositionText::ToKatakana(reading);
  Append(list, katakana);
  Append(list, CompositionText::ToHalfWidthKatakana(katakana));
  // The clock can be replaced through the options, which lets tests expect fixed dates.
  const LocalTime now = _options.Now ? _options.Now() : SystemLocalNow();
  for (const auto& form : DateTimeCandidates::TimeCandidates(reading, now)) Append(list, form);
  for (const auto& emoji : EmojiBlock(reading)) Append(list, emoji);
  return list;
}

// The order of sources must stay that of JapaneseCandidates. Empty texts are passed over here
// because Append drops them there; otherwise the two could disagree on the first candidate.
std::vector<std::u16string> CandidateLists::FirstJapaneseCandidate(
    std::u16string_view reading, const std::optional<std::u16string>& inContext) const {
  if (inContext && !inContext->empty()) return {*inContext};
  if (_options.UserDictionary)
    for (const auto& word : _options.UserDictionary->Lookup(reading))
      if (!word.empty()) return {word};
  if (_convert)
    if (auto whole = _convert(reading); whole && !whole->empty()) return {std::move(*whole)};
  if (_options.Candidates)
    for (auto& word : _options.Candidates->LookupWords(reading))
      if (!word.empty()) return {std::move(word)};
  if (!reading.empty()) return {std::u16string(reading)};
  // Reached only with an empty reading for which no earlier source gave a text.
  return JapaneseCandidates(reading, inContext);
}

void CandidateLists::AddTranslations(Clause& clause) const {
  if (clause.IsEnglish() || !_options.Translations) return;
  if (_options.TranslationCandidates && !_options.TranslationCandidates()) return;
  Texts words;
  // A word already among the candidates is left out, so it is neither listed twice nor marked as a
  // translation.
  for (auto& word : _options.Translations->Lookup(clause.Text(), clause.Reading))
    if (!Contains(clause.Candidates, word) && !Contains(words, word)) words.push_back(std::move(word));
  if (words.empty()) return;
  const auto learned = LearnedTranslations(_options, clause.Reading);
  Texts ordered;
  // Learned words come first, in the history's order, but only those the dictionary offers now;
  // the rest follow in dictionary order.
  for (const auto& [word, count] : learned)
    if (Contains(words, word) && !Contains(ordered, word)) ordered.push_back(word);
  for (const auto& word : words)
    if (!Contains(ordered, word)) ordered.push_back(word);
  for (const auto& word : ordered) clause.Translations.insert(word);
  for (const auto& [word, count] : learned) {
    // One choice only moves a word ahead of the other translations; from the second on it may take
    // second place in the whole list.
    if (count < 2) continue;
    auto it = std::find(ordered.begin(), ordered.end(), word);
    if (it == ordered.end()) continue;
    // Inserting before the selection would move what the user sees selected.
    const std::u16string selected = clause.Text();
    // With an empty list the minimum gives 0, so the insertion never goes past the end.
    clause.Candidates.insert(clause.Candidates.begin() + std::min<size_t>(1, clause.Candidates.size()), *it);
    // The promoted word leaves the remaining translations, or the last loop would list it again.
    ordered.erase(it);
    auto at = std::find(clause.Candidates.begin(), clause.Candidates.end(), selected);
    // With 猫, ねこ and ねこ selected, inserting kitty in second place moves Index from 1 to 2.
    clause.Index = at == clause.Candidates.end() ? 0 : static_cast<int32_t>(at - clause.Candidates.begin());
    break;
  }
  for (auto& word : ordered) clause.Candidates.push_back(std::move(word));
}

std::optional<std::u16string> CandidateLists::CandidateMeaning(const Clause& clause) const {
  const std::u16string text = clause.Text();
  if (_options.Meanings) {
    std::optional<std::u16string_view> reading;
    // The reading is passed for Japanese clauses only; an English clause is looked up by its text
    // alone. Without a result the translation dictionary is tried next.
    if (!clause.IsEnglish()) reading = clause.Reading;
    if (auto meaning = _options.Meanings->Lookup(text, reading)) return meaning;
  }
  if (_options.Translations) return _options.Translations->Meaning(text);
  return std::nullopt;
}

std::vector<std::u16string> CandidateLists::RomajiCandidates(const RomajiDetector& romaji,
                                                             std::u16string_view raw) const {
  const auto analysis = romaji.Analyze(ToLowerInvariant(raw), false, true);
  // Letters that do not read completely give nothing: Neko is lowered and gives ねこ, but nek gives
  // an empty list.
  if (!analysis || !analysis->IsValid || !analysis->Partial.empty()) return {};
  const std::u16string kana = analysis->Kana();
  if (kana.empty()) return {};
  return JapaneseCandidates(kana, std::nullopt);
}

// Needs both the typed letters and the kana: uxisuki also reads うぃすき but was not typed with wi, so
// it gets no old forms.
void CandidateLists::AddOldKana(Clause& clause) {
  if (clause.IsEnglish() || !clause.Raw) return;
  const std::u16string raw = ToLowerInvariant(*clause.Raw);
  if (raw.find(u"wi") == std::u16string::npos && raw.find(u"we") == std::u16string::npos) return;
  if (clause.Reading.find(u"うぃ") == std::u16string::npos && clause.Reading.find(u"うぇ") == std::u16string::npos)
    return;
  Texts sources = clause.Candidates;
  // The reading and its katakana are sources too, so a clause listing only ウィスキ gets ヰスキ and also
  // ゐすき.
  sources.push_back(clause.Reading);
  sources.push_back(CompositionText::ToKatakana(clause.Reading));
  Texts collected;
  for (const auto& source : sources) {
    const std::u16string old = OldForm(source);
    // An unchanged text had nothing to replace; the other tests keep out forms already listed or
    // collected.
    if (old != source && !Contains(clause.Candidates, old) && !Contains(collected, old)) collected.push_back(old);
  }
  for (auto& old : collected) clause.Candidates.push_back(std::move(old));
}

void CandidateLists::AddRawCandidates(Clause& clause) {
  if (!clause.Candidates.empty()) {
    const std::u16string half = CompositionText::SymbolsToHalfWidth(clause.Candidates.front());
    if (half != clause.Candidates.front()) Append(clause.Candidates, half);
  }
  // One visible ASCII character is enough; typed input of spaces alone adds nothing.
  if (clause.Raw && std::any_of(clause.Raw->begin(), clause.Raw->end(),
                                [](char16_t c) { return c >= 0x21 && c <= 0x7E; })) {
    Append(clause.Candidates, *clause.Raw);
    Append(clause.Candidates, CompositionText::ToFullWidth(*clause.Raw));
  }
}

void CandidateLists::MoveEmojiLast(Clause& clause) const {
  Texts moving;
  for (const auto& emoji : EmojiBlock(clause.Reading)) {
    auto it = std::find(clause.Candidates.begin(), clause.Candidates.end(), emoji);
    // An emoji in first place is left there, and one missing from the list is not added.
    if (it == clause.Candidates.end() || it == clause.Candidates.begin()) continue;
    // A symbol such as + for たす may also be in the emoji block; it keeps the place AddMathSymbol
    // gave it.
    if (IsMathSymbol(clause.Reading, emoji)) continue;
    moving.push_back(emoji);
  }
  if (moving.empty()) return;
  const std::u16string selected = clause.Text();
  for (const auto& emoji : moving) {
    // Something in `moving` was found behind the front, so the list is not empty here, and
    // starting at the second place never erases the front.
    auto it = std::find(clause.Candidates.begin() + 1, clause.Candidates.end(), emoji);
    if (it != clause.Candidates.end()) clause.Candidates.erase(it);
  }
  for (auto& emoji : moving) clause.Candidates.push_back(std::move(emoji));
  auto at = std::find(clause.Candidates.begin(), clause.Candidates.end(), selected);
  clause.Index = at == clause.Candidates.end() ? 0 : static_cast<int32_t>(at - clause.Candidates.begin());
}

std::optional<std::u16string> CandidateLists::AddMathSymbol(std::vector<Clause>& clauses, size_t i,
                                                            std::u16string_view precedingText) const {
  Clause& clause = clauses[i];
  const auto m = MathOperator().Find(clause.Reading);
  if (!m) return std::nullopt;
  const std::u16string_view a = m->named(u"a"), op = m->named(u"op"), b = m->named(u"b");
  std::u16string left(a);
  // The left operand is the clause's own digits, else the text of the clause before, else, for the
  // first clause, the text before the composition.
  if (left.empty()) left = i > 0 ? clauses[i - 1].Text() : std::u16string(precedingText);
  if (left.empty()) return std::nullopt;
  // Only the last character counts: x=2 passes as a half-width digit, and its width picks the
  // width of the symbol. Anything but a digit means the word is not arithmetic.
  const char16_t last = left.back();
  const bool full = last >= u'０' && last <= u'９';
  if (!full && !(last >= u'0' && last <= u'9')) return std::nullopt;
  std::u16string_view symbol;
  if (op == u"かける") symbol = u"×";
  else if (op == u"わる") symbol = u"÷";
  else if (op == u"たす" || op == u"ぷらす") symbol = full ? u"＋" : u"+";
  else if (op == u"ひく" || op == u"まいなす") symbol = full ? u"－" : u"-";
  else symbol = full ? u"＝" : u"=";
  // Only the clause's own digits are joined: たす5 after x=2 gives +5, not 2+5.
  std::u16string candidate = std::u16string(a) + std::u16string(symbol) + std::u16string(b);
  // × and ÷ are handed to the caller and the list stays untouched.
  if (op == u"かける" || op == u"わる") return candidate;
  const std::u16string selected = clause.Text();
  auto& list = clause.Candidates;
  // An earlier copy is removed so that the form moves instead of appearing twice. With + selected
  // in front of 足す, the list becomes 足す, + and Index follows to 1.
  if (auto it = std::find(list.begin(), list.end(), candidate); it != list.end()) list.erase(it);
  list.insert(list.begin() + std::min<size_t>(1, list.size()), std::move(candidate));
  auto at = std::find(list.begin(), list.end(), selected);
  clause.Index = at == list.end() ? 0 : static_cast<int32_t>(at - list.begin());
  return std::nullopt;
}

bool CandidateLists::IsMathSymbol(std::u16string_view reading, std::u16string_view text) {
  // Both tests are needed: たす with 足す is an operator reading, but the text holds no symbol.
  return MathOperator().IsMatch(reading) && text.find_first_of(MathSymbols) != std::u16string_view::npos;
}

std::vector<std::u16string> CandidateLists::EnglishCandidates(std::u16string_view raw,
                                                              const ProperNouns* properNouns) {
  Texts forms{std::u16string(raw)};
  if (properNouns)
    if (auto canonical = properNouns->Canonical(ToLowerInvariant(raw))) forms.push_back(std::move(*canonical));
  // Only the first unit is raised and the rest stays as typed, so iphone gives Iphone; there is no
  // first unit in an empty text.
  if (!raw.empty()) {
    std::u16string capital(raw);
    capital.replace(0, 1, ToUpperInvariant(raw.substr(0, 1)));
    forms.push_back(std::move(capital));
  }
  forms.push_back(ToUpperInvariant(raw));
  forms.push_back(CompositionText::ToFullWidth(raw));
  Texts out;
  // Forms often coincide and are listed once: AB is its own capitalised and upper form, leaving AB
  // and ＡＢ.
  for (const auto& f : forms) Append(out, f);
  return out;
}

// The notes run parallel to Candidates, with nullopt where a candidate has none; when none has
// one, the whole result is nullopt. The translation mark wins over the width marks, which are
// given only when the twin of the other width is also listed.
std::optional<std::vector<std::optional<std::u16string>>> CandidateLists::CandidateNotes(const Clause& clause) {
  std::vector<std::optional<std::u16string>> notes;
  bool any = false;
  for (const auto& candidate : clause.Candidates) {
    std::optional<std::u16string> note;
    const std::u16string half = ToHalfWidth(candidate);
    const std::u16string full = CompositionText::ToFullWidth(candidate);
    if (clause.Translations.contains(candidate)) note = u"英訳";
    else if (half != candidate && Contains(clause.Candidates, half)) note = u"全角";
    else if (full != candidate && Contains(clause.Candidates, full)) note = u"半角";
    any = any || note.has_value();
    notes.push_back(std::move(note));
  }
  if (!any) return std::nullopt;
  return notes;
}

std::u16string CandidateLists::ToHalfWidth(std::u16string_view text) {
  std::u16string out(text);
  for (char16_t& c : out) {
    // The full-width forms lie 0xFEE0 above ASCII: Ａ is 0xFF21 and becomes 0x41. The ideographic
    // space is outside that run and needs its own case.
    if (c >= 0xFF01 && c <= 0xFF5E) c = static_cast<char16_t>(c - 0xFEE0);
    else if (c == 0x3000) c = u' ';
  }
  return out;
}

// One kana or BMP ideograph is enough. Half-width katakana and full-width punctuation lie outside
// these ranges and do not count.
bool CandidateLists::IsJapaneseText(std::u16string_view text) {
  return std::any_of(text.begin(), text.end(), [](char16_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF);
  });
}

}  // namespace vastrel
