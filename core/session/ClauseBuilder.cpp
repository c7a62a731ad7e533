/*
 * Splits a kana reading into clauses, each with a candidate list whose first entry is the selected
 * text. ConvertJapanese sets ASCII runs aside as literal clauses, cuts out the user's own words
 * where the engine's boundaries allow it, and hands the rest to ConvertWithEngine. There the
 * engine's pieces are joined where needed, made into clauses and put through Choice one by one,
 * and Prefer moves a chosen text to the front. PrecedingText and FollowingText must be set before
 * a conversion, since the context rules read both and the engine's context comes from the first.
 * The builder itself keeps no result between calls.
 */
#include "core/session/ClauseBuilder.h"

#include <algorithm>

#include "core/composition/CompositionText.h"
#include "core/dictionaries/CandidateDictionary.h"
#include "core/dictionaries/ContextRules.h"
#include "core/dictionaries/UserDictionary.h"
#include "core/session/DateTimeCandidates.h"
#include "core/session/LanguageContext.h"
#include "core/session/Log.h"
#include "core/support/Unicode.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

// Spaces and brackets count as well, so an え after 「 or after a space still stands at a start for
// IsInterjection.
constexpr std::u16string_view SentencePunctuation = u"、。，．,.！？!?…‥「」()（） 　";
// Compared with a clause's whole reading: は alone matches, ねこは does not.
constexpr std::u16string_view Particles[] = {u"は", u"が", u"を", u"に", u"で", u"と", u"も",
                                             u"へ", u"の", u"や", u"か", u"から", u"まで", u"より"};

using Texts = std::vector<std::u16string>;

// The long mark ー (0x30FC) and punctuation fall outside this range, so a reading that holds them
// is not plain hiragana for the symbol rule in Choice.
bool IsHiraganaLetter(char16_t c) { return c >= 0x3041 && c <= 0x3096; }
// The gap at 0x30FB leaves out the middle dot ・, which is a separator and not a letter.
bool IsKatakanaOrLong(char16_t c) { return (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC; }

// What may follow a noun in its clause: the particles, the copula and な.
constexpr std::u16string_view NounFollowers[] = {
    u"は", u"が", u"を", u"に", u"で", u"と", u"も", u"へ", u"の", u"や", u"か", u"ね", u"よ", u"だ", u"な",
    u"まで", u"より", u"です", u"じゃ", u"しか", u"だけ", u"ほど", u"など", u"こそ", u"さえ", u"なら", u"って",
    u"くらい", u"ぐらい", u"ばかり"};
// The forms of する, which follow a noun of two or more kanji (解放された, 講演します) but after one
// kanji read a verb instead (はなします is 話します, not 花します).
constexpr std::u16string_view SuruStarts[] = {u"す", u"し", u"さ", u"せ"};

// Looks only at how `rest` begins, so がさく passes through が. An empty `rest` gives false, and
// ContextChoice has to let that case through itself. The size counts UTF-16 units.
bool FollowsANoun(std::u16string_view rest, std::u16string_view noun) {
  const auto starts = [&](std::u16string_view follower) { return rest.starts_with(follower); };
  if (std::any_of(std::begin(NounFollowers), std::end(NounFollowers), starts)) return true;
  return noun.size() >= 2 && std::any_of(std::begin(SuruStarts), std::end(SuruStarts), starts);
}

// The kana a written word ends in: the inflection after the kanji of a verb or adjective.
std::u16string_view TrailingKana(std::u16string_view text) {
  // 着く gives く, 花 gives an empty view, and a word all in kana comes back whole. The view points
  // into the argument, which must outlive it.
  size_t start = text.size();
  while (start > 0 && ClauseBuilder::IsKana(text[start - 1])) --start;
  return text.substr(start);
}

}  // namespace

// Both are held by reference and must outlive the builder. Options are read at each call, so a
// dictionary or rule set put in later takes effect without a new builder.
ClauseBuilder::ClauseBuilder(IKanjiConverter& converter, const CompositionOptions& options)
    : _converter(converter), _options(options) {}

bool ClauseBuilder::IsKana(char16_t c) { return IsHiraganaLetter(c) || IsKatakanaOrLong(c); }

bool ClauseBuilder::IsSentencePunctuation(char16_t c) {
  return SentencePunctuation.find(c) != std::u16string_view::npos;
}

bool ClauseBuilder::IsParticle(std::u16string_view reading) {
  return std::find(std::begin(Particles), std::end(Particles), reading) != std::end(Particles);
}

bool ClauseBuilder::IsSymbolOnly(std::u16string_view text) {
  // Without this an empty text would pass the loop and count as symbols, and Choice would replace
  // it with the reading.
  if (text.empty()) return false;
  for (size_t i = 0; i < text.size();) {
    size_t length = 1;
    // Read by whole code points, because half of a surrogate pair is no letter by itself and a
    // rare kanji such as 𠀋 would look like a symbol.
    if (IsLetterOrDigit(ScalarAt(text, i, &length))) return false;
    i += std::max<size_t>(length, 1);
  }
  return true;
}

std::u16string ClauseBuilder::NormalizeHalfWidth(std::u16string_view converted, std::u16string_view reading) {
  const auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
  const auto isLetter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  // Digits and letters are judged apart: a reading with digits but no Latin letters leaves
  // full-width letters in the conversion as they are.
  const bool digits = std::any_of(reading.begin(), reading.end(), isDigit);
  const bool letters = std::any_of(reading.begin(), reading.end(), isLetter);
  std::u16string out(converted);
  if (!digits && !letters) return out;
  for (char16_t& c : out) {
    const bool wideDigit = c >= 0xFF10 && c <= 0xFF19;
    const bool wideLetter = (c >= 0xFF21 && c <= 0xFF3A) || (c >= 0xFF41 && c <= 0xFF5A);
    // The full-width forms lie 0xFEE0 above ASCII: ３ is 0xFF13, and taking the offset away gives
    // 0x33, the digit 3.
    if ((digits && wideDigit) || (letters && wideLetter)) c = static_cast<char16_t>(c - 0xFEE0);
  }
  return out;
}

// Leaves the other candidates in their order and adds the text if the list lacks it. `text` must
// not point into this clause's own list, because the erase moves those strings before the text is
// copied.
void ClauseBuilder::Prefer(Clause& clause, std::u16string_view text) {
  auto& list = clause.Candidates;
  if (auto it = std::find(list.begin(), list.end(), text); it != list.end()) list.erase(it);
  list.insert(list.begin(), std::u16string(text));
  // The old position may now name another candidate, so the selection goes to the text just put in
  // front.
  clause.Index = 0;
}

std::vector<std::u16string> ClauseBuilder::Distinct(const std::vector<std::optional<std::u16string>>& candidates) {
  std::vector<std::u16string> out;
  std::set<std::u16string> seen;
  // The first occurrence keeps its place, so callers set priority by the order they add entries.
  // The comparison is exact: a and A both stay.
  for (const auto& c : candidates)
    if (c && !c->empty() && seen.insert(*c).second) out.push_back(*c);
  return out;
}

std::vector<std::u16string> ClauseBuilder::Distinct(const std::vector<std::u16string>& candidates) {
  std::vector<std::u16string> out;
  std::set<std::u16string> seen;
  for (const auto& c : candidates)
    if (!c.empty() && seen.insert(c).second) out.push_back(c);
  return out;
}

std::optional<std::u16string> ClauseBuilder::ConversionContext() const {
  if (!PrecedingText || PrecedingText->empty()) return std::nullopt;
  // Only an answer of exactly false, which Japanese text gives, goes on. With anything else the
  // engine is asked without context.
  if (LanguageContext::LanguageOf(std::u16string_view(*PrecedingText)) != false) return std::nullopt;
  const std::u16string_view text = *PrecedingText;
  // Text before the last sentence end is dropped: 今日は天気です。明日の leaves 明日の. When the sentence end
  // comes last nothing remains, and there is no context.
  const size_t end = text.find_last_of(SentenceEnds);
  std::u16string context(TrimWhiteSpace(end == std::u16string_view::npos ? text : text.substr(end + 1)));
  if (context.empty()) return std::nullopt;
  // Cuts from the front, since the characters nearest the caret say most about what follows: of 13
  // characters the first 3 go and 10 stay.
  if (context.size() > MaxContextLength) context.erase(0, context.size() - MaxContextLength);
  return context;
}

// Asks the engine twice, so that context may change a clause's text but not where clauses begin
// and end. If only one request is answered, that answer is used unchecked.
std::optional<std::vector<ConversionClause>> ClauseBuilder::ConvertWithContext(std::u16string_view kana,
                                                                              const std::u16string& context) const {
  auto withContext = _converter.ConvertClauses(kana, context);
  auto plain = _converter.ConvertClauses(kana, std::nullopt);
  if (!withContext) return plain;
  if (!plain) return withContext;
  // The four-iterator form also compares the counts, so a result with an extra clause at the end
  // does not pass as equal.
  const bool sameBoundaries =
      std::equal(withContext->begin(), withContext->end(), plain->begin(), plain->end(),
                 [](const ConversionClause& a, const ConversionClause& b) { return a.Reading == b.Reading; });
  return sameBoundaries ? withContext : plain;
}

std::optional<std::u16string> ClauseBuilder::WholeConversion(std::u16string_view kana) const {
  // When the hook is set its answer is final: an empty one does not fall back to the converter,
  // and callers put the reading in its place.
  return Convert ? Convert(kana) : _converter.Convert(kana);
}

// No clause may begin with a small kana, which belongs to the sound before it. っ is not in
// SmallKana, so a clause such as っぽい stays apart and reaches the ッ rule in Choice.
std::vector<ConversionClause> ClauseBuilder::JoinSmallKana(const std::vector<ConversionClause>& parts) const {
  const auto startsSmall = [](const ConversionClause& p) {
    return !p.Reading.empty() && SmallKana.find(p.Reading.front()) != std::u16string_view::npos;
  };
  // The first part is not looked at, as it has nothing before it to join. The min keeps the start
  // within range for an empty list.
  if (std::none_of(parts.begin() + std::min<size_t>(1, parts.size()), parts.end(), startsSmall)) return parts;
  std::vector<ConversionClause> out;
  for (const auto& part : parts) {
    if (!startsSmall(part) || out.empty()) {
      out.push_back(part);
      continue;
    }
    // Joins onto the last output clause, so several small-kana parts in a row gather in one. The
    // joined reading is converted anew, because texts made for the wrong cut cannot just be put
    // together: ち and ゃんと gave 血 and ゃんと.
    ConversionClause joined{out.back().Reading + part.Reading, {}};
    joined.Text = WholeConversion(joined.Reading).value_or(joined.Reading);
    // A small kana right after a kanji means the engine misread the joined reading.
    for (size_t k = 1; k < joined.Text.size(); ++k) {
      // 血ゃんと has ゃ right after a kanji, so the clause becomes チャント. A small kana after another
      // kana, as in ちゃんと, is left alone.
      if (SmallKana.find(joined.Text[k]) != std::u16string_view::npos && !IsKana(joined.Text[k - 1])) {
        joined.Text = CompositionText::ToKatakana(joined.Reading);
        break;
      }
    }
    out.back() = std::move(joined);
  }
  return out;
}

// Takes the texts selected at this moment, so a choice made for an earlier clause changes what the
// rules see for a later one. Clause `i` is left out so that its own text cannot serve as its cue.
std::u16string ClauseBuilder::Surrounding(const std::vector<Clause>& clauses, size_t i) const {
  std::u16string s = PrecedingText.value_or(u"");
  for (size_t k = 0; k < clauses.size(); ++k)
    if (k != i) s += clauses[k].Text();
  s += FollowingText.value_or(u"");
  return s;
}

bool ClauseBuilder::IsInterjection(const std::vector<Clause>& clauses, size_t i) const {
  const Clause& clause = clauses[i];
  const std::u16string& reading = clause.Reading;
  if (reading.empty() || reading.front() != u'え') return false;
  // The reading may carry its own punctuation, as in え！, but no other kana: えき stops here.
  if (!std::all_of(reading.begin() + 1, reading.end(), IsSentencePunctuation)) return false;
  // Already in kana, so there is nothing to choose.
  if (clause.Text() == reading) return false;
  // For the first clause the text before the caret stands in for the previous clause. Empty text
  // counts as a sentence start.
  const std::u16string before = i > 0 ? clauses[i - 1].Text() : PrecedingText.value_or(u"");
  if (!before.empty() && !IsSentencePunctuation(before.back())) return false;
  // An え with its own punctuation, or one that ends the clauses, needs no further proof. Otherwise
  // the next clause must open with punctuation: え before 、 stays kana, え before を remains 絵.
  if (reading.size() > 1 || i + 1 == clauses.size()) return true;
  const std::u16string next = clauses[i + 1].Text();
  return !next.empty() && IsSentencePunctuation(next.front());
}

std::optional<std::u16string> ClauseBuilder::ContextChoice(const std::vector<Clause>& clauses, size_t i) const {
  if (!_options.ContextRules) return std::nullopt;
  const Clause& clause = clauses[i];
  size_t prefix = 0;
  // Choose sets `prefix` to the length of the reading its rule covers. For はなが and a rule of はな
  // that is 2, which leaves が as the rest.
  auto chosen = _options.ContextRules->Choose(clause.Reading, Surrounding(clauses, i), prefix);
  if (!chosen) return std::nullopt;
  const std::u16string text = clause.Text();
  const std::u16string_view rest = std::u16string_view(clause.Reading).substr(prefix);
  // Where the engine's text does not end in that rest, it read a longer word there (花火, or the set
  // phrase 花が咲く, against a rule of はな), and the rule's word plus kana would break it up.
  if (!text.ends_with(rest)) return std::nullopt;
  // The rule's word must be what the engine read there. A verb's or adjective's inflection ends the
  // engine's word too: つくります is 作り plus ます, never 着く plus ります. A noun is followed by a
  // particle, the copula or (a compound) する: はしる is 走る and はなれる 離れる, never 橋る or 花れる.
  const std::u16string_view head = std::u16string_view(text).substr(0, text.size() - rest.size());
  // The choice is the rule's word followed by the rest, so cutting off the rest's length turns 花が
  // into 花.
  const std::u16string_view ruleWord = std::u16string_view(*chosen).substr(0, chosen->size() - rest.size());
  const std::u16string_view inflection = TrailingKana(ruleWord);
  // A word ending in kanji passes with no rest (はな) or with a noun's follower (はなが), and fails for
  // はなれる, where れる follows. An inflected word needs the same ending in the engine's text: 付くと
  // leaves 付く, which ends in く like 着く, while 作ります leaves only 作.
  if (inflection.empty() ? !rest.empty() && !FollowsANoun(rest, ruleWord) : !head.ends_with(inflection)) return std::nullopt;
  return chosen;
}

void ClauseBuilder::PreferByContext(std::vector<Clause>& clauses) const {
  if (!_options.ContextRules) return;
  for (size_t i = 0; i < clauses.size(); ++i) {
    // English clauses are not changed, but their text still counts as a cue for the others through
    // Surrounding.
    if (clauses[i].IsEnglish()) continue;
    if (auto chosen = ContextChoice(clauses, i)) Prefer(clauses[i], *chosen);
  }
}

// The first rule that answers wins. Context comes before the learned choice, and both come before
// the built-in rules, so a user who has picked ☆ for ほし keeps it. No answer leaves the engine's
// text selected.
std::optional<std::u16string> ClauseBuilder::Choice(const std::vector<Clause>& clauses, size_t i) const {
  const Clause& clause = clauses[i];
  const std::u16string& reading = clause.Reading;
  const std::u16string text = clause.Text();
  if (auto chosen = ContextChoice(clauses, i)) return chosen;
  if (auto learned = LearnedChoice(_options, reading)) return learned;
  if (IsSymbolOnly(text) && !reading.empty() && std::all_of(reading.begin(), reading.end(), IsHiraganaLetter))
    return reading;
  // Engines read a lone particle as a noun, such as 葉 for は; a bare particle reading goes back to
  // kana.
  if (IsParticle(reading) && text != reading) return reading;
  // Needs the final text of the clause before, one reason why the clauses are settled from left to
  // right. After ゲーム, whose last ム is katakana, っぽい becomes ッぽい.
  if (i > 0 && text.starts_with(u"っ")) {
    const std::u16string previous = clauses[i - 1].Text();
    if (!previous.empty() && IsKatakanaOrLong(previous.back())) return u"ッ" + text.substr(1);
  }
  if (IsInterjection(clauses, i)) return reading;
  // Only the first two characters are replaced and the rest of the engine's text is kept: 勝ちで
  // becomes ガチで.
  if (reading.starts_with(u"がち") && text.starts_with(u"勝ち")) return u"ガチ" + text.substr(2);
  return std::nullopt;
}

std::vector<Clause> ClauseBuilder::ConvertWithEngine(std::u16string_view kana) const {
  return ConvertWithEngine(kana, false);
}

std::vector<Clause> ClauseBuilder::ConvertWithEngine(std::u16string_view kana, bool textOnly) const {
  std::optional<std::vector<ConversionClause>> pieces;
  if (auto context = ConversionContext()) {
    pieces = ConvertWithContext(kana, *context);
  } else {
    // The engine reads a lone に-initial phrase better after a neutral lead-in.
    std::optional<std::u16string> lead;
    // The lead-in is used only without real context, and にわ is too short for it at two kana.
    if (kana.size() >= 3 && kana.starts_with(u"に")) lead = u"これ";
    pieces = _converter.ConvertClauses(kana, lead);
  }
  // A missing reply and an empty one are treated alike: the whole reading becomes one clause, in
  // kana if the whole conversion fails too. The clause list is therefore not empty for the steps
  // below.
  if (!pieces || pieces->empty())
    pieces = std::vector<ConversionClause>{{std::u16string(kana), WholeConversion(kana).value_or(std::u16string(kana))}};
  // A reading the dictionary lists as one entry stays one clause. The pieces' texts are joined in
  // order, so only the boundaries change here.
  if (pieces->size() > 1 && _options.Candidates && _options.Candidates->Contains(kana)) {
    ConversionClause whole{std::u16string(kana), {}};
    for (const auto& p : *pieces) whole.Text += p.Text;
    pieces = std::vector<ConversionClause>{std::move(whole)};
  }
  // Small kana are joined first so that the date join sees complete readings. It makes one clause
  // of 3がつ and 5にち.
  const std::vector<ConversionClause> parts = DateTimeCandidates::JoinDateTime(JoinSmallKana(*pieces));

  std::vector<Clause> clauses;
  // Every clause is built before the first choice is made, because the context rules and
  // IsInterjection also look at the clauses after the current one.
  clauses.reserve(parts.size());
  for (const auto& part : parts) {
    clauses.emplace_back(part.Reading, false,
                         CandidatesFor(part.Reading, NormalizeHalfWidth(part.Text, part.Reading), textOnly));
  }
  // In order, so a rule sees the choices already made for the clauses before it.
  for (size_t i = 0; i < clauses.size(); ++i) {
    auto choice = Choice(clauses, i);
    if (AddMathSymbol) {
      // Called even when a rule has chosen, since it receives the clauses by mutable reference and
      // may do more than return a text. Its answer counts only if Choice gave none.
      auto math = AddMathSymbol(clauses, i);
      if (!choice) choice = std::move(math);
    }
    if (choice) Prefer(clauses[i], *choice);
  }
  return clauses;
}

std::vector<std::u16string> ClauseBuilder::CandidatesFor(std::u16string_view reading, std::u16string_view text,
                                                         bool textOnly) const {
  std::vector<std::u16string> candidates =
      textOnly && FirstJapaneseCandidate ? FirstJapaneseCandidate(reading, text)
      : JapaneseCandidates               ? JapaneseCandidates(reading, text)
                                         : Distinct(Texts{std::u16string(text), std::u16string(reading)});
  // Keeps at least one candidate, so that Index 0 is valid and the clause does not lose its text.
  if (candidates.empty()) candidates.emplace_back(reading);
  return candidates;
}

std::vector<ClauseBuilder::Piece> ClauseBuilder::AlignUserWords(std::u16string_view kana,
                                                               const std::vector<Piece>& pieces) const {
  const auto& user = _options.UserDictionary;
  if (!user) return pieces;
  // With no user reading among the cut words there is nothing to check, and the engine is not
  // asked.
  if (std::none_of(pieces.begin(), pieces.end(),
                   [&](const Piece& p) { return p.Word && user->IsUserReading(p.Reading); }))
    return pieces;
  const auto context = ConversionContext();
  const auto engine = context ? ConvertWithContext(kana, *context) : _converter.ConvertClauses(kana, std::nullopt);
  if (!engine) return pieces;
  std::set<size_t> boundaries;
  std::u16string joined;
  for (const auto& clause : *engine) {
    // Stores the offset at which each engine clause starts: ねこが and すき give 0 and 3.
    boundaries.insert(joined.size());
    joined += clause.Reading;
  }
  // The offsets only fit `kana` if the engine's readings add up to it exactly; otherwise the cut
  // is left as it was.
  if (joined != kana) return pieces;

  std::vector<Piece> out;
  size_t position = 0;
  for (const auto& piece : pieces) {
    bool plain = !piece.Word;
    // Only the start is checked. ねこ at 0 may end inside ねこが, but こが at 1 would tear that clause
    // apart and is given up.
    if (piece.Word && user->IsUserReading(piece.Reading) && !boundaries.contains(position)) {
      Log::Info(u"ユーザー辞書の語は、変換エンジンの文節の途中から始まるので使いません: " + Log::Text(piece.Reading));
      plain = true;
    }
    if (!plain) {
      out.push_back(piece);
    } else if (!out.empty() && !out.back().Word) {
      // Neighbouring pieces without a word are merged so the engine gets them as one reading: ね,
      // こが and すき become ねこがすき again.
      out.back().Reading += piece.Reading;
    } else {
      out.push_back({piece.Reading, std::nullopt});
    }
    position += piece.Reading.size();
  }
  return out;
}

std::vector<Clause> ClauseBuilder::ConvertJapanese(std::u16string_view kana) const {
  return ConvertJapanese(kana, false);
}

std::u16string ClauseBuilder::ConvertedText(std::u16string_view kana) const {
  std::u16string text;
  for (const auto& clause : ConvertJapanese(kana, !_options.WholeListsForLiveText)) text += clause.Text();
  return text;
}

std::vector<Clause> ClauseBuilder::ConvertJapanese(std::u16string_view kana, bool textOnly) const {
  // ASCII other than digits is literal; a digit run joins the literal text it touches.
  std::vector<bool> marked(kana.size());
  // The space (0x20) lies below the range and stays with the Japanese text around it.
  for (size_t i = 0; i < kana.size(); ++i)
    marked[i] = kana[i] >= 0x21 && kana[i] <= 0x7E && !(kana[i] >= u'0' && kana[i] <= u'9');
  for (size_t i = 0; i < kana.size();) {
    if (!(kana[i] >= u'0' && kana[i] <= u'9')) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < kana.size() && kana[end] >= u'0' && kana[end] <= u'9') ++end;
    // In v2.0 the 2 touches v and the 0 touches the point, so the whole run is literal. In を12
    // neither side is marked, and the digits go to the engine with を.
    const bool mark = (i > 0 && marked[i - 1]) || (end < kana.size() && marked[end]);
    std::fill(marked.begin() + static_cast<ptrdiff_t>(i), marked.begin() + static_cast<ptrdiff_t>(end), mark);
    i = end;
  }
  if (std::find(marked.begin(), marked.end(), true) != marked.end()) {
    std::vector<Clause> clauses;
    for (size_t i = 0; i < kana.size();) {
      size_t end = i;
      while (end < kana.size() && marked[end] == marked[i]) ++end;
      const std::u16string_view run = kana.substr(i, end - i);
      if (!marked[i]) {
        // Digits in this run touch no literal text, so nothing is marked in the inner call and the
        // recursion goes one level deep.
        for (auto& clause : ConvertJapanese(run, textOnly)) clauses.push_back(std::move(clause));
      } else {
        Texts candidates;
        // The order sets the priority: the user's words, the text as typed, dictionary entries,
        // then the full-width form. Literal clauses skip the choice rules, so the typed text is
        // selected unless the user has a word for it.
        if (_options.UserDictionary)
          for (const auto& word : _options.UserDictionary->Lookup(run)) candidates.push_back(word);
        candidates.emplace_back(run);
        if (_options.Candidates)
          for (auto& entry : _options.Candidates->Lookup(run)) candidates.push_back(std::move(entry));
        candidates.push_back(CompositionText::ToFullWidth(run));
        Clause literal(std::u16string(run), false, Distinct(candidates));
        clauses.push_back(std::move(literal));
      }
      i = end;
    }
    return clauses;
  }

  std::optional<std::vector<UserDictionary::SplitPart>> split;
  if (_options.UserDictionary) split = _options.UserDictionary->Split(kana);
  if (!split) return ConvertWithEngine(kana, textOnly);
  std::vector<Piece> cut;
  for (auto& part : *split) cut.push_back({std::move(part.Reading), std::move(part.Word)});
  const std::vector<Piece> pieces = AlignUserWords(kana, cut);
  // If every user word was dropped, the whole reading goes to the engine in one request instead of
  // piece by piece.
  if (std::none_of(pieces.begin(), pieces.end(), [](const Piece& p) { return p.Word.has_value(); }))
    return ConvertWithEngine(kana, textOnly);

  std::vector<Clause> clauses;
  // Runs parallel to `clauses`, because one piece without a word may yield several clauses.
  std::vector<bool> fromUser;
  for (const auto& piece : pieces) {
    if (piece.Word) {
      clauses.emplace_back(piece.Reading, false, CandidatesFor(piece.Reading, *piece.Word, textOnly));
      fromUser.push_back(true);
    } else {
      for (auto& clause : ConvertWithEngine(piece.Reading, textOnly)) {
        clauses.push_back(std::move(clause));
        fromUser.push_back(false);
      }
    }
  }
  // Engine clauses have been through Choice already, but saw only their own piece; here the
  // context rules see all of them. User words get the context and learned choices but not the
  // built-in rules, so a user's word for は is not turned back into the particle.
  for (size_t i = 0; i < clauses.size(); ++i) {
    std::optional<std::u16string> choice = ContextChoice(clauses, i);
    if (!choice && fromUser[i]) choice = LearnedChoice(_options, clauses[i].Reading);
    if (choice) Prefer(clauses[i], *choice);
  }
  return clauses;
}

}  // namespace vastrel
