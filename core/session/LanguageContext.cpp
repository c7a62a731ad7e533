#include "core/session/LanguageContext.h"

#include <algorithm>
#include <span>
#include <vector>

#include "core/support/Unicode.h"
#include "core/support/Utf.h"

namespace vastrel::LanguageContext {
namespace {

constexpr std::u16string_view SentenceOpeners[] = {
    u"hey",    u"hi",    u"hello", u"oh",     u"wow",   u"yeah", u"yes", u"well", u"so",   u"hmm", u"ah",
    u"ooh",    u"oops",  u"thanks", u"sorry", u"please", u"dear", u"yay", u"whoa", u"nope", u"yep"};
// Capitalised at the start of a line, these open an English sentence: function words and the
// verbs that begin instructions. Names ("Linux") are not among them: "Linux to Windows" keeps
// its particle.
constexpr std::u16string_view SentenceStarters[] = {
    u"the",  u"this",  u"these", u"those", u"that", u"it",    u"its",   u"if",    u"when",  u"while",
    u"with", u"without", u"must", u"should", u"can", u"may",  u"will",  u"would", u"could", u"do",
    u"does", u"is",    u"are",   u"was",   u"were", u"only",  u"all",   u"each",  u"every", u"some",
    u"any",  u"for",   u"in",    u"on",    u"at",   u"by",    u"from",  u"an",    u"you",   u"we",
    u"they", u"there", u"here",  u"also",  u"then", u"otherwise", u"use", u"see", u"set",   u"show",
    u"run",  u"try",   u"make",  u"let",   u"note", u"print", u"what",  u"how",   u"why",   u"where"};
constexpr std::u16string_view Interjections[] = {u"oh",  u"wow",  u"yeah", u"ooh", u"oops",
                                                 u"whoa", u"woah", u"yay", u"hmm", u"hey"};

bool IsSpaceLike(char16_t c) { return c == u'\u3000' || IsWhiteSpace(c); }
bool IsLineBreak(char16_t c) { return c == u'\n' || c == u'\r'; }

// One step of the walk: a decision, a skip (nullopt with `skip`), or the end of the walk.
struct Step {
  bool stop;
  std::optional<bool> language;
};

Step Judge(char16_t c) {
  if (auto language = Classify(c)) return {true, language};
  if (c < 0x80 || IsSpaceLike(c)) return {false, std::nullopt};
  return {true, std::nullopt};
}

std::vector<std::u16string_view> SplitOnSpaces(std::u16string_view text) {
  std::vector<std::u16string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && text[i] == u' ') ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != u' ') ++i;
    if (i > start) words.push_back(text.substr(start, i - start));
  }
  return words;
}

std::u16string Normalize(std::u16string_view word) {
  while (!word.empty() && (word.back() == u',' || word.back() == u'!' || word.back() == u'.')) word.remove_suffix(1);
  return AsciiLower(word);
}

// "^[A-Za-z]+['’][A-Za-z]{1,2}$"
bool IsShortContraction(std::u16string_view word) {
  const size_t mark = word.find_first_of(u"'\u2019");
  if (mark == std::u16string_view::npos || mark == 0) return false;
  const auto head = word.substr(0, mark);
  const auto tail = word.substr(mark + 1);
  return std::all_of(head.begin(), head.end(), IsAsciiLetter) && !tail.empty() && tail.size() <= 2 &&
         std::all_of(tail.begin(), tail.end(), IsAsciiLetter);
}

// Words of English prose: letters with their punctuation, and the numbers, brackets and
// quotes that technical prose puts around them ("(see", "lsblk(8)", "\"name\"", "and/or").
bool IsSentenceWord(std::u16string_view word) {
  constexpr std::u16string_view Allowed = u"!',-.:;?()\"/";
  // A command-line option ("-v", "--shell") is no word of prose.
  if (word.size() >= 2 && word[0] == u'-' && (word[1] == u'-' || IsAsciiLetter(word[1]))) return false;
  bool letter = false;
  for (char16_t c : word) {
    if (IsAsciiLetter(c)) {
      letter = true;
    } else if (!IsAsciiDigit(c) && Allowed.find(c) == std::u16string_view::npos) {
      return false;
    }
  }
  return letter;
}

// Two or more capitals and no small letter ("SSH", "RSDT,").
bool IsAcronymWord(std::u16string_view word) {
  while (!word.empty() && (word.back() == u',' || word.back() == u'.' || word.back() == u':')) word.remove_suffix(1);
  size_t upper = 0;
  for (char16_t c : word) {
    if (IsAsciiUpper(c))
      ++upper;
    else if (!IsAsciiDigit(c))
      return false;
  }
  return upper >= 2;
}

// A number with the punctuation prose puts around it ("256", "1.5", "(1).", "64),", "\"3").
bool IsNumberWord(std::u16string_view word) {
  constexpr std::u16string_view Allowed = u"(),.:;%\"'";
  bool digit = false;
  for (char16_t c : word) {
    if (IsAsciiDigit(c))
      digit = true;
    else if (Allowed.find(c) == std::u16string_view::npos)
      return false;
  }
  return digit;
}

bool IsSmallProseWord(std::u16string_view word) {
  const auto letter = std::find_if(word.begin(), word.end(), IsAsciiLetter);
  return letter != word.end() && IsAsciiLower(*letter) && IsSentenceWord(word);
}

// A quoted literal ("\"\"", "\"?2\"", "'%s'"), a lone comma that technical prose sets between
// its words, or a lone dot naming the current directory or a whole input ("copy it to .",
// "the paths in . to"): once small words show a sentence, it does not end the sentence. A
// lone dash may stand for a range or a list item and stays out.
bool IsQuotedLiteralOrComma(std::u16string_view word) {
  if (word == u"," || word == u";" || word == u".") return true;
  if (!std::all_of(word.begin(), word.end(), [](char16_t c) { return c > u' ' && c < 0x7F; })) return false;
  while (word.size() > 2 && std::u16string_view(u",.:;)").find(word.back()) != std::u16string_view::npos)
    word.remove_suffix(1);
  return word.size() >= 2 && (word.front() == u'"' || word.front() == u'\'') && word.back() == word.front();
}

// A literal set in English prose ("user@example.com", "/var/lib/foo_bar", "max_size"): printable
// ASCII with a letter. An option stays out: "ls -l" may still take a particle.
bool IsLiteralInProse(std::u16string_view word) {
  if (word.size() < 2 || word[0] == u'-') return false;
  return std::all_of(word.begin(), word.end(), [](char16_t c) { return c > u' ' && c < 0x7F; }) &&
         std::any_of(word.begin(), word.end(), IsAsciiLetter);
}

// Every word is prose; numbers and literals count among them once three small words show a
// sentence ("must be 256 bytes ", "send it to user@example.com "), while names and their
// versions ("Python 3 ", "Ubuntu 12.04 'Precise Pangolin' ") may still take a particle.
bool AllProseWords(std::span<const std::u16string_view> words) {
  if (std::all_of(words.begin(), words.end(), IsSentenceWord)) return true;
  if (std::count_if(words.begin(), words.end(), IsSmallProseWord) < 3) return false;
  return std::all_of(words.begin(), words.end(), [](std::u16string_view w) {
    return IsSentenceWord(w) || IsNumberWord(w) || IsQuotedLiteralOrComma(w) || IsLiteralInProse(w);
  });
}

// A message's code at its start ("E1042:", "W16:") labels the message and is no word of it.
bool IsMessageCode(std::u16string_view word) {
  if (word.size() < 3 || word.back() != u':') return false;
  word.remove_suffix(1);
  size_t capitals = 0;
  while (capitals < word.size() && IsAsciiUpper(word[capitals])) ++capitals;
  return capitals >= 1 && capitals <= 3 && capitals < word.size() &&
         std::all_of(word.begin() + static_cast<ptrdiff_t>(capitals), word.end(), IsAsciiDigit);
}

// The words after a leading message code are the message, read as if they opened the line.
void DropMessageCode(std::vector<std::u16string_view>& words) {
  if (!words.empty() && IsMessageCode(words.front())) words.erase(words.begin());
}

bool InTable(std::u16string_view word, std::span<const std::u16string_view> table) {
  return std::find(table.begin(), table.end(), word) != table.end();
}

}  // namespace

bool IsSentenceOpener(std::u16string_view lowerWord) { return InTable(lowerWord, SentenceOpeners); }
bool IsInterjection(std::u16string_view lowerWord) { return InTable(lowerWord, Interjections); }

std::optional<bool> Classify(char16_t c) {
  if (IsAsciiLetter(c) || IsAsciiDigit(c)) return true;
  if (c < 0x2000) return std::nullopt;
  if (IsSpaceLike(c)) return std::nullopt;
  return false;
}

std::optional<bool> LanguageOf(const std::optional<std::u16string_view>& text) {
  if (!text) return std::nullopt;
  for (size_t i = text->size(); i-- > 0;) {
    const Step step = Judge((*text)[i]);
    if (step.stop) return step.language;
  }
  return std::nullopt;
}

std::optional<bool> LanguageOfStart(const std::optional<std::u16string_view>& text) {
  if (!text) return std::nullopt;
  for (char16_t c : *text) {
    if (IsLineBreak(c)) return std::nullopt;
    const Step step = Judge(c);
    if (step.stop) return step.language;
  }
  return std::nullopt;
}

bool IsEnglishSentence(std::u16string_view text) {
  if (text.empty() || text.back() != u' ') return false;
  size_t start = text.size();
  while (start > 0 && text[start - 1] < 0x80 && !IsLineBreak(text[start - 1])) --start;
  const bool lineStart = start == 0 || IsLineBreak(text[start - 1]);
  auto words = SplitOnSpaces(text.substr(start));
  if (lineStart) DropMessageCode(words);
  if (words.empty()) return false;
  if (words.size() == 1) {
    const std::u16string word = Normalize(words[0]);
    if (lineStart && IsSentenceOpener(word)) return true;
    if (lineStart && IsAsciiUpper(words[0][0]) && InTable(word, SentenceStarters) &&
        std::all_of(words[0].begin() + 1, words[0].end(), [](char16_t c) { return !IsAsciiUpper(c); }))
      return true;
    if (IsInterjection(word)) return true;
    return lineStart && IsShortContraction(words[0]);
  }
  // A term or two inside Japanese text ("GNU nroff"), or a list of acronyms ("RSDP, XSDT"),
  // is no sentence: a particle may follow it.
  if (!lineStart && words.size() < 3) return false;
  if (std::all_of(words.begin(), words.end(), IsAcronymWord)) return false;
  return AllProseWords(words);
}

bool LineHasNoJapanese(std::u16string_view text) {
  for (size_t i = text.size(); i-- > 0 && !IsLineBreak(text[i]);)
    if (text[i] >= 0x80) return false;
  return true;
}

bool IsAsciiLineSoFar(std::u16string_view text) {
  if (text.empty() || text.back() != u' ' || !LineHasNoJapanese(text)) return false;
  for (size_t i = text.size(); i-- > 0 && !IsLineBreak(text[i]);)
    if (IsAsciiLetter(text[i])) return true;
  return false;
}

std::optional<std::u16string> WordBeforeSpace(std::u16string_view text) {
  if (text.size() < 2 || text.back() != u' ' || !IsAsciiLetter(text[text.size() - 2])) return std::nullopt;
  size_t start = text.size() - 1;
  while (start > 0 && IsAsciiLetter(text[start - 1])) --start;
  return AsciiLower(text.substr(start, text.size() - 1 - start));
}

bool EndsWithLanguageName(std::u16string_view text) {
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\u3000')) text.remove_suffix(1);
  if (text.size() < 2 || (text.back() != u'語' && text.back() != u'ご' && text.back() != u'ゴ')) return false;
  // The name before 語 is kana or kanji; a long-vowel mark may end it ("でんまーくご").
  const char16_t name = text[text.size() - 2];
  return (name >= 0x3041 && name <= 0x30FC) || (name >= 0x4E00 && name <= 0x9FFF);
}

bool IsEnglishNameContext(std::u16string_view text) {
  if (!IsEnglishSentence(text)) return false;
  const auto words = SplitOnSpaces(text);
  if (words.empty()) return false;
  const std::u16string last = AsciiLower(words.back());
  if (last == u"called" || last == u"named") return true;
  if (last != u"is" || words.size() < 2) return false;
  const std::u16string before = AsciiLower(words[words.size() - 2]);
  return before == u"name" || before == u"surname" || before == u"nickname";
}

bool IsRomajiText(std::u16string_view text) {
  bool letter = false;
  for (char16_t c : text) {
    if (c < 0x20 || c > 0x7E) return false;
    letter = letter || IsAsciiLetter(c);
  }
  return letter;
}

}  // namespace vastrel::LanguageContext
