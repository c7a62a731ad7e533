#include "core/composition/LineOpeningLiteral.h"

#include <algorithm>
#include <iterator>
#include <span>
#include <string>

#include "core/composition/CompositionDetector.h"
#include "core/composition/DictionaryDetector.h"
#include "core/support/Utf.h"

namespace vastrel::LineOpeningLiteral {
namespace {

// Names that read as everyday words ("make" 負け, "more" 漏れ) are left out: Japanese opens
// lines with them.
constexpr std::u16string_view CommandsReadAsWords[] = {u"man", u"nano", u"pico", u"su",  u"uname",
                                                       u"joe", u"date", u"tee",  u"vi",   u"du"};
// What follows a noun as its copula or an ending, typed as a part of its own ("make desu").
constexpr std::u16string_view Endings[] = {u"desu", u"deshita", u"desune", u"desuka", u"desuyo", u"dayo", u"dane",
                                           u"datta", u"dearu", u"deha", u"janai", u"kamo", u"kana", u"dake",
                                           u"nado", u"made", u"yori", u"kara", u"nara", u"sura"};
// Names that read as an ending ("nano" なの) open Japanese lines too ("nano desu"): only an
// option shows them as commands.
constexpr std::u16string_view CommandsReadAsEndings[] = {u"nano"};

bool Listed(std::u16string_view raw, std::span<const std::u16string_view> list) {
  return std::find(list.begin(), list.end(), raw) != list.end();
}

bool IsOptionWord(std::u16string_view word) {
  return word.size() >= 2 && word[0] == u'-' && (word[1] == u'-' || IsAsciiLetter(word[1]));
}

// Japanese typed in parts joins a number to the word before it ("dai1"), so a number after
// a space is an argument: a manual section ("man 1 ls") or a count.
bool IsNumberArgument(std::u16string_view word) {
  return !word.empty() && word.size() <= 3 && IsAsciiDigit(word[0]) &&
         std::all_of(word.begin(), word.end(), [](char16_t c) { return IsAsciiDigit(c) || IsAsciiLower(c); });
}

// A legend of keys lists each letter, a dash, and what the key does ("u - update").
bool IsKeyBeforeLegendDash(std::u16string_view raw, std::u16string_view next, bool lineStart) {
  return lineStart && raw.size() == 1 && next == u"-";
}

// A key letter before what is done with it, typed as one part that opens with its particle
// ("e wooshite", "u toosu", "i no-dobangou"): a Japanese word of one letter ("e wo kaku",
// "i ga itai") is typed with its particle alone or glued to it.
bool IsKeyBeforeParticlePart(std::u16string_view raw, std::u16string_view next, bool nextEnglish) {
  if (raw.size() != 1 || !IsAsciiLower(raw[0]) || nextEnglish) return false;
  const std::u16string lower = AsciiLower(next);
  const auto particle = DictionaryDetector::StartsWithParticle(lower);
  return particle && lower.size() >= particle->size() + 3 &&
         std::all_of(lower.begin(), lower.end(), [](char16_t c) { return IsAsciiLower(c) || c == u'-'; });
}

// Letters no romaji syllables spell: a consonant other than "n" last, or before a consonant
// that neither doubles it nor goes on its syllable ("obs", "uid", "src"; "tsu", "sha" do).
bool SpellsNoRomaji(std::u16string_view letters) {
  const auto vowel = [](char16_t c) { return std::u16string_view(u"aiueo").find(c) != std::u16string_view::npos; };
  for (size_t k = 0; k < letters.size(); ++k) {
    const char16_t c = letters[k];
    if (vowel(c) || c == u'n') continue;
    if (k + 1 == letters.size()) return true;
    const char16_t next = letters[k + 1];
    if (!vowel(next) && next != c && next != u'y' && next != u'h' && !(c == u't' && next == u's')) return true;
  }
  return false;
}

// A lone letter of a list or a table row ("a b c", "t, T", "a A file"): a capital or a
// consonant after it reads as no kana, so the letters were typed as letters. A vowel or "n"
// after it may be Japanese ("a, e", "u n"), and so may a word romaji spells after a comma.
bool IsLetterOfAList(std::u16string_view raw, std::u16string_view next, bool lineStart) {
  if (!lineStart || raw.empty() || !IsAsciiLower(raw[0]) || raw.size() > (raw.ends_with(u',') ? 2u : 1u)) return false;
  if (next.ends_with(u',')) next.remove_suffix(1);
  // After the letter's comma a short name no romaji spells goes on the list ("x, abs").
  if (raw.size() == 2 && next.size() >= 2 && next.size() <= 5 && AllLowerAscii(next) && SpellsNoRomaji(next))
    return true;
  if (next.size() != 1 || !IsAsciiLetter(next[0])) return false;
  return IsAsciiUpper(next[0]) || std::u16string_view(u"aiueon").find(next[0]) == std::u16string_view::npos;
}

// A range of letters typed with a space before its last letter ("a- z", "A- F"): the first
// letter and its dash read as a long vowel (あー), but Japanese never follows that with a
// lone later letter of the same case that reads as no kana (a vowel or "n" may be Japanese).
bool IsLetterRangeOpening(std::u16string_view raw) {
  return raw.size() == 2 && IsAsciiLetter(raw[0]) && raw[1] == u'-';
}

bool IsLetterRange(std::u16string_view raw, std::u16string_view next) {
  if (!IsLetterRangeOpening(raw)) return false;
  if (next.ends_with(u',')) next.remove_suffix(1);
  return next.size() == 1 && IsAsciiLetter(next[0]) && IsAsciiUpper(next[0]) == IsAsciiUpper(raw[0]) &&
         next[0] > raw[0] && std::u16string_view(u"aiueonAIUEON").find(next[0]) == std::u16string_view::npos;
}

// One or two small letters and a colon opening a line ("po: Part of speech"), or three no
// romaji spells ("obs: obsolete"): the label of a field, once English follows; Japanese after
// it keeps the kana, and so does a longer word ("rei: kore").
bool IsLabelBeforeColon(std::u16string_view raw, bool lineStart, bool nextEnglish) {
  if (!lineStart || !nextEnglish || raw.size() < 2 || raw.size() > 4 || !raw.ends_with(u':')) return false;
  raw.remove_suffix(1);
  return AllLowerAscii(raw) && (raw.size() < 3 || SpellsNoRomaji(raw));
}

// A placeholder of capitals after a command opening a line ("du PATH", "su USER"): a synopsis.
bool IsPlaceholderAfterCommand(std::u16string_view raw, std::u16string_view next, bool lineStart) {
  if (!lineStart || !Listed(raw, CommandsReadAsWords) || next.size() < 2) return false;
  return std::all_of(next.begin(), next.end(), [](char16_t c) { return IsAsciiUpper(c) || c == u'_'; });
}

}  // namespace

bool BeforeItsCapitals(std::u16string_view raw, std::u16string_view next, bool lineStart) {
  return IsLetterOfAList(raw, next, lineStart) || IsPlaceholderAfterCommand(raw, next, lineStart) ||
         IsLetterRange(raw, next);
}

namespace {

// Commands that run the command named after them.
constexpr std::u16string_view CommandRunners[] = {u"sudo", u"doas", u"exec", u"nohup", u"xargs", u"strace"};

// Particles that join names into a list of peers ("vim ka nano", "emacs ya nano").
constexpr std::u16string_view ListParticles[] = {u"か", u"や", u"と", u"とか", u"または"};

// A name of a command's shape as typed: lower-case letters, digits and hyphens, from a letter.
bool HasCommandShape(std::u16string_view word) {
  return word.size() >= 2 && IsAsciiLower(word[0]) &&
         std::all_of(word.begin(), word.end(), [](char16_t c) { return IsAsciiLower(c) || IsAsciiDigit(c) || c == u'-'; });
}

}  // namespace

bool AfterPeerInAList(std::u16string_view raw, std::u16string_view before, std::u16string_view next,
                      bool nextEnglish) {
  if (raw.size() < 2 || !Listed(raw, CommandsReadAsWords) || nextEnglish || Listed(AsciiLower(next), Endings))
    return false;
  const std::u16string_view particle = LastSpacedWord(before);
  if (!Listed(particle, ListParticles)) return false;
  // The peer is the word before the particle; a particle opening the text has none.
  return HasCommandShape(LastSpacedWord(before.substr(0, static_cast<size_t>(particle.data() - before.data()))));
}

bool GoesOnALetterList(std::u16string_view raw, std::u16string_view next, std::u16string_view before) {
  if (before.empty() || before.size() % 3 != 0 || !raw.ends_with(u',')) return false;
  for (size_t k = 0; k < before.size(); k += 3)
    if (!IsAsciiLetter(before[k]) || before[k + 1] != u',' || before[k + 2] != u' ') return false;
  return IsLetterOfAList(raw, next, true);
}

bool AfterCommandRunner(std::u16string_view raw, const std::optional<std::u16string>& previous) {
  return previous && raw.size() > 1 && Listed(raw, CommandsReadAsWords) && Listed(*previous, CommandRunners);
}

bool MayBe(std::u16string_view raw) {
  if (raw.size() == 1) return IsAsciiLower(raw[0]);
  if (IsLetterRangeOpening(raw)) return true;
  if (raw.size() == 2 && raw[1] == u',') return IsAsciiLower(raw[0]);
  if (raw.ends_with(u':')) return IsLabelBeforeColon(raw, true, true);
  return Listed(raw, CommandsReadAsWords);
}

// Japanese typed in parts puts spaces between its words: a particle, a copula or another
// ending alone after the word ("su wo", "man ka", "make desu") keeps it Japanese.
bool Is(std::u16string_view raw, std::u16string_view next, bool lineStart, bool nextEnglish) {
  if (!MayBe(raw)) return false;
  if (IsLetterRange(raw, next)) return true;
  if (IsKeyBeforeLegendDash(raw, next, lineStart)) return true;
  if (BeforeItsCapitals(raw, next, lineStart) || IsLabelBeforeColon(raw, lineStart, nextEnglish)) return true;
  if (IsKeyBeforeParticlePart(raw, next, nextEnglish)) return true;
  if (Listed(raw, CommandsReadAsWords) && (IsOptionWord(next) || IsNumberArgument(next))) return true;
  if (!lineStart || nextEnglish || Listed(raw, CommandsReadAsEndings)) return false;
  if (!Listed(raw, CommandsReadAsWords) && raw != u"n" && raw != u"u") return false;
  const std::u16string lower = AsciiLower(next);
  return std::count_if(lower.begin(), lower.end(), IsAsciiLetter) >= 3 && !Listed(lower, Endings);
}

}  // namespace vastrel::LineOpeningLiteral
