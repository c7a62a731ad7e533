// What a commit teaches the learning stores and the host's learner.
#include <algorithm>

#include "core/composition/CompositionText.h"
#include "core/dictionaries/UserDictionary.h"
#include "core/learning/AutoDictionary.h"
#include "core/learning/ConversionHistory.h"
#include "core/learning/LanguageMemory.h"
#include "core/learning/PhraseHistory.h"
#include "core/learning/TabCompletionSource.h"
#include "core/session/CompositionViewBuilder.h"
#include "core/session/Log.h"
#include "core/learning/Predictor.h"
#include "core/learning/TranslationHistory.h"
#include "core/session/ConversionSession.h"
#include "core/session/DateTimeCandidates.h"
#include "core/session/ILearningConverter.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

// Compares the text the clause shows now, so moving from a translation to another candidate makes
// this false again.
bool IsTranslation(const Clause& clause) { return clause.Translations.contains(clause.Text()); }

// Raw is optional and is tested before it is read, so a true result also guarantees that
// dereferencing Raw is valid.
bool IsRawText(const Clause& clause) { return clause.Raw && clause.Text() == *clause.Raw; }

// A date, time or math-symbol choice says nothing about what the user wants next time.
bool IsMomentaryChoice(const Clause& clause) {
  return DateTimeCandidates::IsDateTimeChoice(clause.Reading, clause.Text()) ||
         CandidateLists::IsMathSymbol(clause.Reading, clause.Text());
}

// The user set an English word in a letter case of its own (GitHub, or back to github).
bool IsLetterCaseChoice(const Clause& clause) {
  // Both sides are lowered, so GitHub for github passes, and so does github chosen again for
  // github; a text with other letters fails. Readings of one character never count.
  return clause.IsEnglish() && clause.Changed && clause.Reading.size() >= 2 &&
         AsciiLower(clause.Text()) == AsciiLower(clause.Reading);
}

// Tests single UTF-16 units against two ranges, so an ideograph stored as a surrogate pair is not
// seen, and kana never match.
bool HasIdeograph(std::u16string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char16_t c) { return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF); });
}

}  // namespace

// Yields nothing when no history store is configured, which callers can compare with a text
// directly: an empty optional differs from any text.
std::optional<std::u16string> ConversionSession::LearnedText(std::u16string_view reading) const {
  if (!Options().History) return std::nullopt;
  return Options().History->Get(reading);
}

std::u16string ConversionSession::HistoryVersion() const {
  if (!Options().History) return {};
  return ToUtf16(std::to_string(Options().History->Version()));
}

// Does not look at Changed, so a clause the user accepted as offered is learnable too.
// LearnConversion uses this to decide which clauses may go to the host's learner.
bool ConversionSession::IsLearnable(const Clause& clause) const {
  return !clause.IsEnglish() && !IsRawText(clause) && !IsTranslation(clause) && !clause.IsCompletion &&
         !IsMomentaryChoice(clause);
}

// The language memory is always updated; the auto dictionary is skipped when suppressed or absent.
// The final true passed to RecordLanguage sets this apart from the mere confirmations that
// CountLearnedLanguage records with false.
void ConversionSession::RememberLanguage(LanguageMemory& memory, std::u16string_view word, bool english,
                                         bool explicitChoice) {
  memory.Remember(word, english, explicitChoice);
  const auto& autoDictionary = Options().AutoDictionary;
  if (Controller().SuppressAutoDictionary || !autoDictionary) return;
  // An English word that also reads as romaji stays out of the auto dictionary. The predicate may
  // be unset, so it is tested before the call.
  if (english && memory.IsReadableRomaji && memory.IsReadableRomaji(AsciiLower(word))) return;
  autoDictionary->RecordLanguage(word, english, true);
}

// Leaves the language memory itself untouched and only counts a repeated use in the auto
// dictionary. A composition whose flip was reverted is not counted.
void ConversionSession::CountLearnedLanguage(LanguageMemory& memory, std::u16string_view word, bool english) {
  const auto& autoDictionary = Options().AutoDictionary;
  if (Controller().SuppressAutoDictionary || !autoDictionary || Text().FlipReverted()) return;
  if (english && memory.IsReadableRomaji && memory.IsReadableRomaji(AsciiLower(word))) return;
  autoDictionary->RecordLanguage(word, english, false);
}

void ConversionSession::Learn() {
  if (!Options().Learning()) return;
  const auto& memory = Options().Languages;
  if (memory) {
    // A clause changed back to exactly the typed letters marks that word as English, though not as
    // an explicit choice.
    for (const auto& clause : _clauses)
      if (!clause.IsEnglish() && clause.Changed && IsRawText(clause)) RememberLanguage(*memory, *clause.Raw, true, false);
    // The opposite case: an English clause that ended up as Japanese text marks its reading as not
    // English. Changed is not required here.
    for (const auto& clause : _clauses)
      if (clause.IsEnglish() && CandidateLists::IsJapaneseText(clause.Text()) && IsAsciiLetterWord(clause.Reading))
        RememberLanguage(*memory, clause.Reading, false, false);
  }
  if (const auto& translations = Options().TranslationHistory) {
    for (const auto& clause : _clauses)
      if (IsTranslation(clause)) translations->Remember(clause.Reading, clause.Text());
  }
  LearnConversion();
  // Must run before the history loop below, because it asks LearnedText what earlier commits
  // taught. If the history were updated first, a changed clause resting on candidate 0 would match
  // its own fresh entry and be counted at once.
  CountForAutoDictionary();
  if (const auto& history = Options().History) {
    for (const auto& clause : _clauses) {
      // Under the lower-case letters, so the choice comes first however the word is typed next.
      if (IsLetterCaseChoice(clause)) history->Remember(AsciiLower(clause.Reading), clause.Text());
      // Letter-case choices are English, so they stop here after being stored above. Untouched
      // clauses and one-character readings add nothing to the history.
      if (clause.IsEnglish() || !clause.Changed || clause.Reading.size() < 2) continue;
      const std::u16string text = clause.Text();
      // Plain hiragana or katakana renderings of the reading are left out along with raw text,
      // translations, completions and momentary choices.
      if (text == clause.Reading || text == CompositionText::ToKatakana(clause.Reading) || IsRawText(clause) ||
          IsTranslation(clause) || clause.IsCompletion || IsMomentaryChoice(clause))
        continue;
      history->Remember(clause.Reading, text);
    }
  }
}

// Sends learnable clauses to the converter if it can learn, grouped into unbroken runs. With
// clauses A, B, an English word, then C, the learner gets the batches A B and C, so words are
// never presented as neighbours when something unlearnable stood between them.
void ConversionSession::LearnConversion() {
  auto learner = std::dynamic_pointer_cast<ILearningConverter>(_converter);
  if (!learner) return;
  PrepareBuilder();
  const std::optional<std::u16string> context = _builder->ConversionContext();
  std::vector<ConversionClause> run;
  const auto flush = [&] {
    if (run.empty()) return;
    // The worker gets its own copies; the learner is kept alive by the item.
    _learning->Post([learner, context, batch = std::move(run)] { learner->Learn(context, batch); });
    // A moved-from vector has no specified contents, so it is cleared before the next run is
    // gathered.
    run.clear();
  };
  for (const auto& clause : _clauses) {
    // A reading holding an ASCII letter or digit breaks the run just as an unlearnable clause
    // does.
    const bool plainReading = std::none_of(clause.Reading.begin(), clause.Reading.end(),
                                           [](char16_t c) { return IsAsciiLetter(c) || IsAsciiDigit(c); });
    if (IsLearnable(clause) && plainReading) {
      run.push_back({clause.Reading, clause.Text()});
    } else {
      flush();
    }
  }
  // Posts the run that reaches the last clause, which no later clause would flush.
  flush();
}

void ConversionSession::CountForAutoDictionary() {
  const auto& autoDictionary = Options().AutoDictionary;
  if (Controller().SuppressAutoDictionary || !autoDictionary) return;
  const auto& memory = Options().Languages;
  for (const auto& clause : _clauses) {
    const std::u16string text = clause.Text();
    // For untouched clauses, counts a language the memory already holds. Get returns an optional,
    // so comparing with true or false fails for an unknown word, and only known words are counted.
    if (!clause.Changed && memory) {
      if (clause.IsEnglish() && text == clause.Reading && IsAsciiLetterWord(clause.Reading) &&
          memory->Get(AsciiLower(clause.Reading)) == true)
        CountLearnedLanguage(*memory, clause.Reading, true);
      if (!clause.IsEnglish() && clause.Raw && IsAsciiLetterWord(*clause.Raw) && *clause.Raw != text &&
          memory->Get(AsciiLower(*clause.Raw)) == false)
        CountLearnedLanguage(*memory, *clause.Raw, false);
    }
    if (clause.IsEnglish() || IsRawText(clause) || IsTranslation(clause) || clause.IsCompletion ||
        IsMomentaryChoice(clause))
      continue;
    // Changing a clause and returning to candidate 0 is not explicit; ending on candidate 2 is.
    const bool explicitChoice = clause.Changed && clause.Index > 0;
    // Without an explicit choice, the conversion counts only if the history already holds this
    // same text for the reading.
    if (!explicitChoice && LearnedText(clause.Reading) != text) continue;
    bool inDictionary = false;
    if (const auto& user = Options().UserDictionary) {
      const auto words = user->Lookup(clause.Reading);
      inDictionary = std::find(words.begin(), words.end(), text) != words.end();
    }
    autoDictionary->RecordConversion(clause.Reading, text, explicitChoice, inDictionary);
  }
}

// Learns from the composition as a whole, and only when its raw text is a single ASCII-letter word
// of two or more characters. A display mode that contradicts the segments teaches the language
// explicitly; in Auto mode, agreement with a known language is merely counted.
void ConversionSession::LearnLanguage() {
  const auto& memory = Options().Languages;
  CompositionText& text = Text();
  if (!Options().Learning() || !memory || text.FlipReverted()) return;
  const std::u16string raw = text.Raw();
  if (raw.size() < 2 || !IsAsciiLetterWord(raw)) return;
  const auto segments = text.Segments(true);
  const bool anyEnglish = std::any_of(segments.begin(), segments.end(), [](const auto& s) { return s.IsEnglish; });
  const bool allEnglish =
      !segments.empty() && std::all_of(segments.begin(), segments.end(), [](const auto& s) { return s.IsEnglish; });
  switch (text.Mode) {
    case DisplayMode::Hiragana:
    case DisplayMode::Katakana:
    case DisplayMode::HalfWidthKatakana:
      // One English segment is enough to record the word as Japanese; with none, the kana mode
      // corrects nothing.
      if (anyEnglish) RememberLanguage(*memory, raw, false, true);
      return;
    case DisplayMode::FullWidthAlphanumeric:
    case DisplayMode::HalfWidthAlphanumeric:
      // One segment that is not English is enough here, and so is an empty segment list.
      if (!allEnglish) RememberLanguage(*memory, raw, true, true);
      return;
    case DisplayMode::Auto:
      break;
  }
  if (text.LevelOverride) {
    // With a level override, only an entirely English result teaches anything; a mixed or Japanese
    // one is neither remembered nor counted.
    if (allEnglish) RememberLanguage(*memory, raw, true, true);
    return;
  }
  const auto known = memory->Get(AsciiLower(raw));
  if (!known) return;
  const bool agrees = std::all_of(segments.begin(), segments.end(), [&](const auto& s) { return s.IsEnglish == *known; });
  if (agrees) CountLearnedLanguage(*memory, raw, *known);
}

void ConversionSession::LearnFlips() {
  const auto& memory = Options().Languages;
  if (!Options().Learning() || !memory) return;
  // Trailing characters that are not letters are trimmed from a copy, so hello!! is remembered as
  // hello. What remains must still be a letter word of at least two characters.
  for (auto [word, english] : Text().FlippedWords()) {
    while (!word.empty() && !IsAsciiLetter(word.back())) word.pop_back();
    if (word.size() >= 2 && IsAsciiLetterWord(word)) RememberLanguage(*memory, word, english, true);
  }
}

void ConversionSession::RememberPhrase(std::u16string_view reading, std::u16string_view text, bool english) {
  const auto& predictor = Options().Predictor;
  if (english || !Options().Learning() || !predictor || !predictor->Phrases() || !Options().Predictions()) return;
  // Keeps phrases with at least one ideograph, a reading of three or more units and no ASCII
  // letters in it, so a two-kana reading is never stored.
  if (!HasIdeograph(text) || reading.size() < 3 || std::any_of(reading.begin(), reading.end(), IsAsciiLetter)) return;
  predictor->Phrases()->Remember(reading, text);
}

// ---- Tab completions and predictions --------------------------------------------------------

std::optional<std::u16string> ConversionSession::FindCompletion(std::u16string_view raw, std::u16string_view kana,
                                                                LocalTime now) {
  // Cleared first so that every early return leaves no choices, which AcceptCompletion takes as
  // nothing to accept.
  _completionChoices.clear();
  const auto& source = Options().TabCompletions;
  if (!source) return std::nullopt;
  const auto ms = now.time_since_epoch().count();
  // Turns milliseconds into 100-nanosecond ticks and adds the epoch offset: 1,500 ms becomes
  // 15,000,000 ticks.
  const auto found = source->Find(raw, kana, Timestamp{Timestamp::UnixEpochTicks + ms * 10'000});
  if (!found || found->Choices.empty()) return std::nullopt;
  _completionChoices = found->Choices;
  _completionKind = ToUtf16(TabCompletionKindName(found->Kind));
  return found->Hint();
}

// A single choice is committed straight away; several become the candidates of one clause in
// conversion.
void ConversionSession::AcceptCompletion() {
  if (_completionChoices.empty()) return;
  CompositionController& c = Controller();
  Log::Decision(CompositionViewBuilder::CompletionAcceptedLog(_completionKind));
  if (_completionChoices.size() == 1) {
    // Copied, since clearing the vector would destroy the string a reference pointed to.
    const std::u16string text = _completionChoices.front();
    _completionChoices.clear();
    CommitText(text, false, u"", false, true);
    return;
  }
  Clause clause(Text().AllKana(true), false, std::move(_completionChoices));
  _completionChoices.clear();
  clause.Expanded = true;
  // Keeps the clause out of conversion learning, the auto dictionary's conversion counts and the
  // history when it is committed.
  clause.IsCompletion = true;
  // The completion covers the whole composition, so its clause replaces all others and the
  // selection returns to index 0 before conversion is entered.
  _clauses.clear();
  _clauses.push_back(std::move(clause));
  _selectedClause = 0;
  c.EnterConversion();
  c.SetTabStarted();
}

void ConversionSession::CommitPrediction(std::u16string_view prediction) {
  // Copied before the selection is reset and the commit runs, so the text no longer depends on the
  // storage behind the view.
  const std::u16string chosen(prediction);
  const bool ascii = std::all_of(chosen.begin(), chosen.end(), [](char16_t ch) { return ch < 0x80; });
  const std::u16string typed = Text().AllKana(true);
  Controller().Predictions().Select(-1);
  const auto& predictor = Options().Predictor;
  if (!ascii && Options().Learning() && predictor && predictor->Phrases()) {
    // Prefers the reading the phrase store finds for this phrase and falls back to the typed kana,
    // which may be only the beginning of it.
    const auto reading = predictor->Phrases()->ReadingOf(chosen, typed);
    predictor->Phrases()->Remember(reading.value_or(typed), chosen);
  }
  // An ASCII prediction serves as its own raw text, because the letters typed so far may be fewer
  // than those committed.
  CommitText(chosen, ascii, ascii ? chosen : Text().Raw(), true, false);
}

}  // namespace vastrel
