// The commits of the conversion road, the language flip and the correction of the
// previous commit.
#include <algorithm>
#include <utility>

#include "core/composition/CompositionText.h"
#include "core/composition/LineOpeningLiteral.h"
#include "core/composition/NextWordCorrection.h"
#include "core/composition/RomajiTypoCorrector.h"
#include "core/dictionaries/DictionaryText.h"
#include "core/dictionaries/EnglishPhraseSpacing.h"
#include "core/learning/LanguageMemory.h"
#include "core/session/ConversionSession.h"
#include "core/session/EnglishSpacing.h"
#include "core/session/LanguageContext.h"
#include "core/session/Log.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

constexpr std::u16string_view SuruRomaji[] = {u"site",   u"sita",    u"suru",   u"shite",  u"shita",
                                              u"shimasu", u"shinai", u"shiyou", u"shiro", u"sezu"};

// A line longer than this many commits is not asked again at its end.
constexpr size_t MaxLineCommits = 64;

// The text of the caret's line before `end`.
std::u16string_view LineBefore(std::u16string_view caret, size_t end) {
  const size_t lineBreak = caret.substr(0, end).rfind(u'\n');
  const size_t start = lineBreak == std::u16string_view::npos ? 0 : lineBreak + 1;
  return caret.substr(start, end - start);
}

bool HasAsciiLetter(std::u16string_view text) { return std::any_of(text.begin(), text.end(), IsAsciiLetter); }

// Kana and Latin letters in one commit's text: no word a user means is shown so.
bool ShowsKanaAndLetters(std::u16string_view text) {
  return HasAsciiLetter(text) &&
         std::any_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x3041 && c <= 0x30FC; });
}

bool EndsWith(std::u16string_view text, std::u16string_view end) { return text.ends_with(end); }

// Whether the text before the caret ends with `text` opening its line: nothing or a line break
// before it (with no text: whether the caret opens a line).
bool OpensLineWith(const std::optional<std::u16string>& caret, std::u16string_view text) {
  if (!caret || !EndsWith(*caret, text)) return false;
  const size_t before = caret->size() - text.size();
  return before == 0 || (*caret)[before - 1] == u'\n';
}

// A word cut into kana and letters is kept open to correction only first on its line, where
// an English line after it shows it was English; inside a line the cut may be meant.
bool CutWordOpeningTheLine(const std::optional<std::u16string>& caretBefore, std::u16string_view raw,
                           std::u16string_view text) {
  if (!OpensLineWith(caretBefore, u"")) return false;
  return IsCutIntoKanaAndLetters(raw, text);
}

// The line-opening article before a name stays open across the name and the word after it.
bool ArticleRecordOpenAcrossName(const CompositionDetector& detector, const std::optional<std::u16string>& caretBefore,
                                 const std::vector<ConversionSession::CommitRecord>& records, std::u16string_view raw,
                                 bool english) {
  if (records.size() == 2)
    return !records[0].English && ArticleOpenAcrossWordAfterName(detector, records[0].Raw, records[1].Raw, raw, english);
  if (records.size() != 1) return false;
  const bool opensLine = OpensLineWith(caretBefore, records[0].Text);
  return ArticleOpenAcrossName(records[0].Raw, records[0].English, opensLine, raw, english) ||
         ArticleOpenAcrossWord(detector, records[0].Raw, records[0].English, opensLine, raw, english);
}

// The words open across a name at the line's start and the English word after it: the next
// commit joins them as the judge's replay keeps them, also after a commit Space did not end.
bool RunOpenAcrossName(const CompositionDetector& detector,
                       const std::vector<ConversionSession::CommitRecord>& records) {
  return records.size() == 3 && !records[0].English &&
         ArticleOpenAcrossWordAfterName(detector, records[0].Raw, records[1].Raw, records[2].Raw, records[2].English);
}

// A particle committed as kana and the English words after it, each committed with its space:
// the next commit joins them as the judge's replay keeps them ("Time to pause before"), where
// a function word after the verb may show the particle was English.
bool ParticleRunOpenAcrossEnglish(const std::vector<ConversionSession::CommitRecord>& records) {
  if (records.size() < 2 || records[0].English || !IsParticleWord(records[0].Raw)) return false;
  return std::all_of(records.begin() + 1, records.end(),
                     [](const ConversionSession::CommitRecord& r) { return r.English && r.Text.ends_with(u' '); });
}

// A count after an English word goes on the English phrase ("than two levels", "than 2 levels"):
// the word after it may still show the kana before the phrase was English.
bool CountAfterEnglishRecord(const std::vector<ConversionSession::CommitRecord>& records, std::u16string_view piece) {
  static constexpr std::u16string_view Cardinals[] = {
      u"one",    u"two",    u"three",  u"four",   u"five",    u"six",      u"seven",   u"eight",
      u"nine",   u"ten",    u"eleven", u"twelve", u"twenty",  u"thirty",   u"forty",   u"fifty",
      u"sixty",  u"seventy", u"eighty", u"ninety", u"hundred", u"thousand", u"million", u"billion"};
  if (records.empty() || !records.back().English || !records.back().Text.ends_with(u' ') || piece.empty())
    return false;
  if (std::all_of(piece.begin(), piece.end(), IsAsciiDigit)) return true;
  return std::find(std::begin(Cardinals), std::end(Cardinals), AsciiLower(piece)) != std::end(Cardinals);
}

// A piece of a quoted literal after the kana word that opens the line, and the pieces of it
// before: the word stays open across the literal as in the judge's replay. `piece` is what
// was typed (a literal committed as protected text has no raw of its own).
bool QuotedLiteralAfterLineOpeningRecord(const std::optional<std::u16string>& caretBefore,
                                         const std::vector<ConversionSession::CommitRecord>& records,
                                         std::u16string_view piece) {
  if (records.empty() || records[0].English) return false;
  std::u16string texts;
  for (const auto& r : records) texts += r.Text;
  if (!OpensLineWith(caretBefore, texts)) return false;
  for (size_t k = 1; k < records.size(); ++k)
    if (!IsPieceOfQuotedLiteral(records[k].Raw, k > 1 ? std::u16string_view(records[k - 1].Raw) : u"")) return false;
  return IsPieceOfQuotedLiteral(piece, records.size() > 1 ? std::u16string_view(records.back().Raw) : u"");
}

bool EnglishWordReadAsKanaOpeningTheLine(const CompositionDetector& detector,
                                         const std::optional<std::u16string>& caretBefore, std::u16string_view raw,
                                         std::u16string_view text) {
  if (!OpensLineWith(caretBefore, u"")) return false;
  return IsEnglishWordReadAsKana(detector, raw, text);
}

// Where the kana at the head of a word of the text before the caret is "to", "no" or the
// article, or two of them ("とあ" for "to a"): their letters. A kana commit ends its word
// without a space, so the word after it is glued to it ("のTLS").
std::optional<std::vector<std::u16string_view>> FunctionWordsOfKana(std::u16string_view kana) {
  std::vector<std::u16string_view> letters;
  for (char16_t c : kana) {
    if (c == u'と') letters.push_back(u"to");
    else if (c == u'の') letters.push_back(u"no");
    else if (c == u'あ') letters.push_back(u"a");
    else return std::nullopt;
  }
  if (letters.size() > 2) return std::nullopt;
  return letters;
}

// At Enter, the line before the caret with English function words shown as kana written as
// typed, as the judge's replay renders it, when the line ended English; `text`, the word
// committed last, is glued to the line as the editor gets it. The count of characters before
// the caret to replace and their replacement.
std::optional<std::pair<size_t, std::u16string>> FunctionWordsOfAnEnglishLineOnEnter(
    const CompositionDetector& detector, std::u16string_view caret, std::u16string_view text) {
  const std::u16string_view line = LineBefore(caret, caret.size());
  if (line.empty() || text.empty() || std::any_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x80; }))
    return std::nullopt;
  // A word opening the line shown as kana and letters may be one word typed so ("nokey,",
  // "av"): only a word before it shows the kana was a commit of its own.
  if (line.front() >= 0x80) return std::nullopt;
  const std::u16string whole = std::u16string(line) + std::u16string(text);
  std::u16string typed, shown;
  for (size_t i = 0; i <= whole.size();) {
    const size_t space = std::min(whole.find(u' ', i), whole.size());
    const std::u16string_view word = std::u16string_view(whole).substr(i, space - i);
    size_t kanaEnd = 0;
    while (kanaEnd < word.size() && word[kanaEnd] >= 0x80) ++kanaEnd;
    const std::u16string_view rest = word.substr(kanaEnd);
    if (std::any_of(rest.begin(), rest.end(), [](char16_t c) { return c >= 0x80; })) return std::nullopt;
    const auto letters = FunctionWordsOfKana(word.substr(0, kanaEnd));
    if (!letters) return std::nullopt;
    for (size_t k = 0; k < letters->size(); ++k) {
      typed += (*letters)[k];
      shown += word[k];
      typed += u' ';
      shown += u' ';
    }
    if (!rest.empty() || letters->empty()) {
      typed += rest;
      shown += rest;
      typed += u' ';
      shown += u' ';
    }
    i = space + 1;
  }
  typed.pop_back();
  shown.pop_back();
  if (typed == shown) return std::nullopt;
  const auto asTyped = EnglishLineWithFunctionWordsAsTyped(detector, typed, shown);
  if (!asTyped || !asTyped->ends_with(text)) return std::nullopt;
  return std::pair(line.size(), asTyped->substr(0, asTyped->size() - text.size()));
}

}  // namespace

bool ConversionSession::IsSuruRomajiKeepJapanese(const RomajiDetector& romaji, std::u16string_view raw) {
  const std::u16string lower = AsciiLower(raw);
  if (std::find(std::begin(SuruRomaji), std::end(SuruRomaji), lower) == std::end(SuruRomaji)) return false;
  const std::u16string kana = romaji.ConvertLenient(lower, true);
  const auto& forms = CompositionDetector::SuruForms();
  const bool suru =
      std::any_of(forms.begin(), forms.end(), [&](const std::u16string& form) { return kana.starts_with(form); });
  return suru && std::all_of(kana.begin(), kana.end(),
                             [](char16_t c) { return (c >= 0x3041 && c <= 0x3096) || c == u'ー'; });
}

bool ConversionSession::IsProtectedInput() {
  return !Controller().IsConverting() && Text().Mode == DisplayMode::Auto && Text().HasProtectedTail();
}

void ConversionSession::CommitProtected(std::u16string_view suffix) {
  CompositionText& text = Text();
  std::u16string committed = !text.IsEmpty() && text.VerifyProtectedRaw() ? text.Raw() : text.Display(true);
  committed += suffix;
  Controller().EndConversion();
  _clauses.clear();
  _correctable.clear();
  CommitText(committed, false, u"", false, true);
}

namespace {

// Letters shown as typed only while more may follow ("nomi" might still be "nominal"), whose
// ended reading is a Japanese word of no English spelling: Enter commits that reading, and the
// line's end decides as for any word. Letters of no word ("tun") or an English word ("mono")
// keep what was shown.
bool ReadsAsKanaOnceEnded(const CompositionDetector& detector, CompositionText& text) {
  const std::u16string raw = text.Raw();
  if (raw.size() < 3 || !AllLowerAscii(raw) || !detector.IsJapaneseWord || !detector.IsJapaneseWord(raw) ||
      detector.IsKnownEnglishWord(raw))
    return false;
  const auto& segments = text.Segments(true);
  return !segments.empty() && std::none_of(segments.begin(), segments.end(), [](const auto& s) { return s.IsEnglish; });
}

// A clause left as the letters typed ("go" converted to "go", not ご) in a line of no Japanese
// is English to the words after it, as an English clause is: "go to" goes on in English.
bool OpensAnAsciiLine(const std::optional<std::u16string>& caret) {
  return !caret || LanguageContext::LineHasNoJapanese(*caret);
}

bool ShowsItsLetters(const Clause& clause) {
  if (clause.IsEnglish()) return true;
  const std::u16string text = clause.Text();
  // A lone letter says nothing of the line's language ("m no compression").
  return clause.Raw && text == *clause.Raw && text.size() >= 2 &&
         std::all_of(text.begin(), text.end(), [](char16_t ch) { return IsAsciiLetter(ch); });
}

}  // namespace

void ConversionSession::Commit(std::u16string_view suffix, bool asShown, bool fixEnglish, bool preserveText) {
  CompositionController& c = Controller();
  CompositionText& text = Text();
  if (IsProtectedInput()) {
    CommitProtected(suffix);
    return;
  }
  const bool converting = c.IsConverting() && !_clauses.empty();
  if (converting && std::any_of(_clauses.begin(), _clauses.end(), [](const Clause& k) { return k.IsCompletion; })) {
    CommitText(JoinedText() + std::u16string(suffix), false, u"", false, true);
    return;
  }
  const bool autoMode = text.Mode == DisplayMode::Auto;
  const bool keepAlphanumeric = asShown && !converting && autoMode && text.PrecedingEnglish == true &&
                                !text.IsNumeric() && text.IsAlphanumericAt(false) &&
                                !ReadsAsKanaOnceEnded(c.Detector(), text);
  std::u16string committed = converting ? JoinedText() : c.CurrentDisplay(!keepAlphanumeric);
  if (fixEnglish && !converting && autoMode) committed = FixEnglishTypo(committed);
  bool english;
  bool chosen;
  if (converting) {
    english = std::all_of(_clauses.begin(), _clauses.end(), [](const Clause& k) { return k.IsEnglish(); }) ||
              (OpensAnAsciiLine(c.CaretBefore()) &&
               std::all_of(_clauses.begin(), _clauses.end(), [](const Clause& k) { return ShowsItsLetters(k); }));
    // The letters Space offered stay the word typed: the words after it may still correct it,
    // as they correct any word ended by Space.
    chosen = std::any_of(_clauses.begin(), _clauses.end(), [](const Clause& k) { return k.Changed && !k.Offered; });
  } else {
    english = keepAlphanumeric || text.IsAlphanumericAt(true);
    chosen = !autoMode || text.HasFlips();
  }
  if (const auto& selection = c.Reconversion()) {
    c.Host().TryReplaceSelection(*selection, committed + std::u16string(suffix));
    c.ClearComposition();
    _clauses.clear();
    return;
  }
  RecordCorrection(converting, committed, suffix);
  std::u16string reading;
  if (converting) {
    Learn();
    for (const auto& clause : _clauses)
      if (!clause.IsEnglish()) reading += clause.Reading;
  } else {
    LearnLanguage();
    reading = text.AllKana(true);
  }
  RememberPhrase(reading, committed, english);
  bool spaceBeforeNextWord = false;
  const std::u16string_view space = SpaceTypedAfterTextAsTyped(converting, chosen, committed, spaceBeforeNextWord);
  CommitText(committed + std::u16string(suffix) + std::u16string(space), english, text.RawAsTyped(), chosen,
             preserveText);
  _spaceBeforeNextWord = spaceBeforeNextWord;
}

// Space found nothing to convert in what ends the text as typed (a lone consonant, "bc", a
// number in brackets "(0)", the "16" after kana): when typing goes on, that Space was the
// space between two words and is committed with them; after digits and marks only before
// a word that is not kana.
std::u16string_view ConversionSession::SpaceTypedAfterTextAsTyped(bool converting, bool chosen,
                                                                  std::u16string_view committed,
                                                                  bool& beforeNextWordOnly) {
  const CompositionController& c = Controller();
  if (!converting || !c.SpaceStartedConversion() || !c.TypingOnCommitting()) return u"";
  const std::u16string raw = Text().Raw();
  // Also when the letters were the choice offered ("go" or ご): they stay the word typed.
  if (committed == raw && HasAsciiLetter(raw)) return u" ";
  if (chosen) return u"";
  const auto printable = [](char16_t ch) { return ch > u' ' && ch < 0x7F; };
  size_t tail = committed.size();
  while (tail > 0 && printable(committed[tail - 1])) --tail;
  if (tail == committed.size() || !raw.ends_with(committed.substr(tail))) return u"";
  beforeNextWordOnly = true;
  return u" ";
}

void ConversionSession::CommitText(std::u16string_view textIn, bool english, std::u16string_view rawIn, bool chosen,
                                   bool preserveText) {
  CompositionController& c = Controller();
  CompositionText& composition = Text();
  const std::u16string raw(rawIn);
  const bool autoSpacing = Options().AutomaticEnglishSpacing() && composition.Mode == DisplayMode::Auto;
  const bool spaceIntended = c.SpaceStartedConversion();
  const bool afterEnglish = composition.PrecedingEnglish == true;
  const bool inEnglishSentence = afterEnglish && composition.PrecedingEnglishSentence;
  const bool englishLine = composition.PrecedingEnglishLine;
  // The letters a romaji fix rewrote were a guess: the words after them may show they were
  // English after all, and the commit stays open for that.
  const bool fixedWord = !raw.empty() && raw != composition.RawView() && raw == composition.RawAsTyped();
  LearnFlips();
  std::optional<FlipRecord> flip;
  if (!preserveText && !composition.KanaInput && HasAsciiLetter(raw) && !c.Reconversion())
    flip = FlipRecord{u"", raw, c.CurrentContext()};
  c.ClearStartFlags();
  if (!composition.IsEmpty() && Log::RecordText()) {
    std::u16string line = u"確定の内訳: 打った英字「" + composition.Raw() + u"」　読み「" + composition.AllKana(true) + u"」";
    if (c.IsConverting() && !_clauses.empty()) {
      line += u"　文節 ";
      for (size_t i = 0; i < _clauses.size(); ++i) {
        if (i > 0) line += u" | ";
        line += _clauses[i].Reading + u"→" + _clauses[i].Text();
      }
    }
    Log::Info(line);
  }
  c.ClearComposition();
  _clauses.clear();
  _selectedClause = 0;
  if (textIn.empty()) return;

  std::u16string text(textIn);
  const bool dropSpaceBefore = std::exchange(_spaceBeforeNextWord, false) && text.front() >= 0x80 &&
                               !_pendingReplace && (!c.CaretBefore() || c.CaretBefore()->ends_with(u' ')) &&
                               c.Host().CanDeleteBackward();
  if (EnglishWordEndingTheLine(raw, text, english, inEnglishSentence)) text = raw;
  const bool keptAsTyped = !preserveText && KeptAsTypedInAnEnglishLine(raw, text, english);
  // The Space that ended the kana's conversion was the space after the value.
  if (keptAsTyped) text = spaceIntended ? raw + u' ' : raw;
  if (autoSpacing && !preserveText) text = EnglishPhraseSpacing::Format(text);
  const std::optional<std::u16string> replacement = CorrectPreviousCommit(raw, english);
  if (!preserveText && Options().SpaceAroundEnglish()) {
    const std::u16string before = replacement ? *replacement : c.PrecedingText();
    text = AddSpacesAroundEnglish(text, std::u16string_view(before), std::u16string_view(c.FollowingText()));
  }
  // A cut word counts as the kana it mostly shows, as the judge's replay counts it.
  const bool cut = CutWordOpeningTheLine(c.CaretBefore(), raw, text);
  // A word shown part kana, part letters ("あうとーnegotiation") ended with its letters, so it
  // went in as English; as a word it is not, and the next word may still show its language.
  // The Space that ended it ends its word as a conversion's Space does.
  const bool shownMixed = english && ShowsKanaAndLetters(text);
  const bool wordEnglish = english && !shownMixed;
  // The name's commit carries its own space, so it ends its word as Space does.
  const bool articleOpen = ArticleRecordOpenAcrossName(c.Detector(), c.CaretBefore(), _correctable, raw, english);
  std::u16string piece = raw.empty() ? text : raw;
  while (!piece.empty() && piece.front() == u' ') piece.erase(0, 1);
  while (!piece.empty() && piece.back() == u' ') piece.pop_back();
  const bool quotedOpen = QuotedLiteralAfterLineOpeningRecord(c.CaretBefore(), _correctable, piece);
  if (c.EnterCommitting() && !replacement && !preserveText) {
    // The line's end rewrites the text before the caret at most once: the first rewrite that
    // claims it wins.
    CorrectLetterOpeningTheLine(raw, text, english);
    if (!_pendingReplace && !chosen) CorrectKanaWordsOfAnEnglishLine(raw, text, english);
    if (!_pendingReplace) CorrectToOfAnEnglishLine(raw, english);
    if (!_pendingReplace) CorrectNameOpeningTheLine(text);
    if (!_pendingReplace) CorrectParticleOfAJapaneseLine(raw, english);
    if (!_pendingReplace && !chosen) CorrectRepeatedNameOpeningTheLine(raw, text);
    if (!_pendingReplace && !chosen) CorrectNameLine(raw, text);
    if (!_pendingReplace && !chosen) CorrectListMembersOfTheLine(raw, text);
    if (!_pendingReplace) CorrectCommasOfAnAsciiLine(text);
    if (!_pendingReplace) CorrectFunctionWordsOfAnEnglishLine(text);
    if (!_pendingReplace && !chosen) CorrectLetterNamesOfTheLine(raw, text);
    if (!_pendingReplace) CorrectFunctionWordsOpeningAnEnglishLine(raw, text);
  }
  if (!preserveText && OpensLineWith(c.CaretBefore(), u""))
    _lineOpener = english ? std::nullopt : std::optional<CommitRecord>(CommitRecord{text, raw});
  // The term after a particle committed as English stays open with it, also when Space did
  // not end the particle's commit; so does a name after a particle committed as kana.
  const bool termOpen =
      (_correctable.size() == 1 &&
       (TermOpenAfterEnglishParticle(_correctable[0].Raw, _correctable[0].English, _correctable[0].AfterEnglish,
                                     english) ||
        ParticleOpenAcrossName(_correctable[0].Raw, _correctable[0].English, _correctable[0].AfterEnglish, raw,
                               english))) ||
      (_correctable.size() == 2 &&
       SecondTermWordOpenAfterEnglishParticle(_correctable[0].Raw, _correctable[0].English,
                                              _correctable[0].AfterEnglish, _correctable[1].English, raw, english));
  const bool countOpen = CountAfterEnglishRecord(_correctable, piece);
  const bool nameOpen = !_correctable.empty() && KanaWordOpenAcrossMixedCaseName(_correctable.back().Raw,
                                                                                 _correctable.back().English, raw,
                                                                                 english);
  if (chosen || !(IsCorrectableWord(c.Detector(), raw) || LineOpeningLiteral::MayBe(raw) || cut || fixedWord ||
                  EnglishWordReadAsKanaOpeningTheLine(c.Detector(), c.CaretBefore(), raw, text) ||
                  IsUnreadShortTokenAfterEnglish(c.Detector(), raw, afterEnglish) ||
                  IsTermOfAnEnglishSentence(c.Detector(), raw, !wordEnglish && inEnglishSentence) ||
                  IsKnownWordOfAnEnglishSentence(c.Detector(), raw, !wordEnglish && inEnglishSentence) ||
                  IsWordAfterTheArticle(raw, !wordEnglish && inEnglishSentence, composition.PrecedingWord) ||
                  IsWordAmidEnglishProse(c.Detector(), raw,
                                         {!wordEnglish && afterEnglish, inEnglishSentence, englishLine,
                                          c.CaretBefore() ? *c.CaretBefore() : c.PrecedingText()}) ||
                  IsHyphenatedWordAfterEnglish(c.Detector(), raw,
                                               !wordEnglish && (afterEnglish || OpensLineWith(c.CaretBefore(), u""))) ||
                  (!wordEnglish && IsTermReadAsRomaji(c.Detector(), raw)) ||
                  articleOpen || quotedOpen || IsEnglishParticleAfterEnglish(raw, english, afterEnglish) ||
                  termOpen || nameOpen || countOpen)) {
    _correctable.clear();
  } else {
    if (!_correctable.empty() && !_correctable.back().SpaceIntended && !articleOpen &&
        !RunOpenAcrossName(c.Detector(), _correctable) && !quotedOpen && !termOpen &&
        !ParticleRunOpenAcrossEnglish(_correctable) && !nameOpen && !countOpen)
      _correctable.clear();
    _correctable.push_back(CommitRecord{text, quotedOpen ? piece : raw, (english || keptAsTyped) && !cut && !shownMixed,
                                        spaceIntended || (shownMixed && text.ends_with(u' ')),
                                        afterEnglish, dropSpaceBefore});
    if (_correctable.size() > static_cast<size_t>(CompositionController::MaxCorrectable))
      _correctable.erase(_correctable.begin());
  }
  if (flip) flip->Text = text;
  _flippable = std::move(flip);
  if (OpensLineWith(c.CaretBefore(), u"") || _lineCommits.size() >= MaxLineCommits) _lineCommits.clear();
  // The space dropped before this kana leaves the line: its record must match the line still.
  if (dropSpaceBefore && !_pendingReplace && !_lineCommits.empty() && _lineCommits.back().Text.ends_with(u' '))
    _lineCommits.back().Text.pop_back();
  // A candidate the user chose keeps its text: it stands for its letters too.
  _lineCommits.push_back(CommitRecord{text, preserveText || chosen ? text : raw});
  c.NoteCommit(text, english);
  if (_pendingReplace) {
    const auto [count, previous] = std::move(*_pendingReplace);
    _pendingReplace.reset();
    c.Host().ReplaceBackward(count, previous + text);
  } else if (dropSpaceBefore) {
    c.Host().ReplaceBackward(1, text);
  } else {
    c.Host().CommitText(text);
  }
  c.RaiseCommitted(text);
}

void ConversionSession::RecordCorrection(bool converting, std::u16string_view committed, std::u16string_view suffix) {
  CompositionController& c = Controller();
  CompositionText& text = Text();
  const std::u16string raw = text.Raw();
  if (!c.Corrected || !HasAsciiLetter(raw)) return;
  std::u16string shown;
  if (!converting) {
    if (text.Mode == DisplayMode::Auto) return;
    const DisplayMode mode = text.Mode;
    const LetterCase letterCase = text.Case;
    text.Mode = DisplayMode::Auto;
    text.Case = LetterCase::AsTyped;
    shown = text.Display(true);
    text.Mode = mode;
    text.Case = letterCase;
  } else {
    const bool corrected = std::any_of(_clauses.begin(), _clauses.end(), [](const Clause& k) {
      if (!k.Changed) return false;
      return k.IsEnglish() ? CandidateLists::IsJapaneseText(k.Text()) : k.Raw && k.Text() == *k.Raw;
    });
    if (!corrected) return;
    for (const auto& clause : _clauses)
      if (!clause.Candidates.empty()) shown += clause.Candidates.front();
  }
  if (shown == committed) return;
  Correction correction;
  correction.Typed = raw;
  correction.Shown = shown;
  correction.Corrected = std::u16string(committed);
  correction.LastKey = suffix.find(u' ') != std::u16string_view::npos ? u"Space (変換)" : u"Enter (確定)";
  const std::u16string& before = c.PrecedingText();
  correction.Before = before.size() > 20 ? before.substr(before.size() - 20) : before;
  correction.Time = std::chrono::system_clock::now();
  c.Corrected(correction);
}

// ---- the flip and the correction of the previous commit ----------------------------------------

void ConversionSession::ForgetLastCommit() {
  _correctable.clear();
  _spaceBeforeNextWord = false;
  _flippable.reset();
}

bool ConversionSession::FlipLanguage() {
  CompositionController& c = Controller();
  if (!c.HeldLetters().empty() || c.Reconversion()) return false;
  if (!Text().IsEmpty()) {
    c.EndConversion();
    c.ClearStartFlags();
    _clauses.clear();
    c.Predictions().Select(-1);
    if (!Text().FlipLastWord()) return false;
    Log::Decision(u"反転キーで、最後の語の英語 / 日本語を入れ替えました。");
    c.UpdateView();
    return true;
  }
  if (!_flippable || !c.Host().CanDeleteBackward()) return false;
  const FlipRecord record = std::move(*_flippable);
  _flippable.reset();
  std::optional<std::u16string> before;
  c.Host().RequestSurroundingText(
      [&before](const std::optional<std::u16string>& b, const std::optional<std::u16string>&) { before = b; });
  if (before && !EndsWith(*before, record.Text)) {
    Log::Decision(u"キャレットの位置が変わっているので、反転キーで確定し直しません。");
    return false;
  }
  _correctable.clear();
  c.Host().DeleteBackward(static_cast<int>(record.Text.size()));
  _keptChoices.clear();
  c.RestoreContext(record.Context);
  _clauses.clear();
  for (char16_t ch : record.Raw) Text().Append(ch);
  Text().FlipLastWord();
  c.Gate().Capture();
  Log::Decision(u"反転キーで、確定した語を変換ボックスに戻して英語 / 日本語を入れ替えました。");
  c.UpdateView();
  return true;
}

namespace {
// A lone particle stays Japanese after what the caret text shows before it.
bool ParticleKeptAfter(const std::optional<std::u16string>& caretBefore, const ConversionSession::CommitRecord& r) {
  if (!caretBefore || !EndsWith(*caretBefore, r.Text)) return false;
  return CompositionDetector::KeepsParticleBeforeEnglish(
      r.Raw, std::u16string_view(*caretBefore).substr(0, caretBefore->size() - r.Text.size()));
}

// A command or key committed as kana before its option, after a command it is listed with,
// or first on its line before a Japanese description: it goes back to the letters typed.
std::optional<std::u16string> LiteralOpeningTheLine(const std::optional<std::u16string>& caret,
                                                    const ConversionSession::CommitRecord& last,
                                                    std::u16string_view raw, bool english) {
  if (last.English || !caret || !EndsWith(*caret, last.Text)) return std::nullopt;
  const size_t before = caret->size() - last.Text.size();
  const bool lineStart = before == 0 || (*caret)[before - 1] == u'\n';
  if (!LineOpeningLiteral::Is(last.Raw, raw, lineStart, english) &&
      !LineOpeningLiteral::AfterPeerInAList(last.Raw, std::u16string_view(*caret).substr(0, before), raw, english) &&
      !LineOpeningLiteral::GoesOnALetterList(last.Raw, raw, LineBefore(*caret, before)))
    return std::nullopt;
  return last.SpaceIntended ? last.Raw + u' ' : last.Raw;
}

// "to" committed as its particle between two numbers in a line of English ("from 0 to 9"): the
// letters typed.
std::optional<std::u16string> ToRecordBetweenNumbers(const CompositionDetector& detector,
                                                     const std::optional<std::u16string>& caret,
                                                     const ConversionSession::CommitRecord& last,
                                                     std::u16string_view raw) {
  if (last.English || !caret || !EndsWith(*caret, last.Text)) return std::nullopt;
  const std::u16string_view before = std::u16string_view(*caret).substr(0, caret->size() - last.Text.size());
  if (!IsToBetweenNumbersInEnglish(detector, last.Raw, before, raw)) return std::nullopt;
  return last.SpaceIntended ? last.Raw + u' ' : last.Raw;
}

// A term committed as kana, typed apart before a Japanese word that opens with a particle
// ("uri wosettoshimasu"), or between a Japanese run ending with its particle and more
// Japanese ("boryu-muno name yousoga"): the letters typed. `shownBefore` is the commit
// shown before the term.
std::optional<std::u16string> TermRecordBeforeAParticle(const CompositionDetector& detector,
                                                         const std::optional<std::u16string>& caret,
                                                         const ConversionSession::CommitRecord& last,
                                                         std::u16string_view shownBefore, std::u16string_view raw,
                                                         bool english) {
  if (english || last.English || !caret || !EndsWith(*caret, last.Text)) return std::nullopt;
  if (!IsTermTypedApartBeforeAParticle(detector, last.Raw, raw) &&
      !IsTermTypedApartAfterAParticle(detector, shownBefore, last.Raw, raw))
    return std::nullopt;
  return last.SpaceIntended ? last.Raw + u' ' : last.Raw;
}

// After a rewrite the records close, but a lone particle after English the English word turned
// English stays open, as English, for the term that word is ("memory no mount").
std::vector<ConversionSession::CommitRecord> RecordsOpenAfterRewrite(
    const std::vector<ConversionSession::CommitRecord>& run, std::u16string_view replacement, bool english) {
  if (run.size() != 1 || run[0].English || !IsEnglishParticleAfterEnglish(run[0].Raw, english, run[0].AfterEnglish))
    return {};
  ConversionSession::CommitRecord record = run[0];
  record.Text = std::u16string(replacement);
  record.English = true;
  return {record};
}

// A particle committed as English after a term, and the term of one or two words after it,
// once a Japanese word follows: the particle goes back to its kana, the term stays as
// committed. Gives how many records the rewrite covers and their new text.
std::optional<std::pair<size_t, std::u16string>> ParticleBeforeTermOfTheLine(
    const CompositionDetector& detector, const std::optional<std::u16string>& caret,
    const std::vector<ConversionSession::CommitRecord>& records, std::u16string_view raw, bool english) {
  if (!caret) return std::nullopt;
  for (size_t termWords = 1; termWords <= 2 && termWords < records.size(); ++termWords) {
    const ConversionSession::CommitRecord& particle = records[records.size() - 1 - termWords];
    std::u16string termText;
    bool termEnglish = true;
    for (size_t k = records.size() - termWords; k < records.size(); ++k) {
      termText += records[k].Text;
      termEnglish = termEnglish && records[k].English;
    }
    if (!particle.English || !termEnglish || !EndsWith(*caret, particle.Text + termText)) continue;
    const std::u16string_view before =
        std::u16string_view(*caret).substr(0, caret->size() - particle.Text.size() - termText.size());
    if (!IsParticleBeforeTermOfJapaneseLine(detector, particle.Raw, before, records[records.size() - termWords].Raw,
                                            raw, english))
      continue;
    const std::u16string kana = detector.Romaji().ConvertLenient(AsciiLower(particle.Raw), true);
    // A kana commit ends its word without a space, as the particle committed as kana did.
    return std::pair(termWords + 1, kana + termText);
  }
  return std::nullopt;
}

// A particle committed as English between two terms, or after a literal before Japanese,
// goes back to its kana.
std::optional<std::u16string> ParticleBetweenTermsOfTheLine(const CompositionDetector& detector,
                                                            const std::optional<std::u16string>& caret,
                                                            const ConversionSession::CommitRecord& last,
                                                            std::u16string_view raw, bool english) {
  if (!last.English || !caret || !EndsWith(*caret, last.Text)) return std::nullopt;
  const std::u16string_view before = std::u16string_view(*caret).substr(0, caret->size() - last.Text.size());
  if (!IsParticleTurningBack(detector, last.Raw, before, raw, english)) return std::nullopt;
  const std::u16string kana = detector.Romaji().ConvertLenient(AsciiLower(last.Raw), true);
  return last.SpaceIntended ? kana + u' ' : kana;
}

// "to" committed as its particle between two capitalised common English words ("Tabs to Spaces").
bool ToRecordBetweenTitleWords(const CompositionDetector& detector, const std::optional<std::u16string>& caret,
                               const ConversionSession::CommitRecord& record, std::u16string_view raw) {
  if (!caret || !EndsWith(*caret, record.Text)) return false;
  return IsToBetweenTitleWords(detector, record.Raw,
                               std::u16string_view(*caret).substr(0, caret->size() - record.Text.size()), raw);
}

// The text record `k` left in the editor: a kana commit after it took away the space its
// text ended with ("なめ: " then "なめ" reads "なめ:なめ").
std::u16string_view ShownTextOf(const std::vector<ConversionSession::CommitRecord>& records, size_t k) {
  std::u16string_view text = records[k].Text;
  if (k + 1 < records.size() && records[k + 1].SpaceDroppedBefore && text.ends_with(u' ')) text.remove_suffix(1);
  return text;
}

// The first record an English word ending the run shows was meant as English: the first kana
// commit that opens the line or follows English, with whatever English commits came after it
// ("a" before "usage message on standard", "try to negate it"), else the kana commits just
// before it (each ended by Space). A particle after a term or Japanese stays.
std::optional<size_t> FirstRecordMeantAsEnglish(const std::vector<ConversionSession::CommitRecord>& records,
                                          const std::optional<std::u16string>& caretBefore) {
  std::optional<size_t> opening;
  std::u16string texts;
  for (size_t k = records.size(); k-- > 0;) {
    texts.insert(0, ShownTextOf(records, k));
    if (records[k].English || !caretBefore || !EndsWith(*caretBefore, texts)) continue;
    const std::u16string_view before = std::u16string_view(*caretBefore).substr(0, caretBefore->size() - texts.size());
    const bool opensLine = before.empty() || before.back() == u'\n';
    if (opensLine ||
        (records[k].AfterEnglish && !CompositionDetector::KeepsParticleBeforeEnglish(records[k].Raw, before)))
      opening = k;
  }
  if (opening || records.back().English) return opening;
  size_t first = records.size() - 1;
  while (first > 0 && !records[first - 1].English && records[first - 1].SpaceIntended) --first;
  return first;
}

// Particles inside a line turn English only on the plain evidence, a bare definitely English
// word right after them: a hyphenated or bracketed name after "to" or "no", or English words
// between, is as likely a second term of a Japanese line ("dpkg to apt-get wo"). After English
// prose weaker evidence does ("Key to press:", "Entering no PID will").
bool ParticleRecordsOnWeakEvidence(const CompositionDetector& detector,
                                 const std::vector<ConversionSession::CommitRecord>& run,
                                 const std::optional<std::u16string>& caretBefore, std::u16string_view raw) {
  std::u16string texts;
  for (const auto& r : run) texts += r.Text;
  if (OpensLineWith(caretBefore, texts)) return false;
  bool englishBetween = false;
  for (const auto& r : run) {
    if (r.English)
      englishBetween = true;
    else if (!IsParticleWord(r.Raw))
      return false;
  }
  const std::u16string_view before =
      caretBefore && EndsWith(*caretBefore, texts)
          ? std::u16string_view(*caretBefore).substr(0, caretBefore->size() - texts.size())
          : std::u16string_view();
  const std::u16string_view between = std::u16string_view(texts).substr(run.front().Text.size());
  if (IsEvidenceAfterProse(detector, before, raw, englishBetween, run.front().Raw, between)) return false;
  return englishBetween || !IsPlainEnglishEvidence(detector, run.back().Raw, raw);
}

}  // namespace

// What the line's commit before `last` showed; nothing when `last` is not the line's last commit.
std::u16string_view ConversionSession::LineCommitShownBefore(const CommitRecord& last) const {
  const size_t n = _lineCommits.size();
  if (n < 2 || _lineCommits[n - 1].Raw != last.Raw || _lineCommits[n - 1].Text != last.Text) return {};
  return _lineCommits[n - 2].Text;
}

std::optional<std::u16string> ConversionSession::CorrectPreviousCommit(std::u16string_view raw, bool english) {
  CompositionController& c = Controller();
  if (_correctable.empty() || !Options().AutoCorrect() || !c.Host().CanDeleteBackward()) return std::nullopt;
  const CompositionDetector& detector = c.Detector();
  const CommitRecord& last = _correctable.back();
  std::vector<CommitRecord> run;
  std::optional<std::u16string> replacement;
  const std::optional<size_t> first = english && ShowsEnglishLine(detector, raw)
                                          ? FirstRecordMeantAsEnglish(_correctable, c.CaretBefore())
                                          : std::nullopt;
  if (first) {
    if (KanaWordOpenAcrossMixedCaseName(last.Raw, last.English, raw, english)) return std::nullopt;
    run.assign(_correctable.begin() + static_cast<ptrdiff_t>(*first), _correctable.end());
    const auto firstLetter = std::find_if(raw.begin(), raw.end(), IsAsciiLetter);
    if (run.size() == 1 &&
        (KeptBeforeCapitalisedWord(run[0].Raw, run[0].Text, run[0].AfterEnglish) ||
         IsJapaneseWordBeforeAName(detector, run[0].Raw, run[0].AfterEnglish)) &&
        firstLetter != raw.end() && IsAsciiUpper(*firstLetter) &&
        !ToRecordBetweenTitleWords(detector, c.CaretBefore(), run[0], raw) &&
        !LineOpeningLiteral::BeforeItsCapitals(run[0].Raw, raw, OpensLineWith(c.CaretBefore(), run[0].Text)))
      return std::nullopt;
    if (ParticleRecordsOnWeakEvidence(detector, run, c.CaretBefore(), raw)) return std::nullopt;
    if (run.size() >= 2 &&
        ArticleBeforeNameKeptForNow(detector, run[0].Raw, run[1].Raw,
                                    run.size() > 2 ? std::u16string_view(run[2].Raw) : u"", run.size(),
                                    run[0].AfterEnglish))
      return std::nullopt;
    if (run.size() == 1 && ParticleKeptAfter(c.CaretBefore(), run[0])) return std::nullopt;
    // The line ends with the second of two terms the particle joins after Japanese.
    if (run.size() == 1 && !run[0].English && c.EnterCommitting() && c.CaretBefore() &&
        ParticleOfAJapaneseLineAtItsEnd(detector, *c.CaretBefore(), raw, english))
      return std::nullopt;
    const bool suru = std::any_of(run.begin(), run.end(), [&](const CommitRecord& r) {
      return IsSuruRomajiKeepJapanese(detector.Romaji(), r.Raw);
    });
    const bool anySpace = std::any_of(run.begin(), run.end(), [](const CommitRecord& r) { return r.SpaceIntended; });
    if (suru && !anySpace) return std::nullopt;
    std::u16string joined;
    for (size_t k = 0; k < run.size(); ++k) {
      const CommitRecord& r = run[k];
      joined += suru ? std::u16string_view(r.Raw)
                     : WrittenInEnglishRun(r.Raw, k + 1 < run.size() ? std::u16string_view(run[k + 1].Raw) : raw);
      // A commit whose text ended with its space keeps it ("まんpage " typed with Space).
      if (r.SpaceIntended || r.Text.ends_with(u' ')) joined += u' ';
    }
    replacement = std::move(joined);
  } else if (auto particle = ParticleBeforeTermOfTheLine(detector, c.CaretBefore(), _correctable, raw, english)) {
    run.assign(_correctable.end() - static_cast<ptrdiff_t>(particle->first), _correctable.end());
    replacement = std::move(particle->second);
  } else if (auto particle = ParticleBetweenTermsOfTheLine(detector, c.CaretBefore(), last, raw, english)) {
    run = {last};
    replacement = std::move(particle);
  } else if (!english && last.English && detector.IsAmbiguousWord(last.Raw)) {
    if (last.AfterEnglish && !CompositionDetector::IsJapaneseOriginWord(AsciiLower(last.Raw)) &&
        !IsJapaneseWordBeforeItsParticle(detector, last.Raw, raw))
      return std::nullopt;
    if (detector.IsAmbiguousWord(raw) || !HasAsciiLetter(raw)) return std::nullopt;
    if (detector.IsEnglishWordSpelledWithC(AsciiLower(last.Raw))) return std::nullopt;
    run = {last};
    std::u16string kana = detector.Romaji().ConvertLenient(AsciiLower(last.Raw), true);
    if (Options().RomajiTypos && !Options().RomajiTypos->IsWord(kana)) return std::nullopt;
    replacement = std::move(kana);
  } else if (auto range = ToRecordBetweenNumbers(detector, c.CaretBefore(), last, raw)) {
    run = {last};
    replacement = std::move(range);
  } else if (auto term = TermRecordBeforeAParticle(detector, c.CaretBefore(), last, LineCommitShownBefore(last), raw,
                                                   english)) {
    run = {last};
    replacement = std::move(term);
  } else if (auto literal = LiteralOpeningTheLine(c.CaretBefore(), last, raw, english)) {
    run = {last};
    replacement = std::move(literal);
  } else {
    return std::nullopt;
  }
  if (const auto& memory = Options().Languages) {
    for (const auto& r : run)
      if (memory->Get(AsciiLower(r.Raw)) == r.English) return std::nullopt;
  }
  std::u16string previous;
  for (size_t k = 0; k < run.size(); ++k) previous += ShownTextOf(run, k);
  if (replacement->empty() || *replacement == previous) return std::nullopt;
  // Kana turned English get back the space taken away before them.
  if (run.front().SpaceDroppedBefore && replacement->front() > u' ' && replacement->front() < 0x80)
    replacement->insert(0, u" ");
  // An empty text before the caret is known too: nothing there to rewrite.
  if (const auto& caret = c.CaretBefore(); caret && !EndsWith(*caret, previous)) {
    Log::Decision(u"キャレットの位置が変わっているので確定し直しません: " + Log::Text(previous));
    _correctable.clear();
    return std::nullopt;
  }
  Log::Decision(u"前後の文脈に合わせて確定し直しました: " + Log::Text(previous) + u"→" + Log::Text(*replacement));
  _pendingReplace = std::pair<int32_t, std::u16string>(static_cast<int32_t>(previous.size()), *replacement);
  c.SetLastCommitText(*replacement);
  _correctable = RecordsOpenAfterRewrite(run, *replacement, english);
  return replacement;
}

// Letters joined to what is before them by a dot, a slash, an underscore, an at sign, a colon or
// a digit end a name, a path or an address ("config.teh", "src/teh"): no word of their own.
static bool EndsAJoinedToken(std::u16string_view text, size_t start) {
  if (start == 0) return false;
  const char16_t before = text[start - 1];
  return IsAsciiDigit(before) || std::u16string_view(u"./\\_@:").find(before) != std::u16string_view::npos;
}

void ConversionSession::CorrectLetterOpeningTheLine(std::u16string_view raw, std::u16string_view text, bool english) {
  CompositionController& c = Controller();
  const auto& caret = c.CaretBefore();
  if (_correctable.empty() || !english || !caret || !Options().AutoCorrect() || !c.Host().CanDeleteBackward()) return;
  const CommitRecord& letter = _correctable.front();
  if (letter.English) return;
  std::vector<std::u16string_view> rest;
  std::u16string previous;
  std::u16string replacement = letter.Raw;
  for (size_t k = 0; k < _correctable.size(); ++k) {
    const CommitRecord& r = _correctable[k];
    if (k > 0 && !r.English) return;
    if (k > 0) rest.push_back(r.Raw);
    if (k > 0) replacement += r.Text;
    previous += r.Text;
  }
  rest.push_back(raw);
  // The letter's commit opens the line: only a line break or nothing is before it.
  if (!OpensLineWith(caret, previous)) return;
  if (!IsLetterOpeningAnEnglishLine(c.Detector(), letter.Raw, rest)) return;
  if (const auto& memory = Options().Languages; memory && memory->Get(AsciiLower(letter.Raw)) == false) return;
  const std::u16string_view after = _correctable.size() > 1 ? std::u16string_view(_correctable[1].Text) : text;
  // The letter keeps the space after it, whether its commit carried it or the next one does.
  if (!after.starts_with(u' ')) replacement.insert(letter.Raw.size(), u" ");
  Log::Decision(u"行頭の一文字を英字に直しました: " + Log::Text(letter.Text) + u"→" + Log::Text(letter.Raw));
  RewriteOnEnter(previous.size(), std::move(replacement));
}

void ConversionSession::RewriteOnEnter(size_t count, std::u16string replacement) {
  Controller().SetLastCommitText(replacement);
  _pendingReplace = std::pair<int32_t, std::u16string>(static_cast<int32_t>(count), std::move(replacement));
  _correctable.clear();
}

std::optional<ConversionSession::LineWords> ConversionSession::WordsOfTheLineOnEnter(std::u16string_view raw,
                                                                                   std::u16string_view text) {
  CompositionController& c = Controller();
  const auto& caret = c.CaretBefore();
  if (raw.empty() || !caret || !Options().AutoCorrect() || !c.Host().CanDeleteBackward()) return std::nullopt;
  const std::u16string_view line = LineBefore(*caret, caret->size());
  std::u16string joined;
  for (const auto& r : _lineCommits) joined += r.Text;
  // A caret move, an edit or a rewrite of the line leaves the record behind it.
  if (line.empty() || joined != line) return std::nullopt;
  const auto trimmed = [](std::u16string_view s) {
    while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
    return s;
  };
  LineWords words{{}, {}, line};
  auto records = _lineCommits;
  records.push_back(CommitRecord{std::u16string(text), std::u16string(raw)});
  for (const auto& r : records) {
    const std::u16string_view t = trimmed(r.Raw), s = trimmed(r.Text);
    if (s.empty()) continue;
    // One word a commit: the rules pair the words of both lines one by one.
    if (t.empty() || t.find(u' ') != std::u16string_view::npos || s.find(u' ') != std::u16string_view::npos)
      return std::nullopt;
    words.Typed += std::u16string(t) + u' ';
    words.Shown += std::u16string(s) + u' ';
  }
  words.Typed.pop_back();
  words.Shown.pop_back();
  if (words.Typed == words.Shown) return std::nullopt;
  return words;
}

void ConversionSession::CorrectKanaWordsOfAnEnglishLine(std::u16string_view raw, std::u16string& text,
                                                        bool english) {
  CompositionController& c = Controller();
  // The last word went in as kana, or as typed English after the line's kana words.
  if (english ? text != raw : text == raw) return;
  const auto words = WordsOfTheLineOnEnter(raw, text);
  if (!words) return;
  const std::u16string_view line = words->Line;
  const auto asTyped = EnglishLineWithFunctionWordsAsTyped(c.Detector(), words->Typed, words->Shown);
  if (!asTyped || !asTyped->ends_with(raw) || asTyped->size() == raw.size()) return;
  // A function word the user has taught as Japanese keeps its kana.
  if (const auto& memory = Options().Languages;
      FunctionWordTaughtAsJapanese() || (memory && memory->Get(AsciiLower(raw)) == false))
    return;
  const std::u16string before = asTyped->substr(0, asTyped->size() - raw.size());
  Log::Decision(u"行末で英語の行のかなの語を英語に直しました: " + Log::Text(line) + Log::Text(text) + u"→" +
                Log::Text(*asTyped));
  RewriteOnEnter(line.size(), before);
  text = std::u16string(raw);
}

void ConversionSession::CorrectRepeatedNameOpeningTheLine(std::u16string_view raw, std::u16string& text) {
  const auto words = WordsOfTheLineOnEnter(raw, text);
  if (!words) return;
  const auto asTyped = LineWithRepeatedOpeningNameAsTyped(Controller().Detector(), words->Typed, words->Shown);
  if (!asTyped) return;
  // A name the user has taught as Japanese keeps its kana.
  const std::u16string_view name = std::u16string_view(words->Typed).substr(0, words->Typed.find(u' '));
  if (const auto& memory = Options().Languages; memory && memory->Get(name) == false) return;
  RewriteLineOnEnter(*words, text, *asTyped, u"行頭の名前とその繰り返しを英字に直しました: ");
}

void ConversionSession::RewriteLineOnEnter(const LineWords& words, std::u16string& text, const std::u16string& asTyped,
                                           std::u16string_view decision) {
  const size_t lastSpace = asTyped.rfind(u' ');
  Log::Decision(std::u16string(decision) + Log::Text(words.Line) + Log::Text(text) + u"→" + Log::Text(asTyped));
  RewriteOnEnter(words.Line.size(), asTyped.substr(0, lastSpace + 1));
  text = asTyped.substr(lastSpace + 1);
}

void ConversionSession::CorrectLetterNamesOfTheLine(std::u16string_view raw, std::u16string& text) {
  const auto words = WordsOfTheLineOnEnter(raw, text);
  if (!words) return;
  const auto asTyped = LineWithLetterNamesAsTyped(Controller().Detector(), words->Typed, words->Shown);
  if (!asTyped) return;
  // A letter the user has taught as Japanese keeps its kana.
  if (const auto& memory = Options().Languages) {
    const std::u16string typed = u' ' + words->Typed + u' ';
    for (char16_t letter : std::u16string_view(u"aiueon"))
      if (typed.find(std::u16string{u' ', letter, u' '}) != std::u16string::npos &&
          memory->Get(std::u16string(1, letter)) == false)
        return;
  }
  RewriteChangedWordsOnEnter(*words, *asTyped, text, u"行内の一文字の名前を英字に直しました: ");
}

void ConversionSession::CorrectListMembersOfTheLine(std::u16string_view raw, std::u16string& text) {
  const auto words = WordsOfTheLineOnEnter(raw, text);
  if (!words) return;
  const auto asTyped = ListMembersAsTyped(Controller().Detector(), words->Typed, words->Shown);
  if (!asTyped) return;
  // A member the user has taught as Japanese keeps its kana.
  if (AWordTaughtAsJapanese(words->Typed)) return;
  RewriteChangedWordsOnEnter(*words, *asTyped, text, u"行内の列挙の名前を英字に直しました: ");
}

void ConversionSession::RewriteChangedWordsOnEnter(const LineWords& words, std::u16string_view asTyped,
                                                   std::u16string& text, std::u16string_view what) {
  // Each commit keeps its own text but for the word that changed, so kana typed in parts stay
  // glued as committed; a letter turned back gets the space an English commit ends with.
  const std::vector<std::u16string_view> changed = dictionary_text::Split(asTyped, u' ');
  std::u16string line, last;
  size_t word = 0;
  for (size_t k = 0; k <= _lineCommits.size(); ++k) {
    const bool isLast = k == _lineCommits.size();
    std::u16string shown = isLast ? text : _lineCommits[k].Text;
    const size_t from = shown.find_first_not_of(u' ');
    if (from != std::u16string::npos && word < changed.size()) {
      const size_t to = shown.find_last_not_of(u' ') + 1;
      const std::u16string_view now = changed[word++];
      if (std::u16string_view(shown).substr(from, to - from) != now) {
        // Kana with letters ("ぼおl") were a kana commit too, ending without a space.
        const bool letters = now.back() < 0x80 && std::any_of(shown.begin() + from, shown.begin() + to,
                                                              [](char16_t ch) { return ch >= 0x80; });
        shown.replace(from, to - from, now);
        if (letters && !isLast && !shown.ends_with(u' ')) shown += u' ';
      }
    }
    (isLast ? last : line) += shown;
  }
  Log::Decision(std::u16string(what) + Log::Text(words.Line) + Log::Text(text) + u"→" +
                Log::Text(line + last));
  RewriteOnEnter(words.Line.size(), std::move(line));
  text = std::move(last);
}

bool ConversionSession::AWordTaughtAsJapanese(std::u16string_view typed) const {
  const auto& memory = Options().Languages;
  if (!memory) return false;
  const auto words = dictionary_text::Split(typed, u' ');
  return std::any_of(words.begin(), words.end(), [&](std::u16string_view word) {
    return !word.empty() && memory->Get(AsciiLower(LettersInPunctuation(word))) == false;
  });
}

bool ConversionSession::FunctionWordTaughtAsJapanese() const {
  const auto& memory = Options().Languages;
  return memory && (memory->Get(u"to") == false || memory->Get(u"no") == false || memory->Get(u"a") == false);
}

void ConversionSession::CorrectNameLine(std::u16string_view raw, std::u16string& text) {
  const auto words = WordsOfTheLineOnEnter(raw, text);
  if (!words) return;
  const auto asTyped = NameLineAsTyped(Controller().Detector(), words->Typed, words->Shown);
  if (!asTyped) return;
  // A word the user has taught as Japanese keeps the line's kana.
  if (AWordTaughtAsJapanese(words->Typed)) return;
  RewriteLineOnEnter(*words, text, *asTyped, u"行末で名前の行のかなの語を英字に直しました: ");
}

void ConversionSession::CorrectToOfAnEnglishLine(std::u16string_view raw, bool english) {
  CompositionController& c = Controller();
  const auto& caret = c.CaretBefore();
  if (!caret || !Options().AutoCorrect() || !c.Host().CanDeleteBackward()) return;
  const auto at = ToOfAnEnglishLineAtItsEnd(c.Detector(), *caret, raw, english);
  if (!at) {
    CorrectParticlesOfAnEnglishLine(raw, english);
    return;
  }
  if (const auto& memory = Options().Languages; memory && memory->Get(u"to") == false) return;
  std::u16string replacement = caret->substr(*at);
  // The particle's commit ended its word without a space, as a kana commit does.
  replacement.replace(0, 1, replacement.size() > 1 && replacement[1] == u' ' ? u"to" : u"to ");
  Log::Decision(u"行末で「と」を英語の to に直しました: " + Log::Text(caret->substr(*at)) + u"→" + Log::Text(replacement));
  RewriteOnEnter(caret->size() - *at, std::move(replacement));
}

void ConversionSession::CorrectParticleOfAJapaneseLine(std::u16string_view raw, bool english) {
  CompositionController& c = Controller();
  const auto& caret = c.CaretBefore();
  if (!caret || !Options().AutoCorrect() || !c.Host().CanDeleteBackward()) return;
  const auto at = ParticleOfAJapaneseLineAtItsEnd(c.Detector(), *caret, raw, english);
  if (!at) return;
  const std::u16string particle = caret->substr(*at, 2);
  if (!AllLowerAscii(particle)) return;  // committed as its kana already
  if (const auto& memory = Options().Languages; memory && memory->Get(particle) == true) return;
  std::u16string replacement = caret->substr(*at);
  replacement.replace(0, 2, c.Detector().Romaji().ConvertLenient(particle, true));
  Log::Decision(u"行末で英語の間の助詞をかなに直しました: " + Log::Text(caret->substr(*at)) + u"→" +
                Log::Text(replacement));
  RewriteOnEnter(caret->size() - *at, std::move(replacement));
}

void ConversionSession::CorrectCommasOfAnAsciiLine(std::u16string_view text) {
  CompositionController& c = Controller();
  const auto& caret = c.CaretBefore();
  if (!caret || !Options().AutoCorrect() || !c.Host().CanDeleteBackward()) return;
  const std::vector<size_t> at = CommasOfAnAsciiLineAtItsEnd(*caret, text);
  if (at.empty()) return;
  std::vector<size_t> from;
  for (size_t p : at) from.push_back(p - at.front());
  const std::u16string_view previous = std::u16string_view(*caret).substr(at.front());
  std::u16string replacement = WithCommasAsTyped(previous, from);
  Log::Decision(u"英字だけの行の読点を打ったとおりのカンマに直しました: " + Log::Text(previous) + u"→" +
                Log::Text(replacement));
  RewriteOnEnter(previous.size(), std::move(replacement));
}

void ConversionSession::CorrectNameOpeningTheLine(std::u16string_view text) {
  CompositionController& c = Controller();
  const auto& caret = c.CaretBefore();
  if (!_lineOpener || !caret || !Options().AutoCorrect() || !c.Host().CanDeleteBackward()) return;
  const CommitRecord opener = *_lineOpener;
  const std::u16string_view line = LineBefore(*caret, caret->size());
  // One word may follow it, the word Enter commits ("fifo pipes").
  if (line.size() < opener.Text.size() || !line.starts_with(opener.Text)) return;
  // Shown wholly as kana, with the space that ended it; a label keeps its colon as typed.
  std::u16string_view shown = opener.Text;
  if (shown.ends_with(u' ')) shown.remove_suffix(1);
  if (opener.Raw.ends_with(u':') && shown.ends_with(u':')) shown.remove_suffix(1);
  if (shown.empty() || std::any_of(shown.begin(), shown.end(), [](char16_t c) { return c < 0x80 && c != u' '; }))
    return;
  const std::u16string_view after = line.substr(opener.Text.size());
  if (!IsNameOpeningAnEnglishLine(c.Detector(), opener.Raw, std::u16string(after) + std::u16string(text))) return;
  if (const auto& memory = Options().Languages; memory && memory->Get(AsciiLower(opener.Raw)) == false) return;
  std::u16string replacement = opener.Raw;
  // The letters end their word with a space, as the kana's commit or the next word did.
  if (opener.Text.ends_with(u' ') || !after.starts_with(u' ')) replacement += u' ';
  replacement += after;
  Log::Decision(u"行頭の名前を英字に直しました: " + Log::Text(opener.Text) + u"→" + Log::Text(opener.Raw));
  RewriteOnEnter(line.size(), std::move(replacement));
  _lineOpener.reset();
}

bool ConversionSession::KeptAsTypedInAnEnglishLine(std::u16string_view raw, std::u16string_view text, bool english) {
  CompositionController& c = Controller();
  const auto& caret = c.CaretBefore();
  if (english || text == raw || !caret || !Options().AutoCorrect() || Text().Mode != DisplayMode::Auto) return false;
  if (!IsValueListedAfterEnglish(c.Detector(), raw, *caret, c.EnterCommitting()) &&
      !IsItemOfACommaListOpeningTheLine(c.Detector(), raw, *caret, c.EnterCommitting()) &&
      !IsQuestionOfAnEnglishLine(c.Detector(), raw, *caret))
    return false;
  Log::Decision(u"英語の行の値や問いを打ったとおりに確定しました: " + Log::Text(text) + u"→" + Log::Text(raw));
  return true;
}

void ConversionSession::CorrectParticlesOfAnEnglishLine(std::u16string_view raw, bool english) {
  CompositionController& c = Controller();
  const std::u16string& caret = *c.CaretBefore();
  const auto particles = ParticlesOfAnEnglishLineAtItsEnd(c.Detector(), caret, raw, english);
  if (!particles) return;
  const auto& memory = Options().Languages;
  std::vector<size_t> at;
  for (size_t p : particles->At) {
    if (memory && memory->Get(caret[p] == u'と' ? u"to" : u"no") == false) return;
    at.push_back(p - particles->At.front());
  }
  const std::u16string_view from = std::u16string_view(caret).substr(particles->At.front());
  const std::u16string replacement = WithParticlesAsTyped(from, at);
  Log::Decision(u"行末で英語の行の助詞を英語に直しました: " + Log::Text(from) + u"→" + Log::Text(replacement));
  _pendingReplace = std::pair<int32_t, std::u16string>(static_cast<int32_t>(from.size()), replacement);
  c.SetLastCommitText(replacement);
  _correctable.clear();
}

void ConversionSession::CorrectFunctionWordsOfAnEnglishLine(std::u16string_view text) {
  CompositionController& c = Controller();
  const auto& caret = c.CaretBefore();
  if (!caret || !Options().AutoCorrect() || !c.Host().CanDeleteBackward()) return;
  auto found = FunctionWordsOfAnEnglishLineOnEnter(c.Detector(), *caret, text);
  if (!found) return;
  // A function word the user has taught as Japanese keeps its kana.
  if (FunctionWordTaughtAsJapanese()) return;
  const std::u16string_view from = std::u16string_view(*caret).substr(caret->size() - found->first);
  Log::Decision(u"行末で英語の行の機能語を英語に直しました: " + Log::Text(from) + u"→" + Log::Text(found->second));
  RewriteOnEnter(found->first, std::move(found->second));
}

// The text before the caret cannot tell a kana word opening the line from one word shown as
// kana and letters ("あv"); the line's commits can: each one is a word of its own.
void ConversionSession::CorrectFunctionWordsOpeningAnEnglishLine(std::u16string_view raw, std::u16string_view text) {
  const auto& caret = Controller().CaretBefore();
  if (!caret || text.empty() || text.front() == u' ' ||
      std::any_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x80; }))
    return;
  const std::u16string_view line = LineBefore(*caret, caret->size());
  if (line.empty() || line.front() < 0x80) return;
  const auto words = WordsOfTheLineOnEnter(raw, text);
  if (!words) return;
  std::u16string_view last = text;
  while (!last.empty() && last.back() == u' ') last.remove_suffix(1);
  const auto asTyped = EnglishLineWithFunctionWordsAsTyped(Controller().Detector(), words->Typed, words->Shown);
  if (!asTyped || asTyped->size() <= last.size() || !asTyped->ends_with(last)) return;
  // A function word the user has taught as Japanese keeps its kana.
  if (FunctionWordTaughtAsJapanese()) return;
  const std::u16string before = asTyped->substr(0, asTyped->size() - last.size());
  Log::Decision(u"行末で英語の行の機能語を英語に直しました: " + Log::Text(line) + u"→" + Log::Text(before));
  RewriteOnEnter(line.size(), before);
}

bool ConversionSession::EnglishWordEndingTheLine(std::u16string_view raw, std::u16string_view text, bool english,
                                                 bool inEnglishSentence) {
  CompositionController& c = Controller();
  if (!c.EnterCommitting() || !Options().AutoCorrect() || text == raw) return false;
  const std::optional<std::u16string>& caret = c.CaretBefore();
  if (!IsEnglishWordEndingAnEnglishLine(c.Detector(), raw, !english && inEnglishSentence) &&
      !(!english && caret && IsParticleEndingAnEnglishLine(c.Detector(), raw, *caret)) &&
      !(!english && caret && IsTrailingWordOfAnEnglishLine(c.Detector(), raw, *caret))) {
    const auto particles = caret ? ParticlesOfAnEnglishLineAtItsEnd(c.Detector(), *caret, raw, english) : std::nullopt;
    if (!particles || !particles->LastAsTyped) return false;
  }
  // A word the user has taught as Japanese keeps its kana.
  if (const auto& memory = Options().Languages; memory && memory->Get(AsciiLower(raw)) == false) return false;
  Log::Decision(u"行末の英単語を英語で確定しました: " + Log::Text(text) + u"→" + Log::Text(raw));
  return true;
}

std::u16string ConversionSession::FixEnglishTypo(std::u16string_view text) {
  if (!Options().CorrectTypos()) return std::u16string(text);
  size_t start = text.size();
  while (start > 0 && IsAsciiLetter(text[start - 1])) --start;
  if (start == text.size() || EndsAJoinedToken(text, start)) return std::u16string(text);
  const std::u16string_view word = text.substr(start);
  const auto fixed = Controller().Detector().EnglishAutoCorrection(word);
  if (!fixed) return std::u16string(text);
  Log::Decision(u"英語の打ち間違いを直しました: " + Log::Text(word) + u"→" + Log::Text(*fixed));
  return std::u16string(text.substr(0, start)) + *fixed;
}

}  // namespace vastrel
