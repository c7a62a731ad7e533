#include "core/composition/WordJudge.h"

#include <algorithm>

#include "core/composition/CompositionText.h"
#include "core/composition/CountAfterNumber.h"
#include "core/composition/NextWordCorrection.h"
#include "core/composition/ProtectedSpanScanner.h"
#include "core/composition/LineOpeningLiteral.h"
#include "core/composition/RomajiTypoCorrector.h"
#include "core/composition/TechnicalTokenScanner.h"
#include "core/session/ConversionSession.h"
#include "core/session/LanguageContext.h"
#include "core/support/Unicode.h"
#include "core/support/Utf.h"

namespace vastrel {

bool WordChange::NowEnglish() const {
  if (Now == Word) return true;
  for (char16_t c : Now)
    if (c >= 0x80) return false;
  return true;
}

Segments WordJudge::ComposeSegments(CompositionDetector& detector, std::u16string_view raw,
                                    const JudgeContext& context) {
  std::vector<ProtectedSpan> spans = ProtectedSpanScanner::Scan(raw);
  spans = TechnicalTokenScanner::Merge(spans, context.TechnicalTokens ? TechnicalTokenScanner::Scan(raw, detector)
                                                                      : TechnicalTokenScanner::ScanNamesAndFiles(raw, detector));
  Segments out;
  auto gap = [&](int from, int to) {
    if (from >= to) return;
    Units units;
    std::u16string pending;
    std::u16string_view text = raw.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
    if (detector.Retype)
      detector.Retype(text, units, pending);
    else
      detector.TypeText(text, units, pending);
    const bool atStart = from == 0;
    const bool atEnd = to == static_cast<int>(raw.size());
    Segments segments = detector.Segment(
        units, pending, atStart ? context.PrecedingEnglish : std::optional<bool>(false),
        atEnd ? context.FollowingEnglish : std::optional<bool>(false), context.Level,
        atStart && context.PrecedingEnglishSentence, false, true,
        atStart ? context.PrecedingWord : std::nullopt);
    if (!pending.empty() && !segments.empty() && !segments.back().IsEnglish)
      segments.back().Kana += detector.Romaji().ConvertLenient(AsciiLower(pending), true);
    out.insert(out.end(), segments.begin(), segments.end());
  };
  int position = 0;
  for (const auto& span : spans) {
    gap(position, span.Start);
    CompositionSegment literal(true, u"", std::u16string(raw.substr(static_cast<size_t>(span.Start),
                                                                    static_cast<size_t>(span.Length))));
    literal.IsProtected = true;
    out.push_back(std::move(literal));
    position = span.End();
  }
  gap(position, static_cast<int>(raw.size()));
  return out;
}

WordJudge::Typed WordJudge::Type(CompositionDetector& detector, std::u16string_view raw, const JudgeContext& context) {
  CompositionText text(detector);
  text.SetTechnicalTokens(context.TechnicalTokens);
  text.Level = [level = context.Level] { return level; };
  text.PrecedingEnglish = context.PrecedingEnglish;
  text.PrecedingEnglishSentence = context.PrecedingEnglishSentence;
  text.PrecedingWord = context.PrecedingWord;
  text.PrecedingNumber = context.PrecedingNumber;
  text.PrecedingLanguageName = context.PrecedingLanguageName;
  text.PrecedingEnglishLine = context.PrecedingEnglishLine;
  text.FollowingEnglish = context.FollowingEnglish;
  text.TypoCorrector = context.RomajiTypos.get();
  for (char16_t c : raw) text.Append(c);
  Typed typed;
  typed.Shown = text.Display(true);
  const Segments segments = text.Segments(true);
  typed.English = !segments.empty() && std::all_of(segments.begin(), segments.end(),
                                                   [](const CompositionSegment& s) { return s.IsEnglish; });
  return typed;
}

std::u16string WordJudge::Render(const Segments& segments) {
  std::u16string out;
  for (const auto& s : segments) out += s.IsEnglish ? s.Raw : s.Kana;
  return out;
}

std::u16string WordJudge::Judge(CompositionDetector& detector, std::u16string_view word) {
  return Type(detector, word, JudgeContext{}).Shown;
}

namespace {

// A commit the controller may still rewrite once the next word shows its language.
struct OpenCommit {
  std::u16string Raw;
  bool English = false;
  bool AfterEnglish = false;
  size_t Start = 0;  // where its text begins in the rendered line
};

bool HasAsciiLetter(std::u16string_view text) { return std::any_of(text.begin(), text.end(), IsAsciiLetter); }

// A quoted literal right after the kana word opening the line keeps that word open across it
// ("use \"git pull\" to update").
bool QuotedLiteralAfterLineOpeningWord(const std::vector<OpenCommit>& open, std::u16string_view raw) {
  if (open.empty() || open[0].Start != 0 || open[0].English) return false;
  for (size_t k = 1; k < open.size(); ++k)
    if (!IsPieceOfQuotedLiteral(open[k].Raw, k > 1 ? std::u16string_view(open[k - 1].Raw) : u"")) return false;
  return IsPieceOfQuotedLiteral(raw, open.size() > 1 ? std::u16string_view(open.back().Raw) : u"");
}

// The controller keeps as many commits open to correction.
constexpr size_t MaxOpenCommits = 4;

// The first open commit an English word ending the run shows was meant as English: the first
// kana word that opens the line or follows English, with whatever English words came after it
// ("a" before "usage message on standard", "try to negate it"), else the kana words just
// before it. A particle after a term or Japanese stays.
std::optional<size_t> FirstMeantAsEnglish(const CompositionDetector& detector, const std::vector<OpenCommit>& open,
                                          std::u16string_view raw, std::u16string_view line) {
  if (!ShowsEnglishLine(detector, raw)) return std::nullopt;
  for (size_t k = 0; k < open.size(); ++k) {
    const OpenCommit& r = open[k];
    if (!r.English && (r.Start == 0 || (r.AfterEnglish && !CompositionDetector::KeepsParticleBeforeEnglish(
                                                              r.Raw, line.substr(0, r.Start)))))
      return k;
  }
  if (open.back().English) return std::nullopt;
  size_t first = open.size() - 1;
  while (first > 0 && !open[first - 1].English) --first;
  return first;
}

// Particles inside a line turn English only on the plain evidence, a bare definitely English
// word right after them: a hyphenated or bracketed name after "to" or "no", or English words
// between, is as likely a second term of a Japanese line ("dpkg to apt-get wo"). After English
// prose weaker evidence does ("Key to press:", "Entering no PID will").
bool OnlyParticlesOnWeakEvidence(const CompositionDetector& detector, const std::vector<OpenCommit>& open,
                                 size_t first, std::u16string_view raw, std::u16string_view line) {
  if (open[first].Start == 0) return false;
  bool englishBetween = false;
  for (size_t k = first; k < open.size(); ++k) {
    if (open[k].English)
      englishBetween = true;
    else if (!IsParticleWord(open[k].Raw))
      return false;
  }
  const std::u16string_view between = first + 1 < open.size() ? line.substr(open[first + 1].Start) : u"";
  if (IsEvidenceAfterProse(detector, line.substr(0, open[first].Start), raw, englishBetween, open[first].Raw, between))
    return false;
  return englishBetween || !IsPlainEnglishEvidence(detector, open.back().Raw, raw);
}

// The particle as kana and the term after it as shown: the rewrite from the particle on.
std::pair<size_t, std::u16string> ParticleBeforeTermRewritten(const CompositionDetector& detector,
                                                              const OpenCommit& particle, std::u16string_view line) {
  std::u16string_view rest = line.substr(particle.Start);
  rest.remove_prefix(std::min(rest.size(), particle.Raw.size()));
  return std::pair(particle.Start, detector.Romaji().ConvertLenient(AsciiLower(particle.Raw), true) + std::u16string(rest));
}

// After a rewrite the open commits close, but a lone particle after English the English word
// turned English stays open, as English, for the term that word is ("memory no mount").
void KeepParticleTurnedEnglishOpen(std::vector<OpenCommit>& open, size_t rewriteStart, bool english) {
  const OpenCommit last = open.back();
  open.clear();
  if (!last.English && last.Start == rewriteStart && IsEnglishParticleAfterEnglish(last.Raw, english, last.AfterEnglish))
    open.push_back({last.Raw, true, true, last.Start});
}

// What the controller rewrites when the word being committed shows that the open commits
// before it were read in the wrong language: where the rewrite starts in the line, and the
// text from there on. Words of a line are always ended by a space, so every open commit
// counts as a conversion started with Space.
std::optional<std::pair<size_t, std::u16string>> CorrectPrevious(const CompositionDetector& detector,
                                                                 const std::vector<OpenCommit>& open,
                                                                 std::u16string_view raw, bool english,
                                                                 const JudgeContext& context, std::u16string_view line) {
  const OpenCommit& last = open.back();
  const std::optional<size_t> from = english ? FirstMeantAsEnglish(detector, open, raw, line) : std::nullopt;
  if (from) {
    if (KanaWordOpenAcrossMixedCaseName(last.Raw, last.English, raw, english)) return std::nullopt;
    const size_t first = *from;
    const auto letter = std::find_if(raw.begin(), raw.end(), IsAsciiLetter);
    if (first + 1 == open.size() &&
        (KeptBeforeCapitalisedWord(last.Raw, line.substr(last.Start), last.AfterEnglish) ||
         IsJapaneseWordBeforeAName(detector, last.Raw, last.AfterEnglish)) &&
        letter != raw.end() && IsAsciiUpper(*letter) &&
        !IsToBetweenTitleWords(detector, last.Raw, line.substr(0, last.Start), raw) &&
        !LineOpeningLiteral::BeforeItsCapitals(last.Raw, raw, last.Start == 0))
      return std::nullopt;
    if (OnlyParticlesOnWeakEvidence(detector, open, first, raw, line)) return std::nullopt;
    if (first + 2 <= open.size() &&
        ArticleBeforeNameKeptForNow(detector, open[first].Raw, open[first + 1].Raw,
                                    first + 2 < open.size() ? std::u16string_view(open[first + 2].Raw) : u"",
                                    open.size() - first, open[first].AfterEnglish))
      return std::nullopt;
    if (first + 1 == open.size() && CompositionDetector::KeepsParticleBeforeEnglish(last.Raw, line.substr(0, last.Start)))
      return std::nullopt;
    const bool suru = std::any_of(open.begin() + static_cast<ptrdiff_t>(first), open.end(), [&](const OpenCommit& r) {
      return ConversionSession::IsSuruRomajiKeepJapanese(detector.Romaji(), r.Raw);
    });
    std::u16string joined;
    for (size_t k = first; k < open.size(); ++k) {
      joined += suru ? std::u16string_view(open[k].Raw)
                     : WrittenInEnglishRun(open[k].Raw, k + 1 < open.size() ? std::u16string_view(open[k + 1].Raw) : raw);
      joined += u' ';
    }
    return std::pair(open[first].Start, std::move(joined));
  }
  // The term after the particle is one word or two ("no catastrophic recovery").
  for (size_t termWords = 1; termWords <= 2 && termWords < open.size(); ++termWords) {
    const OpenCommit& particle = open[open.size() - 1 - termWords];
    const bool termEnglish = std::all_of(open.end() - static_cast<ptrdiff_t>(termWords), open.end(),
                                         [](const OpenCommit& r) { return r.English; });
    if (particle.English && termEnglish &&
        IsParticleBeforeTermOfJapaneseLine(detector, particle.Raw, line.substr(0, particle.Start),
                                           open[open.size() - termWords].Raw, raw, english))
      return ParticleBeforeTermRewritten(detector, particle, line);
  }
  // Asked before the ambiguous-word rule, which keeps a word after English as English.
  if (last.English && IsParticleTurningBack(detector, last.Raw, line.substr(0, last.Start), raw, english))
    return std::pair(last.Start, detector.Romaji().ConvertLenient(AsciiLower(last.Raw), true) + u' ');
  if (!english && last.English && detector.IsAmbiguousWord(last.Raw)) {
    if (last.AfterEnglish && !CompositionDetector::IsJapaneseOriginWord(AsciiLower(last.Raw)) &&
        !IsJapaneseWordBeforeItsParticle(detector, last.Raw, raw))
      return std::nullopt;
    if (detector.IsAmbiguousWord(raw) || !HasAsciiLetter(raw)) return std::nullopt;
    if (detector.IsEnglishWordSpelledWithC(AsciiLower(last.Raw))) return std::nullopt;
    std::u16string kana = detector.Romaji().ConvertLenient(AsciiLower(last.Raw), true);
    if (kana.empty() || (context.RomajiTypos && !context.RomajiTypos->IsWord(kana))) return std::nullopt;
    return std::pair(last.Start, kana + u' ');
  }
  if (!last.English && IsToBetweenNumbersInEnglish(detector, last.Raw, line.substr(0, last.Start), raw))
    return std::pair(last.Start, last.Raw + u' ');
  if (!english && !last.English &&
      (IsTermTypedApartBeforeAParticle(detector, last.Raw, raw) ||
       IsTermTypedApartAfterAParticle(detector, line.substr(0, last.Start), last.Raw, raw)))
    return std::pair(last.Start, last.Raw + u' ');
  if (!last.English && (LineOpeningLiteral::Is(last.Raw, raw, last.Start == 0, english) ||
                        LineOpeningLiteral::AfterPeerInAList(last.Raw, line.substr(0, last.Start), raw, english) ||
                        LineOpeningLiteral::GoesOnALetterList(last.Raw, raw, line.substr(0, last.Start))))
    return std::pair(last.Start, last.Raw + u' ');
  return std::nullopt;
}

// At the line's end, a letter opening it whose every later word is English was a field's name;
// `raw`, the last word, is rendered from `start` on.
void RenderLetterOpeningTheLineAtItsEnd(const CompositionDetector& detector, const std::vector<OpenCommit>& open,
                                        std::u16string_view raw, bool english,
                                        size_t start, std::u16string& out) {
  if (open.empty() || open[0].Start != 0 || open[0].English || !english) return;
  std::vector<std::u16string_view> rest;
  for (size_t k = 1; k < open.size(); ++k) {
    if (!open[k].English) return;
    rest.push_back(open[k].Raw);
  }
  rest.push_back(raw);
  if (!IsLetterOpeningAnEnglishLine(detector, open[0].Raw, rest)) return;
  out.replace(0, open.size() > 1 ? open[1].Start : start, open[0].Raw + u' ');
}

// At the line's end, a short word opening it, shown as kana, before an English rest named
// what the rest describes: its letters as typed.
void RenderNameOpeningTheLineAtItsEnd(const CompositionDetector& detector, std::u16string_view line,
                                      std::u16string& out) {
  const size_t typedEnd = line.find(u' ');
  const size_t shownEnd = out.find(u' ');
  if (typedEnd == 0 || typedEnd == std::u16string_view::npos || shownEnd == 0 || shownEnd == std::u16string::npos)
    return;
  std::u16string_view shown = std::u16string_view(out).substr(0, shownEnd);
  // A label keeps its colon as typed.
  if (shown.ends_with(u':') && line[typedEnd - 1] == u':') shown.remove_suffix(1);
  if (shown.empty() || std::any_of(shown.begin(), shown.end(), [](char16_t c) { return c < 0x80; })) return;
  if (!IsNameOpeningAnEnglishLine(detector, line.substr(0, typedEnd), std::u16string_view(out).substr(shownEnd + 1)))
    return;
  out.replace(0, shownEnd, line.substr(0, typedEnd));
}

// At the line's end, "to" shown as と after a line's opening word, with only words as typed
// after it up to `raw`, the last word, rendered from `start` on.
void RenderToOfAnEnglishLineAtItsEnd(const CompositionDetector& detector, std::u16string_view raw, bool english,
                                     size_t start, std::u16string& out) {
  if (const auto at = ToOfAnEnglishLineAtItsEnd(detector, std::u16string_view(out).substr(0, start), raw, english))
    out.replace(*at, 1, u"to");
}

// At the line's end, "no" or "to" as typed between two terms after a Japanese word was the
// particle; `raw`, the last word, is rendered from `start` on.
void RenderParticleOfAJapaneseLineAtItsEnd(const CompositionDetector& detector, std::u16string_view raw,
                                           bool english, size_t start, std::u16string& out) {
  const auto at = ParticleOfAJapaneseLineAtItsEnd(detector, std::u16string_view(out).substr(0, start), raw, english);
  if (at && IsAsciiLower(out[*at])) out.replace(*at, 2, detector.Romaji().ConvertLenient(out.substr(*at, 2), true));
}

// At the line's end, commas shown as 、 in a line of nothing but ASCII were typed as commas;
// the last word is rendered from `start` on.
void RenderCommasOfAnAsciiLineAtItsEnd(size_t start, std::u16string& out) {
  const std::vector<size_t> at =
      CommasOfAnAsciiLineAtItsEnd(std::u16string_view(out).substr(0, start), std::u16string_view(out).substr(start));
  if (!at.empty()) out = WithCommasAsTyped(std::u16string_view(out).substr(0, start), at) + out.substr(start);
}

}  // namespace

std::u16string WordJudge::JudgeLine(CompositionDetector& detector, std::u16string_view line,
                                    const JudgeContext& base) {
  std::u16string out;
  JudgeContext context = base;
  std::vector<OpenCommit> open;
  size_t i = 0;
  while (i <= line.size()) {
    size_t sp = line.find(u' ', i);
    if (sp == std::u16string_view::npos) sp = line.size();
    std::u16string_view word = line.substr(i, sp - i);
    if (!out.empty() || i > 0) out.push_back(u' ');
    if (!word.empty()) {
      const Typed typed = Type(detector, word, context);
      const bool english = typed.English;
      if (context.CorrectPrevious && !open.empty()) {
        if (auto fix = CorrectPrevious(detector, open, word, english, context, out)) {
          out.replace(fix->first, out.size() - fix->first, fix->second);
          KeepParticleTurnedEnglishOpen(open, fix->first, english);
        }
      }
      const auto particles = context.CorrectPrevious && sp == line.size()
                                 ? ParticlesOfAnEnglishLineAtItsEnd(detector, out, word, english)
                                 : std::nullopt;
      if (particles) out = WithParticlesAsTyped(out, particles->At);
      const size_t start = out.size();
      // Nothing follows the line's last word to correct it, so the line's end decides it.
      const bool englishAtLineEnd =
          context.CorrectPrevious && sp == line.size() &&
          (IsEnglishWordEndingAnEnglishLine(
               detector, word, !english && context.PrecedingEnglish == true && context.PrecedingEnglishSentence) ||
           (!english && IsParticleEndingAnEnglishLine(detector, word, out)) ||
           (!english && IsTrailingWordOfAnEnglishLine(detector, word, out)));
      const bool keptAsTyped = context.CorrectPrevious && !english &&
                               (IsValueListedAfterEnglish(detector, word, out, sp == line.size()) ||
                                IsItemOfACommaListOpeningTheLine(detector, word, out, sp == line.size()) ||
                                IsQuestionOfAnEnglishLine(detector, word, out));
      out += englishAtLineEnd || keptAsTyped || (particles && particles->LastAsTyped) ? std::u16string(word) : typed.Shown;
      if (context.CorrectPrevious && sp == line.size()) RenderLetterOpeningTheLineAtItsEnd(detector, open, word, english, start, out);
      if (context.CorrectPrevious && sp == line.size()) RenderToOfAnEnglishLineAtItsEnd(detector, word, english, start, out);
      if (context.CorrectPrevious && sp == line.size()) RenderNameOpeningTheLineAtItsEnd(detector, line, out);
      if (context.CorrectPrevious && sp == line.size())
        RenderParticleOfAJapaneseLineAtItsEnd(detector, word, english, start, out);
      if (context.CorrectPrevious && sp == line.size()) RenderCommasOfAnAsciiLineAtItsEnd(start, out);
      if (context.CorrectPrevious && sp == line.size()) {
        if (auto asTyped = EnglishLineWithFunctionWordsAsTyped(detector, line, out)) out = std::move(*asTyped);
        if (auto asTyped = LineWithRepeatedOpeningNameAsTyped(detector, line, out)) out = std::move(*asTyped);
        if (auto asTyped = LineWithLetterNamesAsTyped(detector, line, out)) out = std::move(*asTyped);
        if (auto asTyped = NameLineAsTyped(detector, line, out)) out = std::move(*asTyped);
        if (auto asTyped = ListMembersAsTyped(detector, line, out)) out = std::move(*asTyped);
      }
      if (!IsCorrectableWord(detector, word) && !LineOpeningLiteral::MayBe(word) &&
          !(start == 0 && IsCutIntoKanaAndLetters(word, typed.Shown)) &&
          !(start == 0 && IsEnglishWordReadAsKana(detector, word, typed.Shown)) &&
          !IsUnreadShortTokenAfterEnglish(detector, word, context.PrecedingEnglish == true) &&
          !IsTermOfAnEnglishSentence(detector, word,
                                     !english && context.PrecedingEnglish == true && context.PrecedingEnglishSentence) &&
          !IsKnownWordOfAnEnglishSentence(
              detector, word, !english && context.PrecedingEnglish == true && context.PrecedingEnglishSentence) &&
          !IsWordAfterTheArticle(word, !english && context.PrecedingEnglish == true && context.PrecedingEnglishSentence,
                                 context.PrecedingWord) &&
          !IsWordAmidEnglishProse(detector, word, {!english && context.PrecedingEnglish == true, context.PrecedingEnglishSentence,
                                         context.PrecedingEnglishLine, std::u16string_view(out).substr(0, start)}) &&
          !IsHyphenatedWordAfterEnglish(detector, word, !english && (context.PrecedingEnglish == true || start == 0)) &&
          !(!english && IsTermReadAsRomaji(detector, word)) &&
          !(open.size() == 1 && ArticleOpenAcrossName(open[0].Raw, open[0].English, open[0].Start == 0, word, english)) &&
          !(open.size() == 1 &&
            ArticleOpenAcrossWord(detector, open[0].Raw, open[0].English, open[0].Start == 0, word, english)) &&
          !(open.size() == 2 && ArticleOpenAcrossWordAfterName(detector, open[0].Raw, open[1].Raw, word, english)) &&
          !IsEnglishParticleAfterEnglish(word, english, context.PrecedingEnglish == true) &&
          !(open.size() == 1 && TermOpenAfterEnglishParticle(open[0].Raw, open[0].English, open[0].AfterEnglish, english)) &&
          !(open.size() == 2 && SecondTermWordOpenAfterEnglishParticle(open[0].Raw, open[0].English,
                                                                       open[0].AfterEnglish, open[1].English, word,
                                                                       english)) &&
          !(open.size() == 1 && ParticleOpenAcrossName(open[0].Raw, open[0].English, open[0].AfterEnglish, word, english)) &&
          !(!open.empty() && KanaWordOpenAcrossMixedCaseName(open.back().Raw, open.back().English, word, english)) &&
          !QuotedLiteralAfterLineOpeningWord(open, word)) {
        open.clear();
      } else {
        open.push_back({std::u16string(word), english || keptAsTyped, context.PrecedingEnglish == true, start});
        if (open.size() > MaxOpenCommits) open.erase(open.begin());
      }
      // As the controller primes the next composition from the text before the caret.
      const std::u16string before = out + u' ';
      if (auto language = LanguageContext::LanguageOf(std::u16string_view(before)))
        context.PrecedingEnglish = language;
      context.PrecedingEnglishSentence = LanguageContext::IsEnglishSentence(before);
      context.PrecedingWord = LanguageContext::WordBeforeSpace(before);
      context.PrecedingNumber = CountAfterNumber::EndsWithNumber(before);
      context.PrecedingLanguageName = LanguageContext::EndsWithLanguageName(before);
      context.PrecedingEnglishLine = LanguageContext::IsAsciiLineSoFar(before);
    }
    if (sp == line.size()) break;
    i = sp + 1;
  }
  return out;
}

bool WordJudge::IsWord(std::u16string_view word) {
  if (word.size() < 2) return false;
  for (char16_t c : word)
    if (!IsAsciiLetter(c)) return false;
  return true;
}

std::u16string WordJudge::JudgeAll(CompositionDetector& detector, const std::vector<std::u16string>& words) {
  std::u16string out;
  U16Set seen;
  for (const auto& w : words) {
    if (!IsWord(w) || !seen.insert(w).second) continue;
    out += w;
    out.push_back(u'\t');
    out += Judge(detector, w);
    out.push_back(u'\n');
  }
  return out;
}

std::map<std::u16string, std::u16string> WordJudge::Parse(std::u16string_view text) {
  std::map<std::u16string, std::u16string> map;
  ForEachLine(text, [&](std::u16string_view line) {
    const size_t tab = line.find(u'\t');
    if (tab == std::u16string_view::npos || tab == 0) return;
    std::u16string_view value = line.substr(tab + 1);
    while (!value.empty() && value.back() == u'\r') value.remove_suffix(1);
    map[std::u16string(line.substr(0, tab))] = std::u16string(value);
  });
  return map;
}

std::vector<WordChange> WordJudge::Changes(const std::map<std::u16string, std::u16string>& now,
                                           const std::map<std::u16string, std::u16string>& next) {
  std::vector<WordChange> out;
  for (const auto& [word, rendering] : now) {
    auto it = next.find(word);
    if (it != next.end() && it->second != rendering) out.push_back({word, rendering, it->second});
  }
  return out;  // std::map keeps the words in ordinal order
}

}  // namespace vastrel
