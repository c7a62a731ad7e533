// Segmentation: whole-input shapes and splits, the rule-based span finder, the scored
// best-path search and the whole-input corrections.
#include <algorithm>
#include <array>
#include <bitset>
#include <cmath>
#include <span>

#include "core/composition/CompositionDetector.h"
#include "core/support/Regex.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

CompositionSegment English(std::u16string raw) { return CompositionSegment(true, u"", std::move(raw)); }
std::u16string Join(std::u16string_view a, std::u16string_view b) {
  std::u16string s(a);
  s.append(b);
  return s;
}

bool AnyEnglish(const Segments& segments) {
  return std::any_of(segments.begin(), segments.end(), [](const auto& s) { return s.IsEnglish; });
}

bool AnyJapanese(const Segments& segments) {
  return std::any_of(segments.begin(), segments.end(), [](const auto& s) { return !s.IsEnglish; });
}

// A finished word of letters (a capital first at most) that the rules read as kana only.
bool WholeWordReadAsKana(const Segments& segments, DetectionLevel level, std::u16string_view whole, size_t minSize) {
  return level != DetectionLevel::Manual && whole.size() >= minSize && AllAsciiLetters(whole) &&
         AllLowerAscii(whole.substr(1)) &&
         !AnyEnglish(segments);
}

// A word without the sentence punctuation (and brackets) that may close it.
std::u16string_view WithoutClosingMarks(std::u16string_view word, std::u16string_view marks) {
  while (!word.empty() && marks.find(word.back()) != std::u16string_view::npos) word.remove_suffix(1);
  return word;
}

bool InWordTable(std::span<const std::u16string_view> table, std::u16string_view word) {
  return std::find(table.begin(), table.end(), word) != table.end();
}

// The places where a capital stands between small letters, counted left to right without
// overlap, up to `enough`.
int CamelCasePlaces(std::u16string_view text, int enough) {
  int places = 0;
  for (size_t i = 0; i + 3 <= text.size() && places < enough;) {
    if (IsAsciiLower(text[i]) && IsAsciiUpper(text[i + 1]) && IsAsciiLower(text[i + 2])) {
      ++places;
      i += 3;
    } else {
      ++i;
    }
  }
  return places;
}

// A cheap refusal before the word tests: the particles' first two letters are few, so most
// places of a long unbroken input start none.
bool MayStartParticle(char16_t first, char16_t second) {
  static const auto letters = [] {
    std::array<std::bitset<128>, 2> seen;
    for (const auto& p : CompositionDetector::Particles())
      if (p.size() >= 2 && p[0] < 128 && p[1] < 128) {
        seen[0].set(p[0]);
        seen[1].set(p[1]);
      } else {  // a particle this filter cannot describe: refuse nothing
        seen[0].set();
        seen[1].set();
      }
    return seen;
  }();
  return first < 128 && second < 128 && letters[0][first] && letters[1][second];
}

// A finished word the rules cut into kana and an English word, whose letters are one English
// word the word checker knows ("monospace" as もの and space), or one small letter before an
// English or capitalised word ("udisks" as う and disks, "iCalendar"): no user wants the cut,
// and Japanese glued to a term is no English word with it, nor a lone letter.
bool IsEnglishWordCutIntoKana(const CompositionDetector& d, const Segments& segments, DetectionLevel level,
                              std::u16string_view whole) {
  if (level == DetectionLevel::Manual || whole.size() < 4 || !AllAsciiLetters(whole) || !IsAsciiLower(whole[0]) ||
      !AnyEnglish(segments) || !AnyJapanese(segments))
    return false;
  if (segments.size() == 2 && !segments[0].IsEnglish && segments[0].Raw.size() == 1 && segments[1].IsEnglish) {
    const std::u16string_view word = segments[1].Raw;
    if (IsAsciiUpper(word[0])) return word.size() >= 3 && AllLowerAscii(word.substr(1));
    return word.size() >= 4 && d.IsDictionaryEnglishWord(word);
  }
  return AllLowerAscii(whole) && d.IsDictionaryEnglishWord(whole);
}

// A finished word read as a short kana head and an English word ("genfile" as げん and file,
// "immutable" as いっむ and table): the head is the word's own first letters. Japanese glued
// before a term is a particle, ends in one ("sono" of "sonofile", "de" of "depush") or points
// at it ("korefile"), and keeps its kana; a particle before "no" ("mono") joins no word to it.
bool IsShortKanaHeadOfAnEnglishWord(const CompositionDetector& d, const Segments& segments, DetectionLevel level,
                                    std::u16string_view whole) {
  if (level == DetectionLevel::Manual || segments.size() != 2 || segments[0].IsEnglish || !segments[1].IsEnglish ||
      !AllAsciiLetters(whole) || !AllLowerAscii(whole))
    return false;
  const std::u16string_view head = segments[0].Raw, tail = segments[1].Raw;
  if (head.size() < 2 || head.size() > 4 || tail.size() < 4 || !d.IsKnownEnglishWord(tail)) return false;
  static constexpr std::array<std::u16string_view, 7> pointing = {u"kore", u"sore", u"are", u"dore",
                                                                  u"koko", u"soko", u"doko"};
  if (InWordTable(pointing, head)) return false;
  const auto& particles = CompositionDetector::Particles();
  const auto isParticle = [&](std::u16string_view w) {
    return std::find(particles.begin(), particles.end(), w) != particles.end();
  };
  for (const auto& p : particles)
    if (head.ends_with(p) && !isParticle(head.substr(0, head.size() - p.size()))) return false;
  return true;
}

// A finished word read as kana up to a hyphen and an English word after it ("ao-volume" as
// あおー and volume): the hyphen joins the name's pieces, since no Japanese word ends its long
// vowel in letters.
bool IsKanaHyphenedToAnEnglishWord(const CompositionDetector& d, const Segments& segments, DetectionLevel level) {
  if (level == DetectionLevel::Manual || segments.size() != 2 || segments[0].IsEnglish || !segments[1].IsEnglish)
    return false;
  const std::u16string_view head = segments[0].Raw, tail = segments[1].Raw;
  if (head.size() < 2 || head.back() != u'-' || !IsAsciiLetter(head.front()) || tail.size() < 3 ||
      !AllLowerAscii(tail) || !AllAsciiLetters(tail) ||
      !std::all_of(head.begin(), head.end(), [](char16_t c) { return IsAsciiLower(c) || c == u'-'; }))
    return false;
  return d.IsKnownEnglishWord(tail);
}

// A letter, one or two digits and a letter ("k8s", "i18n"), as a whole input: read by hand,
// since a pattern match cost more than the rest of the shapes on a short input. A final line
// break is allowed, as the pattern's end anchor allowed it.
bool IsShortNumeronym(std::u16string_view text) {
  if (!text.empty() && text.back() == u'\n') text.remove_suffix(1);
  if (text.size() < 3 || text.size() > 4 || !IsAsciiLetter(text.front()) || !IsAsciiLetter(text.back())) return false;
  return std::all_of(text.begin() + 1, text.end() - 1, IsAsciiDigit);
}

}  // namespace

Segments CompositionDetector::Segment(const Units& units, std::u16string_view pending,
                                      std::optional<bool> precedingEnglish, std::optional<bool> followingEnglish,
                                      DetectionLevel level, bool englishSentence, bool kanaInput, bool final,
                                      std::optional<std::u16string> precedingWord) {
  Prepare(units);
  const std::u16string whole = Join(preparedRaw_, pending);
  knownWhole_ = -1;
  const Context c = BeginSpans(units, pending, precedingEnglish, followingEnglish, level, englishSentence, kanaInput,
                               final, precedingWord);

  if (!kanaInput) {
    if (auto shaped = WholeInputShapes(c, whole)) {
      if (final && (IsKanaBeforeEnglishInOneWord(*shaped, pending, level, whole, precedingEnglish) ||
                    IsCamelHumpReadAsKana(*shaped, level, whole) ||
                    IsRunOfEnglishWords(*shaped, level, whole, precedingEnglish)))
        return {English(whole)};
      return *shaped;
    }
    if (auto word = WordThenPunctuation(units, pending, precedingEnglish, followingEnglish, level, englishSentence,
                                        final, precedingWord))
      return *word;
  }

  if (!kanaInput) {
    if (auto aside = WordOpeningAnAsideOfAnEnglishSentence(units, pending, precedingEnglish, followingEnglish, level,
                                                           englishSentence, final, precedingWord))
      return *aside;
  }
  if (IsLetterAfterEnglish(whole, englishSentence, precedingEnglish, final, kanaInput, level)) return {English(whole)};
  if (!kanaInput && IsTopicParticleAfterEnglishTerm(whole, precedingEnglish, precedingWord, final, level))
    return {RomajiRunReadWhole(whole)};
  if (!kanaInput && IsFunctionWordAfterEnglish(whole, precedingEnglish, precedingWord, final, level))
    return {English(whole)};
  if (!kanaInput && IsParticleAfterAnEnglishFunctionWord(whole, precedingEnglish, precedingWord, final, level))
    return {English(whole)};
  if (!kanaInput && IsBeAfterAModal(whole, precedingEnglish, precedingWord, final, level)) return {English(whole)};
  if (!kanaInput && IsParticleOpeningAnAsideAfterEnglish(whole, precedingEnglish, final, level)) return {English(whole)};
  if (!kanaInput && IsUnreadWordOfAnEnglishSentence(whole, englishSentence, precedingEnglish, final, level))
    return {English(whole)};
  if (!kanaInput && IsCapitalisedWordInsideAnEnglishSentence(whole, englishSentence, precedingEnglish, final, level))
    return {English(whole)};
  if (!kanaInput && IsRareEnglishWordOfAnEnglishSentence(whole, englishSentence, precedingEnglish, final, level))
    return {English(whole)};
  if (!kanaInput && IsWordSpelledAsEnglishOfAnEnglishSentence(whole, englishSentence, precedingEnglish, final, level))
    return {English(whole)};
  if (!kanaInput && IsNegatedOptionOfAnEnglishSentence(whole, englishSentence, precedingEnglish, final, level))
    return {English(whole)};
  if (!kanaInput && IsEnglishWordEndingAnEnglishSentence(whole, englishSentence, precedingEnglish, final, level))
    return {English(whole)};
  if (!kanaInput && IsWordAfterEnglishFunctionWord(whole, englishSentence, precedingEnglish, precedingWord, final,
                                                   level))
    return {English(whole)};
  if (!kanaInput && IsContractionOrPossessive(whole, level)) return {English(whole)};
  if (!kanaInput && IsOrdinalOfALetter(whole, level)) return {English(whole)};
  if (!kanaInput && final && IsConsonantBeforeAFinalN(whole, level)) return {English(whole)};
  if (!kanaInput && IsLatinAbbreviation(whole, level)) return {English(whole)};
  if (!kanaInput && IsDotLedWordAfterEnglish(whole, precedingEnglish, level)) return {English(whole)};
  if (!kanaInput && final && IsHyphenatedWordOfEnglishPieces(whole, englishSentence && precedingEnglish == true, level))
    return {English(whole)};
  if (!kanaInput && final && IsHyphenatedWordOfDictionaryWords(whole, englishSentence && precedingEnglish == true, level))
    return {English(whole)};
  if (!kanaInput && final && IsHyphenatedWordAfterEnglishPrefix(whole, englishSentence && precedingEnglish == true, level))
    return {English(whole)};
  if (!kanaInput && final && IsHyphenAfterSyllabicN(whole, level)) return {English(whole)};
  if (!kanaInput && final && IsHyphenatedWordWithAnUnreadTerm(whole, englishSentence && precedingEnglish == true, level))
    return {English(whole)};
  if (!kanaInput && final && IsHyphenatedNameNoRomajiReads(whole, level)) return {English(whole)};
  if (!kanaInput && final && IsLowerLeadBeforeCapitals(whole, level)) return {English(whole)};
  if (!kanaInput && final && IsCapitalisedHyphenatedCompound(whole, level)) return {English(whole)};
  if (!kanaInput) {
    if (auto stop = WordThenSentenceStop(units, pending, precedingEnglish, followingEnglish, level, englishSentence,
                                         final, precedingWord))
      return *stop;
  }
  // A word of an English sentence whose letters do not read as romaji is English as a whole:
  // no reading of its readable part ("uploading" as う + "ploading") is what was typed.
  if (!kanaInput && level != DetectionLevel::Manual && englishSentence && precedingEnglish == true &&
      whole.size() >= 3 && AllAsciiLetters(whole) && AllLowerAscii(whole.substr(1))) {
    const std::u16string lower = AsciiLower(whole);
    if (!WordUpToN(lower) && !FragmentUpToN(lower) && Learned(lower) != false) return {English(whole)};
  }

  Context spans = c;
  spans.englishSentence = englishSentence && precedingEnglish == true;
  spans.precedingWord = precedingEnglish == true ? precedingWord : std::nullopt;
  Segments segments;
  if (ScoredSegmentation() && !kanaInput)
    segments = MergeJapanese(FindSpansScoredCore(units, pending, spans.precedingEnglish, spans.followingEnglish,
                                                 level, spans.englishSentence, final, spans.precedingWord));
  else
    segments = FindSpans(units, pending, spans.precedingEnglish, spans.followingEnglish, level,
                         spans.englishSentence, kanaInput, final, spans.precedingWord);

  if (kanaInput) return segments;
  if (final && IsEnglishInsideARomajiRun(segments, level, whole)) return {RomajiRunReadWhole(whole)};
  if (final && IsLoanwordSpellingInsideARomajiRun(segments, level, whole)) return {RomajiRunReadWhole(whole)};
  if (final && IsCamelHumpReadAsKana(segments, level, whole)) return {English(whole)};
  if (final && IsEnglishHeadThenUnwordedKana(segments, level, whole, precedingEnglish)) return {English(whole)};
  if (final && IsCapitalisedNameCutIntoKana(segments, level, whole)) return {English(whole)};
  if (final && IsCompoundOfTwoEnglishWords(segments, level, whole, precedingEnglish)) return {English(whole)};
  if (final && IsRunOfEnglishWords(segments, level, whole, precedingEnglish)) return {English(whole)};
  if (final &&
      (IsEnglishWordCutIntoKana(*this, segments, level, whole) ||
       IsShortKanaHeadOfAnEnglishWord(*this, segments, level, whole) ||
       IsKanaHyphenedToAnEnglishWord(*this, segments, level)) &&
      Learned(AsciiLower(whole)) != false && !InJapaneseList(AsciiLower(whole)))
    return {English(whole)};
  if (final && IsNameGluedToUnreadPrefix(segments, level, whole)) return {English(whole)};
  if (auto unknown = UnknownWordThenJapanese(units, pending, segments, level, whole)) return *unknown;
  if (final && LeavesLettersUnreadBesideKana(segments, pending, level, whole)) return {English(whole)};
  if (final && EndsInALetterOpeningNoWholeSyllable(segments, level, whole)) return {English(whole)};
  if (final && IsUnreadEndSpelledWithC(segments, level, whole)) return {English(whole)};
  if (final && IsOpenedBySmallKana(segments, level, whole)) return {English(whole)};
  if (final && IsCapitalisedWordWithLVowel(segments, level, whole)) return {English(whole)};
  if (final && IsWordCutThroughADoubledConsonant(segments, level, whole)) return {English(whole)};
  // A finished word whose romaji reading stops at a consonant no vowel follows ("seek" as
  // せえk, "shadow" as しゃどw) was no romaji: it stays as typed.
  if (final && level != DetectionLevel::Manual && !segments.front().IsEnglish && whole.size() >= 2 &&
      AllAsciiLetters(whole) && AllLowerAscii(whole.substr(1))) {
    const std::u16string lower = AsciiLower(whole);
    const auto a = Word(lower);
    // Unless the letters before it are a Japanese word ("watashik" is わたし and a key more)
    // and the whole is no English word ("setup" is not せつ and a key more).
    const std::u16string_view head = std::u16string_view(lower).substr(0, lower.size() - 1);
    if (a->IsValid && a->Partial.size() == 1 && a->Partial != u"n" && Learned(lower) != false &&
        ((!InJapaneseList(head) && !(IsCommonJapanese && IsCommonJapanese(head))) || IsKnownEnglishWord(lower)))
      return {English(whole)};
  }
  if (final && ShowsUnreadLetters(units, pending, segments, level, whole)) return {English(whole)};
  if (IsParticleSplitOfEnglishWord(segments, level, whole)) return {English(whole)};
  if (final && IsKanaThenConsonantsOfEnglishWord(segments, pending, level, whole)) return {English(whole)};
  if (final && IsSplitCapitalisedEnglishWord(segments, level, whole)) return {English(whole)};
  if (final && IsUnreadCompoundOfEnglishWords(segments, level, whole)) return {English(whole)};
  if (final && IsWordSpelledWithVNoJapaneseReads(segments, level, whole)) return {English(whole)};
  if (final && IsVowellessWordReadInPart(segments, pending, level, whole)) return {English(whole)};
  if (final && IsTermNoJapaneseReads(segments, level, whole)) return {English(whole)};
  if (final && IsEnglishSpelledWithC(segments, level, whole)) return {English(whole)};
  if (final && IsKanaBeforeEnglishInOneWord(segments, pending, level, whole, precedingEnglish)) return {English(whole)};
  if (final && IsEnglishWordWithAffix(segments, level, whole)) return {English(whole)};
  if (final && IsKanaBesideUnwordedLetters(segments, level, whole)) return {English(whole)};
  if (final && IsEnglishWordBeforeKanaThatIsNoWord(segments, level, whole)) return {English(whole)};
  if (level == DetectionLevel::Manual || segments.front().IsEnglish) return segments;
  const std::u16string lowerWhole = AsciiLower(whole);
  if (auto v = Learned(lowerWhole); v && !*v) return segments;
  if (WholeIsUnknownEnglishWord(units, pending, whole)) {
    if (auto p = DictionaryDetector::StartsWithParticle(lowerWhole)) {
      std::u16string_view after = std::u16string_view(lowerWhole).substr(p->size());
      if (after.size() >= 3 && IsKnownEnglishWord(after)) return segments;
    }
    return {English(whole)};
  }
  return segments;
}

bool CompositionDetector::IsContractionOrPossessive(std::u16string_view whole, DetectionLevel level) {
  if (level == DetectionLevel::Manual) return false;
  while (!whole.empty() && std::u16string_view(u".,:;!?").find(whole.back()) != std::u16string_view::npos)
    whole.remove_suffix(1);
  const size_t mark = whole.find(u'\'');
  if (mark == 0 || mark == std::u16string_view::npos || !AllAsciiLetters(whole.substr(0, mark))) return false;
  const std::u16string tail = AsciiLower(whole.substr(mark + 1));
  for (std::u16string_view ending : {u"s", u"ll", u"re", u"ve", u"d", u"t", u"m"})
    if (tail == ending) return true;
  return false;
}

// "n'th", "k'st": the ordinal of a variable. No romaji ends in these endings, so the mark after
// "n" is no syllabic-n mark here.
bool CompositionDetector::IsOrdinalOfALetter(std::u16string_view whole, DetectionLevel level) {
  if (level == DetectionLevel::Manual) return false;
  whole = WithoutClosingMarks(whole, u".,:;!?)");
  if (whole.size() != 4 || !IsAsciiLetter(whole[0]) || whole[1] != u'\'') return false;
  const std::u16string tail = AsciiLower(whole.substr(2));
  return tail == u"th" || tail == u"st" || tail == u"nd" || tail == u"rd";
}

// "fn", "gn", "kn": a consonant then n as a whole word would leave the consonant unread, and no
// romaji word does; "nn" and "xn" are themselves ん.
bool CompositionDetector::IsConsonantBeforeAFinalN(std::u16string_view whole, DetectionLevel level) {
  if (level == DetectionLevel::Manual) return false;
  whole = WithoutClosingMarks(whole, u".,:;!?)");
  if (whole.size() != 2 || !IsAsciiLower(whole[0]) || whole[1] != u'n') return false;
  return std::u16string_view(u"aeiounx").find(whole[0]) == std::u16string_view::npos;
}

bool CompositionDetector::IsWordWithAnEnglishApostrophe(std::u16string_view whole, DetectionLevel level) {
  if (level == DetectionLevel::Manual || whole.find(u'\'') == std::u16string_view::npos) return false;
  whole = WithoutClosingMarks(whole, u".,:;!?");
  if (whole.empty() || !IsAsciiLetter(whole.front()) || !IsAsciiLetter(whole.back())) return false;
  bool english = false;
  for (size_t i = 1; i + 1 < whole.size(); ++i) {
    if (whole[i] != u'\'') {
      // A name's pieces may be joined by hyphens ("llvm-mca's").
      if (!IsAsciiLetter(whole[i]) && !(whole[i] == u'-' && IsAsciiLetter(whole[i - 1]) && IsAsciiLetter(whole[i + 1])))
        return false;
      continue;
    }
    if (!IsAsciiLetter(whole[i - 1]) || !IsAsciiLetter(whole[i + 1])) return false;
    english = english || (whole[i - 1] != u'n' && whole[i - 1] != u'N');
  }
  return english;
}

// Pieces joined by `mark`, each at least `shortest` long, opening with a capital and holding
// only letters and digits: a romaji user types readings in lower case.
bool CompositionDetector::IsJoinedCapitalisedPieces(std::u16string_view whole, char16_t mark, size_t shortest) {
  if (whole.find(mark) == std::u16string_view::npos) return false;
  for (size_t i = 0; i <= whole.size();) {
    size_t end = whole.find(mark, i);
    if (end == std::u16string_view::npos) end = whole.size();
    const std::u16string_view piece = whole.substr(i, end - i);
    if (piece.size() < shortest || !IsAsciiUpper(piece.front())) return false;
    for (char16_t ch : piece)
      if (!IsAsciiLetter(ch) && !IsAsciiDigit(ch)) return false;
    i = end + 1;
  }
  return true;
}

// A list such as "L,S,Ex,X,U" (flags, drive letters, short codes): capitals before every comma
// mean the letters as written.
bool CompositionDetector::IsCapitalisedCommaList(std::u16string_view whole) {
  return IsJoinedCapitalisedPieces(whole, u',', 1);
}

bool CompositionDetector::IsCommaListOfUnreadNames(std::u16string_view whole) const {
  if (whole.find(u',') == std::u16string_view::npos) return false;
  for (size_t i = 0; i <= whole.size();) {
    size_t comma = whole.find(u',', i);
    if (comma == std::u16string_view::npos) comma = whole.size();
    const std::u16string_view piece = whole.substr(i, comma - i);
    // A piece of three letters or more opened by a letter: a short piece may be a romaji syllable.
    if (piece.size() < 3 || !IsAsciiLetter(piece.front())) return false;
    for (char16_t ch : piece)
      if (!IsAsciiLower(ch) && !IsAsciiDigit(ch) && ch != u'-') return false;
    if (!AllAsciiLetters(piece) ? LiteralWordLength(piece) != piece.size()
                                : WordUpToN(piece) || FragmentUpToN(piece) || InJapaneseList(piece))
      return false;
    i = comma + 1;
  }
  return true;
}

// "2>&1", "1>&2", ">&2", "2>", "&>>": a descriptor or "&" around ">" or "<" is shell syntax, which
// no Japanese text writes with full-width signs.
bool CompositionDetector::IsShellRedirection(std::u16string_view whole) {
  static const Regex redirection(u"^(?:[0-9]|&)?(?:>>?|<)(?:&[0-9-])?$");
  if (whole.size() > 5 || whole.find_first_of(u"<>") == std::u16string_view::npos) return false;
  return whole.find_first_of(u"0123456789&") != std::u16string_view::npos && redirection.IsMatch(whole);
}

bool CompositionDetector::IsLatinAbbreviation(std::u16string_view whole, DetectionLevel level) {
  if (level == DetectionLevel::Manual) return false;
  while (!whole.empty() && std::u16string_view(u",:;)").find(whole.back()) != std::u16string_view::npos)
    whole.remove_suffix(1);
  if (!whole.empty() && whole.front() == u'(') whole.remove_prefix(1);
  if (whole.size() < 4 || whole.size() % 2 != 0) return false;
  for (size_t i = 0; i < whole.size(); i += 2)
    if (!IsAsciiLower(whole[i]) || whole[i + 1] != u'.') return false;
  return true;
}

bool CompositionDetector::IsDotLedWordAfterEnglish(std::u16string_view whole, std::optional<bool> precedingEnglish,
                                                   DetectionLevel level) {
  if (level == DetectionLevel::Manual || precedingEnglish != true || whole.size() < 2 || whole[0] != u'.') return false;
  const std::u16string_view name = whole.substr(1);
  return AnyAsciiLetter(name) &&
         std::all_of(name.begin(), name.end(), [](char16_t ch) { return IsAsciiLetter(ch) || IsAsciiDigit(ch); });
}

bool CompositionDetector::IsHyphenatedWordOfEnglishPieces(std::u16string_view whole, bool englishSentence,
                                                          DetectionLevel level) const {
  if (level == DetectionLevel::Manual || whole.find(u'-') == std::u16string_view::npos) return false;
  while (!whole.empty() && std::u16string_view(u".,:;!?)").find(whole.back()) != std::u16string_view::npos)
    whole.remove_suffix(1);
  if (whole.ends_with(u"'s")) whole.remove_suffix(2);
  if (whole.empty() || (!englishSentence && !IsAsciiUpper(whole[0]))) return false;
  bool known = false;
  for (size_t i = 0; i <= whole.size();) {
    size_t hyphen = whole.find(u'-', i);
    if (hyphen == std::u16string_view::npos) hyphen = whole.size();
    const std::u16string_view typed = whole.substr(i, hyphen - i);
    if (typed.empty() || !AllAsciiLetters(typed) || !AllLowerAscii(typed.substr(i == 0 ? 1 : 0))) return false;
    const std::u16string piece = AsciiLower(typed);
    if (IsKnownEnglishWord(piece) || (englishSentence && IsRareEnglishWord(piece)))
      known = true;
    else if (WordUpToN(piece) || FragmentUpToN(piece))
      return false;
    i = hyphen + 1;
  }
  return known && Learned(AsciiLower(whole)) != false;
}

bool CompositionDetector::IsHyphenatedWordOfDictionaryWords(std::u16string_view whole, bool englishSentence,
                                                            DetectionLevel level) const {
  if (level == DetectionLevel::Manual || !englishSentence || whole.find(u'-') == std::u16string_view::npos)
    return false;
  whole = WithoutClosingMarks(whole, u".,:;!?)");
  // An opening bracket is no piece's letter ("(in-inode)").
  while (!whole.empty() && whole.front() == u'(') whole.remove_prefix(1);
  bool longPiece = false;
  for (size_t i = 0; i <= whole.size();) {
    size_t hyphen = whole.find(u'-', i);
    if (hyphen == std::u16string_view::npos) hyphen = whole.size();
    const std::u16string_view piece = whole.substr(i, hyphen - i);
    // A technical term the spell checker lacks ("inode") is as much a word as one it has.
    if (piece.size() < 2 || !AllLowerAscii(piece) || !(IsSpellWord(piece) || IsKnownEnglishWord(piece)))
      return false;
    longPiece = longPiece || piece.size() >= 3;
    i = hyphen + 1;
  }
  return longPiece && !IsLongVowelJapaneseWord(whole) && Learned(AsciiLower(whole)) != false;
}

// "chi-mu" is ちーむ: a "-" after a vowel that makes the whole one Japanese word is its
// long-vowel mark, however English the pieces look ("chi", "mu").
bool CompositionDetector::IsLongVowelJapaneseWord(std::u16string_view lower) const {
  return IsJapaneseWord && HasLoanwordSyllable(lower, 0) && IsJapaneseWord(lower);
}

bool CompositionDetector::IsHyphenatedNameNoRomajiReads(std::u16string_view whole, DetectionLevel level) const {
  if (level == DetectionLevel::Manual || whole.find(u'-') == std::u16string_view::npos) return false;
  while (!whole.empty() && std::u16string_view(u".,:;!?)").find(whole.back()) != std::u16string_view::npos)
    whole.remove_suffix(1);
  bool capitals = false, unread = false;
  for (size_t i = 0, k = 0; i <= whole.size(); ++k) {
    size_t hyphen = whole.find(u'-', i);
    if (hyphen == std::u16string_view::npos) hyphen = whole.size();
    const std::u16string_view piece = whole.substr(i, hyphen - i);
    if (piece.empty() || !std::all_of(piece.begin(), piece.end(), [](char16_t ch) {
          return IsAsciiLetter(ch) || IsAsciiDigit(ch);
        }))
      return false;
    // Romaji is typed in small letters: a piece of capitals ("LAN") or a capital after the
    // first piece ("Default-Grouping") is a name.
    const bool acronym = piece.size() >= 2 && std::none_of(piece.begin(), piece.end(), IsAsciiLower) &&
                         std::count_if(piece.begin(), piece.end(), IsAsciiUpper) >= 2;
    if (acronym || (k > 0 && IsAsciiUpper(piece[0]) && AllLowerAscii(piece.substr(1)) && IsKnownEnglishWord(piece)))
      capitals = true;
    else if (AllAsciiLetters(piece) && AllLowerAscii(piece) && !WordUpToN(piece) && !FragmentUpToN(piece)) {
      // A long unread piece may be a name with romaji glued to it ("toolwokidousuru").
      if (piece.size() > 5 && !IsKnownEnglishWord(piece)) return false;
      unread = true;
    }
    i = hyphen + 1;
  }
  return (capitals || unread) && Learned(AsciiLower(whole)) != false;
}

std::optional<Segments> CompositionDetector::WordThenSentenceStop(
    const Units& units, std::u16string_view pending, std::optional<bool> precedingEnglish,
    std::optional<bool> followingEnglish, DetectionLevel level, bool englishSentence, bool final,
    const std::optional<std::u16string>& precedingWord) {
  if (level == DetectionLevel::Manual || !final || !pending.empty() || !englishSentence || precedingEnglish != true)
    return std::nullopt;
  const int n = static_cast<int>(units.size());
  int k = n;
  bool stop = false;
  // Square brackets are no symbol units (they open and close full-width), so ")" is the only
  // closing mark here.
  while (k > 0 && IsAsciiSymbol(units[k - 1]) &&
         std::u16string_view(u".,:;!?)").find(units[k - 1].Raw[0]) != std::u16string_view::npos) {
    if (units[k - 1].Raw != u")") stop = true;
    --k;
  }
  if (!stop || k == 0 || k == n) return std::nullopt;
  const std::u16string body = Raw(units, 0, k);
  Segments segments;
  // A number or a code with digits ("64", "5e") is written as typed in an English sentence.
  if (std::any_of(body.begin(), body.end(), IsAsciiDigit) &&
      std::all_of(body.begin(), body.end(), [](char16_t ch) { return IsAsciiLetter(ch) || IsAsciiDigit(ch); })) {
    segments.push_back(English(body));
  } else {
    const Units word(units.begin(), units.begin() + k);
    segments = Segment(word, u"", precedingEnglish, followingEnglish, level, englishSentence, false, final,
                       precedingWord);
    // The tables go back to the whole input, for the caller's own search.
    Prepare(units);
    // A word read as kana ("kore.") turned the sentence Japanese: its stop is 。.
    for (const auto& s : segments)
      if (!s.IsEnglish && s.Kana != s.Raw) return std::nullopt;
  }
  for (int j = k; j < n; ++j) segments.push_back(English(units[j].Raw));
  return segments;
}

std::optional<Segments> CompositionDetector::WordOpeningAnAsideOfAnEnglishSentence(
    const Units& units, std::u16string_view pending, std::optional<bool> precedingEnglish,
    std::optional<bool> followingEnglish, DetectionLevel level, bool englishSentence, bool final,
    const std::optional<std::u16string>& precedingWord) {
  if (level == DetectionLevel::Manual || !final || !englishSentence || precedingEnglish != true ||
      units.size() < 2 || units[0].Raw != u"(" || !IsAsciiSymbol(units[0]))
    return std::nullopt;
  const Units word(units.begin() + 1, units.end());
  const std::u16string body = Join(Raw(word, 0, static_cast<int>(word.size())), pending);
  // Only a known English word: a term that reads as no Japanese ("(atime,") is still read as
  // kana until the word after it shows which it was.
  if (body.size() < 2 || !AllAsciiLetters(body) || !IsKnownEnglishWord(AsciiLower(body))) return std::nullopt;
  Segments segments = Segment(word, pending, precedingEnglish, followingEnglish, level, englishSentence, false, final,
                              precedingWord);
  // The tables go back to the whole input, for the caller's own search.
  Prepare(units);
  if (segments.size() != 1 || !segments[0].IsEnglish) return std::nullopt;
  segments.insert(segments.begin(), English(units[0].Raw));
  return segments;
}

namespace {
// A lone letter closing an aside ("the log (base e)", "(one-letter form e)") is that letter.
std::u16string_view LetterClosingAnAside(std::u16string_view whole) {
  return whole.size() == 2 && whole[1] == u')' ? whole.substr(0, 1) : whole;
}
}  // namespace

bool CompositionDetector::IsLetterAfterEnglish(std::u16string_view whole, bool englishSentence,
                                               std::optional<bool> precedingEnglish, bool final, bool kanaInput,
                                               DetectionLevel level) {
  whole = LetterClosingAnAside(whole);
  if (!final || precedingEnglish != true || level == DetectionLevel::Manual || whole.size() != 1) return false;
  return (englishSentence && IsAsciiLetter(whole[0])) || (!kanaInput && IsAsciiLower(whole[0]));
}

// Their readings (いん, あん, おん, そ, ど) are words, but a Japanese writer types a Japanese part
// after English as one run ("Linux innsuto-ru"), never one of these alone.
constexpr std::u16string_view kFunctionWordsReadAsRomaji[] = {u"in", u"an", u"on", u"so", u"do"};

bool CompositionDetector::IsFunctionWordAfterEnglish(std::u16string_view whole, std::optional<bool> precedingEnglish,
                                                     const std::optional<std::u16string>& precedingWord, bool final,
                                                     DetectionLevel level) {
  if (!final || precedingEnglish != true || !precedingWord || precedingWord->empty() || level == DetectionLevel::Manual)
    return false;
  // An aside opens with it as well: "done (in 2002)".
  if (whole.size() > 1 && whole.front() == u'(') whole.remove_prefix(1);
  return InWordTable(kFunctionWordsReadAsRomaji, whole);
}

constexpr std::u16string_view kModalsBeforeBe[] = {u"must",  u"can",   u"cannot", u"will", u"would", u"shall",
                                                   u"should", u"could", u"may",    u"might", u"to",   u"not"};

bool CompositionDetector::IsBeAfterAModal(std::u16string_view whole, std::optional<bool> precedingEnglish,
                                          const std::optional<std::u16string>& precedingWord, bool final,
                                          DetectionLevel level) {
  if (!final || precedingEnglish != true || !precedingWord || level == DetectionLevel::Manual) return false;
  return whole == u"be" && InWordTable(kModalsBeforeBe, *precedingWord);
}

constexpr std::u16string_view kParticlesSpelledAsEnglishWords[] = {u"no", u"to"};
// Prepositions, conjunctions, determiners and auxiliaries: words no Japanese writer makes a
// term of before a particle.
constexpr std::u16string_view kEnglishFunctionWords[] = {
    u"for", u"with", u"without", u"of",   u"at",    u"by",   u"from", u"into", u"onto", u"and",  u"or",
    u"but", u"nor",  u"is",      u"are",  u"was",   u"were", u"be",   u"been", u"has",  u"have", u"had",
    u"the", u"if",   u"as",      u"than", u"which", u"not",  u"need", u"needs", u"want", u"wants"};

bool CompositionDetector::IsParticleAfterAnEnglishFunctionWord(std::u16string_view whole,
                                                               std::optional<bool> precedingEnglish,
                                                               const std::optional<std::u16string>& precedingWord,
                                                               bool final, DetectionLevel level) {
  if (!final || precedingEnglish != true || !precedingWord || level == DetectionLevel::Manual) return false;
  return InWordTable(kParticlesSpelledAsEnglishWords, whole) && InWordTable(kEnglishFunctionWords, *precedingWord);
}

bool CompositionDetector::IsParticleOpeningAnAsideAfterEnglish(std::u16string_view whole,
                                                               std::optional<bool> precedingEnglish, bool final,
                                                               DetectionLevel level) {
  if (!final || precedingEnglish != true || level == DetectionLevel::Manual || whole.size() < 2 || whole[0] != u'(')
    return false;
  return InWordTable(kParticlesSpelledAsEnglishWords, whole.substr(1));
}

// A longer run that reads as romaji from end to end is a Japanese part typed in one go
// ("naganagasugimasu"), whatever the words before it.
constexpr size_t kLongestUnreadSentenceWord = 10;

bool CompositionDetector::IsUnreadWordOfAnEnglishSentence(std::u16string_view whole, bool englishSentence,
                                                          std::optional<bool> precedingEnglish, bool final,
                                                          DetectionLevel level) const {
  if (!final || !englishSentence || precedingEnglish != true || level == DetectionLevel::Manual || !IsJapaneseWord ||
      whole.size() < 3 || whole.size() > kLongestUnreadSentenceWord || !AllLowerAscii(whole))
    return false;
  return !InJapaneseList(whole) && Learned(whole) != false && !ReadsAsJapaneseWords(whole) &&
         !IsLoanwordInRomaji(whole);
}

bool CompositionDetector::IsCapitalisedWordInsideAnEnglishSentence(std::u16string_view whole, bool englishSentence,
                                                                   std::optional<bool> precedingEnglish, bool final,
                                                                   DetectionLevel level) const {
  if (!final || !englishSentence || precedingEnglish != true || level == DetectionLevel::Manual || whole.size() < 2 ||
      !IsAsciiUpper(whole[0]) || !AllAsciiLetters(whole) || !std::any_of(whole.begin() + 1, whole.end(), IsAsciiLower))
    return false;
  return Learned(AsciiLower(whole)) != false;
}

namespace {
// Kana that take a beat of their own: small vowels and glides join the kana before them.
size_t KanaSyllables(std::u16string_view kana) {
  return static_cast<size_t>(std::count_if(kana.begin(), kana.end(), [](char16_t c) {
    return c >= 0x3041 && std::u16string_view(u"ぁぃぅぇぉゃゅょゎ").find(c) == std::u16string_view::npos;
  }));
}

// A doubled consonant before a vowel ("ddo", "tto"): the small っ of a loanword's katakana.
bool HasDoubledConsonantBeforeVowel(std::u16string_view lower) {
  for (size_t k = 0; k + 2 < lower.size(); ++k)
    if (lower[k] == lower[k + 1] && std::u16string_view(u"aeioun").find(lower[k]) == std::u16string_view::npos &&
        std::u16string_view(u"aeiou").find(lower[k + 2]) != std::u16string_view::npos)
      return true;
  return false;
}
}  // namespace

// Letters that are no English word and read whole as romaji of four syllables or more with a
// syllable only katakana is typed with (fe, thi, a small っ): "efekuto", "guriddo" is a
// loanword typed as romaji, even amid English.
bool CompositionDetector::IsLoanwordInRomaji(std::u16string_view lower) const {
  constexpr size_t kFewestLetters = 6;
  constexpr size_t kFewestSyllables = 4;
  if (lower.size() < kFewestLetters || !AllAsciiLetters(lower) || !AllLowerAscii(lower) ||
      HasLettersOfNoRomajiRun(lower) || !ReadsAsRomajiRun(lower) ||
      !(HasLoanwordSyllable(lower, 0) || HasDoubledConsonantBeforeVowel(lower)) || IsKnownEnglishWord(lower) ||
      IsSpellWord(lower) || RareEnglish().ContainsWord(lower))
    return false;
  return KanaSyllables(romaji_->ConvertLenient(lower, true)) >= kFewestSyllables;
}

bool CompositionDetector::IsRareEnglishWord(std::u16string_view lower) const {
  if (!IsJapaneseWord || lower.size() < 3 || !RareEnglish().ContainsWord(lower)) return false;
  return !InJapaneseList(lower) && !CommonJapanese(lower) && !IsJapaneseWord(lower) && Learned(lower) != false;
}

namespace {

// Syllables the romaji typed here spells otherwise (chi, shi, tsu, ji; k and s for "c"), which
// English endings and stems carry ("-tion", "-sion", "-ize", "site", "face").
bool HasSyllableRomajiSpellsOtherwise(std::u16string_view lower) {
  for (size_t k = 0; k + 1 < lower.size(); ++k) {
    const char16_t a = lower[k], b = lower[k + 1];
    if ((a == u't' && (b == u'i' || b == u'u')) || (a == u's' && b == u'i') || (a == u'z' && b == u'i') ||
        (a == u'c' && std::u16string_view(u"aeiou").find(b) != std::u16string_view::npos))
      return true;
  }
  return false;
}

}  // namespace

bool CompositionDetector::IsSpelledAsRomajiIsNot(std::u16string_view lower) const {
  if (!IsJapaneseWord || lower.size() < 4 || !AllLowerAscii(lower) || !AllAsciiLetters(lower) ||
      !HasSyllableRomajiSpellsOtherwise(lower))
    return false;
  // Only a word of its own keeps the kana: a run of short words reads cheaply from nearly any
  // letters ("sanitize" as さ, に, ち and ぜ), and romaji here is never spelled so.
  return !InJapaneseList(lower) && !IsJapaneseWord(lower) && Learned(lower) != false;
}

bool CompositionDetector::IsWordSpelledAsEnglishOfAnEnglishSentence(std::u16string_view whole, bool englishSentence,
                                                                    std::optional<bool> precedingEnglish, bool final,
                                                                    DetectionLevel level) const {
  // Four letters may be a run of short words still ("ansi" as あん and し): only an English word
  // after it shows which, so the next word's correction decides those.
  if (!final || !englishSentence || precedingEnglish != true || level == DetectionLevel::Manual || whole.size() < 5)
    return false;
  return IsSpelledAsRomajiIsNot(whole);
}

bool CompositionDetector::IsRareEnglishWordOfAnEnglishSentence(std::u16string_view whole, bool englishSentence,
                                                               std::optional<bool> precedingEnglish, bool final,
                                                               DetectionLevel level) const {
  if (!final || !englishSentence || precedingEnglish != true || level == DetectionLevel::Manual ||
      !AllLowerAscii(whole))
    return false;
  return IsRareEnglishWord(whole);
}

bool CompositionDetector::IsNegatedOptionOfAnEnglishSentence(std::u16string_view whole, bool englishSentence,
                                                             std::optional<bool> precedingEnglish, bool final,
                                                             DetectionLevel level) const {
  if (!final || !englishSentence || precedingEnglish != true || level == DetectionLevel::Manual || whole.size() < 6 ||
      !AllLowerAscii(whole) || !whole.starts_with(u"no"))
    return false;
  const std::u16string_view word = whole.substr(2);
  return IsDictionaryEnglishWord(word) && !InJapaneseList(word) && !InJapaneseList(whole) &&
         Learned(whole) != false;
}

bool CompositionDetector::IsEnglishWordEndingAnEnglishSentence(std::u16string_view whole, bool englishSentence,
                                                               std::optional<bool> precedingEnglish, bool final,
                                                               DetectionLevel level) const {
  if (!final || !englishSentence || precedingEnglish != true || level == DetectionLevel::Manual ||
      whole.size() < 5 || whole.back() != u'.')
    return false;
  const std::u16string_view word = whole.substr(0, whole.size() - 1);
  return AllLowerAscii(word) && IsKnownEnglishWord(word) && Learned(word) != false;
}

namespace {

// Words English grammar must follow with more of the sentence (an article, a possessive, a
// preposition, "and"/"or"): a Japanese part never starts right after one. "to" stays out, as
// the particle と is typed with the same letters.
constexpr std::u16string_view EnglishWordsNeedingMore[] = {
    u"the",  u"a",     u"an",   u"of",   u"for",  u"with",  u"from",    u"in",     u"on",   u"at",
    u"by",   u"into",  u"onto", u"and",  u"or",   u"nor",   u"than",    u"via",    u"per",  u"about",
    u"its",  u"their", u"his",  u"her",  u"our",  u"your",  u"my",      u"this",   u"these", u"those",
    u"each", u"every", u"some", u"any",  u"over", u"under", u"without", u"within", u"among", u"against",
    u"between"};

bool NeedsMoreEnglish(const std::optional<std::u16string>& word) {
  return word && InWordTable(EnglishWordsNeedingMore, *word);
}

}  // namespace

bool CompositionDetector::IsWordNeedingMoreEnglish(std::u16string_view lower) {
  return InWordTable(EnglishWordsNeedingMore, lower);
}

// English prose has no word "ha", so after an English term, even inside what looks like an
// English sentence ("the GC library ha"), it is the topic particle.
bool CompositionDetector::IsTopicParticleAfterEnglishTerm(std::u16string_view whole,
                                                          std::optional<bool> precedingEnglish,
                                                          const std::optional<std::u16string>& precedingWord,
                                                          bool final, DetectionLevel level) {
  if (!final || precedingEnglish != true || level == DetectionLevel::Manual || whole != u"ha" || !precedingWord)
    return false;
  return !precedingWord->empty() && !NeedsMoreEnglish(precedingWord);
}

// Right after such a word a particle cannot stand (it follows the term it marks), and a word
// whose reading is only a run of short Japanese words ("ansi" as あん and し) or that is an
// English word as well ("mono", "sake") is the noun English needs there. One Japanese word
// of its own ("for kore") or Japanese with a particle or an inflection keeps its kana.
bool CompositionDetector::IsWordAfterEnglishFunctionWord(std::u16string_view whole, bool englishSentence,
                                                         std::optional<bool> precedingEnglish,
                                                         const std::optional<std::u16string>& precedingWord,
                                                         bool final, DetectionLevel level) const {
  if (!final || !englishSentence || precedingEnglish != true || level == DetectionLevel::Manual || !IsJapaneseWord ||
      whole.size() < 2 || whole.size() > kLongestUnreadSentenceWord || !AllLowerAscii(whole) ||
      !NeedsMoreEnglish(precedingWord) || Learned(whole) == false)
    return false;
  // "a" may be the あ typed before Japanese ("a no hito"): only a noun settles it.
  const bool article = *precedingWord == u"a";
  if (!article && std::find(Particles().begin(), Particles().end(), whole) != Particles().end()) return true;
  if (whole.size() < 3 || InJapaneseList(whole)) return false;
  return IsListedEnglishWord(whole) || ReadsOnlyAsARunWithoutParticles(whole);
}

bool CompositionDetector::ReadsOnlyAsARunWithoutParticles(std::u16string_view lower) const {
  return ReadsAsNoJapanese(lower) && ReadsAsKnownWords(lower);
}

bool CompositionDetector::ReadsAsNoJapanese(std::u16string_view lower) const {
  if (!IsJapaneseWord || lower.size() < 3 || lower.size() > kLongestUnreadSentenceWord || !AllLowerAscii(lower) ||
      InJapaneseList(lower) || Learned(lower) == false || !FragmentUpToN(lower))
    return false;
  return !IsJapaneseWord(lower) && !IsSuruTail(lower) && !CommonJapanese(lower) && !JoinsWordAndParticle(lower) &&
         !ReadsAsWordsAroundAParticle(lower);
}

bool CompositionDetector::IsUnlistedThreeLetterReading(std::u16string_view lower) const {
  if (!IsJapaneseWord || lower.size() != 3 || !AllLowerAscii(lower) || !FragmentUpToN(lower)) return false;
  return !InJapaneseList(lower) && !CommonJapanese(lower) && Learned(lower) != false;
}

// The longest piece a run of words is split into: a long tail costs a bounded number of word
// questions per letter.
constexpr size_t kLongestCoveringWord = 16;

namespace {

// Whether the letters split into pieces that `isPiece` each accepts, such as the Japanese words
// of one part typed without spaces ("koreha", "naniwosuru"). Every split into pieces of at most
// kLongestCoveringWord letters is tried.
template <typename IsPiece>
bool SplitsIntoPieces(std::u16string_view lower, const IsPiece& isPiece) {
  std::vector<bool> covered(lower.size() + 1, false);
  covered[0] = true;
  for (size_t e = 1; e <= lower.size(); ++e)
    for (size_t s = e > kLongestCoveringWord ? e - kLongestCoveringWord : 0; s < e && !covered[e]; ++s)
      covered[e] = covered[s] && isPiece(lower.substr(s, e - s));
  return covered[lower.size()];
}

}  // namespace

bool CompositionDetector::ReadsAsKnownWords(std::u16string_view lower) const {
  return SplitsIntoPieces(lower, [&](std::u16string_view piece) { return IsJapaneseWord(piece); });
}

// Whether a particle after the first letters has Japanese words before and after it ("kore",
// "wo", "miru" of "korewomiru"): the words of a Japanese part typed in one go.
bool CompositionDetector::ReadsAsWordsAroundAParticle(std::u16string_view lower, bool wordAfter) const {
  const size_t n = lower.size();
  std::vector<bool> head(n + 1, false), tail(n + 1, false);
  head[0] = tail[n] = true;
  for (size_t e = 1; e <= n; ++e)
    for (size_t s = e > kLongestCoveringWord ? e - kLongestCoveringWord : 0; s < e && !head[e]; ++s)
      head[e] = head[s] && IsJapaneseWord(lower.substr(s, e - s));
  for (size_t s = n; s-- > 0;)
    for (size_t e = s + 1; e <= n && e - s <= kLongestCoveringWord && !tail[s]; ++e)
      tail[s] = tail[e] && IsJapaneseWord(lower.substr(s, e - s));
  for (size_t i = 1; i < n; ++i)
    for (const auto& p : Particles())
      if (head[i] && lower.substr(i).starts_with(p) && tail[i + p.size()] && (!wordAfter || i + p.size() < n))
        return true;
  return false;
}

// The letters after a "to" inside one word make a word of their own ("filetodirectory"); a
// piece no list knows ("ries" of "subdirectories") says the "to" was a part of the word.
bool CompositionDetector::IsEnglishWordAfterJoinedTo(std::u16string_view lowerTail) const {
  return IsKnownEnglishWord(lowerTail) || IsListedEnglishWord(lowerTail);
}

bool CompositionDetector::ReadsAsJapaneseWords(std::u16string_view lower) const {
  if (IsJapaneseWord(lower) || ReadsAsKnownWords(lower)) return true;
  // Inflected and joined words ("arimasen", "sareta", "youno") read as common Japanese.
  if (IsSuruTail(lower) || CommonJapanese(lower)) return true;
  return JoinsWordAndParticle(lower);
}

// A word with a particle before or after it ("nosettei", "tokini") is Japanese all the same.
bool CompositionDetector::JoinsWordAndParticle(std::u16string_view lower) const {
  return std::any_of(Particles().begin(), Particles().end(), [&](const std::u16string& p) {
    if (lower.size() <= p.size() + 1) return false;
    return (lower.starts_with(p) && IsJapaneseWord(lower.substr(p.size()))) ||
           (lower.ends_with(p) && IsJapaneseWord(lower.substr(0, lower.size() - p.size())));
  });
}

namespace {

// Letters, or runs of letters joined by single hyphens ("opcode-index").
bool IsLettersJoinedByHyphens(std::u16string_view text) {
  if (text.empty() || !IsAsciiLetter(text.front()) || !IsAsciiLetter(text.back())) return false;
  for (size_t i = 1; i + 1 < text.size(); ++i)
    if (!IsAsciiLetter(text[i]) && !(text[i] == u'-' && IsAsciiLetter(text[i + 1]))) return false;
  return true;
}

}  // namespace

// A word of letters or a hyphen-joined name ended by sentence punctuation ("namespace.",
// "CMake,", "opcode-index,") is judged as the word alone; when that is English, the
// punctuation follows it as it follows any English.
std::optional<Segments> CompositionDetector::WordThenPunctuation(const Units& units, std::u16string_view pending,
                                                                 std::optional<bool> precedingEnglish,
                                                                 std::optional<bool> followingEnglish,
                                                                 DetectionLevel level, bool englishSentence,
                                                                 bool final,
                                                                 const std::optional<std::u16string>& precedingWord) {
  if (level == DetectionLevel::Manual || !pending.empty()) return std::nullopt;
  const int n = static_cast<int>(units.size());
  int k = n;
  while (k > 0 && IsAsciiSymbol(units[k - 1]) && std::u16string_view(u".,:;!?").find(units[k - 1].Raw[0]) !=
                                                      std::u16string_view::npos)
    --k;
  if (k == n || k == 0 || !IsLettersJoinedByHyphens(Raw(units, 0, k))) return std::nullopt;
  const Units word(units.begin(), units.begin() + k);
  Segments segments = Segment(word, u"", precedingEnglish, followingEnglish, level, englishSentence, false, final,
                              precedingWord);
  // The tables go back to the whole input, for the caller's own search.
  Prepare(units);
  if (segments.empty() || !segments.back().IsEnglish) return std::nullopt;
  for (int j = k; j < n; ++j) {
    if (KeepsPunctuationAfterEnglish(units, j, u"", precedingEnglish))
      segments.push_back(English(units[j].Raw));
    else
      segments.emplace_back(false, units[j].Kana, units[j].Raw);
  }
  return segments;
}

// A camel-case name glued after a romaji word ("kinouGitHubni...") is Japanese around a name,
// not an identifier: as for the technical tokens, an identifier's first word is no romaji
// reading that is not also English.
bool CompositionDetector::StartsWithRomajiWord(std::u16string_view token) const {
  size_t k = 0;
  while (k < token.size() && IsAsciiLower(token[k])) ++k;
  if (k < 3 || k == token.size() || !IsAsciiUpper(token[k])) return false;
  const std::u16string_view head = token.substr(0, k);
  return FragmentComplete(head) && !IsKnownEnglishWord(head) && !IsListedEnglishWord(head);
}

std::optional<Segments> CompositionDetector::WholeInputShapes(const Context& c, std::u16string_view whole) {
  const std::u16string w(whole);
  bool printable = !whole.empty();
  for (char16_t ch : whole)
    if (ch < u'!' || ch > u'~') printable = false;
  if (printable) {
    // Camel-case places are counted as non-overlapping matches, left to right.
    if ((whole.find(u'@') != std::u16string_view::npos && AnyAsciiLetter(whole)) ||
        whole.find(u'_') != std::u16string_view::npos || whole.find(u"://") != std::u16string_view::npos ||
        (CamelCasePlaces(whole, 2) >= 2 && !StartsWithJapaneseReading(whole) && !StartsWithRomajiWord(whole)) ||
        IsStylizedName(whole))
      return Segments{English(w)};
  }
  if (c.level == DetectionLevel::Manual) return std::nullopt;
  if (IsShortNumeronym(whole)) return Segments{English(w)};
  if (IsCapitalisedCommaList(whole) || IsShellRedirection(whole)) return Segments{English(w)};
  if (c.final && IsCommaListOfUnreadNames(whole)) return Segments{English(w)};
  if (int m = LeadingNumeronym(whole); m > 0) return SegmentRest(c, w.substr(0, m), whole.substr(m));

  const bool letters = AllAsciiLetters(whole);
  const int len = static_cast<int>(whole.size());
  // English, particle, English.
  if (letters && !KnownWhole(whole) && len >= 6) {
    for (int i = len - 3; i >= 3; --i) {
      if (!MayStartParticle(whole[i], whole[i + 1])) continue;
      std::u16string_view head = whole.substr(0, i);
      if (!KnownPrefix(whole, i) || FragmentValid(AsciiLower(head))) continue;
      std::u16string_view rest = whole.substr(i);
      for (const auto& p : Particles()) {
        if (!rest.starts_with(p)) continue;
        std::u16string_view after = rest.substr(p.size());
        if (IsKnownEnglishWord(after) && !IsSuruTail(after))
          return Segments{English(std::u16string(head)), CompositionSegment(false, romaji_->ConvertLenient(p, true), p),
                          English(std::u16string(after))};
      }
    }
  }
  // English, "to", English.
  if (letters && !KnownWhole(whole)) {
    for (int i = len - 5; i >= 3; --i) {
      if (whole[i] != u't' || whole[i + 1] != u'o') continue;
      std::u16string_view head = whole.substr(0, i);
      std::u16string_view tail = whole.substr(i + 2);
      if (WordUpToNPrefix(whole, i) || KnownPrefix(whole, i + 2)) continue;
      // A head without a vowel is an abbreviation such as a file format ("pdf", "png"): the
      // whole is a converter's name ("pdftotext"), never a Japanese と between two words.
      if (head.find_first_of(u"aeiouyAEIOUY") == std::u16string_view::npos) continue;
      const std::u16string lowerTail = AsciiLower(tail);
      if (WordUpToN(lowerTail)) continue;
      // Word mode never starts with "ん", so a tail such as "nneru" slips past the test
      // above although the composition reads it as kana; it is English only when known.
      if (FragmentUpToN(lowerTail) && !IsKnownEnglishWord(tail)) continue;
      if (!IsEnglishWordAfterJoinedTo(lowerTail)) continue;
      return Segments{English(std::u16string(head)),
                      CompositionSegment(false, romaji_->ConvertLenient(u"to", true), u"to"),
                      English(std::u16string(tail))};
    }
  }
  // An English compound.
  if (letters) {
    if (int e = EnglishCompoundEnd(whole); e > 0) return SegmentRest(c, w.substr(0, e), whole.substr(e));
  }
  // An English suru verb.
  if (len >= 6) {
    // The head's tests come first: they are kept by prefix, while the tail changes with every key.
    const size_t letterRun = static_cast<size_t>(
        std::find_if(whole.begin(), whole.end(), [](char16_t ch) { return !IsAsciiLetter(ch); }) - whole.begin());
    for (int i = len - 2; i >= 4; --i) {
      std::u16string_view head = whole.substr(0, i);
      std::u16string_view tail = whole.substr(i);
      if (tail[0] != u's' && tail[0] != u'S') continue;
      if (static_cast<size_t>(i) > letterRun || !KnownPrefix(whole, i) || FragmentValid(AsciiLower(head))) continue;
      auto a = Fragment(AsciiLower(tail));
      if (!a->IsValid || !IsSuruForm(a->Kana())) continue;
      return Segments{English(std::u16string(head)),
                      CompositionSegment(false, a->Kana() + a->Partial, std::u16string(tail))};
    }
  }
  return std::nullopt;
}

Segments CompositionDetector::SegmentRest(const Context& c, std::u16string first, std::u16string_view rest) {
  Segments result{English(std::move(first))};
  if (rest.empty()) return result;
  Units units;
  std::u16string pending;
  if (Retype)
    Retype(rest, units, pending);
  else
    TypeInto(rest, units, pending);
  Segments more =
      Segment(units, pending, true, c.followingEnglish, c.level, c.englishSentence, c.kanaInput, c.final, std::nullopt);
  // The recursion prepared the temporary units; the caller's units stay the prepared ones.
  Prepare(*c.units);
  result.insert(result.end(), more.begin(), more.end());
  return result;
}

// Where the English word after one or two capitals opening a name ends ("Gcode", "XVideo"):
// the name's own letters, which no particle cuts. 0 where the word opens with no such name.
size_t CompositionDetector::EndOfEnglishWordAfterCapitals(std::u16string_view whole) const {
  constexpr size_t kShortestWord = 4;
  for (size_t capitals = 1; capitals <= 2 && capitals < whole.size() && IsAsciiUpper(whole[capitals - 1]); ++capitals) {
    for (size_t end = whole.size(); end >= capitals + kShortestWord; --end)
      if (IsKnownEnglishWord(AsciiLower(whole.substr(capitals, end - capitals)))) return end;
  }
  return 0;
}

std::optional<Segments> CompositionDetector::UnknownWordThenJapanese(const Units& units, std::u16string_view pending,
                                                                     const Segments& segments, DetectionLevel level,
                                                                     std::u16string_view whole) const {
  if (level == DetectionLevel::Manual || segments.empty() || segments.front().IsEnglish || !AllAsciiLetters(whole) ||
      KnownWhole(whole))
    return std::nullopt;
  const int n = static_cast<int>(units.size());
  const bool prepared = &units == preparedUnits_;
  std::optional<size_t> nameEnd;  // looked for only where a cut is about to be made
  size_t headLength = 0;
  for (int k = 1; k <= n - 1; ++k) {
    headLength += units[k - 1].Raw.size();
    // Whether the first k units can be the unknown word depends on them alone.
    auto headFits = [&] {
      std::u16string head = AsciiLower(Raw(units, 0, k));
      if (head.size() < 3 || FragmentValid(head) || (head.size() >= 5 && IsKnownEnglishWord(head))) return false;
      const size_t s = Word(head)->ReadLength();
      if (s >= 2) return false;
      return !(head.size() > s + 1 && WordComplete(std::u16string_view(head).substr(s + 1)));
    };
    if (!(prepared ? PrefixTest(prefixTests_.UnknownHead, static_cast<size_t>(k), units.size(), headFits) : headFits()))
      continue;
    // The particle is looked for in the first letters; the rest is read only after one.
    auto particleLead = [&] {
      std::u16string lead;
      for (int u = k; u < n && lead.size() < LongestParticle(); ++u) lead += AsciiLower(units[u].Raw);
      if (lead.size() < LongestParticle()) lead += AsciiLower(pending);
      for (const auto& p : Particles())
        if (lead.starts_with(p)) return true;
      return false;
    };
    if (!(prepared && Incremental ? KeptParticleLead(k, pending) : particleLead())) continue;
    if (!RestReadsAsWord(units, k, pending)) continue;
    if (!nameEnd) nameEnd = EndOfEnglishWordAfterCapitals(whole);
    if (headLength < *nameEnd) continue;
    return Segments{English(Raw(units, 0, k)), Japanese(units, k, n, pending)};
  }
  return std::nullopt;
}

bool CompositionDetector::WholeIsUnknownEnglishWord(const Units& units, std::u16string_view pending,
                                                     std::u16string_view whole) const {
  // A whole that reads as romaji in either mode is no unknown word; the kept readings say so
  // without reading the whole composition again at every key.
  const bool readingsOfWhole = Incremental && &units == preparedUnits_ && whole.size() >= 4 &&
                               preparedRaw_.size() + pending.size() == whole.size() && AllAsciiLetters(whole);
  if (readingsOfWhole) {
    RomajiSuffixReadings& readings = TailReadings(pending);
    if (readings.WordEnd(0) != RomajiSuffixReadings::End::Invalid ||
        readings.FragmentEnd(0) != RomajiSuffixReadings::End::Invalid)
      return false;
    // Nor is a whole whose word reading reads three letters or more before it fails.
    if (WordReadingReachesThree(readings.Text())) return false;
  }
  return IsUnknownEnglishWord(whole);
}

bool CompositionDetector::KnownWhole(std::u16string_view whole) const {
  if (knownWhole_ < 0 || knownWholeText_ != whole) {
    knownWholeText_.assign(whole);
    knownWhole_ = IsKnownEnglishWord(whole) ? 1 : 0;
  }
  return knownWhole_ == 1;
}

bool CompositionDetector::WordReadingReachesThree(std::u16string_view lower) const {
  // Far from the end, the token read at a place is the first token of the lookahead's letters
  // from there, so the first tokens cost a few short readings instead of one of the whole.
  const size_t lookahead = romaji_->TokenLookahead();
  size_t at = 0;
  while (at < 3) {
    if (lower.size() - at <= lookahead) return Word(lower)->ReadLength() >= 3;
    const RomajiAnalysisPtr a = romaji_->Analyze(lower.substr(at, lookahead), at == 0, false);
    if (a->Tokens.empty()) return false;
    at += a->Tokens.front().Romaji.size();
  }
  return true;
}

bool CompositionDetector::KeptParticleLead(int k, std::u16string_view pending) const {
  // The letters read reach into the pending ones near the end: those change with every key.
  const bool own = static_cast<size_t>(preparedRawOffsets_[k]) + LongestParticle() <= preparedRaw_.size();
  if (!own) return ParticleCanStart(k, pending);
  return PrefixTest(prefixTests_.ParticleLead, static_cast<size_t>(k), static_cast<size_t>(k),
                    [&] { return ParticleCanStart(k, pending); });
}

bool CompositionDetector::RestReadsAsWord(const Units& units, int k, std::u16string_view pending) const {
  const int n = static_cast<int>(units.size());
  if (&units != preparedUnits_ || !Incremental) return WordUpToN(AsciiLower(Raw(units, k, n)) + AsciiLower(pending));
  // The kept readings settle most rests without reading the whole rest again; an unfinished
  // one may end in "n" or in other letters, which only its own reading tells.
  RomajiSuffixReadings& readings = TailReadings(pending);
  const auto at = static_cast<size_t>(preparedRawOffsets_[k]);
  switch (readings.WordEnd(at)) {
    case RomajiSuffixReadings::End::Invalid:
      return false;
    case RomajiSuffixReadings::End::Complete:
      return true;
    case RomajiSuffixReadings::End::Partial:
      break;
  }
  return WordUpToN(std::u16string_view(readings.Text()).substr(at));
}

// A finished word of letters that would show kana beside letters no romaji reads ("crypto" as
// cry + pと, "ascii" as あsしい, "Generator" as Genera + とr) was no romaji at all; such a
// rendering is never what was meant, so the word stays as typed. A romaji word with one key
// too many at its end ("watashik") is left to the rule above.
bool CompositionDetector::ShowsUnreadLetters(const Units& units, std::u16string_view pending,
                                             const Segments& segments, DetectionLevel level,
                                             std::u16string_view whole) const {
  if (level == DetectionLevel::Manual || whole.size() < 3) return false;
  // A word of letters, or a name of letters joined by "/", "-" or digits ("OS/2", "os-release").
  const bool letters = AllAsciiLetters(whole) && AllLowerAscii(whole.substr(1));
  const bool joined = AnyAsciiLetter(whole) && whole.find_first_of(u"/-0123456789") != std::u16string_view::npos &&
                      std::all_of(whole.begin(), whole.end(), [](char16_t c) {
                        return IsAsciiLetter(c) || IsAsciiDigit(c) || std::u16string_view(u"/-+.").find(c) != std::u16string_view::npos;
                      });
  if (!letters && !(joined && NoRunReadsAsRomajiOnly(whole))) return false;
  const bool japanese = AnyJapanese(segments);
  if (!japanese) return false;
  const bool english = AnyEnglish(segments);
  bool unread = english && !segments.back().IsEnglish && !pending.empty() && AsciiLower(pending) != u"n";
  // Letters no romaji reads inside a Japanese part; in an English part they are that word's.
  size_t segmentEnd = 0, unitStart = 0;
  auto segment = segments.begin();
  const int n = static_cast<int>(units.size());
  for (int k = 0; k < n && !unread && HasUnreadable(units, k, n); ++k) {
    while (segment != segments.end() && segmentEnd + segment->Raw.size() <= unitStart) segmentEnd += (segment++)->Raw.size();
    if (segment != segments.end() && !segment->IsEnglish && HasUnreadable(units, k, k + 1)) unread = true;
    unitStart += units[static_cast<size_t>(k)].Raw.size();
  }
  if (!unread) return false;
  return Learned(AsciiLower(whole)) != false;
}

// Whether every run of letters of a joined name is English or no romaji ("os" and "release"
// of "os-release"); a romaji word in it ("fairuichi0x100") makes it Japanese with a number.
bool CompositionDetector::NoRunReadsAsRomajiOnly(std::u16string_view whole) const {
  for (size_t i = 0; i < whole.size();) {
    if (!IsAsciiLetter(whole[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < whole.size() && IsAsciiLetter(whole[j])) ++j;
    const std::u16string lower = AsciiLower(whole.substr(i, j - i));
    if (WordUpToN(lower) && !IsKnownEnglishWord(lower)) return false;
    i = j;
  }
  return true;
}

// A known English word is not a particle glued to the rest of it: "Defaults" is no で +
// "faults", "Two" no "T" + を. A particle before or after an English word that is no word
// together with it ("depush", "GitHubni") still splits.
bool CompositionDetector::IsParticleSplitOfEnglishWord(const Segments& segments, DetectionLevel level,
                                                       std::u16string_view whole) const {
  if (level == DetectionLevel::Manual || segments.size() != 2 || segments[0].IsEnglish == segments[1].IsEnglish ||
      !AllAsciiLetters(whole) || !AllLowerAscii(whole.substr(1)))
    return false;
  const std::u16string particle = AsciiLower((segments[0].IsEnglish ? segments[1] : segments[0]).Raw);
  const auto& list = Particles();
  if (std::find(list.begin(), list.end(), particle) == list.end()) return false;
  const std::u16string lower = AsciiLower(whole);
  return (IsKnownEnglishWord(lower) || (lower.size() == 3 && IsSpellWord(lower))) && Learned(lower) != false;
}

bool CompositionDetector::IsKanaThenConsonantsOfEnglishWord(const Segments& segments, std::u16string_view pending,
                                                            DetectionLevel level, std::u16string_view whole) const {
  if (level == DetectionLevel::Manual || pending.empty() || !AllAsciiLetters(whole) ||
      !AllLowerAscii(whole.substr(1)) ||
      AnyEnglish(segments))
    return false;
  const std::u16string tail = AsciiLower(pending);
  if (tail == u"n" || tail.find_first_of(u"aeiou") != std::u16string::npos) return false;
  const std::u16string lower = AsciiLower(whole);
  return (IsKnownEnglishWord(lower) || IsListedEnglishWord(lower) || IsSpellWord(lower)) && Learned(lower) != false;
}

bool CompositionDetector::IsSplitCapitalisedEnglishWord(const Segments& segments, DetectionLevel level,
                                                        std::u16string_view whole) const {
  if (level == DetectionLevel::Manual || whole.size() < 4 || !IsAsciiUpper(whole[0]) || !AllAsciiLetters(whole) ||
      !AllLowerAscii(whole.substr(1)))
    return false;
  const bool english = AnyEnglish(segments);
  const bool japanese = AnyJapanese(segments);
  const std::u16string lower = AsciiLower(whole);
  return english && japanese && IsKnownEnglishWord(lower) && Learned(lower) != false;
}

bool CompositionDetector::IsCapitalisedNameCutIntoKana(const Segments& segments, DetectionLevel level,
                                                       std::u16string_view whole) const {
  if (level == DetectionLevel::Manual || whole.size() < 4 || !IsAsciiUpper(whole[0]) || !IsAsciiLower(whole[1]) ||
      !AllAsciiLetters(whole) || segments.size() < 2 || !segments[0].IsEnglish ||
      !AnyJapanese(segments))
    return false;
  const std::u16string lower = AsciiLower(whole);
  if (InJapaneseList(lower) || Learned(lower) == false) return false;
  if (segments.size() != 2) return true;
  const std::u16string& head = segments[0].Raw;
  const std::u16string tail = AsciiLower(segments[1].Raw);
  // Japanese glued to a known term ("Dockerかいはつ"); a word of three letters or fewer heads a
  // longer name by chance ("Man" of "Mancha"), so only a particle or a suru form after it counts.
  const std::u16string headLower = AsciiLower(head);
  const bool knownHead = IsKnownCapitalizedWord(head) || IsKnownEnglishWord(headLower);
  if (head.size() >= 4 && knownHead) return false;
  const bool glued = DictionaryDetector::StartsWithParticle(tail) || IsSuruTail(tail);
  return !(glued && head.size() >= 2 && (knownHead || WordUpToN(headLower)));
}

bool CompositionDetector::IsUnreadCompoundOfEnglishWords(const Segments& segments, DetectionLevel level,
                                                         std::u16string_view whole) const {
  constexpr size_t kLongestCompound = 24;
  if (level == DetectionLevel::Manual || whole.size() < 5 || whole.size() > kLongestCompound ||
      !AllAsciiLetters(whole) || !AllLowerAscii(whole) || !AnyJapanese(segments) || WordUpToN(whole) ||
      InJapaneseList(whole) || Learned(whole) == false)
    return false;
  // A piece is a dictionary word, or a two-letter word that is no particle ("in" of "infile");
  // a romaji spelling of a Japanese word ("dame" of "pythondame") is Japanese glued to a term.
  auto piece = [&](std::u16string_view p) {
    if (InJapaneseList(p)) return false;
    if (p.size() == 2)
      return IsListedEnglishWord(p) &&
             std::find(Particles().begin(), Particles().end(), std::u16string(p)) == Particles().end();
    return IsDictionaryEnglishWord(p);
  };
  for (size_t i = 2; i + 3 <= whole.size(); ++i)
    if (piece(whole.substr(0, i)) && piece(whole.substr(i))) return true;
  return false;
}

bool CompositionDetector::IsWordSpelledWithVNoJapaneseReads(const Segments& segments, DetectionLevel level,
                                                            std::u16string_view whole) const {
  if (level == DetectionLevel::Manual || !IsJapaneseWord || whole.size() < 3 || !AllAsciiLetters(whole) ||
      !AllLowerAscii(whole) || whole.find(u'v') == std::u16string_view::npos || !AnyJapanese(segments))
    return false;
  // An English word split out between kana ("kyounotaskhareviewdesu" shows task and review
  // between きょうの, は and です) is a term glued into Japanese, not a name no romaji reads.
  bool gluedTerms = false;
  for (size_t i = 1; i + 1 < segments.size(); ++i)
    gluedTerms = gluedTerms || (segments[i].IsEnglish && !segments[i - 1].IsEnglish && !segments[i + 1].IsEnglish);
  return !gluedTerms && !WordUpToN(whole) && !InJapaneseList(whole) && !ReadsAsJapaneseWords(whole) &&
         !ReadsAsLongLoanword(whole) && Learned(whole) != false;
}

bool CompositionDetector::IsVowellessWordReadInPart(const Segments& segments, std::u16string_view pending,
                                                    DetectionLevel level, std::u16string_view whole) const {
  if (level == DetectionLevel::Manual || whole.size() < 2 || !AllAsciiLetters(whole) || !AllLowerAscii(whole) ||
      whole.find_first_of(u"aeiou") != std::u16string_view::npos)
    return false;
  // Kana shown with letters left unread beside it; letters shown alone are kept as they are.
  bool kana = false, lettersLeft = !pending.empty() && AsciiLower(pending) != u"n";
  for (const CompositionSegment& s : segments) {
    if (s.IsEnglish) continue;
    kana = kana || std::any_of(s.Kana.begin(), s.Kana.end(), [](char16_t c) { return c >= 0x80; });
    lettersLeft = lettersLeft || std::any_of(s.Kana.begin(), s.Kana.end(), [](char16_t c) { return IsAsciiLetter(c); });
  }
  return kana && lettersLeft && Learned(whole) != false;
}

bool CompositionDetector::IsEnglishInsideARomajiRun(const Segments& segments, DetectionLevel level,
                                                    std::u16string_view whole) const {
  if (level == DetectionLevel::Manual || segments.size() < 3 || whole.size() < 8 ||
      !std::all_of(whole.begin(), whole.end(), [](char16_t c) { return IsAsciiLower(c) || c == u'-'; }))
    return false;
  bool kanaBefore = false;
  for (size_t k = 0; k + 1 < segments.size(); ++k) {
    if (!segments[k].IsEnglish) {
      kanaBefore = true;
      continue;
    }
    // The English word took the consonant of the syllable the kana after it opens ("wea", "k"
    // and "you"): a cut through a syllable, which no word typed beside Japanese shows.
    const std::u16string& word = segments[k].Raw;
    const std::u16string& next = segments[k + 1].Raw;
    if (!kanaBefore || segments[k + 1].IsEnglish || word.empty() || next.empty()) continue;
    const bool cutThroughSyllable =
        std::u16string_view(u"aeioun").find(word.back()) == std::u16string_view::npos &&
        std::u16string_view(u"aeiouy").find(next.front()) != std::u16string_view::npos;
    if (!cutThroughSyllable && !IsRomajiWordCarvedBetweenKana(segments[k - 1].Raw, word, next)) continue;
    // Every letter reads, "-" being the long-vowel mark between readings.
    for (size_t i = 0; i <= whole.size();) {
      const size_t dash = std::min(whole.find(u'-', i), whole.size());
      const std::u16string_view piece = whole.substr(i, dash - i);
      if (!piece.empty() && !ReadsAsRomajiRun(piece)) return false;
      i = dash + 1;
    }
    return Learned(whole) != true;
  }
  return false;
}

bool CompositionDetector::HasLettersOfNoRomajiRun(std::u16string_view lower) {
  for (size_t i = 0; i < lower.size(); ++i)
    if (lower[i] == u'l' || lower[i] == u'q' || lower[i] == u'x' ||
        (lower[i] == u'c' && (i + 1 == lower.size() || lower[i + 1] != u'h')))
      return true;
  return false;
}

bool CompositionDetector::HasLoanwordSyllable(std::u16string_view lower, size_t from) {
  auto vowel = [](char16_t c, std::u16string_view of = u"aeiou") { return of.find(c) != std::u16string_view::npos; };
  for (size_t i = from > 0 ? from - 1 : 0; i + 1 < lower.size(); ++i) {
    const char16_t c = lower[i], next = lower[i + 1];
    const char16_t third = i + 2 < lower.size() ? lower[i + 2] : u' ';
    if (next == u'-' && vowel(c)) return true;
    if (i < from) continue;
    if ((c == u'v' && vowel(next)) || (c == u'f' && vowel(next, u"aieo")) || (c == u'w' && vowel(next, u"ie")) ||
        ((c == u't' || c == u'd') && next == u'h' && third == u'i') || (c == u't' && next == u's' && vowel(third, u"aieo")))
      return true;
  }
  return false;
}

bool CompositionDetector::IsLoanwordSpellingInsideARomajiRun(const Segments& segments, DetectionLevel level,
                                                             std::u16string_view whole) const {
  if (level == DetectionLevel::Manual || segments.size() < 2 || whole.size() < 5 || whole.front() == u'-' ||
      !std::all_of(whole.begin(), whole.end(), [](char16_t c) { return IsAsciiLower(c) || c == u'-'; }))
    return false;
  // A long loanword's "via" or "vi" is its syllable wherever the cut falls ("serudovia").
  bool cut = ReadsAsLongLoanword(whole);
  for (size_t k = 0; k + 1 < segments.size() && !cut; ++k) {
    const std::u16string_view word = segments[k].Raw;
    // A "v" opening the part is the spelling of a name ("veranto"), not a loanword's.
    if (!segments[k].IsEnglish || segments[k + 1].IsEnglish || (k > 0 && segments[k - 1].IsEnglish) ||
        !HasLoanwordSyllable(word, k == 0 && word.front() == u'v' ? 1 : 0))
      continue;
    const std::u16string_view before = k > 0 ? std::u16string_view(segments[k - 1].Raw) : std::u16string_view();
    const std::u16string_view after = segments[k + 1].Raw;
    if (after.empty()) continue;
    // A long-vowel mark beside the word joins it to the kana ("re-sumo" of "deinta-re-sumo-do").
    cut = after.front() == u'-' || before.ends_with(u'-');
  }
  // Opening the part, the word is the loanword's head when the part holds a long-vowel mark
  // and no particle or verb ending follows the word ("winchesuta-", but "winwo").
  if (!cut && segments[0].IsEnglish && !segments[1].IsEnglish && !segments[1].Raw.empty() &&
      whole.find(u'-') != std::u16string_view::npos &&
      HasLoanwordSyllable(segments[0].Raw, segments[0].Raw.front() == u'v' ? 1 : 0)) {
    const std::u16string_view after = segments[1].Raw;
    const auto particle = DictionaryDetector::StartsWithParticle(after);
    cut = !IsSuruTail(after) && (!particle || after.substr(particle->size(), 1) == u"-");
  }
  if (!cut) return false;
  // Every letter reads, each "-" the long-vowel mark after a vowel.
  for (size_t i = 0; i < whole.size();) {
    const size_t dash = std::min(whole.find(u'-', i), whole.size());
    const std::u16string_view piece = whole.substr(i, dash - i);
    if (piece.empty() || std::u16string_view(u"aeiou").find(piece.back()) == std::u16string_view::npos && dash < whole.size())
      return false;
    if (HasLettersOfNoRomajiRun(piece) || !(WordUpToN(piece) || FragmentUpToN(piece)))
      return false;
    i = dash + 1;
  }
  return !IsKnownEnglishWord(whole) && Learned(whole) != true;
}

bool CompositionDetector::ReadsAsLongLoanword(std::u16string_view lower) const {
  if (lower.size() < 6 || lower.find(u'v') == std::u16string_view::npos || !AllAsciiLetters(lower) ||
      !AllLowerAscii(lower) || HasLettersOfNoRomajiRun(lower) || !HasLoanwordSyllable(lower, 1) ||
      !FragmentUpToN(lower))
    return false;
  return KanaSyllables(romaji_->ConvertLenient(lower, true)) >= 4;
}

// An English word that reads as romaji itself, cut out between kana with no particle on
// either side ("ataera" + "retain" + "ta-fe-su"): an English term inside Japanese is marked by
// a particle or a verb ending beside it, so the cut runs through one romaji run.
bool CompositionDetector::IsRomajiWordCarvedBetweenKana(std::u16string_view before, std::u16string_view word,
                                                        std::u16string_view after) const {
  if (word.size() < 4 || !ReadsAsRomajiRun(word) || IsSuruTail(after)) return false;
  // A long-vowel mark after the particle's letters makes them a word's ("de-ta").
  if (const auto p = DictionaryDetector::StartsWithParticle(after); p && after.substr(p->size(), 1) != u"-")
    return false;
  return std::none_of(Particles().begin(), Particles().end(),
                      [&](const std::u16string& p) { return before.ends_with(p); });
}

bool CompositionDetector::ReadsAsRomajiRun(std::u16string_view lower) const {
  if (WordUpToN(lower)) return true;
  // Letters only small kana, foreign sounds or English spell ("hello" as へっぉ) say nothing of
  // a romaji run.
  return lower.find_first_of(u"clqvx") == std::u16string_view::npos && FragmentUpToN(lower);
}

CompositionSegment CompositionDetector::RomajiRunReadWhole(std::u16string_view whole) const {
  std::u16string kana;
  for (size_t i = 0; i <= whole.size();) {
    const size_t dash = std::min(whole.find(u'-', i), whole.size());
    if (i > 0) kana += u'ー';
    kana += romaji_->ConvertLenient(whole.substr(i, dash - i), true);
    i = dash + 1;
  }
  return CompositionSegment(false, std::move(kana), std::u16string(whole));
}

bool CompositionDetector::IsEnglishHeadThenUnwordedKana(const Segments& segments, DetectionLevel level,
                                                        std::u16string_view whole,
                                                        std::optional<bool> precedingEnglish) const {
  if (level == DetectionLevel::Manual || !IsJapaneseWord || segments.size() != 2 || !segments[0].IsEnglish ||
      segments[1].IsEnglish || !AllAsciiLetters(whole) || !AllLowerAscii(whole.substr(1)))
    return false;
  if (precedingEnglish != true && !IsAsciiUpper(whole[0])) return false;
  const std::u16string& head = segments[0].Raw;
  const std::u16string tail = AsciiLower(segments[1].Raw);
  if (head.size() < 3 || tail.size() < 2 || head.size() + tail.size() != whole.size()) return false;
  if (DictionaryDetector::StartsWithParticle(tail) || InJapaneseList(tail)) return false;
  if (Learned(AsciiLower(whole)) == false) return false;
  // Japanese is glued to a term, never to an article or a preposition ("Theodore" is no "The"
  // and おどれ).
  if (NeedsMoreEnglish(AsciiLower(head))) return true;
  return !ReadsAsJapaneseWords(tail) || (IsAsciiUpper(whole[0]) && ReadsOnlyAsTinyWords(tail));
}

// A syllable of romaji carries one vowel: a piece of at most two vowels reads as one or two kana.
constexpr int kMostVowelsOfATinyWord = 2;

// Whether the letters read as Japanese only as a run of one- or two-kana words ("pean" as ぺ
// and あん, "nei" as ね and い): no word of their own, no inflection, no particle beside a word. A capitalised name's rest reads so by chance; Japanese typed after a name does not.
bool CompositionDetector::ReadsOnlyAsTinyWords(std::u16string_view lower) const {
  if (IsJapaneseWord(lower) || IsSuruTail(lower) || CommonJapanese(lower) || JoinsWordAndParticle(lower) ||
      ReadsAsWordsAroundAParticle(lower))
    return false;
  return SplitsIntoPieces(lower, [&](std::u16string_view piece) {
    return std::count_if(piece.begin(), piece.end(), [](char16_t ch) {
             return std::u16string_view(u"aeiou").find(ch) != std::u16string_view::npos;
           }) <= kMostVowelsOfATinyWord &&
           IsJapaneseWord(piece);
  });
}

// The longest word looked up inside a run of words: bounds the search to a few lookups a letter.
constexpr size_t kLongestWordOfARun = 20;

size_t CompositionDetector::EnglishWordsMaking(std::u16string_view lower) const {
  // most[i]: the most words of three letters or more that make up the first i letters, 0 when
  // none do (the empty start aside).
  std::vector<uint8_t> most(lower.size() + 1, 0);
  for (size_t i = 0; i < lower.size(); ++i) {
    if (i > 0 && most[i] == 0) continue;
    for (size_t j = i + 3; j <= std::min(lower.size(), i + kLongestWordOfARun); ++j)
      if (most[i] + 1 > most[j] && IsDictionaryEnglishWord(lower.substr(i, j - i)))
        most[j] = static_cast<uint8_t>(most[i] + 1);
  }
  return most.back();
}

bool CompositionDetector::SplitsIntoTwoLongEnglishWords(std::u16string_view lower) const {
  constexpr size_t kShortestLongWord = 4;
  for (size_t i = kShortestLongWord; i + kShortestLongWord <= lower.size(); ++i)
    if (IsDictionaryEnglishWord(lower.substr(0, i)) && IsDictionaryEnglishWord(lower.substr(i))) return true;
  return false;
}

bool CompositionDetector::IsRunOfEnglishWords(const Segments& segments, DetectionLevel level,
                                              std::u16string_view whole,
                                              std::optional<bool> precedingEnglish) const {
  if (level == DetectionLevel::Manual || !IsJapaneseWord || whole.size() < 7 || !AllLowerAscii(whole) ||
      !AnyJapanese(segments))
    return false;
  // Two words run together are a name only after English, or where the word was already cut
  // into English and kana that is no Japanese word ("hugepage" as ふげ and page; "sorefile" is
  // それ and file): no user wants that cut; three or more anywhere. Asked first, being the
  // cheap test that almost every romaji run fails.
  const size_t words = EnglishWordsMaking(whole);
  const auto cutBesideUnlistedKana = [&] {
    return AnyEnglish(segments) && std::none_of(segments.begin(), segments.end(), [&](const CompositionSegment& s) {
             const std::u16string lower = AsciiLower(s.Raw);
             return !s.IsEnglish && (InJapaneseList(lower) || CommonJapanese(lower));
           });
  };
  if (!(words >= 3 || (words == 2 && (precedingEnglish == true || cutBesideUnlistedKana())))) return false;
  // After English two words of four letters or more ("namenode", "sharemode") are a name even
  // where short Japanese pieces read them (なめ, の, で); a loanword spelled over a short word
  // ("akaunto", "domeinn") or one Japanese word, inflected or with its particle, keeps its kana.
  const bool japanese = words == 2 && precedingEnglish == true && SplitsIntoTwoLongEnglishWords(whole)
                            ? IsJapaneseWord(whole) || IsSuruTail(whole) || JoinsWordAndParticle(whole)
                            : ReadsAsJapaneseWords(whole) || ReadsAsWordsAroundAParticle(whole);
  return !(IsDictionaryEnglishWord(whole) || InJapaneseList(whole) || japanese || Learned(whole) == false);
}

bool CompositionDetector::IsCompoundOfTwoEnglishWords(const Segments& segments, DetectionLevel level,
                                                      std::u16string_view whole,
                                                      std::optional<bool> precedingEnglish) const {
  if (level == DetectionLevel::Manual || segments.size() != 2 || !segments[0].IsEnglish || segments[1].IsEnglish ||
      !AllAsciiLetters(whole) || !AllLowerAscii(whole.substr(1)))
    return false;
  if (precedingEnglish != true && !IsAsciiUpper(whole[0])) return false;
  const std::u16string head = AsciiLower(segments[0].Raw);
  const std::u16string tail = AsciiLower(segments[1].Raw);
  if (head.size() < 3 || tail.size() < 3 || head.size() + tail.size() != whole.size()) return false;
  // An English tail may open with a particle's letters ("case" with か); a particle itself
  // ("made", "demo") is the particle.
  const auto& particles = DictionaryDetector::Particles();
  if (std::find(particles.begin(), particles.end(), tail) != particles.end() ||
      std::find(Particles().begin(), Particles().end(), tail) != Particles().end() || InJapaneseList(tail))
    return false;
  return IsDictionaryEnglishWord(head) && IsDictionaryEnglishWord(tail) && Learned(AsciiLower(whole)) != false;
}

namespace {

// Particles that close a sentence or a clause: one of them glued to a name is Japanese ("gccka").
constexpr std::u16string_view kClosingSyllables[] = {u"ka", u"ne", u"yo", u"na", u"sa", u"zo", u"ze", u"da"};

bool OpensWithAParticle(std::u16string_view lower) {
  if (DictionaryDetector::StartsWithParticle(lower)) return true;
  const auto& particles = CompositionDetector::Particles();
  return std::any_of(particles.begin(), particles.end(), [&](const std::u16string& p) { return lower.starts_with(p); });
}

}  // namespace

bool CompositionDetector::IsNameGluedToUnreadPrefix(const Segments& segments, DetectionLevel level,
                                                    std::u16string_view whole) const {
  if (level == DetectionLevel::Manual || !IsJapaneseWord || segments.size() < 2 || whole.size() < 4 ||
      !AllAsciiLetters(whole) || !AllLowerAscii(whole))
    return false;
  // The name: the segments before the first one shown as kana.
  size_t head = 0, k = 0;
  for (; k < segments.size(); ++k) {
    const std::u16string& kana = segments[k].Kana;
    if (!segments[k].IsEnglish && std::any_of(kana.begin(), kana.end(), [](char16_t ch) { return ch >= 0x80; }))
      break;
    head += segments[k].Raw.size();
  }
  // Letters shown beside English pieces with no kana at all ("l", "cd" and "none") are one name.
  if (k == segments.size()) return AnyJapanese(segments) && Learned(whole) != false;
  if (k == 0 || head < 2 || head + 2 > whole.size()) return false;
  const std::u16string_view name = whole.substr(0, head), rest = whole.substr(head);
  if (WordUpToN(name) || FragmentUpToN(name) || InJapaneseList(rest) || Learned(whole) == false) return false;
  if (rest.size() >= 4 && IsKnownEnglishWord(rest) &&
      std::find(Particles().begin(), Particles().end(), std::u16string(rest)) == Particles().end())
    return true;
  if (OpensWithAParticle(rest)) return false;
  if (rest.size() == 2)
    return std::find(std::begin(kClosingSyllables), std::end(kClosingSyllables), rest) == std::end(kClosingSyllables);
  return !ReadsAsJapaneseWords(rest);
}

bool CompositionDetector::IsCamelHumpReadAsKana(const Segments& segments, DetectionLevel level,
                                                std::u16string_view whole) const {
  if (level == DetectionLevel::Manual || segments.size() < 2 || !AllAsciiLetters(whole)) return false;
  size_t at = 0;
  for (size_t k = 0; k + 1 < segments.size(); ++k) {
    at += segments[k].Raw.size();
    const CompositionSegment& next = segments[k + 1];
    if (!segments[k].IsEnglish || next.IsEnglish || next.Raw.empty() || !IsAsciiLower(next.Raw[0]) || at < 2 ||
        at > whole.size() || !IsAsciiUpper(whole[at - 1]))
      continue;
    size_t end = at;
    while (end < whole.size() && IsAsciiLower(whole[end])) ++end;
    const std::u16string hump = AsciiLower(whole.substr(at - 1, end - at + 1));
    if (hump.size() >= 3 && IsKnownEnglishWord(hump) && Learned(AsciiLower(whole)) != false) return true;
  }
  return false;
}

// A finished word that is a listed English word and whose romaji reading is no Japanese word
// ("mode" as もで, "info" as いんふぉ) is the English word, wherever it stands. A reading that
// is a word ("nice" as にせ) or a listed Japanese spelling keeps the decision of the rules.
bool CompositionDetector::IsTermNoJapaneseReads(const Segments& segments, DetectionLevel level,
                                                std::u16string_view whole) const {
  if (!WholeWordReadAsKana(segments, level, whole, 4)) return false;
  return IsTermWithNoJapaneseReading(AsciiLower(whole));
}

// Romaji writes the k and s sounds with k and s; a "c" outside "ch" ("nice" as にせ, "ice" as
// いせ) is how English is spelled, so a finished English word typed with one stays English
// even where its reading happens to be a Japanese word.
bool CompositionDetector::IsEnglishSpelledWithC(const Segments& segments, DetectionLevel level,
                                                std::u16string_view whole) const {
  if (!WholeWordReadAsKana(segments, level, whole, 3)) return false;
  return IsEnglishWordSpelledWithC(AsciiLower(whole));
}

namespace {

// Endings English makes verbs and nouns of a word with ("canonicalize", "serialization").
constexpr std::array<std::u16string_view, 10> kEnglishWordSuffixes = {
    u"ize", u"ized", u"izes", u"izing", u"ization", u"ise", u"ised", u"ises", u"ising", u"isation"};

// Prefixes English builds program and option names with ("unhold", "autoclean", "reinstall").
constexpr std::u16string_view kEnglishNamePrefixes[] = {u"auto", u"co", u"dis", u"inter", u"micro", u"mini",
                                                         u"mis", u"multi", u"non", u"over", u"pre", u"re", u"self",
                                                         u"semi", u"sub", u"un", u"under"};

}  // namespace

bool CompositionDetector::IsEnglishWordWithAffix(const Segments& segments, DetectionLevel level,
                                                 std::u16string_view whole) const {
  if (level == DetectionLevel::Manual || whole.size() < 5 || !AllAsciiLetters(whole) || !AllLowerAscii(whole) ||
      !AnyJapanese(segments))
    return false;
  const std::u16string lower(whole);
  // A romaji word that reads whole stays one ("ishin" is no "i" + "shin").
  if (WordUpToN(lower) && (InJapaneseList(lower) || CommonJapanese(lower))) return false;
  if (Learned(lower) == false) return false;
  const std::u16string_view view(lower);
  // A daemon is named by its word and a "d" ("teamd").
  if (view.size() >= 5 && view.back() == u'd' && IsKnownEnglishWord(view.substr(0, view.size() - 1))) return true;
  for (const std::u16string_view prefix : kEnglishNamePrefixes) {
    if (!view.starts_with(prefix) || view.size() < prefix.size() + 4) continue;
    if (IsKnownEnglishWord(view.substr(prefix.size()))) return true;
  }
  for (const std::u16string_view suffix : kEnglishWordSuffixes) {
    if (!view.ends_with(suffix) || view.size() < suffix.size() + 5) continue;
    if (IsKnownEnglishWord(view.substr(0, view.size() - suffix.size()))) return true;
  }
  return false;
}

bool CompositionDetector::IsHyphenatedWordAfterEnglishPrefix(std::u16string_view whole, bool englishSentence,
                                                             DetectionLevel level) const {
  if (level == DetectionLevel::Manual || !englishSentence || !IsJapaneseWord) return false;
  whole = WithoutClosingMarks(whole, u".,:;!?)");
  const size_t hyphen = whole.find(u'-');
  if (hyphen == std::u16string_view::npos || hyphen == 0) return false;
  const std::u16string_view typedPrefix = whole.substr(0, hyphen);
  if (!AllAsciiLetters(typedPrefix) || !AllLowerAscii(typedPrefix.substr(1))) return false;
  const std::u16string prefix = AsciiLower(typedPrefix);
  if (std::find(std::begin(kEnglishNamePrefixes), std::end(kEnglishNamePrefixes), prefix) ==
      std::end(kEnglishNamePrefixes))
    return false;
  for (size_t i = hyphen + 1; i <= whole.size();) {
    const size_t next = std::min(whole.find(u'-', i), whole.size());
    const std::u16string_view typed = whole.substr(i, next - i);
    if (typed.size() < 4 || !AllAsciiLetters(typed) || !AllLowerAscii(typed.substr(1))) return false;
    const std::u16string piece = AsciiLower(typed);
    if (!IsKnownEnglishWord(piece) && !IsSpellWord(piece) && (InJapaneseList(piece) || ReadsAsJapaneseWords(piece)))
      return false;
    i = next + 1;
  }
  return Learned(AsciiLower(whole)) != false;
}

bool CompositionDetector::IsHyphenAfterSyllabicN(std::u16string_view whole, DetectionLevel level) {
  if (level == DetectionLevel::Manual) return false;
  whole = WithoutClosingMarks(whole, u".,:;!?)");
  if (whole.size() < 5 || whole.front() == u'-' || whole.back() == u'-' || whole.find(u"--") != std::u16string_view::npos ||
      !std::all_of(whole.begin(), whole.end(), [](char16_t c) { return IsAsciiLetter(c) || c == u'-'; }))
    return false;
  auto lowerAt = [&](size_t k) { return static_cast<char16_t>(whole[k] | 0x20); };
  for (size_t at = whole.find(u'-'); at != std::u16string_view::npos; at = whole.find(u'-', at + 1))
    if (at >= 2 && lowerAt(at - 1) == u'n' && std::u16string_view(u"aiueo").find(lowerAt(at - 2)) != std::u16string_view::npos)
      return true;
  return false;
}

bool CompositionDetector::IsHyphenatedWordWithAnUnreadTerm(std::u16string_view whole, bool englishSentence,
                                                           DetectionLevel level) const {
  if (level == DetectionLevel::Manual || !englishSentence || whole.find(u'-') == std::u16string_view::npos)
    return false;
  whole = WithoutClosingMarks(whole, u".,:;!?)");
  // An abbreviation's length ("min", "max"); a two-letter piece is a romaji syllable ("mo").
  constexpr size_t kShortPiece = 3;
  bool term = false;
  for (size_t i = 0; i <= whole.size();) {
    const size_t hyphen = std::min(whole.find(u'-', i), whole.size());
    const std::u16string_view typed = whole.substr(i, hyphen - i);
    if (typed.size() < 2 || !AllAsciiLetters(typed) || !AllLowerAscii(typed.substr(1))) return false;
    const std::u16string piece = AsciiLower(typed);
    if (IsTermWithNoJapaneseReading(piece))
      term = true;
    else if (piece.size() != kShortPiece && !IsKnownEnglishWord(piece) && !IsSpellWord(piece))
      return false;
    i = hyphen + 1;
  }
  return term && Learned(AsciiLower(whole)) != false;
}

bool CompositionDetector::IsKanaBeforeEnglishInOneWord(const Segments& segments, std::u16string_view pending,
                                                       DetectionLevel level,
                                                       std::u16string_view whole,
                                                       std::optional<bool> precedingEnglish) const {
  if (level == DetectionLevel::Manual || precedingEnglish != true || whole.size() < 3 || !AllAsciiLetters(whole) ||
      !AllLowerAscii(whole.substr(1)))
    return false;
  // After English, kana with letters left unread at its end ("genl" as げん and "l") is no
  // romaji word still being typed ("watashik" at a line start may be).
  if (segments.size() == 1 && !segments[0].IsEnglish && !segments[0].Kana.empty() &&
      !IsAsciiLetter(segments[0].Kana.front()) &&
      (IsAsciiLetter(segments[0].Kana.back()) || (!pending.empty() && AsciiLower(pending) != u"n")))
    return Learned(AsciiLower(whole)) != false;
  for (size_t k = 0; k + 1 < segments.size(); ++k) {
    if (segments[k].IsEnglish || !segments[k + 1].IsEnglish) continue;
    // Kana between two English words ("GitHubnipush", "pushtocode") joins them as typed.
    const bool joiningParticle = k > 0 && segments[k - 1].IsEnglish &&
                                 IsKnownEnglishWord(segments[k - 1].Raw) && IsKnownEnglishWord(segments[k + 1].Raw);
    if (!joiningParticle) return Learned(AsciiLower(whole)) != false;
  }
  return false;
}

bool CompositionDetector::IsEnglishWordSpelledWithC(std::u16string_view lower) const {
  bool lone = false;
  for (size_t k = 0; k < lower.size(); ++k) {
    if (lower[k] != u'c') continue;
    const std::u16string_view rest = lower.substr(k + 1);
    if (!rest.starts_with(u"h") && !rest.starts_with(u"ch")) lone = true;
  }
  if (!lone || !AllLowerAscii(lower) || InJapaneseList(lower) || Learned(lower) == false) return false;
  return IsKnownEnglishWord(lower) || (lower.size() == 3 && IsSpellWord(lower));
}

bool CompositionDetector::IsOpenedBySmallKana(const Segments& segments, DetectionLevel level,
                                              std::u16string_view whole) {
  // Before a comma or full stop as well ("len,"); three letters with "y" are a small ゃ, ゅ or
  // ょ typed alone ("xyo").
  while (!whole.empty() && std::u16string_view(u".,:;!?)").find(whole.back()) != std::u16string_view::npos)
    whole.remove_suffix(1);
  if (level == DetectionLevel::Manual || whole.size() < 3 || (whole.size() == 3 && whole[1] == u'y') ||
      !AllAsciiLetters(whole) || !AllLowerAscii(whole) || segments.empty() || segments.front().IsEnglish)
    return false;
  return (whole[0] == u'l' || whole[0] == u'x') && std::u16string_view(u"aiueoy").find(whole[1]) != std::u16string_view::npos;
}

bool CompositionDetector::IsCapitalisedWordWithLVowel(const Segments& segments, DetectionLevel level,
                                                      std::u16string_view whole) const {
  if (level == DetectionLevel::Manual || whole.size() < 4 || !IsAsciiUpper(whole[0]) || !AllAsciiLetters(whole) ||
      !AllLowerAscii(whole.substr(1)) || !AnyJapanese(segments))
    return false;
  bool lVowel = false;
  for (size_t i = 1; i + 1 < whole.size() && !lVowel; ++i)
    lVowel = whole[i] == u'l' && std::u16string_view(u"aiueo").find(whole[i + 1]) != std::u16string_view::npos;
  return lVowel && !InJapaneseList(AsciiLower(whole)) && Learned(AsciiLower(whole)) != false;
}

bool CompositionDetector::IsWordCutThroughADoubledConsonant(const Segments& segments, DetectionLevel level,
                                                            std::u16string_view whole) const {
  if (level == DetectionLevel::Manual || whole.size() < 4 || !AllAsciiLetters(whole) ||
      !AllLowerAscii(whole.substr(1)))
    return false;
  for (size_t k = 0; k + 1 < segments.size(); ++k)
    if (!segments[k].IsEnglish && segments[k].Kana.ends_with(u"っ") && segments[k + 1].IsEnglish)
      return !InJapaneseList(AsciiLower(whole)) && Learned(AsciiLower(whole)) != false;
  return false;
}

bool CompositionDetector::IsUnreadEndSpelledWithC(const Segments& segments, DetectionLevel level,
                                                  std::u16string_view whole) const {
  if (level == DetectionLevel::Manual || whole.size() < 4 || !AllAsciiLetters(whole) ||
      !AllLowerAscii(whole.substr(1)) || AnyEnglish(segments))
    return false;
  const std::u16string lower = AsciiLower(whole);
  bool lone = false;
  for (size_t k = 0; k < lower.size(); ++k)
    if (lower[k] == u'c' && (k + 1 == lower.size() || lower[k + 1] != u'h') &&
        (k + 2 >= lower.size() || lower[k + 1] != u'c' || lower[k + 2] != u'h'))
      lone = true;
  if (!lone || InJapaneseList(lower) || Learned(lower) == false) return false;
  return !WordUpToN(lower);
}

bool CompositionDetector::LeavesLettersUnreadBesideKana(const Segments& segments, std::u16string_view pending,
                                                        DetectionLevel level, std::u16string_view whole) const {
  if (level == DetectionLevel::Manual || whole.size() < 3 || !AllAsciiLetters(whole) ||
      !AllLowerAscii(whole.substr(1)) || segments.empty())
    return false;
  const auto letters = [](std::u16string_view shown) {
    return static_cast<int>(std::count_if(shown.begin(), shown.end(), IsAsciiLetter));
  };
  bool kana = false;
  int unread = 0;
  for (const CompositionSegment& s : segments) {
    if (!s.IsEnglish) {
      kana = kana || std::any_of(s.Kana.begin(), s.Kana.end(), [](char16_t c) { return c >= 0x80; });
      unread += letters(s.Kana);
      continue;
    }
    // Two letters are no word beside kana: "rg" of "org" is no name.
    const std::u16string lower = AsciiLower(s.Raw);
    if (lower.size() < 3 || (!IsKnownEnglishWord(lower) && !IsListedEnglishWord(lower)))
      unread += letters(Romaji().ConvertLenient(lower, true));
  }
  // Most finished words read through: nothing more to look at.
  const bool begun = !pending.empty() && !segments.back().IsEnglish;
  if (!kana || (unread == 0 && !begun)) return false;
  const std::u16string lower = AsciiLower(whole);
  const RomajiAnalysisPtr reading = Word(lower);
  // A syllable begun at the end ("nots" as の and ts of tsu) is one key still being typed.
  if (begun) unread += reading->IsValid ? 1 : letters(Romaji().ConvertLenient(AsciiLower(pending), true));
  if (unread < 2 || InJapaneseList(lower) || Learned(lower) == false) return false;
  // A Japanese word before the stray keys ("sorewk" as それ and wk) is romaji mistyped or still
  // being typed, and keeps its kana for the romaji fix.
  const std::u16string_view read = std::u16string_view(lower).substr(0, reading->ReadLength());
  return read.size() < 2 || (!InJapaneseList(read) && !CommonJapanese(read));
}

bool CompositionDetector::EndsInALetterOpeningNoWholeSyllable(const Segments& segments, DetectionLevel level,
                                                              std::u16string_view whole) const {
  if (!WholeWordReadAsKana(segments, level, whole, 3)) return false;
  const char16_t last = AsciiLower(whole.substr(whole.size() - 1)).front();
  if (last != u'l' && last != u'q' && last != u'x') return false;
  const std::u16string lower = AsciiLower(whole);
  const auto read = Word(std::u16string_view(lower).substr(0, lower.size() - 1));
  return read->IsValid && read->Partial.empty() && !InJapaneseList(lower) && Learned(lower) != false;
}

bool CompositionDetector::IsKanaBesideUnwordedLetters(const Segments& segments, DetectionLevel level,
                                                      std::u16string_view whole) const {
  if (level == DetectionLevel::Manual || !IsJapaneseWord || whole.size() < 5 || segments.size() < 2 ||
      !AllAsciiLetters(whole) || !AllLowerAscii(whole.substr(1)) || !AnyEnglish(segments) || !AnyJapanese(segments))
    return false;
  for (size_t k = 0; k < segments.size(); ++k) {
    const std::u16string lower = AsciiLower(segments[k].Raw);
    if (segments[k].IsEnglish) {
      // A known word beside kana is a term with Japanese glued to it ("Linuxnitsuite").
      if (lower.size() < 2 || IsListedEnglishWord(lower) || IsKnownEnglishWord(lower)) return false;
    } else if (k > 0 && IsJapaneseAfterATerm(lower)) {
      return false;
    }
  }
  const std::u16string lower = AsciiLower(whole);
  return !WordUpToN(lower) && !InJapaneseList(lower) && Learned(lower) != false;
}

bool CompositionDetector::IsEnglishWordBeforeKanaThatIsNoWord(const Segments& segments, DetectionLevel level,
                                                              std::u16string_view whole) const {
  if (level == DetectionLevel::Manual || !IsJapaneseWord || segments.size() != 2 || !segments[0].IsEnglish ||
      segments[1].IsEnglish || !AllAsciiLetters(whole) || !AllLowerAscii(whole))
    return false;
  const std::u16string head = AsciiLower(segments[0].Raw), tail = AsciiLower(segments[1].Raw);
  if (head.size() < 3 || tail.size() < 3 || !IsKnownEnglishWord(head) || IsJapaneseAfterATerm(tail)) return false;
  // Japanese glued after a term is a word of its own ("pythondame"), or one before its particle
  // ("dockeryouno", "linuxkorewomiru").
  const auto japanese = [&](std::u16string_view w) {
    return InJapaneseList(w) || CommonJapanese(w) || IsJapaneseWord(w);
  };
  if (japanese(tail)) return false;
  for (size_t i = 1; i < tail.size(); ++i)
    if (japanese(std::u16string_view(tail).substr(0, i)) &&
        DictionaryDetector::StartsWithParticle(std::u16string_view(tail).substr(i)))
      return false;
  return Learned(AsciiLower(whole)) != false && !InJapaneseList(AsciiLower(whole));
}

bool CompositionDetector::IsJapaneseAfterATerm(std::u16string_view lowerTail) const {
  if (IsSuruTail(lowerTail)) return true;
  return std::any_of(Particles().begin(), Particles().end(), [&](const std::u16string& p) {
    if (!lowerTail.starts_with(p)) return false;
    const std::u16string_view rest = lowerTail.substr(p.size());
    return rest.empty() || IsJapaneseWord(rest) || IsSuruTail(rest) || CommonJapanese(rest) ||
           JoinsWordAndParticle(rest) || DictionaryDetector::StartsWithParticle(rest).has_value();
  });
}

bool CompositionDetector::IsTermWithNoJapaneseReading(std::u16string_view lower) const {
  return IsJapaneseWord && lower.size() >= 4 && IsListedEnglishWord(lower) && !InJapaneseList(lower) &&
         !IsJapaneseWord(lower) && Learned(lower) != false;
}

int CompositionDetector::DetectorEnd(const Context& c, int i, std::optional<bool> preceded, const Segments& segments,
                                     int japaneseStart, const std::optional<std::u16string>& previous,
                                     bool scored) const {
  const Units& units = *c.units;
  const bool automatic = c.level != DetectionLevel::Manual;
  auto found = [&](int e) { return e > i; };
  int e = -1;
  if (automatic && i > 0 && units[i - 1].Raw == u"." && preceded == true) e = DotSuffixEnd(units, i, c.pending, c.final);
  if (found(e)) return e;
  if (automatic && i == 0 && units[0].Raw == u".") {
    int d = DotSuffixEnd(units, 1, c.pending, c.final);
    if (d > 1) return d;
  }
  if (automatic && found(e = PhraseEnd(units, i, c.pending, previous))) return e;
  if (automatic) {
    const bool afterEnglishWord = preceded == true || (i >= 2 && units[i - 1].Raw == u" " && !segments.empty() &&
                                                       segments.back().IsEnglish && japaneseStart == i - 1);
    if (found(e = CommandEnd(units, i, c.pending, afterEnglishWord))) return e;
  }
  // A comma that opens the composition after English outside an English sentence was typed
  // after a space ("ID ,"): English puts none there, so it is the Japanese comma.
  const bool spacedComma = i == 0 && units[0].Raw == u"," && !c.englishSentence;
  if (IsAsciiSymbol(units[i]) && preceded == true && !spacedComma) {
    bool allEnglish = true;
    for (const auto& s : segments)
      if (!s.IsEnglish && AnyAsciiLetter(s.Raw)) allEnglish = false;
    if (allEnglish && KeepsPunctuationAfterEnglish(units, i, c.pending, c.precedingEnglish)) return i + 1;
  }
  if (found(e = UserNameEnd(units, i, c.pending))) return e;
  if (!automatic) return -1;
  if (found(e = CapitalizedWordEnd(units, i, c.pending, c.final))) return e;
  if (found(e = HyphenatedWordEnd(units, i, c.pending))) return e;
  if (found(e = NumeronymEnd(units, i, c.pending))) return e;
  const bool askSuffix = !scored || (i > 0 && units[i - 1].Raw.size() == 1 && IsAsciiDigit(units[i - 1].Raw[0]));
  if (askSuffix && found(e = AlphanumericSuffixEnd(units, i, c.pending, segments, japaneseStart))) return e;
  if (found(e = EnglishBeforeParticleAndEnglishTail(units, i, c.pending))) return e;
  return -1;
}

void CompositionDetector::BeginSpanMemo() {
  spanMemoOn_ = Incremental && (!Memory || MemoryVersion);
  if (!spanMemoOn_) return;
  const IWordChecker* checker = SpellChecker && SpellChecker->IsAvailable() ? SpellChecker.get() : nullptr;
  const MemoValidity now{checker, checker ? checker->AnswerGeneration() : 0, static_cast<bool>(Memory),
                         MemoryVersion ? MemoryVersion() : -1};
  if (!(now == spanMemoValidity_)) {
    spanMemo_.clear();
    commonJapaneseMemo_.clear();
    summaries_.clear();
    keptSteps_.clear();
    keptSpanDecisions_.clear();
    prefixTests_ = PrefixTests{};
    spanMemoValidity_ = now;
  }
  // A long composition asks some ten thousand distinct spans; the limit only keeps a session
  // that never changes checker or memory from growing without end (the kept answers by unit
  // do not need the decisions kept by letters).
  constexpr size_t kLimit = 1 << 15;
  if (spanMemo_.size() + commonJapaneseMemo_.size() > kLimit) {
    spanMemo_.clear();
    commonJapaneseMemo_.clear();
  }
}

template <typename Test>
bool CompositionDetector::PrefixTest(std::vector<int8_t>& cache, size_t i, size_t stableUpTo, const Test& test) const {
  // Only a prefix of the prepared units' letters can be kept: the pending letters change.
  if (!spanMemoOn_ || i > stableUpTo) return test();
  if (cache.size() <= i) cache.resize(i + 1, -1);
  if (cache[i] < 0) cache[i] = test() ? 1 : 0;
  return cache[i] == 1;
}

bool CompositionDetector::KnownPrefix(std::u16string_view whole, size_t i) const {
  return PrefixTest(prefixTests_.KnownWord, i, preparedRaw_.size(),
                    [&] { return IsKnownEnglishWord(whole.substr(0, i)); });
}

bool CompositionDetector::WordUpToNPrefix(std::u16string_view whole, size_t i) const {
  return PrefixTest(prefixTests_.WordUpToN, i, preparedRaw_.size(),
                    [&] { return WordUpToN(AsciiLower(whole.substr(0, i))); });
}

bool CompositionDetector::WordTestAt(std::vector<std::vector<int8_t>>& table, size_t offset, size_t m,
                                     std::u16string_view pending,
                                     bool (CompositionDetector::*test)(std::u16string_view) const) const {
  auto ask = [&] {
    const std::u16string_view raw = preparedRaw_;
    if (offset + m <= raw.size()) return (this->*test)(raw.substr(offset, m));
    std::u16string text(raw.substr(std::min(offset, raw.size())));
    text.append(pending.substr(0, offset + m - raw.size()));
    return (this->*test)(text);
  };
  // Letters that reach into the pending ones change with the next key.
  if (!spanMemoOn_ || offset + m > preparedRaw_.size()) return ask();
  if (table.size() <= offset) table.resize(offset + 1);
  return PrefixTest(table[offset], m, m, ask);
}

bool CompositionDetector::KnownWordAt(size_t offset, size_t m, std::u16string_view pending) const {
  return WordTestAt(prefixTests_.KnownFrom, offset, m, pending, &CompositionDetector::IsKnownEnglishWord);
}

bool CompositionDetector::KnownWordLonger(size_t offset, size_t shortest, size_t longest,
                                          std::u16string_view pending) const {
  // The kept answers are read where they stand; only the lengths not yet asked, or reaching
  // into the pending letters, go through the test.
  for (size_t m = shortest + 1; m <= longest; ++m) {
    const auto& from = prefixTests_.KnownFrom;
    if (spanMemoOn_ && offset + m <= preparedRaw_.size() && offset < from.size() && m < from[offset].size() &&
        from[offset][m] >= 0) {
      if (from[offset][m] == 1) return true;
      continue;
    }
    if (KnownWordAt(offset, m, pending)) return true;
  }
  return false;
}

bool CompositionDetector::LongWordAt(size_t offset, size_t m, std::u16string_view pending) const {
  return WordTestAt(prefixTests_.LongFrom, offset, m, pending, &CompositionDetector::IsLongEnglishWord);
}

void CompositionDetector::KeepStableSummaries(size_t stableUnits, size_t previousUnits) {
  const size_t stableLetters = static_cast<size_t>(preparedRawOffsets_[stableUnits]);
  for (auto* cache : {&prefixTests_.KnownWord, &prefixTests_.WordUpToN})
    if (cache->size() > stableLetters + 1) cache->resize(stableLetters + 1);
  if (prefixTests_.UnknownHead.size() > stableUnits + 1) prefixTests_.UnknownHead.resize(stableUnits + 1);
  KeepStableParticleLeads(stableLetters);
  // Everything kept read only units of the previous text: when all of those stay, nothing
  // kept by start needs to be walked (a key that only adds letters costs no pass over them).
  if (stableUnits >= previousUnits) return;
  for (auto* from : {&prefixTests_.KnownFrom, &prefixTests_.LongFrom}) {
    if (from->size() > stableLetters) from->resize(stableLetters);
    for (size_t o = 0; o < from->size(); ++o)
      if ((*from)[o].size() > stableLetters - o + 1) (*from)[o].resize(stableLetters - o + 1);
  }
  if (summaries_.size() > stableUnits) summaries_.resize(stableUnits);
  for (auto& s : summaries_)
    for (auto& top : s.Top)
      if (top >= static_cast<int32_t>(stableUnits)) top = -1;
  // A kept span decision read the units up to and including its end.
  if (keptSpanDecisions_.size() > stableUnits) keptSpanDecisions_.resize(stableUnits);
  for (size_t i = 0; i < keptSpanDecisions_.size(); ++i)
    if (keptSpanDecisions_[i].size() > stableUnits - i) keptSpanDecisions_[i].resize(stableUnits - i);
  if (keptSteps_.size() > stableUnits) keptSteps_.resize(stableUnits);
  for (auto& slots : keptSteps_)
    for (auto& step : slots) {
      if (step.Horizon > static_cast<int32_t>(stableUnits)) step.Horizon = -1;
      if (step.RulesHorizon > static_cast<int32_t>(stableUnits)) step.RulesHorizon = -1;
    }
}

void CompositionDetector::KeepStableParticleLeads(size_t stableLetters) {
  // A kept answer read the particle's letters from its unit on; the units are the prepared
  // ones, whose offsets up to the stable letters are as when it was kept.
  auto& leads = prefixTests_.ParticleLead;
  size_t keep = std::min(leads.size(), preparedRawOffsets_.size());
  while (keep > 0 && static_cast<size_t>(preparedRawOffsets_[keep - 1]) + LongestParticle() > stableLetters) --keep;
  leads.resize(keep);
}

int CompositionDetector::StableSpanEnd(const Context& c, int i, int top, std::optional<bool> preceded, int before) {
  // The largest accepted end in [low, top], or -1.
  auto search = [&](int low) {
    for (int j = top; j >= low; --j)
      if (GenericSpanAccepted(c, i, j, preceded, before)) return j;
    return -1;
  };
  // At unit 0 the symbol-suffix test reads the whole rest.
  if (!spanMemoOn_ || c.kanaInput || i == 0 || top < i + 1) return search(i + 1);
  if (summaryLevel_ != c.level) {
    summaries_.clear();
    summaryLevel_ = c.level;
  }
  if (summaries_.size() < static_cast<size_t>(c.n())) summaries_.resize(static_cast<size_t>(c.n()));
  StableSummary& s = summaries_[static_cast<size_t>(i)];
  const auto slot =
      static_cast<size_t>(((c.final ? 3 : 0) + (!preceded ? 0 : (*preceded ? 1 : 2))) * 4 + std::clamp(before + 1, 0, 3));
  int32_t& known = s.Top[slot];
  int32_t& end = s.End[slot];
  if (known < 0 || known > top) {
    end = search(i + 1);
  } else if (known < top) {
    // The composition grew: only the ends past the last one asked are new.
    if (const int longer = search(known + 1); longer > 0) end = longer;
  }
  known = top;
  return end;
}

bool CompositionDetector::CommonJapanese(std::u16string_view lower) const {
  if (!IsCommonJapanese) return false;
  if (!spanMemoOn_) return IsCommonJapanese(lower);
  // The test reads a word list per call; the same heads come back at every key.
  if (const bool* kept = commonJapaneseMemo_.Find(lower)) return *kept;
  const bool common = IsCommonJapanese(lower);
  commonJapaneseMemo_.Emplace(lower, common);
  return common;
}

bool CompositionDetector::LongerThanAnyWord(const Context& c, int i, int j) const {
  const bool atEnd = j == c.n();
  const size_t length = static_cast<size_t>(preparedRawOffsets_[j] - preparedRawOffsets_[i]) +
                        (atEnd ? c.pending.size() : 0);
  if (length <= WordLimit()) return false;
  // A capitalised run that reaches the end is English at any length; its own rules decide.
  const std::u16string_view raw = RawView(i, j);
  const char16_t first = !raw.empty() ? raw.front() : (atEnd && !c.pending.empty() ? c.pending.front() : u'\0');
  return !(atEnd && IsAsciiUpper(first));
}

size_t CompositionDetector::WordLimit() const {
  return std::max({LongestWord, english_->Words().Longest(), proper_->Longest()});
}

int CompositionDetector::LastWordSizedEnd(int i) const {
  // The offsets grow with the unit index: the last end whose span still fits a word.
  const auto begin = preparedRawOffsets_.begin() + i;
  const auto past = std::upper_bound(begin, preparedRawOffsets_.end(),
                                     preparedRawOffsets_[i] + static_cast<int32_t>(WordLimit()));
  return static_cast<int>(past - preparedRawOffsets_.begin()) - 1;
}

bool CompositionDetector::GenericSpanAccepted(const Context& c, int i, int j, std::optional<bool> preceded,
                                              int before) const {
  const Units& units = *c.units;
  const int n = c.n();
  if (LongerThanAnyWord(c, i, j)) return false;
  const bool atEnd = j == n;
  const bool symbolSuffix = i == 0 && j < n && c.pending.empty() && preparedSymbolSuffix_[j];
  const std::optional<bool> following = (atEnd || symbolSuffix) ? c.followingEnglish : std::optional<bool>(false);
  if (c.kanaInput)
    return IsEnglishSpanKana(RawView(i, j), KanaView(i, j), atEnd, before, following, c.level, c.final,
                             KanaView(j, std::min(j + 2, n)));
  const bool unreadable = HasUnreadable(units, i, j) || EndsWithLoneSokuon(units, j);
  if (!spanMemoOn_) return DecideGenericSpan(c, i, j, preceded, before, following, symbolSuffix, unreadable);
  int8_t* kept = symbolSuffix ? nullptr : KeptSpanDecision(c, i, j, preceded, before);
  if (kept && *kept >= 0) return *kept == 1;
  // Most spans are refused on their letters alone, which no pending letter changes: those
  // need no key built and looked up, even at the end of the composition.
  if (!atEnd && !MayBeEnglishSpan(c, i, j)) {
    if (kept) *kept = 0;
    return false;
  }
  // Everything the decision reads: the span's letters, the next unit and the pending letters
  // where they take part, the kana where the suru test reads it, and the context flags.
  std::u16string& key = spanMemoKey_;
  key.assign(RawView(i, j));
  key += u'\x01';
  if (atEnd) key += c.pending;
  key += u'\x01';
  if (j < n) {
    key += units[j].Raw;
    key += u'\x03';
    if (j + 1 == n) key += c.pending;
  } else {
    key += u'\x02';
  }
  key += u'\x01';
  key += static_cast<char16_t>(u'0' + before + 4);
  key += !following ? u'-' : (*following ? u'E' : u'J');
  key += static_cast<char16_t>(u'@' + (atEnd ? 1 : 0) + (i == 0 ? 2 : 0) + (c.final ? 4 : 0) + (unreadable ? 8 : 0) +
                               (symbolSuffix ? 16 : 0) + (preceded == true ? 32 : 0));
  key += static_cast<char16_t>(u'0' + static_cast<int>(c.level));
  if (preceded == true) {
    key += u'\x01';
    key += KanaView(i, j);
  }
  bool accepted;
  if (const bool* known = spanMemo_.Find(key)) {
    accepted = *known;
  } else {
    accepted = DecideGenericSpan(c, i, j, preceded, before, following, symbolSuffix, unreadable);
    spanMemo_.Emplace(key, accepted);
  }
  if (kept) *kept = accepted ? 1 : 0;
  return accepted;
}

int8_t* CompositionDetector::KeptSpanDecision(const Context& c, int i, int j, std::optional<bool> preceded,
                                              int before) const {
  // The last unit's neighbour is the pending letters, which change with every key; the caller
  // asks nothing here for a span from unit 0 that the symbols after it extend (that reads the
  // rest of the input and the following text).
  if (i < 0 || j <= i || j + 1 >= c.n() || before < -1 || before > 2) return nullptr;
  const auto slot =
      static_cast<size_t>(((c.final ? 3 : 0) + (!preceded ? 0 : (*preceded ? 1 : 2))) * 4 + (before + 1));
  return &KeptSpanSlots(c, i, j)[slot];
}

CompositionDetector::SpanDecisionSlots& CompositionDetector::KeptSpanSlots(const Context& c, int i, int j) const {
  if (keptSpanLevel_ != c.level) {
    keptSpanDecisions_.clear();
    keptSpanLevel_ = c.level;
  }
  const auto start = static_cast<size_t>(i);
  const auto length = static_cast<size_t>(j - i);
  if (keptSpanDecisions_.size() <= start) keptSpanDecisions_.resize(static_cast<size_t>(c.n()));
  auto& byLength = keptSpanDecisions_[start];
  if (byLength.size() <= length) {
    SpanDecisionSlots unknown;
    unknown.fill(-1);
    byLength.resize(length + 1, unknown);
  }
  return byLength[length];
}

bool CompositionDetector::MayBeEnglishSpan(const Context& c, int i, int j) const {
  // The refusal reads the span's units and the first letter of the next unit's own letters.
  // A host's checker is asked here once per span kept: the full decision refuses a span of
  // small letters that neither the lists nor the checker know, however the composition goes on.
  const Units& units = *c.units;
  auto ask = [&] { return CanBeEnglishSpan(i, j, std::u16string_view(), false, units[j].Raw, true); };
  if (i < 0 || j <= i || j >= c.n() || units[j].Raw.empty()) return ask();
  int8_t& kept = KeptSpanSlots(c, i, j)[kShapeSlot];
  if (kept < 0) kept = ask() ? 1 : 0;
  return kept == 1;
}

bool CompositionDetector::DecideGenericSpan(const Context& c, int i, int j, std::optional<bool> preceded, int before,
                                            std::optional<bool> following, bool symbolSuffix,
                                            bool unreadable) const {
  const Units& units = *c.units;
  const int n = c.n();
  const bool atEnd = j == n;
  std::optional<std::u16string_view> nextUnit;
  if (j < n) nextUnit = units[j].Raw;
  if (!CanBeEnglishSpan(i, j, atEnd ? c.pending : std::u16string_view(), atEnd && !c.final, nextUnit)) return false;
  if (preceded == true && IsSuruForm(KanaView(i, j))) return false;
  std::u16string span(RawView(i, j));
  if (atEnd) span.append(c.pending);
  std::u16string next;
  if (j < n) {
    next = units[j].Raw;
    if (j + 1 == n) next.append(c.pending);
  }
  return IsEnglishSpan(span, atEnd, before, following, i == 0, c.level, c.final, unreadable,
                       j < n ? std::optional<std::u16string_view>(next) : std::nullopt, symbolSuffix);
}

Segments CompositionDetector::Tail(const Context& c, Segments segments, int japaneseStart, int before) const {
  const Units& units = *c.units;
  const int n = c.n();
  if (n == 0 && !c.kanaInput && c.pending.size() == 1 && IsAsciiLower(c.pending[0]) &&
      IsEnglishSpan(c.pending, true, before, c.followingEnglish, true, c.level, c.final, false, std::nullopt, false))
    return {English(std::u16string(c.pending))};
  if (!c.pending.empty() && IsAsciiUpper(c.pending[0])) {
    if (japaneseStart < n) segments.push_back(Japanese(units, japaneseStart, n, u""));
    segments.push_back(English(std::u16string(c.pending)));
    return segments;
  }
  if (japaneseStart >= n && c.pending.empty() && !segments.empty()) return segments;
  segments.push_back(Japanese(units, japaneseStart, n, c.pending));
  return segments;
}

CompositionDetector::Context CompositionDetector::BeginSpans(const Units& units, std::u16string_view pending,
                                                             std::optional<bool> precedingEnglish,
                                                             std::optional<bool> followingEnglish, DetectionLevel level,
                                                             bool englishSentence, bool kanaInput, bool final,
                                                             std::optional<std::u16string> precedingWord) {
  // The per-unit caches belong to one text; a new text prepares them again.
  if (preparedUnits_ != &units || preparedRawOffsets_.size() != units.size() + 1) Prepare(units);
  BeginSpanMemo();
  Context c;
  c.units = &units;
  c.pending = pending;
  c.precedingEnglish = precedingEnglish;
  c.followingEnglish = followingEnglish;
  c.level = level;
  c.englishSentence = englishSentence;
  c.kanaInput = kanaInput;
  c.final = final;
  c.precedingWord = std::move(precedingWord);
  return c;
}

Segments CompositionDetector::FindSpans(const Units& units, std::u16string_view pending,
                                        std::optional<bool> precedingEnglish, std::optional<bool> followingEnglish,
                                        DetectionLevel level, bool englishSentence, bool kanaInput, bool final,
                                        std::optional<std::u16string> precedingWord) {
  const Context c = BeginSpans(units, pending, precedingEnglish, followingEnglish, level, englishSentence, kanaInput,
                               final, precedingWord);
  const int n = c.n();
  Segments segments;
  int japaneseStart = 0;
  auto preceded = [&](int p) -> std::optional<bool> {
    if (p == 0) return precedingEnglish;
    return !segments.empty() && segments.back().IsEnglish && japaneseStart == p;
  };
  auto beforeScore = [&](int p) { return p == 0 && englishSentence ? 2 : Score(preceded(p)); };

  int i = 0;
  while (i < n) {
    const std::optional<bool> pre = preceded(i);
    const int before = beforeScore(i);
    int end = -1;
    // A step inside a run of letters that read only units no key has changed since is taken
    // as it was: the walk costs the same per unit however long the composition is.
    KeptStep* kept = KeptStepSlot(c, i, pre == true);
    const bool whole = kept != nullptr && WordBeforeLastUnit(c, i);
    if (whole && kept->Horizon >= 0) {
      end = kept->End;
    } else {
      if (!kanaInput && !(kept && kept->RulesHorizon >= 0)) {
        std::optional<std::u16string> previous =
            i == 0 ? precedingWord : PreviousWord(units, i, segments, japaneseStart);
        end = DetectorEnd(c, i, pre, segments, japaneseStart, previous, false);
        if (kept && end < 0) KeepRulesRefusal(c, i, *kept);
      }
      // Whether the step's decision stays valid while the units it read stay the same.
      bool keepable = whole && end < 0;
      if (end < 0) {
        // Longest first; spans longer than any word are refused unread. The ends that read
        // the last unit or the pending letters are asked afresh, the others kept by unit.
        if (GenericSpanAccepted(c, i, n, pre, before)) end = n;
        int top = std::min(n - 1, LastWordSizedEnd(i));
        if (end < 0 && top == n - 1 && top >= i + 1 && GenericSpanAccepted(c, i, top, pre, before)) end = top;
        if (top == n - 1) --top;
        if (end < 0) end = StableSpanEnd(c, i, top, pre, before);
      }
      int horizon = keepable ? GenericStepHorizon(c, i, end) : -1;
      if (end > i && end < n && !kanaInput && !IsAsciiSymbol(units[i])) {
        // A later start that begins a longer English word crossing the end wins.
        const size_t L = RawView(i, end).size();
        // No word is longer than the longest word: the ends past it are not read, and the
        // words are looked up by where they start, which the next key asks again.
        for (int k = i + 1; k <= end - 1 && end >= 0; ++k)
          for (int e2 = n; e2 >= end + 1; e2 = e2 == n ? std::min(n - 1, LastWordSizedEnd(k)) : e2 - 1) {
            const size_t size = static_cast<size_t>(preparedRawOffsets_[e2] - preparedRawOffsets_[k]) +
                                (e2 == n ? pending.size() : 0);
            if (size < L || size > WordLimit()) continue;
            if (LongWordAt(static_cast<size_t>(preparedRawOffsets_[k]), size, pending)) {
              end = -1;
              break;
            }
          }
        if (end >= 0) {
          // A leading particle stays Japanese before a known English word.
          std::u16string lowerSpan = AsciiLower(RawView(i, end));
          if (auto p = DictionaryDetector::StartsWithParticle(lowerSpan); p && lowerSpan.size() > p->size()) {
            size_t sum = 0;
            int u = i;
            while (u < end && sum < p->size()) sum += units[u++].Raw.size();
            if (sum == p->size()) {
              // Reads the rest of the input: asked afresh at every key.
              horizon = -1;
              std::u16string rest(RawView(u, n));
              rest.append(pending);
              if (rest.size() >= 3 && IsKnownEnglishWord(rest)) end = -1;
            }
          }
        }
      }
      // The whole step holds while both what the rules and what the search read stay.
      if (horizon >= 0 && kept->RulesHorizon >= 0) {
        kept->Horizon = std::max(horizon, kept->RulesHorizon);
        kept->End = end;
      }
    }
    if (end <= i) {
      ++i;
      continue;
    }
    if (i > japaneseStart) segments.push_back(Japanese(units, japaneseStart, i, u""));
    std::u16string raw(RawView(i, end));
    if (end == n) raw.append(pending);
    segments.push_back(English(std::move(raw)));
    japaneseStart = i = end;
    if (end == n) return segments;
  }
  return Tail(c, std::move(segments), japaneseStart, englishSentence ? 2 : Score(precedingEnglish));
}

size_t CompositionDetector::LongestParticle() {
  static const size_t longest = [] {
    size_t m = 0;
    for (const auto& p : Particles()) m = std::max(m, p.size());
    return m;
  }();
  return longest;
}

bool CompositionDetector::WordBeforeLastUnit(const Context& c, int i) const {
  // Only a step whose word-sized window ends before the last unit can be kept whole; in a
  // composition shorter than a word none is.
  return preparedRawOffsets_[i] + static_cast<int32_t>(WordLimit()) < preparedRawOffsets_[c.n() - 1];
}

bool CompositionDetector::KeepableStart(const Context& c, int i) const {
  const Units& units = *c.units;
  const int n = c.n();
  if (!spanMemoOn_ || c.kanaInput || c.level == DetectionLevel::Manual || i < 1 || i + 2 > n) return false;
  // After a letter, no rule that starts at a word, a space, a symbol, a dot or a digit applies.
  if (!IsLetterUnit(units, i - 1) || !IsLowerAsciiWord(units[i].Raw)) return false;
  // A lower-case start is a camel-case word only before a capital.
  if (units[i].Raw.size() < 2 && IsLetterUnit(units, i + 1) && IsAsciiUpper(units[i + 1].Raw[0])) return false;
  // The hyphenated-word and numeronym rules read to the end of the letter run, which the
  // next key may move: what they need to find nothing is asked afresh.
  const int e = preparedLetterRunEnd_[static_cast<size_t>(i)];
  const bool hyphenAfter = e < n && units[e].Raw == u"-";
  if (hyphenAfter && units[i - 1].Kana != units[i - 1].Raw) return false;
  const bool digitAfter = e < n && units[e].Raw.size() == 1 && IsAsciiDigit(units[e].Raw[0]);
  if (digitAfter && preparedRawOffsets_[e] - preparedRawOffsets_[i] <= 2) return false;
  return true;
}

CompositionDetector::KeptStep* CompositionDetector::KeptStepSlot(const Context& c, int i, bool preceded) {
  if (!KeepableStart(c, i)) return nullptr;
  if (keptStepLevel_ != c.level) {
    keptSteps_.clear();
    keptStepLevel_ = c.level;
  }
  if (keptSteps_.size() < static_cast<size_t>(c.n())) keptSteps_.resize(static_cast<size_t>(c.n()));
  return &keptSteps_[static_cast<size_t>(i)][(c.final ? 2 : 0) + (preceded ? 1 : 0)];
}

void CompositionDetector::KeepRulesRefusal(const Context& c, int i, KeptStep& kept) const {
  // From a keepable start the rules read the unit before, the next one and what the
  // English-particle-English rule reads; the others find nothing there, whatever follows.
  if (const int tail = EnglishTailRuleHorizon(c, i); tail >= 0 && tail <= c.n())
    kept.RulesHorizon = std::max(i + 2, tail);
}

int CompositionDetector::EnglishTailRuleHorizon(const Context& c, int i) const {
  const Units& units = *c.units;
  const int n = c.n();
  // A unit covered by a Japanese reading starts no English there; the test reads 8 units back
  // and 9 on.
  if (CoveredByJapaneseWord(units, i)) return i + 9 <= n ? i + 9 : -1;
  // The rule grows a head from unit i while it begins an English word; it reads on past the
  // head only where a listed word is followed by a particle.
  const size_t longestParticle = LongestParticle();
  const std::u16string_view raw = preparedRaw_;
  int horizon = i + 1;
  std::u16string head;
  for (int k = i + 1; k < n; ++k) {
    head.append(AsciiLower(RawView(k - 1, k)));
    const size_t L = head.size();
    if (L >= 2 && !english_->Words().HasPrefix(head) && !proper_->HasPrefix(head)) return std::max(horizon, k);
    if (L >= 3 && IsListedEnglishWord(head) && !JapanesePrefix(head) && !CommonJapanese(head)) {
      const auto at = static_cast<size_t>(preparedRawOffsets_[k]);
      if (at + longestParticle > raw.size()) return -1;
      const std::u16string next = AsciiLower(raw.substr(at, longestParticle));
      for (const auto& p : Particles())
        if (std::u16string_view(next).starts_with(p)) return -1;
      // The letters read for the particle end inside the unit found here.
      const auto past = std::lower_bound(preparedRawOffsets_.begin(), preparedRawOffsets_.end(),
                                         static_cast<int32_t>(at + longestParticle));
      horizon = std::max(horizon, static_cast<int>(past - preparedRawOffsets_.begin()));
    }
  }
  return -1;
}

int CompositionDetector::GenericStepHorizon(const Context& c, int i, int end) const {
  const int n = c.n();
  // The longest span from unit i is refused unread while a unit past the word-sized ones is
  // there; the search reads the units up to that one.
  int horizon = LastWordSizedEnd(i) + 2;
  if (end > i && end < n) {
    // A longer word crossing the end is looked up from every unit inside the span.
    horizon = std::max(horizon, LastWordSizedEnd(end - 1) + 2);
  }
  return horizon <= n ? horizon : -1;
}

Segments CompositionDetector::MergeJapanese(const Segments& segments) {
  Segments out;
  for (const auto& s : segments) {
    if (!s.IsEnglish && !out.empty() && !out.back().IsEnglish) {
      out.back().Kana += s.Kana;
      out.back().Raw += s.Raw;
      out.back().IsProtected = false;
    } else {
      out.push_back(s);
    }
  }
  return out;
}

ScoredPath CompositionDetector::Extend(const ScoredPath& path, int start, int end, const Units& units,
                                       std::u16string_view pending, bool split) {
  const ScoredWeights& w = Weights();
  const int n = static_cast<int>(units.size());
  std::u16string text = Raw(units, start, end);
  if (split)
    text.push_back(units[end].Raw[0]);
  else if (end == n)
    text.append(pending);
  bool adjacent = false;
  if (path.English && !path.English->empty()) {
    const ScoredSpan& last = path.English->back();
    adjacent = !last.Split && last.End == start && path.JapaneseStart == start && start > 0 &&
               !units[start - 1].Raw.empty() && IsAsciiLetter(units[start - 1].Raw.back()) && !text.empty() &&
               IsAsciiLetter(text[0]);
  }
  const double L = static_cast<double>(text.size());
  double score;
  const std::u16string lower = AsciiLower(text);
  if (!AllAsciiLetters(text) || IsKnownEnglishWord(lower) || IsListedEnglishWord(lower) ||
      (IsJoinedEnglishPhrase && IsJoinedEnglishPhrase(lower)))
    score = w.EnglishCharScore * std::pow(L, w.LengthExponent);
  else
    score = L * w.UnknownCharScore;
  auto spans = std::make_shared<std::vector<ScoredSpan>>();
  if (path.English) *spans = *path.English;
  spans->push_back({start, end, split});
  return ScoredPath{path.Score + score - (adjacent ? w.AdjacentPenalty : w.SwitchPenalty), std::move(spans),
                    split ? end + 1 : end};
}

Segments CompositionDetector::ToSegments(const Units& units, const ScoredPath& path) {
  Segments out;
  int cursor = 0;
  if (!path.English) return out;
  for (const auto& s : *path.English) {
    if (s.Start > cursor) out.push_back(Japanese(units, cursor, s.Start, u""));
    if (s.Split) {
      std::u16string raw = Raw(units, s.Start, s.End);
      raw.push_back(units[s.End].Raw[0]);
      out.push_back(English(std::move(raw)));
      std::u16string rest = units[s.End].Raw.substr(1);
      out.push_back(CompositionSegment(false, romaji_->ConvertLenient(AsciiLower(rest), true), rest));
      cursor = s.End + 1;
    } else {
      out.push_back(English(Raw(units, s.Start, s.End)));
      cursor = s.End;
    }
  }
  return out;
}

bool CompositionDetector::CoveredByJapaneseWord(const Units& units, int unit) const {
  const int n = static_cast<int>(units.size());
  const bool prepared = &units == preparedUnits_ && preparedKanaOffsets_.size() == units.size() + 1;
  // Asked at many positions of one segmentation: the prepared units keep their answers.
  if (prepared && unit >= 0 && unit < n && preparedCovered_[unit] >= 0) return preparedCovered_[unit] == 1;
  // A window that starts no reading is no reading however far it grows.
  const FlatU16Map<bool>& starts = ReadingStarts();
  bool covered = false;
  if (prepared && unit >= 0 && unit < n) {
    // A reading that covers the unit starts at most 8 units before it and ends at most 9 on;
    // the readings from each start are walked once for all the units they may cover.
    for (int a = std::max(0, unit - 8); a <= unit && !covered; ++a) {
      const uint32_t ends = ReadingEndsFrom(a, starts);
      for (int b = unit + 1; b <= std::min(n, unit + 9) && !covered; ++b) covered = (ends >> (b - a)) & 1U;
    }
    preparedCovered_[unit] = covered ? 1 : 0;
    return covered;
  }
  for (int a = std::max(0, unit - 8); a <= unit && !covered; ++a)
    for (int b = unit + 1; b <= std::min(n, unit + 9); ++b) {
      const std::u16string kana = Kana(units, a, b);
      if (kana.empty()) continue;
      const bool* reading = starts.Find(kana);
      if (reading == nullptr) break;  // longer windows only grow
      if (*reading) {
        covered = true;
        break;
      }
    }
  return covered;
}

const FlatU16Map<bool>& CompositionDetector::ReadingStarts() {
  static const FlatU16Map<bool> starts = [] {
    FlatU16Map<bool> map;
    // The readings are all three kana or longer; a shorter start is never a reading itself.
    for (const auto& r : Readings())
      for (size_t k = 1; k <= r.size(); ++k) {
        const bool whole = k == r.size();
        if (auto [kept, added] = map.Emplace(std::u16string_view(r).substr(0, k), whole); !added && whole) *kept = true;
      }
    return map;
  }();
  return starts;
}

uint32_t CompositionDetector::ReadingEndsFrom(int start, const FlatU16Map<bool>& starts) const {
  ReadingWalk& walk = readingWalks_[static_cast<size_t>(start)];
  if (walk.Reach >= 0) return walk.Ends;
  const int n = static_cast<int>(preparedKanaOffsets_.size()) - 1;
  const int last = std::min(n, start + kReadingUnits);
  walk = ReadingWalk{last, last == start + kReadingUnits, 0};
  for (int b = start + 1; b <= last; ++b) {
    const std::u16string_view kana = KanaView(start, b);
    if (kana.empty()) continue;
    // Longer windows only grow: no reading goes on from here, whatever follows.
    const bool* reading = starts.Find(kana);
    if (reading == nullptr) {
      walk.Reach = b;
      walk.Complete = true;
      break;
    }
    if (*reading) walk.Ends |= 1U << (b - start);
  }
  return walk.Ends;
}

Segments CompositionDetector::FindSpansScoredCore(const Units& units, std::u16string_view pending,
                                                  std::optional<bool> precedingEnglish,
                                                  std::optional<bool> followingEnglish, DetectionLevel level,
                                                  bool englishSentence, bool final,
                                                  std::optional<std::u16string> precedingWord) {
  const Context c = BeginSpans(units, pending, precedingEnglish, followingEnglish, level, englishSentence,
                               /*kanaInput=*/false, final, precedingWord);
  const int n = c.n();
  const ScoredWeights& w = Weights();
  std::vector<std::optional<ScoredPath>> best(static_cast<size_t>(2 * (n + 1)));
  auto cell = [&](int p, int e) -> std::optional<ScoredPath>& { return best[static_cast<size_t>(2 * p + e)]; };
  auto offer = [&](int p, int e, ScoredPath path) {
    auto& slot = cell(p, e);
    if (!slot || slot->Score < path.Score) slot = std::move(path);
  };
  cell(0, 0) = ScoredPath{0, std::make_shared<std::vector<ScoredSpan>>(), 0};

  for (int p = 0; p < n; ++p)
    for (int e = 0; e < 2; ++e) {
      if (!cell(p, e)) continue;
      const ScoredPath P = *cell(p, e);
      const std::optional<bool> pre = p == 0 ? precedingEnglish : std::optional<bool>(e == 1);
      const int before = p == 0 && englishSentence ? 2 : Score(pre);
      const Segments segments = ToSegments(units, P);
      std::optional<std::u16string> previous;
      if (p == 0)
        previous = precedingWord;
      else if (e == 0)
        previous = PreviousWord(units, p, segments, P.JapaneseStart);
      const int end = DetectorEnd(c, p, pre, segments, P.JapaneseStart, previous, true);
      if (end > p) {
        offer(end, 1, Extend(P, p, end, units, pending, false));
        continue;
      }
      ScoredPath japanese = P;
      if (preparedUnreadable_[p + 1] > preparedUnreadable_[p]) japanese.Score -= w.UnreadablePenalty;
      offer(p + 1, 0, std::move(japanese));
      for (int j = n; j >= p + 1; j = j == n ? std::min(n - 1, LastWordSizedEnd(p)) : j - 1)
        if (GenericSpanAccepted(c, p, j, pre, before)) offer(j, 1, Extend(P, p, j, units, pending, false));
      for (int j = n - 1; j >= p + 1; --j) {
        const auto& raw = units[j].Raw;
        if (raw.size() != 3 || !IsAsciiLower(raw[0]) || std::u16string_view(u"aiueon").find(raw[0]) != std::u16string_view::npos ||
            raw.substr(1) != u"ha")
          continue;
        if (CoveredByJapaneseWord(units, j)) continue;
        if (IsCommonJapanese && IsCommonJapanese(AsciiLower(RawView(p, j + 1)))) continue;
        if (pre == true && IsSuruForm(KanaView(p, j))) continue;
        std::u16string text(RawView(p, j));
        text.push_back(raw[0]);
        if (!IsKnownEnglishWord(text)) continue;
        if (!IsEnglishSpan(text, false, before, false, p == 0, level, final, true, std::u16string_view(u"ha"), false))
          continue;
        offer(j + 1, 0, Extend(P, p, j, units, pending, true));
      }
    }

  const auto& english = cell(n, 1);
  const auto& japanese = cell(n, 0);
  const bool englishWins = english && (!japanese || japanese->Score <= english->Score);
  const ScoredPath finalPath = englishWins ? *english : (japanese ? *japanese : ScoredPath{0, nullptr, 0});
  Segments segments = ToSegments(units, finalPath);
  if (englishWins && n > 0) {
    segments.back().Raw.append(pending);
    return segments;
  }
  return Tail(c, std::move(segments), finalPath.JapaneseStart, englishSentence ? 2 : Score(precedingEnglish));
}

Segments CompositionDetector::FindSpansScored(const Units& units, std::u16string_view pending,
                                              std::optional<bool> precedingEnglish,
                                              std::optional<bool> followingEnglish, DetectionLevel level,
                                              bool englishSentence, bool final,
                                              std::optional<std::u16string> precedingWord) {
  return MergeJapanese(FindSpansScoredCore(units, pending, precedingEnglish, followingEnglish, level,
                                           englishSentence, final, std::move(precedingWord)));
}

}  // namespace vastrel
