#include "core/composition/NextWordCorrection.h"

#include <algorithm>

#include "core/composition/CompositionDetector.h"
#include "core/composition/DictionaryDetector.h"
#include "core/dictionaries/DictionaryText.h"
#include "core/session/LanguageContext.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

// The last line of `text`: what follows its last line break.
std::u16string_view LastLine(std::u16string_view text) {
  const size_t lineBreak = text.find_last_of(u'\n');
  return lineBreak == std::u16string_view::npos ? text : text.substr(lineBreak + 1);
}

// Quotes are left on: a quoted word is a literal, which says nothing of the line's language.
bool OpensLettersOfAWord(char16_t c) { return c == u'(' || c == u'['; }
bool ClosesLettersOfAWord(char16_t c) {
  return c == u',' || c == u'.' || c == u';' || c == u':' || c == u'!' || c == u'?' || c == u')' || c == u']';
}

constexpr std::u16string_view ParticlesSpelledAsEnglish[] = {u"demo", u"made"};
// Sentence-ending particles typed after an English word ("It works ne").
constexpr std::u16string_view SentenceEndings[] = {u"ne", u"yo", u"ka", u"na", u"sa", u"zo", u"ze", u"wa"};

// Whether the last word of `text` is a term a particle follows: an acronym, letters with a
// digit (the shape the detector keeps a listed particle after), or Japanese.
bool EndsWithTermBeforeParticle(std::u16string_view text) {
  return CompositionDetector::KeepsParticleBeforeEnglish(u"made", text);
}

bool IsParticleSpelledAsEnglish(std::u16string_view raw) {
  const std::u16string lower = AsciiLower(raw);
  return std::find(std::begin(ParticlesSpelledAsEnglish), std::end(ParticlesSpelledAsEnglish), lower) !=
         std::end(ParticlesSpelledAsEnglish);
}

// Two-letter English words romaji also reads that open a line of a table or a sentence before
// a name ("on The timer", "in Python code"); the particles ("to", "no") join names in Japanese.
// "an" is the article before a vowel sound ("an IDE drive").
constexpr std::u16string_view ShortWordsOpeningBeforeName[] = {u"in", u"on", u"do", u"so", u"be", u"we", u"an"};

// A word that, opening a line before a capitalised word, stays open as the article "a" does:
// a lone lower-case letter naming a field or an option of a table row ("u Deprecated option",
// "n File numeric") or a short English word; "i" is the pronoun, corrected as before.
bool OpensLineBeforeNameLikeTheArticle(std::u16string_view open) {
  if (open.size() == 1) return IsAsciiLower(open[0]) && open[0] != u'i';
  return std::find(std::begin(ShortWordsOpeningBeforeName), std::end(ShortWordsOpeningBeforeName), open) !=
         std::end(ShortWordsOpeningBeforeName);
}

// A name's possessive ending ("File's") is no part of its shape.
std::u16string_view WithoutPossessive(std::u16string_view word) {
  return word.size() > 2 && word.ends_with(u"'s") ? word.substr(0, word.size() - 2) : word;
}

// A capitalised word of small letters that is a common English word and no listed name.
bool IsTitleCaseCommonWord(const CompositionDetector& detector, std::u16string_view word) {
  if (word.size() < 3 || !IsAsciiUpper(word[0]) || !AllLowerAscii(word.substr(1))) return false;
  const std::u16string lower = AsciiLower(word);
  return (detector.IsDictionaryEnglishWord(lower) || detector.IsSpellWord(lower)) && !detector.Proper().Contains(lower);
}

// A word a particle of an English line follows, or that opens one: a common English word, capitalised or not,
// that is no listed name ("Connect", "flags"; not "vim" or "Linux").
bool IsEnglishWordBeforeParticle(const CompositionDetector& detector, std::u16string_view word) {
  if (IsTitleCaseCommonWord(detector, word)) return true;
  return word.size() >= 3 && AllLowerAscii(word) &&
         (detector.IsKnownEnglishWord(word) || detector.IsDefinitelyEnglish(word)) && !detector.Proper().Contains(word);
}

// An English word with a possessive or a contraction ("quilt's", "it's", "don't"): romaji
// puts an apostrophe only after n ("man'ichi"), and the stem before "'s" is an English word.
bool IsEnglishPossessiveOrContraction(const CompositionDetector& detector, std::u16string_view word) {
  const size_t mark = word.find(u'\'');
  if (mark == std::u16string_view::npos || mark < 2 || !AllAsciiLetters(word.substr(0, mark))) return false;
  const std::u16string ending = AsciiLower(word.substr(mark + 1));
  constexpr std::u16string_view endings[] = {u"s", u"t", u"re", u"ll", u"ve", u"d", u"m"};
  if (std::find(std::begin(endings), std::end(endings), ending) == std::end(endings)) return false;
  // Romaji's n' stands before a vowel or y, never before t ("don't", "isn't").
  if (ending == u"t") return word[mark - 1] == u'n' || word[mark - 1] == u'N';
  const std::u16string_view stem = word.substr(0, mark);
  return detector.IsDefinitelyEnglish(stem) || detector.IsKnownEnglishWord(AsciiLower(stem));
}

// Verbs that follow the subject of an English clause ("no PID will", "no file is"); a term
// of a Japanese line is followed by a particle instead.
constexpr std::u16string_view AuxiliariesAfterASubject[] = {u"is",   u"are",    u"was",   u"were",  u"will", u"can",
                                                            u"must", u"should", u"would", u"could", u"may",  u"has",
                                                            u"have", u"does",   u"did"};

// How English the text before a particle is: an English sentence, numbers and marks aside
// ("Default is 0, meaning ", "It uses \", \" "), or one capitalised common word opening the line
// ("Action ", "Similarly "); a listed name ("Linux ") is a term a Japanese line puts a particle
// after.
enum class Prose { None, OpeningWord, Sentence };
Prose EnglishProseOf(const CompositionDetector& detector, std::u16string_view before) {
  before = LastLine(before);
  std::u16string words;
  size_t count = 0;
  for (size_t i = 0; i < before.size();) {
    size_t end = before.find(u' ', i);
    if (end == std::u16string_view::npos) end = before.size();
    const std::u16string_view word = before.substr(i, end - i);
    const bool numberOrMarks = std::all_of(word.begin(), word.end(), [](char16_t c) { return c < 0x80; }) &&
                               std::none_of(word.begin(), word.end(), IsAsciiLetter);
    if (!numberOrMarks) {
      words.append(word).push_back(u' ');
      ++count;
    }
    i = end + 1;
  }
  if (count == 0) return Prose::None;
  if (LanguageContext::IsEnglishSentence(words)) return Prose::Sentence;
  words.pop_back();
  return count == 1 && IsTitleCaseCommonWord(detector, words) ? Prose::OpeningWord : Prose::None;
}

bool IsHostLabelChar(char16_t c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == u'-'; }

// Labels of letters, digits and hyphens joined by dots, the last of letters ("example.org",
// "ftp.example.net", "main.c"); a full stop or an abbreviation ("e.g.") ends in a dot, and a
// one-letter label after a one-letter label ("a.b") is no name. Only the shape: the token was
// already committed as typed, so what its pieces read as no longer matters.
bool HasDottedNameShape(std::u16string_view token) {
  const size_t dot = token.rfind(u'.');
  if (dot == std::u16string_view::npos || dot == 0 || token.size() - dot < 2) return false;
  if (token.size() - dot == 2 && dot < 2) return false;
  if (!std::all_of(token.begin() + static_cast<ptrdiff_t>(dot) + 1, token.end(), IsAsciiLetter)) return false;
  if (!IsAsciiLetter(token.front()) && !IsAsciiDigit(token.front())) return false;
  bool afterDot = false;
  for (char16_t c : token) {
    if (c == u'.') {
      if (afterDot) return false;
      afterDot = true;
    } else if (IsHostLabelChar(c)) {
      afterDot = false;
    } else {
      return false;
    }
  }
  return true;
}

// A command with its manual section ("lsblk(8)").
bool IsManualReference(std::u16string_view token) {
  if (token.size() < 4 || token.back() != u')' || !IsAsciiDigit(token[token.size() - 2]) ||
      token[token.size() - 3] != u'(')
    return false;
  const std::u16string_view name = token.substr(0, token.size() - 3);
  return IsAsciiLetter(name.front()) && std::all_of(name.begin(), name.end(), IsHostLabelChar);
}

// Whether the last word of `text` is a literal: an e-mail address, a URL, a path, a dotted
// host or file name, an option, a manual reference.
bool EndsWithLiteral(std::u16string_view text) {
  const std::u16string_view token = LastSpacedWord(text);
  if (token.size() < 2 || std::any_of(token.begin(), token.end(), [](char16_t c) { return c >= 0x80; })) return false;
  const size_t at = token.find(u'@');
  if (at != std::u16string_view::npos && at > 0) return HasDottedNameShape(token.substr(at + 1));
  if (token.find(u"://") != std::u16string_view::npos) return true;
  if (token.front() == u'/' || token.starts_with(u"~/") || token.starts_with(u"./")) return token.size() > 2;
  if (token.front() == u'-') {
    const std::u16string_view name = token.substr(token.starts_with(u"--") ? 2 : 1);
    return !name.empty() && IsAsciiLetter(name.front());
  }
  return HasDottedNameShape(token) || IsManualReference(token);
}

// Particles joined with the case particle after them, which join two terms as "no" does
// ("MIME deno charset", "Windows heno port").
constexpr std::u16string_view JoinedParticles[] = {u"deno", u"heno", u"tono", u"karano", u"madeno",
                                                   u"niha", u"deha", u"toha", u"demo"};

bool JoinsTerms(std::u16string_view raw) {
  return IsParticleWord(raw) ||
         std::find(std::begin(JoinedParticles), std::end(JoinedParticles), raw) != std::end(JoinedParticles);
}

// Whether `before` is one run of ASCII words opening the line with a name: a capital letter
// other than the words "A" and "I", an acronym ("GC", "X11") or a listed proper name ("Joe").
bool LineOpensWithName(const CompositionDetector& detector, std::u16string_view before) {
  before = LastLine(before);
  if (std::any_of(before.begin(), before.end(), [](char16_t c) { return c >= 0x80; })) return false;
  const size_t start = before.find_first_not_of(u' ');
  if (start == std::u16string_view::npos) return false;
  const std::u16string_view first = before.substr(start, before.find(u' ', start) - start);
  if (first == u"A" || first == u"I" || !IsAsciiUpper(first.front())) return false;
  if (std::all_of(first.begin(), first.end(), [](char16_t c) { return IsAsciiUpper(c) || IsAsciiDigit(c); }))
    return true;
  return AllAsciiLetters(first) && detector.Proper().Contains(AsciiLower(first));
}

}  // namespace

bool IsParticleAfterLiteral(std::u16string_view raw, std::u16string_view before, std::u16string_view next,
                            bool nextEnglish) {
  return !nextEnglish && IsParticleSpelledAsEnglish(raw) && std::any_of(next.begin(), next.end(), IsAsciiLetter) &&
         EndsWithLiteral(before);
}

bool IsParticleTurningBack(const CompositionDetector& detector, std::u16string_view raw, std::u16string_view before,
                           std::u16string_view next, bool nextEnglish) {
  return IsParticleBetweenTerms(raw, before, next) || IsParticleAfterLiteral(raw, before, next, nextEnglish) ||
         IsParticleAfterOpeningNameBeforeJapanese(detector, raw, before, next, nextEnglish);
}

bool IsParticleAfterOpeningNameBeforeJapanese(const CompositionDetector& detector, std::u16string_view raw,
                                              std::u16string_view before, std::u16string_view next,
                                              bool nextEnglish) {
  if (nextEnglish || (raw != u"no" && raw != u"to") || !IsLowerAsciiWord(next)) return false;
  const std::u16string_view name = LastSpacedWord(before);
  return !name.empty() && IsAsciiUpper(name.front()) && AllAsciiLetters(name) && LineOpensWithName(detector, before);
}

bool IsParticleBetweenTerms(std::u16string_view raw, std::u16string_view before, std::u16string_view next) {
  if (!IsParticleSpelledAsEnglish(raw)) return false;
  const std::u16string_view term = LettersInPunctuation(next);
  return !term.empty() && term.front() < 0x80 && EndsWithTermBeforeParticle(before) &&
         EndsWithTermBeforeParticle(term);
}

std::u16string_view LettersInPunctuation(std::u16string_view raw) {
  while (!raw.empty() && OpensLettersOfAWord(raw.front())) raw.remove_prefix(1);
  while (!raw.empty() && ClosesLettersOfAWord(raw.back())) raw.remove_suffix(1);
  return raw;
}

// The article "a" is kept out of the English list, where a one-letter word would be a
// candidate at every "a" of romaji; only the word after it tells which it was.
bool IsCorrectableWord(const CompositionDetector& detector, std::u16string_view raw) {
  const std::u16string_view letters = LettersInPunctuation(raw);
  return letters == u"a" || detector.IsAmbiguousWord(letters);
}

bool IsCutIntoKanaAndLetters(std::u16string_view raw, std::u16string_view shown) {
  const std::u16string_view letters = LettersInPunctuation(raw);
  if (letters.empty() || !AllAsciiLetters(letters) || shown.empty() || shown.front() < 0x80) return false;
  return std::any_of(shown.begin(), shown.end(), IsAsciiLetter);
}

bool IsEnglishWordReadAsKana(const CompositionDetector& detector, std::u16string_view raw, std::u16string_view shown) {
  if (!detector.IsJapaneseWord || raw.size() < 4 || !AllLowerAscii(raw) || shown.empty()) return false;
  if (std::any_of(shown.begin(), shown.end(), [](char16_t c) { return c < 0x80 && c != u' '; })) return false;
  return (detector.IsKnownEnglishWord(raw) || detector.IsSpelledAsRomajiIsNot(raw)) && !detector.IsJapaneseWord(raw);
}

// Without a bound word test every reading may be a word, so nothing is taken for a code.
bool IsUnreadShortTokenAfterEnglish(const CompositionDetector& detector, std::u16string_view raw, bool afterEnglish) {
  if (!afterEnglish || !detector.IsJapaneseWord) return false;
  const std::u16string_view letters = LettersInPunctuation(raw);
  if (letters.empty() || letters.size() > 2 || !AllAsciiLetters(letters)) return false;
  return !detector.IsJapaneseWord(AsciiLower(letters));
}

bool IsTermOfAnEnglishSentence(const CompositionDetector& detector, std::u16string_view raw,
                               bool kanaInEnglishSentence) {
  if (!kanaInEnglishSentence) return false;
  const std::u16string_view letters = LettersInPunctuation(raw);
  if (letters.size() == 2 && AllLowerAscii(letters))
    return !IsParticleWord(letters) && std::find(std::begin(SentenceEndings), std::end(SentenceEndings), letters) ==
                                           std::end(SentenceEndings);
  return detector.ReadsOnlyAsARunWithoutParticles(letters);
}

bool IsKnownWordOfAnEnglishSentence(const CompositionDetector& detector, std::u16string_view raw,
                                    bool kanaInEnglishSentence) {
  if (!kanaInEnglishSentence) return false;
  const std::u16string_view letters = LettersInPunctuation(raw);
  if (letters.size() < 3 || !AllLowerAscii(letters) || IsParticleWord(letters)) return false;
  if (detector.IsKnownEnglishWord(letters) || detector.IsRareEnglishWord(letters)) return true;
  if (letters.size() == 3) return detector.IsUnlistedThreeLetterReading(letters);
  return detector.ReadsAsNoJapanese(letters);
}

bool IsWordAfterTheArticle(std::u16string_view raw, bool kanaInEnglishSentence,
                           const std::optional<std::u16string>& precedingWord) {
  if (!kanaInEnglishSentence || precedingWord != u"a") return false;
  const std::u16string_view letters = LettersInPunctuation(raw);
  return letters.size() >= 3 && AllLowerAscii(letters);
}

namespace {

// The word before a word amid English prose, as `before` ends with it: small letters (also
// joined by hyphens: "on-link"), a capitalised common word ("Sample (aka") or a capitalised word
// opening the line ("The abi"); a name or a keyword in capitals ("FROM moshikuha IN") may stand
// before a Japanese term. Empty when it is none of these.
std::u16string_view ProseWordBefore(const CompositionDetector& detector, std::u16string_view before) {
  before = LastLine(before);
  const std::u16string_view word = LastSpacedWord(before);
  if (word.empty() || !IsAsciiLetter(word.front()) || !IsAsciiLetter(word.back()) || IsParticleWord(word)) return {};
  if (std::all_of(word.begin(), word.end(), [](char16_t c) { return IsAsciiLower(c) || c == u'-'; })) return word;
  const bool opensLine = before.find_first_not_of(u' ') == static_cast<size_t>(word.data() - before.data());
  const bool titleCase = AllLowerAscii(word.substr(1));
  return titleCase && (opensLine || IsTitleCaseCommonWord(detector, word)) ? word : std::u16string_view();
}

// A word of small letters that a sentence's English words may show was English, however it
// reads: no particle, no Japanese words around a particle, no longer romaji run.
bool IsSmallLetterWordShownAsKana(const CompositionDetector& detector, std::u16string_view raw) {
  const std::u16string_view letters = LettersInPunctuation(raw);
  return letters.size() >= 3 && letters.size() <= LongestWordAmidEnglishProse && AllLowerAscii(letters) &&
         !IsParticleWord(letters) && !detector.ReadsAsAJapanesePhrase(letters);
}

// A word of small letters whose reading is no Japanese right after a common English word
// opening the line ("Create qemu", "Retrieve sanitize", "command foo"): the verb or noun opening
// an English line takes a term after it, which a plainly English word then shows. A Japanese
// word there ("Create shita file wo") reads as Japanese and keeps its kana, and so does a term
// typed with its particle ("References heddaga EXPR"), however its head reads.
bool IsUnreadWordAfterOpeningWord(const CompositionDetector& detector, std::u16string_view raw,
                                  std::u16string_view before) {
  before = LastLine(before);
  const size_t start = before.find_first_not_of(u' ');
  if (start == std::u16string_view::npos || start > 0) return false;
  const std::u16string_view opening = before.substr(0, before.find_last_not_of(u' ') + 1);
  if (opening.find(u' ') != std::u16string_view::npos || !IsEnglishWordBeforeParticle(detector, opening)) return false;
  if (raw.size() < 3 || !AllLowerAscii(raw) || IsParticleWord(raw)) return false;
  const auto& particles = CompositionDetector::Particles();
  if (std::any_of(particles.begin(), particles.end(), [&](const std::u16string& p) {
        return raw.size() >= p.size() + 3 && raw.ends_with(p);
      }))
    return false;
  return raw.size() == 3 ? detector.IsUnlistedThreeLetterReading(raw) : detector.ReadsAsNoJapanese(raw);
}

}  // namespace

bool IsWordAmidEnglishProse(const CompositionDetector& detector, std::u16string_view raw, const EnglishBefore& before) {
  if (!before.KanaAfterEnglish || !before.AsciiLine) return false;
  if (IsUnreadWordAfterOpeningWord(detector, raw, before.Text)) return true;
  // Spelled as the romaji typed here never is ("cellular authentiation"): English morphology,
  // after any English word of the line.
  if (detector.IsSpelledAsRomajiIsNot(LettersInPunctuation(raw))) return true;
  const std::u16string_view word = ProseWordBefore(detector, before.Text);
  if (word.empty() || (!before.Sentence && !CompositionDetector::IsWordNeedingMoreEnglish(AsciiLower(word))))
    return false;
  return IsSmallLetterWordShownAsKana(detector, raw);
}

bool ArticleOpenAcrossWord(const CompositionDetector& detector, std::u16string_view open, bool openEnglish,
                           bool opensLine, std::u16string_view raw, bool english) {
  return !openEnglish && opensLine && open == u"a" && !english && IsSmallLetterWordShownAsKana(detector, raw);
}

bool IsHyphenatedWordAfterEnglish(const CompositionDetector& detector, std::u16string_view raw, bool kanaAfterEnglish) {
  return kanaAfterEnglish && detector.IsHyphenatedDictionaryWord(LettersInPunctuation(raw));
}

// A word in brackets or before a comma or full stop ("subject,", "(useful"), and a
// hyphenated word with a piece no romaji reads ("machine-parsable", "re-scan"), show an
// English line as the bare word does.
bool ShowsEnglishLine(const CompositionDetector& detector, std::u16string_view raw) {
  const std::u16string_view letters = LettersInPunctuation(raw);
  if (letters.empty()) return false;
  if (detector.IsDefinitelyEnglish(letters) || IsEnglishPossessiveOrContraction(detector, letters)) return true;
  if (letters.find(u'-') == std::u16string_view::npos) return false;
  bool english = false;
  size_t start = 0;
  while (start <= letters.size()) {
    size_t hyphen = letters.find(u'-', start);
    if (hyphen == std::u16string_view::npos) hyphen = letters.size();
    const std::u16string_view piece = letters.substr(start, hyphen - start);
    if (piece.empty() || !AllAsciiLetters(piece)) return false;
    english = english || detector.IsDefinitelyEnglish(piece);
    start = hyphen + 1;
  }
  return english;
}

bool IsPlainEnglishEvidence(const CompositionDetector& detector, std::u16string_view particle,
                            std::u16string_view raw) {
  if (detector.IsDefinitelyEnglish(raw)) return true;
  if (particle != u"to") return false;
  const bool hyphenatedLower = raw.find(u'-') != std::u16string_view::npos &&
                               std::all_of(raw.begin(), raw.end(), [](char16_t c) { return IsAsciiLower(c) || c == u'-'; });
  return hyphenatedLower && detector.IsHyphenatedEnglishWord(raw);
}

namespace {

// Function words English puts after an infinitive's verb ("to ensure the", "to pause before"):
// a Japanese line goes on after a term with a particle, never with these.
constexpr std::u16string_view FunctionWordsAfterAVerb[] = {
    u"the",  u"an",    u"this", u"that",  u"these", u"those",  u"its",     u"their",  u"your",
    u"his",  u"her",   u"our",  u"my",    u"any",   u"each",   u"every",   u"before", u"after",
    u"with", u"from",  u"into", u"for",   u"of",    u"when",   u"if",      u"than",   u"which",
    u"by",   u"until", u"onto", u"over",  u"under", u"during", u"without", u"within", u"while"};

bool IsFunctionWordAfterAVerb(std::u16string_view word) {
  return std::find(std::begin(FunctionWordsAfterAVerb), std::end(FunctionWordsAfterAVerb), word) !=
         std::end(FunctionWordsAfterAVerb);
}

// "to" after one capitalised common word opening the line, then small-letter English words
// with a function word after the first ("Useful to ensure the", "Time to pause before
// accepting"): the infinitive of a fragment. A name after the particle ("Server to IP address
// wo") or nouns alone ("Path to config file wo") may be the terms a Japanese line joins.
bool IsInfinitiveAfterOpeningWord(Prose prose, std::u16string_view particle, std::u16string_view between,
                                  std::u16string_view letters) {
  if (prose != Prose::OpeningWord || particle != u"to") return false;
  bool functionWord = IsFunctionWordAfterAVerb(letters);
  size_t count = 0;
  for (size_t i = 0; i < between.size();) {
    size_t end = between.find(u' ', i);
    if (end == std::u16string_view::npos) end = between.size();
    const std::u16string_view word = between.substr(i, end - i);
    if (!word.empty()) {
      if (!AllLowerAscii(word)) return false;
      functionWord = functionWord || (count > 0 && IsFunctionWordAfterAVerb(word));
      ++count;
    }
    i = end + 1;
  }
  return count > 0 && functionWord;
}

}  // namespace

bool IsEvidenceAfterProse(const CompositionDetector& detector, std::u16string_view before, std::u16string_view raw,
                          bool englishBetween, std::u16string_view particle, std::u16string_view between) {
  const std::u16string_view letters = LettersInPunctuation(raw);
  if (letters.empty()) return false;
  const Prose prose = EnglishProseOf(detector, before);
  if (prose == Prose::None) return false;
  if (englishBetween) {
    // A line opened by a common word may go on in Japanese ("Server no IP address wo"); after a
    // sentence a small-letter English word does as well as a verb.
    if (prose == Prose::Sentence && AllLowerAscii(letters) && detector.IsDefinitelyEnglish(letters)) return true;
    if (IsInfinitiveAfterOpeningWord(prose, particle, between, letters)) return true;
    return std::find(std::begin(AuxiliariesAfterASubject), std::end(AuxiliariesAfterASubject), letters) !=
           std::end(AuxiliariesAfterASubject);
  }
  // Only closing marks: a word in brackets may be a name of a Japanese line ("(foo)").
  const bool closedByMarks = raw.starts_with(letters) && letters.size() < raw.size();
  return (closedByMarks && detector.IsDefinitelyEnglish(letters)) || IsEnglishPossessiveOrContraction(detector, letters);
}

namespace {

// Digits, or digits with one decimal point between digits ("9", "4.0"); a dotted version of
// more parts ("1.2.3") names a release, not a bound of a range.
bool IsWholeOrDecimalNumber(std::u16string_view digits) {
  const size_t point = digits.find(u'.');
  const std::u16string_view whole = digits.substr(0, point);
  const std::u16string_view fraction =
      point == std::u16string_view::npos ? std::u16string_view(u"0") : digits.substr(point + 1);
  const auto allDigits = [](std::u16string_view part) {
    return !part.empty() && std::all_of(part.begin(), part.end(), IsAsciiDigit);
  };
  return allDigits(whole) && allDigits(fraction);
}

}  // namespace

bool IsToBetweenNumbersInEnglish(const CompositionDetector& detector, std::u16string_view raw,
                                 std::u16string_view before, std::u16string_view next) {
  const auto isNumber = [](std::u16string_view word) { return IsWholeOrDecimalNumber(LettersInPunctuation(word)); };
  if (raw != u"to" || !isNumber(next)) return false;
  before = LastLine(before);
  if (std::any_of(before.begin(), before.end(), [](char16_t c) { return c >= 0x80; })) return false;
  const std::u16string_view number = LastSpacedWord(before);
  if (!isNumber(number) || !number.ends_with(LettersInPunctuation(number))) return false;
  std::u16string_view rest = before.substr(0, before.find_last_not_of(u' ') + 1);
  rest.remove_suffix(number.size());
  if (EnglishProseOf(detector, rest) != Prose::None) return true;
  const std::u16string_view word = LettersInPunctuation(LastSpacedWord(rest));
  return word.size() >= 2 && AllLowerAscii(word) && detector.IsDefinitelyEnglish(word) &&
         !detector.Proper().Contains(word);
}

bool ParticleOpenAcrossName(std::u16string_view particle, bool particleEnglish, bool particleAfterEnglish,
                            std::u16string_view raw, bool english) {
  if (particleEnglish || !particleAfterEnglish || (particle != u"no" && particle != u"to") || !english ||
      raw.size() < 2 || !IsAsciiUpper(raw[0]))
    return false;
  return AllAsciiLetters(raw);
}

bool KanaWordOpenAcrossMixedCaseName(std::u16string_view open, bool openEnglish, std::u16string_view raw,
                                     bool english) {
  if (openEnglish || !english || open.size() < 3 || !AllLowerAscii(open) || raw.size() < 3) return false;
  if (!std::all_of(raw.begin(), raw.end(), [](char16_t c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }))
    return false;
  // A capital after the first letter, and small letters: no plain capitalised word or acronym.
  return std::any_of(raw.begin() + 1, raw.end(), IsAsciiUpper) && std::any_of(raw.begin(), raw.end(), IsAsciiLower);
}

bool IsPieceOfQuotedLiteral(std::u16string_view raw, std::u16string_view previous) {
  if (raw.size() >= 2 && raw.front() == u'"') return true;
  const bool opened = previous.size() >= 2 && previous.front() == u'"' &&
                      previous.find(u'"', 1) == std::u16string_view::npos;
  return opened && raw.find(u'"') != std::u16string_view::npos && !raw.starts_with(u'"');
}

bool IsParticleWord(std::u16string_view raw) {
  const auto& a = CompositionDetector::Particles();
  const auto& b = DictionaryDetector::Particles();
  return std::find(a.begin(), a.end(), raw) != a.end() || std::find(b.begin(), b.end(), raw) != b.end();
}

bool IsJapaneseWordBeforeItsParticle(const CompositionDetector& detector, std::u16string_view raw,
                                     std::u16string_view next) {
  return IsParticleWord(next) && detector.IsListedJapaneseWord(AsciiLower(raw));
}

namespace {

// Technical terms whose letters read completely as romaji, some as a common Japanese word too
// ("name" as なめ): buses, interfaces, types, constants, commands and fields that Japanese
// text names.
const U16Set& TechnicalTermsReadAsRomaji() {
  static const U16Set set = {u"io", u"midi", u"numa", u"bool", u"pi", u"tau", u"sata", u"fifo", u"lifo",
                             u"mime", u"uri", u"fuse", u"man", u"name", u"min"};
  return set;
}

}  // namespace

bool IsTermReadAsRomaji(const CompositionDetector& detector, std::u16string_view raw) {
  if (raw.empty() || !AllLowerAscii(raw) || IsParticleWord(raw)) return false;
  if (TechnicalTermsReadAsRomaji().count(std::u16string(raw)) != 0) return true;
  return detector.IsAmbiguousWord(raw) && !CompositionDetector::IsJapaneseOriginWord(raw) &&
         !detector.IsListedJapaneseWord(raw) && !(detector.IsCommonJapanese && detector.IsCommonJapanese(raw));
}

bool IsTermTypedApartBeforeAParticle(const CompositionDetector& detector, std::u16string_view raw,
                                     std::u16string_view next) {
  if (raw.size() < 2 || !AllLowerAscii(next)) return false;
  // A particle typed alone shows particles are typed apart, nouns too ("uri ga nai").
  const auto particle = DictionaryDetector::StartsWithParticle(next);
  return particle && next.size() > particle->size() && IsTermReadAsRomaji(detector, raw);
}

namespace {

// A word shown as kana that ends with a particle glued to at least two kana before it
// ("ぼりゅーむの", "いんたーふぇいすに"): a run of Japanese, where "の" alone or "この" is none.
bool IsKanaRunEndingWithAParticle(std::u16string_view shown) {
  constexpr std::u16string_view particles = u"のにをでと";
  if (shown.size() < 3 || particles.find(shown.back()) == std::u16string_view::npos) return false;
  return std::all_of(shown.begin(), shown.end(),
                     [](char16_t c) { return (c >= 0x3041 && c <= 0x30FA) || c == 0x30FC; });
}

}  // namespace

bool IsTermTypedApartAfterAParticle(const CompositionDetector& detector, std::u16string_view shownBefore,
                                    std::u16string_view raw, std::u16string_view next) {
  if (raw.size() < 2 || next.empty() || IsParticleWord(next) || !IsKanaRunEndingWithAParticle(LastSpacedWord(shownBefore)))
    return false;
  if (!std::all_of(next.begin(), next.end(), [](char16_t c) { return IsAsciiLower(c) || c == u'-'; })) return false;
  return IsTermReadAsRomaji(detector, raw);
}

bool IsEnglishWordEndingAnEnglishLine(const CompositionDetector& detector, std::u16string_view raw,
                                      bool kanaInEnglishSentence) {
  if (!kanaInEnglishSentence) return false;
  const std::u16string_view letters = LettersInPunctuation(raw);
  if (letters.size() < 3 || !AllLowerAscii(letters) || IsParticleWord(letters)) return false;
  return detector.IsKnownEnglishWord(letters);
}

namespace {

// Short English function words that close a line ("Therefore, in", "sent to"); a Japanese line
// ends with them only after Japanese or a name.
constexpr std::u16string_view LineClosingFunctionWords[] = {u"in", u"on", u"at", u"of", u"to", u"by", u"or",
                                                            u"as", u"it", u"up", u"so", u"if", u"an"};

bool IsLineClosingFunctionWord(std::u16string_view letters) {
  return std::find(std::begin(LineClosingFunctionWords), std::end(LineClosingFunctionWords), letters) !=
         std::end(LineClosingFunctionWords);
}

// A word of an English line as typed: an English word with its marks, a capitalised or upper-case
// term, a literal with digits or marks inside it, or numbers and marks alone.
bool IsPlainWordOfAnEnglishLine(const CompositionDetector& detector, std::u16string_view word) {
  const std::u16string_view letters = LettersInPunctuation(word);
  if (!std::any_of(letters.begin(), letters.end(), IsAsciiLetter)) return true;
  if (!AllAsciiLetters(letters) || IsAsciiUpper(letters.front())) return true;
  if (letters == u"a" || IsLineClosingFunctionWord(letters)) return true;
  return !IsParticleWord(letters) && (IsEnglishWordBeforeParticle(detector, letters) ||
                                      (letters.size() >= 2 && detector.IsDefinitelyEnglish(letters)));
}

// A longer run of letters is a Japanese part typed in one go, English words in it or not
// ("labelwosakuseishite").
constexpr size_t kLongestTrailingWord = 10;

// Letters romaji reads through, up to a final n; the kana of others ("acl") is no word at all.
bool ReadsThroughAsRomaji(const CompositionDetector& detector, std::u16string_view lower) {
  const auto analysis = detector.Romaji().AnalyzeFragment(lower);
  return analysis && analysis->IsValid && (analysis->Partial.empty() || analysis->Partial == u"n");
}

// A word ending an English sentence with its full stop ("the variable ibase."): an English
// sentence does not close on Japanese but for an everyday word typed alone ("The name is
// kore."), so a reading that is a rarer word or none ("ibase" as いばせ) is the sentence's term.
bool IsStoppedWordOfAnEnglishSentence(const CompositionDetector& detector, std::u16string_view raw,
                                      std::u16string_view letters, std::u16string_view line) {
  if (raw.size() != letters.size() + 1 || raw.back() != u'.' || letters.size() < 3 ||
      letters.size() > kLongestTrailingWord || !LanguageContext::IsEnglishSentence(line))
    return false;
  return !detector.IsListedJapaneseWord(letters) && detector.IsCommonJapanese &&
         !detector.IsCommonJapanese(letters);
}

}  // namespace

bool IsTrailingWordOfAnEnglishLine(const CompositionDetector& detector, std::u16string_view raw,
                                   std::u16string_view before) {
  const std::u16string_view letters = LettersInPunctuation(raw);
  // A doubled n at the end is how romaji types ん, not English.
  if (letters.size() < 2 || !AllLowerAscii(letters) || letters.ends_with(u"nn")) return false;
  before = LastLine(before);
  // The particle follows no label's colon or list's comma ("Default: no", "never, no").
  const std::u16string_view previous = LastSpacedWord(before);
  const bool function = IsLineClosingFunctionWord(letters) ||
                        (letters == u"no" && (previous.ends_with(u':') || previous.ends_with(u',')));
  if (!function && (IsParticleWord(letters) || std::find(std::begin(SentenceEndings), std::end(SentenceEndings),
                                                         letters) != std::end(SentenceEndings)))
    return false;
  // Two letters read as one kana, which the readings alone tell; a longer reading may also be
  // words around a particle, a phrase ("fairunopacchi") or a run of short words ("ansi").
  // With its full stop after an English sentence only an everyday word keeps its kana.
  if (!function && !IsStoppedWordOfAnEnglishSentence(detector, raw, letters, before) &&
      (letters.size() > kLongestTrailingWord ||
                    (ReadsThroughAsRomaji(detector, letters) &&
                     (letters.size() == 2 ? !detector.IsJapaneseWord || detector.IsJapaneseWord(letters)
                                          : !detector.ReadsAsNoJapanese(letters) ||
                                                detector.ReadsOnlyAsARunWithoutParticles(letters)))))
    return false;
  if (detector.IsLoanwordInRomaji(letters)) return false;
  if (std::any_of(before.begin(), before.end(), [](char16_t c) { return c >= 0x80; })) return false;
  bool english = false;
  for (size_t i = 0; i < before.size();) {
    size_t end = before.find(u' ', i);
    if (end == std::u16string_view::npos) end = before.size();
    const std::u16string_view word = before.substr(i, end - i);
    i = end + 1;
    if (word.empty()) continue;
    if (!IsPlainWordOfAnEnglishLine(detector, word)) return false;
    english = english || IsEnglishWordBeforeParticle(detector, LettersInPunctuation(word));
  }
  return english;
}

namespace {

// One value of a list: a token of ASCII with a letter and no colon, or a token and its
// parenthesised note ("hg (mercurial)").
bool IsListedValue(std::u16string_view item) {
  const size_t note = item.find(u" (");
  if (note != std::u16string_view::npos) {
    if (item.back() != u')') return false;
    item = item.substr(0, note);
  }
  return !item.empty() && item.find_first_of(u" :") == std::u16string_view::npos &&
         std::any_of(item.begin(), item.end(), IsAsciiLetter);
}

}  // namespace

bool IsValueListedAfterEnglish(const CompositionDetector& detector, std::u16string_view raw,
                               std::u16string_view before, bool lineEnd) {
  if (raw.empty() || raw.find(u':') != std::u16string_view::npos || !std::any_of(raw.begin(), raw.end(), IsAsciiLetter))
    return false;
  before = LastLine(before);
  const size_t colon = before.rfind(u": ");
  if (colon == std::u16string_view::npos || colon == 0 ||
      std::any_of(before.begin(), before.end(), [](char16_t c) { return c >= 0x80; }))
    return false;
  // The label's last word is English: the list is of an English line.
  const std::u16string_view head = before.substr(0, colon);
  const std::u16string_view label = head.substr(head.find_last_of(u' ') == std::u16string_view::npos ? 0 : head.find_last_of(u' ') + 1);
  if (label.size() < 2 || !AllAsciiLetters(label)) return false;
  const std::u16string lower = AsciiLower(label);
  if (!detector.IsDefinitelyEnglish(lower) && !detector.IsKnownEnglishWord(lower)) return false;
  // Every value before it ends with its comma.
  std::u16string_view items = before.substr(colon + 2);
  while (!items.empty() && items.back() == u' ') items.remove_suffix(1);
  size_t count = 0;
  while (!items.empty()) {
    if (items.back() != u',') return false;
    items.remove_suffix(1);
    const size_t comma = items.rfind(u", ");
    const std::u16string_view item = comma == std::u16string_view::npos ? items : items.substr(comma + 2);
    if (!IsListedValue(item)) return false;
    ++count;
    items = comma == std::u16string_view::npos ? std::u16string_view() : items.substr(0, comma + 1);
  }
  if (raw.back() == u',') return raw.size() > 1;
  return lineEnd && count > 0;
}

bool IsItemOfACommaListOpeningTheLine(const CompositionDetector& detector, std::u16string_view raw,
                                      std::u16string_view before, bool lineEnd) {
  std::u16string_view letters = raw;
  const bool comma = letters.ends_with(u',');
  if (comma) letters.remove_suffix(1);
  if ((!comma && !lineEnd) || letters.size() < 2 || letters.size() > 8 || !AllLowerAscii(letters) ||
      IsParticleWord(letters) || !detector.ReadsAsNoJapanese(letters))
    return false;
  before = LastLine(before);
  // Every word before it is a short name of small letters with its comma, as typed or shown
  // as the Japanese comma ("ymin, ", "fg、").
  size_t count = 0;
  for (size_t i = 0; i < before.size();) {
    const size_t end = before.find_first_of(u",、", i);
    if (end == std::u16string_view::npos) return false;
    const std::u16string_view item = before.substr(i, end - i);
    if (item.empty() || item.size() > 8 || !IsAsciiLower(item[0]) ||
        !std::all_of(item.begin(), item.end(), [](char16_t c) { return IsAsciiLower(c) || IsAsciiDigit(c); }))
      return false;
    ++count;
    i = end + 1;
    if (i < before.size() && before[i] == u' ') ++i;
    else if (before[end] == u',' && i < before.size()) return false;
  }
  return count > 0;
}

bool IsQuestionOfAnEnglishLine(const CompositionDetector& detector, std::u16string_view raw,
                               std::u16string_view before) {
  const std::u16string_view letters = LettersInPunctuation(raw);
  const size_t end = letters.empty() ? 0 : raw.find(letters) + letters.size();
  if (letters.size() < 2 || end >= raw.size() || raw[end] != u'?' || !AllLowerAscii(letters) ||
      IsParticleWord(letters) ||
      std::find(std::begin(SentenceEndings), std::end(SentenceEndings), letters) != std::end(SentenceEndings))
    return false;
  before = LastLine(before);
  if (std::any_of(before.begin(), before.end(), [](char16_t c) { return c >= 0x80; })) return false;
  for (size_t i = 0; i < before.size();) {
    size_t space = before.find(u' ', i);
    if (space == std::u16string_view::npos) space = before.size();
    const std::u16string_view word = LettersInPunctuation(before.substr(i, space - i));
    if (word.size() >= 2 && AllLowerAscii(word) && !IsParticleWord(word) && detector.IsDefinitelyEnglish(word) &&
        !detector.Proper().Contains(word))
      return true;
    i = space + 1;
  }
  return false;
}

bool IsParticleEndingAnEnglishLine(const CompositionDetector& detector, std::u16string_view raw,
                                   std::u16string_view before) {
  // Also before the colon of a label ("Pipe to:"), which no Japanese particle ends.
  const std::u16string_view word = raw.ends_with(u':') ? raw.substr(0, raw.size() - 1) : raw;
  return (word == u"no" || word == u"to") && EnglishProseOf(detector, before) != Prose::None;
}

std::optional<size_t> ToOfAnEnglishLineAtItsEnd(const CompositionDetector& detector, std::u16string_view text,
                                                std::u16string_view raw, bool english) {
  const std::u16string_view letters = LettersInPunctuation(raw);
  if (!english || letters.size() < 3 || !AllLowerAscii(letters) ||
      !(detector.IsKnownEnglishWord(letters) || detector.IsDefinitelyEnglish(letters)))
    return std::nullopt;
  const size_t lineStart = text.size() - LastLine(text).size();
  const std::u16string_view line = text.substr(lineStart);
  const size_t space = line.find(u' ');
  if (space == std::u16string_view::npos || !IsTitleCaseCommonWord(detector, line.substr(0, space)) ||
      line.substr(space + 1, 1) != u"と")
    return std::nullopt;
  const std::u16string_view rest = line.substr(space + 2);
  if (std::any_of(rest.begin(), rest.end(), [](char16_t c) { return c >= 0x80; })) return std::nullopt;
  return lineStart + space + 1;
}

namespace {

bool IsJapaneseLetter(char16_t c) {
  return (c >= 0x3041 && c <= 0x30FF && c != 0x30FB) || (c >= 0x4E00 && c <= 0x9FFF);
}

}  // namespace

std::optional<size_t> ParticleOfAJapaneseLineAtItsEnd(const CompositionDetector& detector, std::u16string_view text,
                                                      std::u16string_view raw, bool english) {
  if (!english || raw.size() < 3 || !AllLowerAscii(raw) ||
      !(detector.IsKnownEnglishWord(raw) || detector.IsDefinitelyEnglish(raw)))
    return std::nullopt;
  const std::u16string_view particle = LastSpacedWord(text);
  if (particle != u"no" && particle != u"to" && particle != u"の" && particle != u"と") return std::nullopt;
  const size_t at = static_cast<size_t>(particle.data() - text.data());
  std::u16string_view before = text.substr(0, at);
  while (!before.empty() && before.back() == u' ') before.remove_suffix(1);
  // A kana commit ends without a space, so the term may follow the Japanese word directly.
  size_t termStart = before.size();
  while (termStart > 0 && IsAsciiLetter(before[termStart - 1])) --termStart;
  const std::u16string_view term = before.substr(termStart);
  if (term.size() < 2 || !AllLowerAscii(term.substr(1))) return std::nullopt;
  before = before.substr(0, termStart);
  while (!before.empty() && before.back() == u' ') before.remove_suffix(1);
  if (before.empty() || !IsJapaneseLetter(before.back())) return std::nullopt;
  return at;
}

namespace {

// Verbs of two letters, which the word lists leave to romaji ("Nothing to do", "Ready to go").
constexpr std::u16string_view TwoLetterVerbs[] = {u"do", u"go", u"be"};

// A small-letter English word, bare or before closing marks ("use.", "run", "do"), that is no
// particle.
bool IsSmallLetterEnglishWord(const CompositionDetector& detector, std::u16string_view raw) {
  const std::u16string_view letters = LettersInPunctuation(raw);
  if (letters.size() < 2 || !raw.starts_with(letters) || !AllLowerAscii(letters) || IsParticleWord(letters))
    return false;
  if (std::find(std::begin(TwoLetterVerbs), std::end(TwoLetterVerbs), letters) != std::end(TwoLetterVerbs)) return true;
  return detector.IsKnownEnglishWord(letters) || detector.IsDefinitelyEnglish(letters);
}

bool IsParticleKana(std::u16string_view word) { return word == u"と" || word == u"の"; }

}  // namespace

std::optional<ParticlesOfAnEnglishLine> ParticlesOfAnEnglishLineAtItsEnd(const CompositionDetector& detector,
                                                                         std::u16string_view text,
                                                                         std::u16string_view raw, bool english) {
  if (raw.empty()) return std::nullopt;
  const size_t lineStart = text.size() - LastLine(text).size();
  ParticlesOfAnEnglishLine found;
  std::u16string_view previous;  // the word before, empty after a particle
  bool afterParticle = false, evidence = false;
  for (size_t i = lineStart; i < text.size();) {
    size_t end = text.find(u' ', i);
    if (end == std::u16string_view::npos) end = text.size();
    std::u16string_view word = text.substr(i, end - i);
    size_t at = i;
    i = end + 1;
    if (word.empty()) continue;
    // The session glues a particle's kana to the word after it ("とOCI").
    if (IsParticleKana(word.substr(0, 1))) {
      if (previous.empty() || !AllAsciiLetters(previous) || !IsEnglishWordBeforeParticle(detector, previous))
        return std::nullopt;
      found.At.push_back(at);
      afterParticle = true;
      word.remove_prefix(1);
      previous = {};
      if (word.empty()) continue;
      ++at;
    }
    if (std::any_of(word.begin(), word.end(), [](char16_t c) { return c >= 0x80; })) return std::nullopt;
    if (afterParticle && AllLowerAscii(word) && detector.IsDefinitelyEnglish(word) && !IsParticleWord(word))
      evidence = true;
    previous = word;
  }
  if (found.At.empty()) return std::nullopt;
  if (!english) {
    // Only an English verb right after "to" ending the line: "do", "run" and "use" read as romaji.
    if (!previous.empty() || text.substr(found.At.back(), 1) != u"と" || !IsSmallLetterEnglishWord(detector, raw))
      return std::nullopt;
    found.LastAsTyped = true;
    return found;
  }
  const std::u16string_view letters = LettersInPunctuation(raw);
  const bool closed = !letters.empty() && (raw.back() == u'.' || raw.back() == u':');
  const bool englishLast = AllLowerAscii(letters) && !IsParticleWord(letters) && detector.IsDefinitelyEnglish(letters);
  if (!(evidence || closed || englishLast)) return std::nullopt;
  return found;
}

std::vector<size_t> CommasOfAnAsciiLineAtItsEnd(std::u16string_view text, std::u16string_view last) {
  const size_t lineStart = text.size() - LastLine(text).size();
  std::vector<size_t> at;
  bool letter = false;
  const auto plain = [&](std::u16string_view part, size_t offset, bool mayHoldCommas) {
    for (size_t k = 0; k < part.size(); ++k) {
      const char16_t c = part[k];
      if (IsAsciiLetter(c)) letter = true;
      if (c < 0x80) continue;
      if (c != u'、' || !mayHoldCommas || k == 0 || !(IsAsciiLetter(part[k - 1]) || IsAsciiDigit(part[k - 1])))
        return false;
      at.push_back(offset + k);
    }
    return true;
  };
  if (!plain(text.substr(lineStart), lineStart, true) || !plain(last, text.size(), false) || !letter) return {};
  return at;
}

namespace {

// `text` with the kana character at each of `at` written as `typed` gives it: a kana commit ends
// its word without a space, so the word after it may be glued to it or still to come, and a
// space goes after the typed letters then.
template <typename Typed>
std::u16string WithKanaAsTyped(std::u16string_view text, const std::vector<size_t>& at, Typed typed) {
  std::u16string out(text);
  for (auto it = at.rbegin(); it != at.rend(); ++it) {
    const bool glued = *it + 1 >= out.size() || out[*it + 1] != u' ';
    out.replace(*it, 1, std::u16string(typed(out[*it])) + (glued ? u" " : u""));
  }
  return out;
}

}  // namespace

std::u16string WithCommasAsTyped(std::u16string_view text, const std::vector<size_t>& at) {
  return WithKanaAsTyped(text, at, [](char16_t) { return std::u16string_view(u","); });
}

std::u16string WithParticlesAsTyped(std::u16string_view text, const std::vector<size_t>& at) {
  return WithKanaAsTyped(text, at, [](char16_t kana) { return std::u16string_view(kana == u'と' ? u"to" : u"no"); });
}

namespace {

// After a capitalised word opening the sentence, an article ("Unset an option") or a known
// English word whose reading is no Japanese ("The image width") shows English as a definitely
// English word does; a particle or a word also meant as Japanese ("no", "made") does not.
bool IsEnglishWordAfterName(const CompositionDetector& detector, std::u16string_view raw) {
  if (raw == u"a" || raw == u"an") return true;
  return raw.size() >= 3 && !IsParticleWord(raw) && detector.IsKnownEnglishWord(raw) &&
         (!detector.IsAmbiguousWord(raw) || detector.ReadsAsNoJapanese(raw));
}

// The article or a short word opening a line before a name ("a PDF file", "in CSV format"),
// each later word English and the last an English word of small letters: the line
// ended as English; Japanese after the name or its term ("a Tanaka san") never gets here.
bool OpensEnglishLineBeforeName(const CompositionDetector& detector, std::u16string_view open,
                                const std::vector<std::u16string_view>& rest) {
  if (!OpensLineBeforeNameLikeTheArticle(open) || rest.size() < 2 || rest[0].empty() || !IsAsciiUpper(rest[0][0]))
    return false;
  const std::u16string_view last = LettersInPunctuation(rest.back());
  return AllLowerAscii(last) && (ShowsEnglishLine(detector, last) || IsEnglishWordAfterName(detector, last));
}

// Names of options and fields opening a row ("min", "ansi", "meson") are short; a longer word
// shown as kana is more likely a Japanese word the writer meant.
constexpr size_t MaxLettersOfAnOpeningName = 5;
// Japanese words that go before a noun with no particle between ("kono file system"): a
// line opening with one may go on with English terms alone.
constexpr std::u16string_view WordsBeforeANoun[] = {u"kono", u"sono", u"ano",   u"dono",
                                                    u"konna", u"sonna", u"anna", u"donna"};

// A lower-case word's possessive after "i" ("i file's inode") is no verb the pronoun takes:
// the letter names a field.
bool IsLowerCasePossessive(std::u16string_view word) {
  return word.size() > 2 && word.ends_with(u"'s") && AllLowerAscii(word.substr(0, word.size() - 2));
}

}  // namespace

bool IsLetterOpeningAnEnglishLine(const CompositionDetector& detector, std::u16string_view letter,
                                  const std::vector<std::u16string_view>& rest) {
  if (OpensEnglishLineBeforeName(detector, letter, rest)) return true;
  if (letter.size() != 1 || !IsAsciiLower(letter[0]) || letter[0] == u'i' || rest.empty()) return false;
  const auto hasUpper = [](std::u16string_view w) { return std::any_of(w.begin(), w.end(), IsAsciiUpper); };
  if (letter[0] == u'a' && std::any_of(rest.begin(), rest.end(), hasUpper)) return false;
  return rest.size() >= 2 || rest.back().ends_with(u'.');
}

namespace {

// A word of English prose: no particle, no name.
bool IsCommonEnglishWord(const CompositionDetector& detector, std::u16string_view letters) {
  const std::u16string lower = AsciiLower(letters);
  return !IsParticleWord(lower) && detector.IsDefinitelyEnglish(lower) && !detector.Proper().Contains(lower);
}

// A capitalised common English word of a title or menu item ("Enable Channel Coupling"); a
// name ("Linux") follows Japanese as often as English.
bool IsTitleWord(const CompositionDetector& detector, std::u16string_view letters) {
  return letters.size() >= 3 && IsAsciiUpper(letters[0]) && AllLowerAscii(letters.substr(1)) &&
         IsCommonEnglishWord(detector, letters);
}

// One English word alone after the name ("fifo pipes", "di Dialogue"): a Japanese word opens
// lines so too ("kigou star", "zure (gap)"), so only a name whose reading is no Japanese word,
// or a key letter or two the word opens with, names what the word says.
bool IsNameBeforeOneEnglishWord(const CompositionDetector& detector, std::u16string_view opener,
                                std::u16string_view word) {
  if (word.size() < 3 || !AllAsciiLetters(word) || !IsCommonEnglishWord(detector, word)) return false;
  if (opener.size() <= 2 && AsciiLower(word).starts_with(opener)) return true;
  return opener.size() >= 3 && !IsParticleWord(opener) && detector.ReadsAsNoJapanese(opener);
}

}  // namespace

bool IsNameOpeningAnEnglishLine(const CompositionDetector& detector, std::u16string_view opener,
                                std::u16string_view rest) {
  // Before a comma ("url, just like the") only a word that is no Japanese word: "kore, " opens a
  // Japanese clause.
  if (opener.size() > 1 && opener.back() == u',') {
    opener.remove_suffix(1);
    if (opener.size() < 3 || !AllLowerAscii(opener) || !detector.IsJapaneseWord || detector.IsJapaneseWord(opener) ||
        IsParticleWord(opener))
      return false;
  }
  // A program's or a field's name with its colon before English prose ("ansi: keep ANSI
  // codes"); a Japanese word with its colon introduces what follows ("rei: the value").
  const bool label = opener.size() > 2 && opener.back() == u':';
  if (label) opener.remove_suffix(1);
  if (opener.empty() || opener.size() > MaxLettersOfAnOpeningName || !AllLowerAscii(opener)) return false;
  if (label && !detector.ReadsAsNoJapanese(opener) && !detector.ReadsOnlyAsARunWithoutParticles(opener)) return false;
  if (std::any_of(rest.begin(), rest.end(), [](char16_t c) { return c >= 0x80; })) return false;
  if (std::find(std::begin(WordsBeforeANoun), std::end(WordsBeforeANoun), opener) != std::end(WordsBeforeANoun))
    return false;
  size_t words = 0;
  size_t titleWords = 0;
  bool prose = false;
  bool glossed = false;
  std::u16string_view only;
  for (size_t i = 0; i < rest.size();) {
    size_t end = rest.find(u' ', i);
    if (end == std::u16string_view::npos) end = rest.size();
    const std::u16string_view letters = LettersInPunctuation(rest.substr(i, end - i));
    if (!letters.empty()) {
      ++words;
      only = letters;
      prose = prose || (letters.size() >= 3 && AllLowerAscii(letters) && IsCommonEnglishWord(detector, letters));
      // A gloss in brackets follows a Japanese word too ("yosan (Income Statement)").
      glossed = glossed || rest.substr(i, end - i).starts_with(u'(');
      titleWords += !glossed && IsTitleWord(detector, letters);
    }
    i = end + 1;
  }
  // A Japanese word before a title is a Japanese line's term ("kore New Tab"); an English
  // function word ("on Enable Channel Coupling") or a name that reads as no Japanese is not.
  const bool title =
      titleWords >= 2 && (IsLineClosingFunctionWord(opener) || detector.ReadsAsNoJapanese(opener));
  return (words >= 2 && (prose || title)) ||
         (words == 1 && !label && IsNameBeforeOneEnglishWord(detector, opener, only));
}

namespace {

// A name opening a row is short; a longer run shown as kana is more likely Japanese typed in one go.
constexpr size_t MaxLettersOfARepeatedName = 8;

bool ShownAsKana(std::u16string_view shown) {
  return std::any_of(shown.begin(), shown.end(), [](char16_t c) { return c >= 0x80; });
}

// The words of a line, one space between each.
std::vector<std::u16string_view> SpacedWords(std::u16string_view text) { return dictionary_text::Split(text, u' '); }

// The line of `words`, one space between each.
template <typename Word>
std::u16string SpacedLine(const std::vector<Word>& words) {
  std::u16string line;
  for (const auto& word : words) (line += word) += u' ';
  if (!line.empty()) line.pop_back();
  return line;
}

}  // namespace

std::optional<std::u16string> LineWithRepeatedOpeningNameAsTyped(const CompositionDetector& detector,
                                                                 std::u16string_view typed,
                                                                 std::u16string_view shown) {
  const std::vector<std::u16string_view> raws = SpacedWords(typed), views = SpacedWords(shown);
  if (raws.size() < 2 || raws.size() != views.size()) return std::nullopt;
  const std::u16string_view name = raws[0];
  if (name.size() < 2 || name.size() > MaxLettersOfARepeatedName || !AllLowerAscii(name) || !ShownAsKana(views[0]) ||
      IsParticleWord(name) ||
      std::find(std::begin(WordsBeforeANoun), std::end(WordsBeforeANoun), name) != std::end(WordsBeforeANoun))
    return std::nullopt;
  // Every other word went in as typed; the name's later copies went in as typed or as kana.
  bool copyAsTyped = false, copyAsKana = false, prose = false;
  std::u16string rest;
  for (size_t k = 1; k < raws.size(); ++k) {
    const std::u16string_view letters = LettersInPunctuation(raws[k]);
    const bool copy = letters == name;
    if (!copy && views[k] != raws[k]) return std::nullopt;
    prose = prose || (!copy && letters.size() >= 3 && AllLowerAscii(letters) && IsCommonEnglishWord(detector, letters));
    copyAsTyped = copyAsTyped || (copy && views[k] == raws[k]);
    copyAsKana = copyAsKana || (copy && views[k] != raws[k]);
    if (!rest.empty()) rest += u' ';
    rest += raws[k];
  }
  // A copy the line's English prose kept as typed names the same thing ("sore Linux sore" is
  // no prose); copies all shown as kana need the rest to read as the description of a name.
  if (!(copyAsTyped && prose) && !(copyAsKana && IsNameOpeningAnEnglishLine(detector, name, rest)))
    return std::nullopt;
  std::u16string out;
  for (size_t k = 0; k < raws.size(); ++k) {
    if (k > 0) out += u' ';
    out += k == 0 || LettersInPunctuation(raws[k]) == name ? raws[k] : views[k];
  }
  return out;
}

namespace {

// Words that join two names into a pair, a choice or a range ("a to b", "x ka y", "a kara z").
constexpr std::u16string_view NameJoiners[] = {u"to", u"ya", u"ka", u"kara", u"made", u"oyobi", u"mataha", u","};

// One letter typed as a word of its own, with at most a mark before and after it ("a", "x,",
// "~a", "(n"): a name of a variable, a channel, a key or a unit.
bool IsOneLetterName(std::u16string_view raw) {
  if (!raw.empty() && std::u16string_view(u"~$('\"[").find(raw.front()) != std::u16string_view::npos)
    raw.remove_prefix(1);
  if (!raw.empty() && std::u16string_view(u",)'\"]").find(raw.back()) != std::u16string_view::npos)
    raw.remove_suffix(1);
  return raw.size() == 1 && IsAsciiLetter(raw[0]);
}

bool IsNameJoiner(std::u16string_view raw) {
  return std::find(std::begin(NameJoiners), std::end(NameJoiners), raw) != std::end(NameJoiners);
}

// Whether the one-letter name at `k` has a peer: one after its comma ("a, b"), or one word
// away with a word shown as kana between them ("a to b", "a channeru to b channeru"). Letters
// right beside each other with nothing joining them ("kore ha a b") may still be a Japanese
// word before a letter.
bool HasPeerLetter(const std::vector<std::u16string_view>& raws, const std::vector<std::u16string_view>& views,
                   size_t k) {
  const size_t n = raws.size();
  return (k + 1 < n && raws[k].ends_with(u',') && IsOneLetterName(raws[k + 1])) ||
         (k > 0 && raws[k - 1].ends_with(u',') && IsOneLetterName(raws[k - 1])) ||
         (k + 2 < n && IsOneLetterName(raws[k + 2]) && ShownAsKana(views[k + 1])) ||
         (k >= 2 && IsOneLetterName(raws[k - 2]) && ShownAsKana(views[k - 1]));
}

// A name line of a manual page is short: a name and a word or two of what it is.
constexpr size_t MaxWordsOfANameLine = 4;

// Letters run together from an English word, or a name romaji does not read ("png"), and an
// English word, three letters or more each ("getsize", "pngimage").
bool IsTwoEnglishWordsRunTogether(const CompositionDetector& detector, std::u16string_view lower) {
  for (size_t h = 3; h + 3 <= lower.size(); ++h) {
    const std::u16string_view head = lower.substr(0, h);
    if ((detector.IsKnownEnglishWord(head) || !ReadsThroughAsRomaji(detector, head)) &&
        detector.IsKnownEnglishWord(lower.substr(h)))
      return true;
  }
  return false;
}

// Endings of a Japanese verb or adjective typed apart from it ("kaita" as "kai ta").
constexpr std::u16string_view EndingsTypedApart[] = {u"ta", u"da", u"nai", u"tai"};

// How a word of a name line shown as kana reads: as a name of an English line, as a short
// name only an English word beside it shows to be one ("re", "tun"), or as Japanese.
enum class NameLineWord { Japanese, ShortName, Name };

// Names are English words, two run together, or letters romaji reads as no Japanese word;
// particles, sentence and verb endings, words of the Japanese list, loanwords typed as romaji
// and a particle glued to romaji after it ("nofairu") are Japanese.
NameLineWord ReadingOfANameLineWord(const CompositionDetector& detector, std::u16string_view letters) {
  if (letters.size() < 2 || letters.size() > kLongestTrailingWord || !AllLowerAscii(letters) ||
      letters.ends_with(u"nn") || IsParticleWord(letters) ||
      std::find(std::begin(SentenceEndings), std::end(SentenceEndings), letters) != std::end(SentenceEndings) ||
      std::find(std::begin(EndingsTypedApart), std::end(EndingsTypedApart), letters) != std::end(EndingsTypedApart) ||
      !detector.IsJapaneseWord)
    return NameLineWord::Japanese;
  if (detector.IsListedJapaneseWord(letters)) return NameLineWord::Japanese;
  if (detector.IsKnownEnglishWord(letters) || !ReadsThroughAsRomaji(detector, letters)) return NameLineWord::Name;
  // A short reading that is a common Japanese word stays one ("ue", "iro"); another may be a
  // name ("re", "co").
  if (letters.size() <= 3)
    return detector.IsCommonJapanese && detector.IsCommonJapanese(letters) ? NameLineWord::Japanese
                                                                           : NameLineWord::ShortName;
  if (detector.IsJapaneseWord(letters)) return NameLineWord::Japanese;
  for (const auto& particle : CompositionDetector::Particles())
    if (letters.starts_with(particle) && letters.size() >= particle.size() + 4 &&
        ReadsThroughAsRomaji(detector, letters.substr(particle.size())))
      return NameLineWord::Japanese;
  return IsTwoEnglishWordsRunTogether(detector, letters) ||
                 (detector.ReadsAsNoJapanese(letters) && !detector.ReadsOnlyAsARunWithoutParticles(letters) &&
                  !detector.IsLoanwordInRomaji(letters))
             ? NameLineWord::Name
             : NameLineWord::Japanese;
}

}  // namespace

std::optional<std::u16string> LineWithLetterNamesAsTyped(const CompositionDetector& detector,
                                                         std::u16string_view typed, std::u16string_view shown) {
  const std::vector<std::u16string_view> raws = SpacedWords(typed), views = SpacedWords(shown);
  if (raws.size() < 3 || raws.size() != views.size()) return std::nullopt;
  std::vector<std::u16string> out(views.begin(), views.end());
  bool changed = false, japanese = false;
  for (size_t k = 0; k < raws.size(); ++k) {
    if (IsOneLetterName(raws[k])) {
      if (ShownAsKana(views[k]) && HasPeerLetter(raws, views, k)) {
        out[k] = raws[k];
        changed = true;
      }
    } else if (raws[k] == u"made" && views[k] == raws[k] && k >= 2 && IsOneLetterName(raws[k - 1]) &&
               raws[k - 2] == u"kara" && ShownAsKana(views[k - 2])) {
      // The end of a range whose start "kara" marked ("a kara z made").
      out[k] = detector.Romaji().ConvertLenient(raws[k], true);
      changed = true;
    } else if (!IsNameJoiner(raws[k]) && ShownAsKana(views[k])) {
      japanese = true;
    }
  }
  // Without Japanese beyond the letters and their joiners the line may be English ("a to b").
  if (!changed || !japanese) return std::nullopt;
  return SpacedLine(out);
}

std::optional<std::u16string> NameLineAsTyped(const CompositionDetector& detector, std::u16string_view typed,
                                              std::u16string_view shown) {
  const std::vector<std::u16string_view> raws = SpacedWords(typed), views = SpacedWords(shown);
  if (raws.size() < 2 || raws.size() > MaxWordsOfANameLine || raws.size() != views.size() || ShownAsKana(typed))
    return std::nullopt;
  // A word of small letters as typed shows a line of names; a known English word of small
  // letters or an English function word shows an English line, beside which a short reading
  // is a name too.
  bool names = false, english = false, kana = false, shortName = false;
  for (size_t k = 0; k < raws.size(); ++k) {
    const std::u16string_view letters = LettersInPunctuation(raws[k]);
    if (views[k] == raws[k]) {
      if (IsParticleWord(letters)) return std::nullopt;
      const bool common = IsLineClosingFunctionWord(letters) ||
                          (letters.size() >= 3 && AllLowerAscii(letters) && detector.IsKnownEnglishWord(letters) &&
                           !detector.Proper().Contains(letters));
      names = names || common || (letters.size() >= 3 && AllLowerAscii(letters));
      english = english || common;
      continue;
    }
    const NameLineWord reading = ReadingOfANameLineWord(detector, letters);
    if (reading == NameLineWord::Japanese) return std::nullopt;
    kana = true;
    // After a capitalised name a short reading may go on in Japanese ("Penguin ta"), and one
    // before a colon or a comma introduces or lists Japanese ("rei: the value").
    if (reading == NameLineWord::ShortName &&
        (raws[k].ends_with(u':') || raws[k].ends_with(u',') ||
         (k > 0 && !AllLowerAscii(LettersInPunctuation(raws[k - 1])))))
      return std::nullopt;
    shortName = shortName || reading == NameLineWord::ShortName;
  }
  if (!names || !kana || (shortName && !english)) return std::nullopt;
  return std::u16string(typed);
}

namespace {

// Words that join a list's last member to the rest ("a, b and c", "x , y oyobi z").
constexpr std::u16string_view ListClosingJoiners[] = {u"and", u"or", u"oyobi", u"mataha"};

// A list's longest member name shown as kana; a longer run is more likely Japanese typed in one go.
constexpr size_t MaxLettersOfAListedName = 10;
// Short names ("nan", "te") read as Japanese words as often as not.
constexpr size_t kLongestShortListedName = 3;

bool IsListClosingJoiner(std::u16string_view raw) {
  return std::find(std::begin(ListClosingJoiners), std::end(ListClosingJoiners), raw) !=
         std::end(ListClosingJoiners);
}

// A member as typed, without the comma or the full stop after it ("nan," "ba.").
std::u16string_view ListMember(std::u16string_view raw) {
  if (raw.size() > 1 && (raw.back() == u',' || raw.back() == u'.')) raw.remove_suffix(1);
  return raw;
}

// A member shown as kana that may be a name: small letters that are no particle and no
// loanword typed as romaji. A short one reads as a Japanese word as often as not ("nan", "te");
// a longer one is no listed Japanese word, and among Japanese around the list reads as no
// Japanese at all ("bool", not "sonota").
bool MayBeListedName(const CompositionDetector& detector, std::u16string_view letters, bool amidJapanese) {
  if (letters.empty() || letters.size() > MaxLettersOfAListedName || !AllLowerAscii(letters) ||
      IsParticleWord(letters) || detector.IsLoanwordInRomaji(letters))
    return false;
  if (letters.size() <= kLongestShortListedName) return true;
  if (detector.IsListedJapaneseWord(letters)) return false;
  return !amidJapanese || !ReadsThroughAsRomaji(detector, letters) ||
         (detector.ReadsAsNoJapanese(letters) && !detector.ReadsOnlyAsARunWithoutParticles(letters));
}

}  // namespace

std::optional<std::u16string> ListMembersAsTyped(const CompositionDetector& detector, std::u16string_view typed,
                                                 std::u16string_view shown) {
  const std::vector<std::u16string_view> raws = SpacedWords(typed), views = SpacedWords(shown);
  const size_t n = raws.size();
  if (n < 2 || n != views.size()) return std::nullopt;
  std::vector<std::u16string_view> out(views.begin(), views.end());
  size_t differing = 0;
  for (size_t k = 0; k < n; ++k) differing += views[k] != raws[k];
  bool changed = false;
  for (size_t k = 0; k < n;) {
    // The members of the list opening at `k`, each joined to the one before by its comma, or
    // each by a comma typed apart, and the last perhaps by a closing joiner after a comma.
    std::vector<size_t> members{k};
    enum class Commas { None, Attached, Apart } commas = Commas::None;
    for (size_t m = k;;) {
      size_t next = n;
      if (raws[m].size() > 1 && raws[m].back() == u',' && commas != Commas::Apart) {
        next = m + 1 < n && IsListClosingJoiner(raws[m + 1]) ? m + 2 : m + 1;
        commas = Commas::Attached;
      } else if (m + 1 < n && raws[m + 1] == u"," && commas != Commas::Attached) {
        next = m + 2;
        commas = Commas::Apart;
      } else if (commas != Commas::None && m + 1 < n && IsListClosingJoiner(raws[m + 1])) {
        next = m + 2;
      }
      if (next >= n || raws[next] == u"," || IsListClosingJoiner(raws[next])) break;
      members.push_back(next);
      m = next;
      if (raws[m].back() == u'.') break;
    }
    // A member ending a list of the other kind of comma may open the next list.
    k = members.size() > 1 ? members.back() : k + 1;
    if (members.size() < 2) continue;
    // Members kept as typed are English words or literal names; a member shown as kana beside
    // as many of them is one more name, unless it may be Japanese. One opening the line before
    // its comma may be a Japanese word opening a clause ("nao, ", "tsuujou, ").
    size_t asTyped = 0, shownOtherwise = 0;
    for (size_t m : members) (views[m] == raws[m] ? asTyped : shownOtherwise) += 1;
    const bool amidJapanese = shownOtherwise < differing;
    std::vector<size_t> kana;
    bool japanese = false;
    for (size_t m : members) {
      if (views[m] == raws[m]) continue;
      if (!(m == 0 && commas == Commas::Attached) && ShownAsKana(views[m]) &&
          MayBeListedName(detector, ListMember(raws[m]), amidJapanese))
        kana.push_back(m);
      else japanese = true;
    }
    if (japanese || kana.empty() || asTyped < kana.size()) continue;
    for (size_t m : kana) out[m] = raws[m];
    changed = true;
  }
  if (!changed) return std::nullopt;
  return SpacedLine(out);
}

std::u16string_view WrittenInEnglishRun(std::u16string_view raw, std::u16string_view next) {
  if (raw != u"i" || IsLowerCasePossessive(next)) return raw;
  const auto letter = std::find_if(next.begin(), next.end(), IsAsciiLetter);
  return letter != next.end() && IsAsciiUpper(*letter) ? raw : std::u16string_view(u"I");
}

bool IsJapaneseWordBeforeAName(const CompositionDetector& detector, std::u16string_view raw, bool afterEnglish) {
  return !afterEnglish && AllLowerAscii(raw) && detector.IsListedJapaneseWord(raw);
}

bool KeptBeforeCapitalisedWord(std::u16string_view raw, std::u16string_view shown, bool afterEnglish) {
  if (raw.size() > 2 || raw == u"i" || IsCutIntoKanaAndLetters(raw, shown)) return false;
  return !afterEnglish || IsParticleWord(raw);
}

bool IsToBetweenTitleWords(const CompositionDetector& detector, std::u16string_view raw, std::u16string_view before,
                           std::u16string_view next) {
  if (raw != u"to") return false;
  return IsTitleCaseCommonWord(detector, LastSpacedWord(before)) && IsTitleCaseCommonWord(detector, LettersInPunctuation(next));
}

bool ArticleOpenAcrossName(std::u16string_view open, bool openEnglish, bool opensLine, std::u16string_view raw,
                           bool english) {
  if (openEnglish || !opensLine || !OpensLineBeforeNameLikeTheArticle(open) || !english || raw.size() < 2 ||
      !IsAsciiUpper(raw[0]))
    return false;
  raw = WithoutPossessive(raw);
  return std::all_of(raw.begin(), raw.end(), [](char16_t c) { return IsAsciiLetter(c) || c == u'-'; });
}

bool ArticleOpenAcrossWordAfterName(const CompositionDetector& detector, std::u16string_view article,
                                    std::u16string_view name, std::u16string_view raw, bool english) {
  return OpensLineBeforeNameLikeTheArticle(article) && !name.empty() && IsAsciiUpper(name[0]) && english &&
         AllLowerAscii(raw) && (ShowsEnglishLine(detector, raw) || IsEnglishWordAfterName(detector, raw));
}

bool ArticleBeforeNameKeptForNow(const CompositionDetector& detector, std::u16string_view article,
                                 std::u16string_view name, std::u16string_view after, size_t runSize,
                                 bool articleAfterEnglish) {
  const bool isArticle = article == u"a";
  if (!(isArticle || (!articleAfterEnglish && OpensLineBeforeNameLikeTheArticle(article))) || name.empty() ||
      !IsAsciiUpper(name[0]))
    return false;
  // Another opening word turns English once the word after the name shows English, also with
  // more words open after it ("in Python just to prove").
  if (!isArticle && runSize > 3) runSize = 3;
  return runSize != 3 || !ArticleOpenAcrossWordAfterName(detector, article, name, after, true);
}

bool IsEnglishParticleAfterEnglish(std::u16string_view raw, bool english, bool afterEnglish) {
  return english && afterEnglish && JoinsTerms(raw);
}

bool TermOpenAfterEnglishParticle(std::u16string_view particle, bool particleEnglish, bool particleAfterEnglish,
                                  bool english) {
  return english && IsEnglishParticleAfterEnglish(particle, particleEnglish, particleAfterEnglish);
}

bool SecondTermWordOpenAfterEnglishParticle(std::u16string_view particle, bool particleEnglish,
                                            bool particleAfterEnglish, bool termEnglish, std::u16string_view raw,
                                            bool english) {
  // Only a word of letters goes on a term; punctuation or a literal ends it.
  return termEnglish && raw.size() >= 2 && AllAsciiLetters(raw) &&
         TermOpenAfterEnglishParticle(particle, particleEnglish, particleAfterEnglish, english);
}

bool IsParticleBeforeTermOfJapaneseLine(const CompositionDetector& detector, std::u16string_view particle,
                                        std::u16string_view before, std::u16string_view term, std::u16string_view raw,
                                        bool english) {
  if (english || !JoinsTerms(particle) || IsToBetweenTitleWords(detector, particle, before, term)) return false;
  const std::u16string_view letters = LettersInPunctuation(raw);
  const bool romaji = std::all_of(letters.begin(), letters.end(), [](char16_t c) {
    return IsAsciiLower(c) || c == u',' || c == u'.' || c == u'-' || c == u'\'';
  });
  if (letters.empty() || !IsAsciiLower(letters.front()) || !romaji) return false;
  if (!IsParticleWord(letters) && detector.IsAmbiguousWord(letters)) return false;
  return !before.empty() && (!LanguageContext::IsEnglishSentence(before) || LineOpensWithName(detector, before));
}

namespace {

// "to", "no" and the article "a": romaji reads them as と, の and あ.
bool IsFunctionWordReadAsKana(std::u16string_view letters) {
  return letters == u"to" || letters == u"no" || letters == u"a";
}

// A word of letters joined by hyphens whose last piece is an English word no name is
// ("Ctrl-click", "right-click"): a key or a modifier before an English verb.
bool IsHyphenatedEnglishWord(const CompositionDetector& detector, std::u16string_view word) {
  const size_t hyphen = word.rfind(u'-');
  if (hyphen == std::u16string_view::npos || hyphen == 0) return false;
  const std::u16string_view head = word.substr(0, hyphen), last = word.substr(hyphen + 1);
  if (!std::all_of(head.begin(), head.end(), [](char16_t c) { return IsAsciiLetter(c) || c == u'-'; }) ||
      head.back() == u'-')
    return false;
  return last.size() >= 3 && AllLowerAscii(last) && detector.IsDefinitelyEnglish(last) &&
         !detector.Proper().Contains(last);
}

// A word shown as kana after an English function word that is English by its spelling though
// no listed English word: letters cut into kana and an English tail ("dereference" as
// でreference), or letters whose reading is no Japanese ("dedupe").
bool IsSpelledAsEnglish(const CompositionDetector& detector, std::u16string_view raw, std::u16string_view shown) {
  const std::u16string_view letters = LettersInPunctuation(raw);
  if (letters.size() < 3 || !AllLowerAscii(letters) || IsParticleWord(letters)) return false;
  return IsCutIntoKanaAndLetters(raw, shown) || detector.ReadsAsNoJapanese(letters);
}

// A common English word written in capitals that stands for a value the reader supplies
// ("connect to SERVER", "set it to VALUE"); an acronym ("TLS", "GID") is no such word.
bool IsPlaceholderInCapitals(const CompositionDetector& detector, std::u16string_view letters) {
  if (letters.size() < 3 || !std::all_of(letters.begin(), letters.end(), IsAsciiUpper)) return false;
  const std::u16string lower = AsciiLower(letters);
  return detector.IsDictionaryEnglishWord(lower) && !detector.Proper().Contains(lower);
}

// The words of a line, one space between each: as typed and as shown.
struct LineWord {
  std::u16string_view Raw;
  std::u16string_view Shown;
};

// Which of `words` go back to their letters.
std::vector<size_t> FunctionWordsOfAnEnglishLine(const CompositionDetector& detector,
                                                 const std::vector<LineWord>& words) {
  const auto isEnglish = [&](std::u16string_view letters) {
    return letters.size() >= 2 && AllLowerAscii(letters) && !IsParticleWord(letters) &&
           (detector.IsKnownEnglishWord(letters) || detector.IsDefinitelyEnglish(letters));
  };
  std::vector<size_t> at;
  bool afterFunctionWord = false, plain = false, marked = false;
  size_t englishAfter = 0;  // small-letter English words after the first function word
  size_t followers = 0;     // kana words right after the last function word, none once letters follow
  for (size_t i = 0; i < words.size(); ++i) {
    const LineWord& w = words[i];
    const std::u16string_view letters = LettersInPunctuation(w.Raw);
    const bool english = isEnglish(letters);
    if (afterFunctionWord && english) {
      ++englishAfter;
      if (detector.IsDefinitelyEnglish(letters)) plain = true;
    }
    if (!at.empty() && at.back() + 1 == i && IsPlaceholderInCapitals(detector, letters)) plain = true;
    if (!ShownAsKana(w.Shown)) {
      followers = 2;
      continue;
    }
    if (IsFunctionWordReadAsKana(w.Raw)) {
      // After an English word that is no name, another function word ("to a"), or the word
      // after an English function word ("to padd to right"); or opening the line.
      if (i > 0 && !(!at.empty() && at.back() == i - 1)) {
        const std::u16string_view before = words[i - 1].Raw;
        const std::u16string_view previous = LettersInPunctuation(before);
        const bool termAfterFunctionWord = i >= 2 && !at.empty() && at.back() == i - 2 && previous.size() >= 2 &&
                                           AllLowerAscii(previous) && !detector.Proper().Contains(previous);
        const bool englishWord = (previous.size() >= 3 && AllLowerAscii(previous.substr(1)) &&
                                  detector.IsDefinitelyEnglish(previous) &&
                                  !detector.Proper().Contains(AsciiLower(previous))) ||
                                 IsHyphenatedEnglishWord(detector, previous);
        if (!termAfterFunctionWord && !englishWord && !IsEnglishWordBeforeParticle(detector, previous)) return {};
        // No Japanese particle follows a label's colon or a comma.
        if (before.ends_with(u':') || before.ends_with(u',')) marked = true;
      }
      // Japanese puts no あ between words.
      if (w.Raw == u"a") marked = true;
      at.push_back(i);
      afterFunctionWord = true;
      followers = 0;
      continue;
    }
    // A reading after a function word goes back only as an English word, two at most.
    if (!afterFunctionWord || !(english || IsSpelledAsEnglish(detector, w.Raw, w.Shown)) || followers >= 2) return {};
    ++followers;
    at.push_back(i);
  }
  if (at.empty()) return {};
  // Japanese joins two terms with a particle ("render no reason"): a plainly English word, two
  // English words or one after a marked function word, or a closing stop shows English.
  const std::u16string_view last = words.back().Raw;
  const bool closed = !last.empty() && (last.back() == u'.' || last.back() == u':') &&
                      isEnglish(LettersInPunctuation(last));
  if (!plain && englishAfter < 2 && !(marked && englishAfter == 1) && !closed) return {};
  return at;
}

}  // namespace

std::optional<std::u16string> EnglishLineWithFunctionWordsAsTyped(const CompositionDetector& detector,
                                                                  std::u16string_view typed,
                                                                  std::u16string_view shown) {
  const std::vector<std::u16string_view> raws = SpacedWords(typed), views = SpacedWords(shown);
  if (raws.size() != views.size()) return std::nullopt;
  std::vector<LineWord> words;
  for (size_t k = 0; k < raws.size(); ++k) words.push_back({raws[k], views[k]});
  const std::vector<size_t> at = FunctionWordsOfAnEnglishLine(detector, words);
  if (at.empty()) return std::nullopt;
  std::u16string out;
  for (size_t k = 0, next = 0; k < words.size(); ++k) {
    if (k > 0) out += u' ';
    const bool back = next < at.size() && at[next] == k;
    if (back) ++next;
    out += back ? words[k].Raw : words[k].Shown;
  }
  return out;
}

}  // namespace vastrel
