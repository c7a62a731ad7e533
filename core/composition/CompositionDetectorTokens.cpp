// Special kinds of English token recognised at one unit before the generic span search:
// dotted suffixes, phrases, commands and options, user names, capitalised words,
// hyphenated words, numeronyms, digit-letter tails and English-particle-English.
#include <algorithm>

#include "core/composition/AiDevVocabulary.h"
#include "core/composition/CompositionDetector.h"
#include "core/support/Regex.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

int Size(const Units& units) { return static_cast<int>(units.size()); }
bool In(char16_t c, std::u16string_view set) { return set.find(c) != std::u16string_view::npos; }
template <typename Pred>
bool AllOf(std::u16string_view s, Pred pred) {
  for (char16_t c : s)
    if (!pred(c)) return false;
  return true;
}
bool AllLetters(std::u16string_view s) { return AllOf(s, IsAsciiLetter); }
bool IsPartUnit(const CompositionUnit& u) {
  return !u.Raw.empty() && AllOf(u.Raw, [](char16_t c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == u'+' || c == u'_'; });
}
bool IsNameUnit(const CompositionUnit& u) {
  return !u.Raw.empty() && AllOf(u.Raw, [](char16_t c) { return IsAsciiLetter(c) || IsAsciiDigit(c) || c == u'_'; });
}
// Notations of programs and manuals that romaji never produces: a shell's special
// parameter ("$?", "$1"), a format directive ("%s", "%-10lu"), an escape ("\n", "\fB"),
// and a key or placeholder in angle brackets ("<Tab>", "<C-w>", "<file>").
bool IsCodeNotation(std::u16string_view word) {
  static const Regex notation(
      u"^(?:\\$(?:[0-9]+|[?!#@*$-])|%[-+ #0-9.*]*[A-Za-z]{1,3}|\\\\[A-Za-z][A-Za-z0-9]*|<[A-Za-z][A-Za-z0-9_.:+-]*>)$");
  return notation.IsMatch(word);
}

// A version with a release or build after its number ("1.0.0-rc1", "1:2.39.5-0+deb12u3"):
// the letters there are part of the version, not romaji.
bool IsVersionWithSuffix(std::u16string_view word) {
  static const Regex version(u"^(?:[0-9]+:)?v?[0-9]+(?:\\.[0-9]+)+[a-z]?(?:[-+~][A-Za-z0-9.]+)+$");
  return version.IsMatch(word);
}

// Keys of mailers and menus: a tilde escape ("~q", "~M") and a key letter in brackets after
// the item it picks ("(e)"), which romaji never writes.
bool IsKeyLetterNotation(std::u16string_view word) {
  if (word.size() == 2 && word[0] == u'~') return IsAsciiLetter(word[1]);
  return word.size() == 3 && word[0] == u'(' && IsAsciiLetter(word[1]) && word[2] == u')';
}

// A particle or ん alone in brackets ("(no)", "(to)", "(nn)"): no Japanese brackets one by
// itself, so the letters are a code given beside a name (a language, a unit), left as typed.
// A bracketed word, even of two letters, stays Japanese ("(in)" is いん).
bool IsParticleLettersInBrackets(std::u16string_view word) {
  if (word.size() != 4 || word[0] != u'(' || word[3] != u')') return false;
  const std::u16string_view inner = word.substr(1, 2);
  if (inner == u"nn") return true;
  const auto& particles = CompositionDetector::Particles();
  return std::find(particles.begin(), particles.end(), inner) != particles.end();
}

// A punctuation mark shown in brackets ("(,)", "(.)"): the mark named, which no Japanese
// text writes as （、）.
bool IsMarkInBrackets(std::u16string_view word) {
  return word.size() == 3 && word[0] == u'(' && In(word[1], u".,:;!?") && word[2] == u')';
}

// A modifier key named in brackets before its key is given ("(M-)", "(C-)"): a capital and a
// hyphen, which romaji never types as a long vowel.
bool IsModifierPrefixInBrackets(std::u16string_view word) {
  return word.size() == 4 && word[0] == u'(' && IsAsciiUpper(word[1]) && word[2] == u'-' && word[3] == u')';
}

// A name of capitals marked with "+" or "++" ("GDI+", "GTK+"), or capitals joined by "+"
// ("DVD+RW"): capitals are no romaji, so the sign is part of the name.
bool IsCapitalsMarkedWithPlus(std::u16string_view word) {
  size_t n = word.size();
  while (n > 0 && word[n - 1] == u'+') --n;
  if (n < 2 || word.size() - n > 2 || !IsAsciiUpper(word[0])) return false;
  const std::u16string_view name = word.substr(0, n);
  if (name.find(u"++") != std::u16string_view::npos) return false;
  return AllOf(name, [](char16_t c) { return IsAsciiUpper(c) || IsAsciiDigit(c) || c == u'+'; });
}

// A number or a dotted version, as a piece of a hyphenated name ("64", "6.1.0").
bool IsNumberOrVersionPiece(std::u16string_view part) {
  return !part.empty() && IsAsciiDigit(part.front()) && IsAsciiDigit(part.back()) &&
         AllOf(part, [](char16_t c) { return IsAsciiDigit(c) || c == u'.'; });
}
bool IsDigitUnit(const CompositionUnit& u) { return u.Raw.size() == 1 && IsAsciiDigit(u.Raw[0]); }
bool RawIs(const Units& units, int i, std::u16string_view s) {
  return i >= 0 && i < Size(units) && units[i].Raw == s;
}
// "Starts with a particle" is the word detector's test; "each particle in order" walks
// the detector's own trailing-particle table.
bool StartsWithParticleOf(std::u16string_view s) { return DictionaryDetector::StartsWithParticle(s).has_value(); }
std::optional<std::u16string_view> FirstTrailingParticle(std::u16string_view s) {
  for (const auto& p : CompositionDetector::Particles())
    if (s.starts_with(p)) return std::u16string_view(p);
  return std::nullopt;
}

}  // namespace

int CompositionDetector::DotSuffixEnd(const Units& units, int start, std::u16string_view pending, bool final) const {
  const int n = Size(units);
  int e = start;
  while (e < n && IsPartUnit(units[e])) ++e;
  while (e + 1 < n && (RawIs(units, e, u".") || RawIs(units, e, u"/") || RawIs(units, e, u"-")) &&
         IsPartUnit(units[e + 1])) {
    e += 1;
    while (e < n && IsPartUnit(units[e])) ++e;
  }
  if (e <= start) return -1;
  std::u16string token = Text(units, start, e, pending);
  if (!AnyAsciiLetter(token)) return -1;
  std::u16string lower = AsciiLower(token);
  size_t cut = lower.find_last_of(u"./");
  std::u16string_view last = cut == std::u16string::npos ? std::u16string_view(lower)
                                                         : std::u16string_view(lower).substr(cut + 1);
  auto knownSuffix = [](std::u16string_view label) {
    return DomainSuffixes().count(label) != 0 || FileExtensions().count(label) != 0;
  };
  if (knownSuffix(lower) || knownSuffix(last)) return e;
  if (e == n && !final && !last.empty()) {
    for (const U16Set* set : {&DomainSuffixes(), &FileExtensions()})
      for (const auto& s : *set)
        if (s.starts_with(last)) return e;
  }
  for (char16_t c : lower)
    if (IsAsciiDigit(c) || c == u'+' || c == u'.' || c == u'/' || c == u'_') return e;
  const bool readable = WordUpToN(lower);
  for (int k = start + 1; k <= e - 1; ++k) {
    std::u16string head = AsciiLower(Raw(units, start, k));
    if (head.size() > 4) break;
    std::u16string rest = AsciiLower(Text(units, k, e, pending));
    auto p = FirstTrailingParticle(rest);
    if (!p) continue;
    std::u16string_view after = std::u16string_view(rest).substr(p->size());
    const bool askA = (readable && DomainSuffixes().count(head)) || (!readable && knownSuffix(head));
    if (askA && (after.empty() || WordUpToN(after) || (head.size() >= 3 && IsKnownEnglishWord(after)))) return k;
    if (!readable && !after.empty() && WordUpToN(rest) && !WordUpToN(head)) return k;
  }
  return readable ? -1 : e;
}

int CompositionDetector::PhraseEnd(const Units& units, int start, std::u16string_view pending,
                                   const std::optional<std::u16string>& previous) const {
  if (!previous) return -1;
  int e = LetterRunEnd(units, start);
  const auto& vocabulary = AiDevVocabulary::Shared();
  for (int j = e; j >= start + 1; --j)
    if (vocabulary.IsPhrase(*previous, AsciiLower(Text(units, start, j, pending)))) return j;
  return -1;
}

std::optional<std::u16string> CompositionDetector::PreviousWord(const Units& units, int start,
                                                                const Segments& segments, int japaneseStart) {
  if (start < 2 || units[start - 1].Raw != u" " || japaneseStart != start - 1 || segments.empty() ||
      !segments.back().IsEnglish)
    return std::nullopt;
  const std::u16string& raw = segments.back().Raw;
  size_t b = raw.size();
  while (b > 0 && IsAsciiLetter(raw[b - 1])) --b;
  if (b == raw.size()) return std::nullopt;
  return AsciiLower(std::u16string_view(raw).substr(b));
}

int CompositionDetector::CommandEnd(const Units& units, int start, std::u16string_view pending,
                                    bool afterEnglishWord) const {
  const int n = Size(units);
  if (start != 0 && !RawIs(units, start - 1, u" ")) return -1;
  if (start >= n) return -1;
  if (RawIs(units, start, u"/")) {
    const int k = start + 1;
    int e = k;
    while (e < n && !units[e].Raw.empty() &&
           AllOf(units[e].Raw, [](char16_t c) { return IsAsciiLetter(c) || c == u'-'; }))
      ++e;
    const auto& vocabulary = AiDevVocabulary::Shared();
    for (int j = e; j >= k + 1; --j)
      if (vocabulary.IsCommand(AsciiLower(Text(units, k, j, pending)))) return j;
    return -1;
  }
  if (RawIs(units, start, u"-")) {
    int k;
    if (RawIs(units, start + 1, u"-"))
      k = start + 2;
    else if (afterEnglishWord)
      k = start + 1;
    else
      return -1;
    std::u16string_view first = k < n ? std::u16string_view(units[k].Raw) : pending;
    if (first.empty() || !IsAsciiLetter(first[0])) return -1;
    int e = k;
    while (e < n && !units[e].Raw.empty() && AllOf(units[e].Raw, [](char16_t c) {
             return IsAsciiLetter(c) || IsAsciiDigit(c) || In(c, u"-.=_");
           }))
      ++e;
    return e > start ? e : -1;
  }
  return -1;
}

int CompositionDetector::UserNameEnd(const Units& units, int start, std::u16string_view pending) const {
  const int n = Size(units);
  if (start >= n || !IsNameUnit(units[start])) return -1;
  if (start > 0 && IsNameUnit(units[start - 1])) return -1;
  const bool mention = RawIs(units, start - 1, u"@");
  int e = start;
  while (e < n && IsNameUnit(units[e])) ++e;
  if (mention) {
    while (e + 1 < n && (RawIs(units, e, u".") || RawIs(units, e, u"-")) && IsNameUnit(units[e + 1])) {
      ++e;
      while (e < n && IsNameUnit(units[e])) ++e;
    }
  }
  std::u16string text = Text(units, start, e, pending);
  if (!AnyAsciiLetter(text)) return -1;
  if (mention || text.find(u'_') != std::u16string::npos) return e;
  if (start > 0) {
    const auto& before = units[start - 1].Raw;
    if (!(before == u" " || before == u"\"" || before == u"'" || before == u"(" || before == u"," || before == u":" ||
          before == u"<"))
      return -1;
  }
  while (e + 1 < n && (RawIs(units, e, u".") || RawIs(units, e, u"-") || RawIs(units, e, u"+")) &&
         IsNameUnit(units[e + 1])) {
    ++e;
    while (e < n && IsNameUnit(units[e])) ++e;
  }
  if (RawIs(units, e, u"@")) {
    std::u16string_view after = e + 1 < n ? std::u16string_view(units[e + 1].Raw) : pending;
    if (!after.empty() && IsAsciiLetter(after[0])) return e + 1;
  }
  return -1;
}

bool CompositionDetector::EndsWithAcronym(std::u16string_view head) {
  if (head.size() < 2 || !IsAsciiUpper(head.back())) return false;
  if (head.size() >= 4) return true;
  return !IsAsciiLower(head[head.size() - 2]);
}

bool CompositionDetector::IsAcronymWithLowerTail(std::u16string_view head) const {
  size_t u = 0;
  while (u < head.size() && IsAsciiUpper(head[u])) ++u;
  if (u < 2 || u == head.size()) return false;
  for (size_t k = u; k < head.size(); ++k)
    if (!IsAsciiLower(head[k])) return false;
  return !IsKnownCapitalizedWord(head);
}

int CompositionDetector::KeywordBeforeParticleEnd(const Units& units, int start, int e) const {
  auto all = [&](int k, auto pred) { return !units[k].Raw.empty() && AllOf(units[k].Raw, pred); };
  int u = start;
  while (u < e && all(u, IsAsciiUpper)) ++u;
  if (Raw(units, start, u).size() < 2) return -1;
  int c = u;
  while (c < e && all(c, IsAsciiLower)) ++c;
  if (c == u || c == e || units[c].Raw.empty() || !IsAsciiUpper(units[c].Raw[0])) return -1;
  const std::u16string mid = Raw(units, u, c);
  // The particles that end a word count too: "kara" and "made" start such a phrase ("DIRkara..."),
  // and a word with its particle ends one ("REFERENCINGkudenoROW", 句での).
  bool endsWithParticle = false;
  for (const auto& p : Particles())
    if (mid.size() > p.size() && mid.ends_with(p)) endsWithParticle = true;
  if (!(StartsWithParticleOf(mid) || FirstTrailingParticle(mid) || endsWithParticle) ||
      !FragmentComplete(mid) || IsKnownEnglishWord(mid) || IsListedEnglishWord(mid))
    return -1;
  return u;
}

int CompositionDetector::CapitalizedWordEnd(const Units& units, int start, std::u16string_view pending,
                                            bool final) const {
  const int n = Size(units);
  // Only a capital or a lower-upper start can begin such a word: the first two letters
  // decide that before the run of letters is read.
  if (start < n) {
    if (!IsLetterUnit(units, start)) return -1;
    const std::u16string_view first = units[start].Raw;
    if (!IsAsciiUpper(first[0])) {
      char16_t second = u'\0';
      if (first.size() >= 2)
        second = first[1];
      else if (IsLetterUnit(units, start + 1))
        second = units[start + 1].Raw[0];
      else if (start + 1 == n && !pending.empty())
        second = pending[0];
      if (!IsAsciiLower(first[0]) || !IsAsciiUpper(second)) return -1;
    }
  }
  int e = LetterRunEnd(units, start);
  std::u16string_view tail = e == n ? pending : std::u16string_view();
  std::u16string word = Raw(units, start, e);
  word.append(tail);
  if (word.empty()) return -1;
  const bool camel = word.size() >= 2 && IsAsciiLower(word[0]) && IsAsciiUpper(word[1]);
  if (!IsAsciiUpper(word[0]) && !camel) return -1;
  if (IsKnownCapitalizedWord(word)) return -1;
  // Capitals, a romaji phrase that starts with a particle, then the next capital
  // ("COPYnoinnyoufuwoNULL...", "DIRkarashinnDIR..."): keywords with Japanese between them,
  // so the English word is the leading capitals alone.
  if (int u = KeywordBeforeParticleEnd(units, start, e); u > 0) return u;
  for (int k = e - 1; k >= start + 1; --k) {
    std::u16string head = Raw(units, start, k);
    std::u16string rest = Raw(units, k, e);
    rest.append(tail);
    if (!AllLetters(head)) continue;
    if (camel && !(head.size() >= 3 && IsKnownCapitalizedWord(head))) continue;
    if (IsAcronymWithLowerTail(head)) continue;
    bool isParticle = false;
    for (const auto& p : Particles())
      if (rest == p) isParticle = true;
    if (!(rest.size() >= 3 || isParticle)) continue;
    if (rest.empty() || !IsAsciiLower(rest[0]) ||
        !AllOf(rest, [](char16_t c) { return IsAsciiLower(c) || c == u'-'; }))
      continue;
    std::u16string headLower = AsciiLower(head);
    const bool strong = EndsWithAcronym(head) || (head.size() >= 3 && IsKnownCapitalizedWord(head)) ||
                        (head.size() >= 4 && IsSpellWord(headLower));
    if (strong && StartsWithParticleOf(rest)) return k;
    std::u16string letters;
    for (char16_t c : rest)
      if (c != u'-') letters.push_back(c);
    auto r = Fragment(letters);
    if (!r->IsValid || (final && !(r->Partial.empty() || r->Partial == u"n"))) continue;
    if (strong) return k;
    if (head.size() == 1 && IsAsciiUpper(head[0])) {
      if (StartsWithParticleOf(letters)) return k;
      const char16_t c = head[0];
      auto w = Word(letters);
      const bool wUpToN = w->IsValid && (w->Partial.empty() || w->Partial == u"n");
      if (In(c, u"AEINOU") || !wUpToN) continue;
      // One consonant capital.
      if (FragmentValid(AsciiLower(word))) continue;
      std::u16string wKana = w->Kana();
      if (wKana.size() < 3) continue;
      if ((IsCommonJapanese && IsCommonJapanese(rest)) || ContainsJapaneseReading(wKana, u"")) return k;
    }
  }
  // An internal capital: a known word, a particle, then the capital.
  int c = -1;
  for (int k = start + 1; k < e; ++k) {
    bool upper = false;
    for (char16_t ch : units[k].Raw)
      if (IsAsciiUpper(ch)) upper = true;
    if (upper) {
      c = k;
      break;
    }
  }
  if (c < 0) return -1;
  for (int m = c - 1; m >= start + 1; --m) {
    std::u16string head = Raw(units, start, m);
    std::u16string mid = Raw(units, m, c);
    if (mid.empty() || !AllOf(mid, IsAsciiLower) || !StartsWithParticleOf(mid) || !FragmentValid(mid)) continue;
    if ((head.size() >= 3 && IsKnownCapitalizedWord(head)) || (head.size() >= 4 && IsSpellWord(AsciiLower(head))))
      return m;
  }
  return -1;
}

int CompositionDetector::HyphenatedWordEnd(const Units& units, int start, std::u16string_view pending) const {
  const int n = Size(units);
  if (int a = AcronymNumberEnd(units, start); a > 0) return a;
  bool numeric = false;
  // After a long vowel's mark ("deinta-re-sumo") the word goes on as romaji: no hyphenated
  // English word opens there.
  if (start > 0 && units[start - 1].Raw == u"-" && units[start - 1].Kana == u"ー") return -1;
  if (start > 0 && IsLetterUnit(units, start - 1)) {
    if (units[start - 1].Kana == units[start - 1].Raw) return -1;
    numeric = true;
  }
  int e = LetterRunEnd(units, start);
  if (!(e > start && e < n && units[e].Raw == u"-")) return -1;
  for (int j = n; j >= e + 2; --j) {
    std::u16string w = AsciiLower(Text(units, start, j, pending));
    if (numeric ? NumericHyphenatedWords().count(w) != 0 : IsHyphenatedEnglishWord(w)) return j;
  }
  return -1;
}

// Capitals joined to numbers by hyphens ("EUI-64", "ISO-8859-1", "UTF-8") name a standard,
// also right after Japanese, where the hyphen would otherwise be the long-vowel mark.
int CompositionDetector::AcronymNumberEnd(const Units& units, int start) const {
  const int n = Size(units);
  auto capitals = [&](int k) { return !units[k].Raw.empty() && AllOf(units[k].Raw, IsAsciiUpper); };
  if (start > 0 && !units[start - 1].Raw.empty() && IsAsciiLetter(units[start - 1].Raw.back()) &&
      units[start - 1].Kana == units[start - 1].Raw)
    return -1;
  if (start > 0 && capitals(start - 1)) return -1;
  int e = start;
  while (e < n && capitals(e)) ++e;
  if (Raw(units, start, e).size() < 2) return -1;
  int end = -1;
  while (e + 1 < n && RawIs(units, e, u"-") && IsDigitUnit(units[e + 1])) {
    e += 1;
    while (e < n && IsDigitUnit(units[e])) ++e;
    end = e;
  }
  return end;
}

int CompositionDetector::NumeronymEnd(const Units& units, int start, std::u16string_view pending) const {
  const int n = Size(units);
  if (!IsLetterUnit(units, start)) return -1;
  // A numeronym opens its word: letters before it make the lead the end of a romaji word
  // joined to its number ("saidai10MB" is さいだい and 10MB).
  if (start > 0 && IsLetterUnit(units, start - 1)) return -1;
  const int e1 = LetterRunEnd(units, start);
  const size_t lead = Raw(units, start, e1).size();
  if (lead < 1 || lead > 2) return -1;
  if (e1 >= n || !IsDigitUnit(units[e1])) return -1;
  int e2 = e1;
  while (e2 < n && IsDigitUnit(units[e2])) ++e2;
  if (e2 - e1 < 1 || e2 - e1 > 2) return -1;
  const bool pendingLetters = !pending.empty() && AllLetters(pending);
  size_t tail = 0;
  int end = e2;
  if (e2 < n && IsLetterUnit(units, e2)) {
    const int e3 = LetterRunEnd(units, e2);
    if (e3 < n && IsDigitUnit(units[e3])) return -1;
    tail = Raw(units, e2, e3).size() + (e3 == n && pendingLetters ? pending.size() : 0);
    end = e3;
  } else if (e2 == n) {
    tail = pendingLetters ? pending.size() : 0;
  }
  const size_t total = lead + static_cast<size_t>(e2 - e1) + tail;
  if (tail >= 1 && tail <= 3 && total >= 3 && total <= 6) return end;
  return -1;
}

int CompositionDetector::AlphanumericSuffixEnd(const Units& units, int start, std::u16string_view pending,
                                               const Segments& segments, int japaneseStart) const {
  const int n = Size(units);
  if (start <= 0 || start >= n || !IsDigitUnit(units[start - 1])) return -1;
  if (units[start].Raw.empty() || !IsAsciiLetter(units[start].Raw[0])) return -1;
  int d = start - 1;
  while (d > 0 && IsDigitUnit(units[d - 1])) --d;
  if (d == 0 || segments.empty() || !segments.back().IsEnglish || japaneseStart != d) return -1;
  int e = LetterRunEnd(units, start);
  std::u16string text = Text(units, start, e, pending);
  std::u16string lower = AsciiLower(text);
  if (!StartsWithParticleOf(lower) && IsKnownEnglishWord(text)) return e;
  return -1;
}

int CompositionDetector::EnglishBeforeParticleAndEnglishTail(const Units& units, int start,
                                                             std::u16string_view pending) const {
  const int n = Size(units);
  // A head inside a listed Japanese reading is none: asked at the first listed head, since
  // most starts begin no listed word and need no reading walk.
  const bool afterLetter = IsLetterUnit(units, start - 1);
  bool coverageAsked = false;
  const bool prepared = &units == preparedUnits_;
  std::u16string head;
  for (int k = start + 1; k < n; ++k) {
    for (char16_t ch : units[k - 1].Raw) head.push_back(AsciiToLower(ch));
    const size_t L = head.size();
    if (L >= 2 && (prepared && Incremental
                       ? L > WordPrefixAt(static_cast<size_t>(preparedRawOffsets_[start]), pending)
                       : !english_->Words().HasPrefix(head) && !proper_->HasPrefix(head)))
      return -1;
    if (L >= 3 && IsListedEnglishWord(head) && !JapanesePrefix(head) && !CommonJapanese(head)) {
      if (!coverageAsked) {
        coverageAsked = true;
        if (afterLetter && CoveredByJapaneseWord(units, start)) return -1;
      }
      const size_t rest = prepared ? static_cast<size_t>(preparedRawOffsets_[n] - preparedRawOffsets_[k])
                                   : Raw(units, k, n).size();
      const size_t joinedSize = L + rest + pending.size();
      // A longer word crossing into the tail is no longer than any word. The prepared units'
      // words are looked up by where they start, which the next key asks again.
      auto known = [&](size_t m) {
        return IsKnownEnglishWord((head + AsciiLower(Raw(units, k, n)) + AsciiLower(pending)).substr(0, m));
      };
      bool longer = false;
      const size_t longest = std::min(joinedSize, std::max(L, WordLimit()));
      if (prepared)
        longer = KnownWordLonger(static_cast<size_t>(preparedRawOffsets_[start]), L, longest, pending);
      for (size_t m = L + 1; !prepared && m <= longest && !longer; ++m) longer = known(m);
      if (longer) continue;
      if (prepared && !ParticleCanStart(k, pending)) continue;
      if (prepared && Incremental) {
        if (EnglishAfterParticleAt(k, pending)) return k;
        continue;
      }
      std::u16string tail = AsciiLower(Raw(units, k, n));
      tail += AsciiLower(pending);
      for (const auto& p : Particles()) {
        if (!tail.starts_with(p)) continue;
        std::u16string_view after = std::u16string_view(tail).substr(p.size());
        // Letters that read on as romaji from the particle are its word's rest, not English: a
        // doubled consonant cannot start a word, yet "mo" + "tteiru" is もっている, not も and "tteiru".
        if (IsDefinitelyEnglish(after) && !IsSuruTail(after) && !FragmentComplete(after)) return k;
      }
    }
  }
  return -1;
}

// Whether the letters from unit k of the prepared units, then `pending`, can pass the tail
// test above without building them: they begin with a particle, and no character after it is
// other than a letter (the English after the particle is letters only). Reads the first
// letters and the prepared counts, so it costs the same however long the composition is.
bool CompositionDetector::ParticleCanStart(int k, std::u16string_view pending) const {
  const int n = static_cast<int>(preparedRawOffsets_.size()) - 1;
  if (preparedNonLetters_[n] > preparedNonLetters_[k] || !AllLetters(pending)) return false;
  const size_t longest = LongestParticle();
  const std::u16string_view rest = std::u16string_view(preparedRaw_).substr(preparedRawOffsets_[k]);
  std::u16string head = AsciiLower(rest.substr(0, longest));
  if (head.size() < longest) head += AsciiLower(pending.substr(0, longest - head.size()));
  return std::any_of(Particles().begin(), Particles().end(),
                     [&](const std::u16string& p) { return std::u16string_view(head).starts_with(p); });
}

// The tail test above over the prepared units, costing the same however long the rest is:
// a rest longer than any word is no listed word, name, prefix or spelling, so it is English
// exactly when no romaji word reads it, and the kept readings from each place say that.
bool CompositionDetector::EnglishAfterParticleAt(int k, std::u16string_view pending) const {
  RomajiSuffixReadings& readings = TailReadings(pending);
  const size_t at = static_cast<size_t>(preparedRawOffsets_[k]);
  const std::u16string_view tail = std::u16string_view(readings.Text()).substr(at);
  const size_t wordSized = std::max<size_t>(WordLimit(), 4);
  for (const auto& p : Particles()) {
    if (!tail.starts_with(p)) continue;
    const std::u16string_view after = tail.substr(p.size());
    // A suru tail is a complete fragment, so the fragment test covers it; the kept readings
    // answer that test without reading the letters to the end again.
    const size_t from = at + p.size();
    if (after.size() <= wordSized) {
      if (readings.FragmentEnd(from) != RomajiSuffixReadings::End::Complete && IsDefinitelyEnglish(after))
        return true;
      continue;
    }
    if (readings.WordEnd(from) == RomajiSuffixReadings::End::Invalid &&
        readings.FragmentEnd(from) != RomajiSuffixReadings::End::Complete)
      return true;
  }
  return false;
}

RomajiSuffixReadings& CompositionDetector::TailReadings(std::u16string_view pending) const {
  if (tailReadingsPrepared_ != preparedCount_ || tailReadingsPending_ != pending) {
    std::u16string text = AsciiLower(preparedRaw_);
    text += AsciiLower(pending);
    const size_t same = tailReadings_.Reset(*romaji_, text);
    tailReadingsPrepared_ = preparedCount_;
    tailReadingsPending_.assign(pending);
    // An answer read its letters and the one after them (never more than the longest word's):
    // it holds while they are the same.
    const size_t reach = WordLimit() + 1;
    for (size_t i = same > reach ? same - reach : 0; i < wordPrefixes_.size(); ++i)
      if (wordPrefixes_[i] >= 0 && i + static_cast<size_t>(wordPrefixes_[i]) + 1 > same) wordPrefixes_[i] = -1;
    wordPrefixes_.resize(text.size() + 1, -1);
  }
  return tailReadings_;
}

// The word lists hold every beginning of their words, so the beginnings at a place that are
// listed are exactly those up to the longest one.
size_t CompositionDetector::WordPrefixAt(size_t offset, std::u16string_view pending) const {
  const std::u16string_view rest = std::u16string_view(TailReadings(pending).Text()).substr(offset);
  int16_t& known = wordPrefixes_[offset];
  if (known < 0) {
    size_t L = 1;
    while (L < rest.size() && (english_->Words().HasPrefix(rest.substr(0, L + 1)) || proper_->HasPrefix(rest.substr(0, L + 1))))
      ++L;
    known = static_cast<int16_t>(L);
  }
  return static_cast<size_t>(known);
}

size_t CompositionDetector::LiteralWordLength(std::u16string_view word, bool inEnglishSentence) const {
  // "+name" is an option too, as editors and package tools take it ("+all", "+set").
  static const Regex option(u"^(?:--?|\\+)[A-Za-z][A-Za-z0-9_=.,:/+-]*$");
  static const Regex call(u"^[A-Za-z_][A-Za-z0-9_.+-]*\\(([0-9][A-Za-z]*)?\\)$");
  static const Regex quoted(u"^[\"'][!-~]+$|^[!-~]*[A-Za-z0-9)][\"']$");
  static const Regex variable(u"^\\$[A-Za-z_{(][!-~]*$");
  static const Regex key(u"^(?:(?:Ctrl|Alt|Shift|Meta|Super|Esc|ESC|[CMS])[-+])+[!-~]+$");
  // Modifiers with their "+" before a key or an action written apart ("Ctrl+ click").
  static const Regex modifiers(u"^(?:(?:Ctrl|Alt|Shift|Meta|Super)\\+)+$");
  // A number with a minus sign or a unit glued on ("-1", "-0.25EV", "300mm"): a long vowel's
  // "-" follows kana, and "mm" after digits is millimetres, no small っ.
  static const Regex measure(u"^(?:-[0-9]+(?:\\.[0-9]+)?(?:[A-Z][A-Za-z]*|%)?|-?[0-9]+(?:\\.[0-9]+)?mm)$");
  static const Regex excommand(u"^:[A-Za-z][!-~]*$");
  static const Regex alphanumeric(u"^[A-Za-z][A-Za-z0-9]*[0-9][A-Za-z0-9]*$");
  // A piece may be a dotted version ("linux-image-6.1", "gcc-12.2").
  static const Regex hyphenated(u"^[a-z0-9]+(?:-(?:[0-9]+(?:\\.[0-9]+)+|[a-z0-9]+))+$");
  static const Regex sentenceHyphenated(u"^[A-Za-z0-9]+(?:-(?:[0-9]+(?:\\.[0-9]+)+|[A-Za-z0-9]+))+$");
  // A quote alone is the quote typed, not its full-width form; so are dashes and operators
  // typed as a word of their own ("-", "--", "+").
  if (word == u"\"" || word == u"'") return 1;
  // Before the marks that end a sentence are left out: "$?" ends in one.
  if (IsCodeNotation(word)) return word.size();
  size_t n = word.size();
  while (n > 0 && In(word[n - 1], u".,:;!?")) --n;
  const std::u16string_view core = word.substr(0, n);
  if (n > 0 && AllOf(core, [](char16_t c) { return In(c, u"-+*/=<>|&%#~^"); })) return n;
  // Every shape holds a mark or a digit: words of letters, most of what is typed, leave at once.
  if (n < 2 || AllLetters(core)) return 0;
  for (char16_t c : core)
    if (c <= u' ' || c > u'~') return 0;
  if (option.IsMatch(core) || call.IsMatch(core) || quoted.IsMatch(core) || variable.IsMatch(core) ||
      key.IsMatch(core) || modifiers.IsMatch(core) || measure.IsMatch(core) || excommand.IsMatch(core) ||
      IsCodeNotation(core))
    return n;
  if (IsKeyLetterNotation(core) || IsParticleLettersInBrackets(core)) return n;
  if (IsMarkInBrackets(core)) return n;
  if (IsVersionWithSuffix(core)) return n;
  if (IsProgramNotation(core) || IsDottedName(core)) return n;
  if (IsMarkJoinedName(core)) return n;
  if (IsSlashJoinedName(core) || IsHyphenJoinedCapitalisedName(core)) return n;
  if (IsNameWithBracketedPart(core)) return n;
  if (IsNameMarkedWithPlus(core)) return n;
  if (IsHexDigitString(core) || IsOrdinalNumber(core) || IsNestedCall(core)) return n;
  if (IsBracketedPrefixOfEnglishWord(core) || IsManualReferenceBeforeEnglishWord(core)) return n;
  if (IsCapitalsMarkedWithPlus(core) || IsModifierPrefixInBrackets(core)) return n;
  // In brackets: what is literal, capitals, or letters no romaji reads ("(--all)", "(hex",
  // "OOM)").
  if (core[0] == u'(' || core[n - 1] == u')') {
    std::u16string_view inner = core;
    if (inner[0] == u'(') inner.remove_prefix(1);
    if (!inner.empty() && inner.back() == u')') inner.remove_suffix(1);
    // An abbreviation keeps its stop inside the brackets ("(pt.)", "(etc.)"): its letters decide.
    if (inner.size() > 2 && inner.back() == u'.' && AllAsciiLetters(inner.substr(0, inner.size() - 1)))
      inner.remove_suffix(1);
    // A call or a name with a part in brackets, in brackets ("(popen(3))").
    if (!inner.empty() && inner.find_first_of(u"()") != std::u16string_view::npos)
      return call.IsMatch(inner) || IsNameWithBracketedPart(inner) ? n : 0;
    if (inner.empty()) return 0;
    if (LiteralWordLength(inner, inEnglishSentence) == inner.size()) return n;
    if (!AllAsciiLetters(inner)) return 0;
    if (!AllLowerAscii(inner)) return n;
    if (IsTermWithNoJapaneseReading(inner)) return n;
    return !WordUpToN(inner) && !FragmentUpToN(inner) ? n : 0;
  }
  if (IsLongVowelWordBeforeNumber(core)) return 0;
  if (hyphenated.IsMatch(core)) return HyphenatedLiteral(core, inEnglishSentence) ? n : 0;
  // In English prose a hyphen joins words, not long vowels: any part that is no romaji, or a
  // capital, makes the word literal ("inactive-or-failed", "non-English").
  if (inEnglishSentence && sentenceHyphenated.IsMatch(core)) return HyphenatedLiteral(core, true) ? n : 0;
  if (!alphanumeric.IsMatch(core)) return 0;
  if (IsLetterBeforeNumber(core)) return n;
  // Letters with digits are literal unless every run of letters is lower-case romaji ("dai4"
  // for だい4), or a romaji word comes first and a number after it ("kara16bit" is から16bit).
  for (size_t i = 0; i < n;) {
    if (!IsAsciiLetter(core[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < n && IsAsciiLetter(core[j])) ++j;
    const std::u16string_view run = core.substr(i, j - i);
    if (!AllLowerAscii(run) || !ReadsAsRomajiRun(run)) return n;
    // A listed term before the number is its name ("sha256"), not a romaji word.
    if (i == 0 && run.size() >= 3 && IsListedEnglishWord(run) && !InJapaneseList(run)) return n;
    if (i == 0 && run.size() >= 2) return 0;
    i = j;
  }
  return 0;
}

// Lower-case parts joined by hyphens are a literal ("max-args", "64-bit", "man-db") when each
// part reads as romaji, is a number, or is an English word or a vowelless abbreviation that
// romaji does not read, and some part is not romaji. A part that is none of these ("toolwo…")
// leaves the word to the other rules; parts that all read are long vowels ("de-ta").
bool CompositionDetector::HyphenatedLiteral(std::u16string_view word, bool inEnglishSentence) const {
  bool literal = false, letters = false;
  size_t i = 0;
  while (i <= word.size()) {
    size_t j = word.find(u'-', i);
    if (j == std::u16string_view::npos) j = word.size();
    const std::u16string_view part = word.substr(i, j - i);
    i = j + 1;
    if (IsNumberOrVersionPiece(part)) {
      literal = true;
      continue;
    }
    letters = true;
    if (AllLowerAscii(part) && (WordUpToN(part) || FragmentUpToN(part))) continue;
    if (inEnglishSentence) {
      // A capital after a small letter is romaji glued to a name, not one word.
      for (size_t k = 1; k < part.size(); ++k)
        if (IsAsciiUpper(part[k]) && IsAsciiLower(part[k - 1])) return false;
      literal = true;
      continue;
    }
    const bool vowel = part.find_first_of(u"aeiouy") != std::u16string_view::npos;
    if (!IsKnownEnglishWord(part) && vowel && !IsHyphenatedNamePiece(part)) return false;
    literal = true;
  }
  return literal && letters;
}

bool CompositionDetector::IsLongVowelWordBeforeNumber(std::u16string_view core) const {
  const size_t dash = core.rfind(u'-');
  if (dash == std::u16string_view::npos || dash == 0 || dash + 1 == core.size() ||
      !AllOf(core.substr(dash + 1), IsAsciiDigit))
    return false;
  const std::u16string_view word = core.substr(0, dash + 1);
  if (!In(word[dash - 1], u"aeiou")) return false;
  for (size_t i = 0; i < dash;) {
    size_t j = word.find(u'-', i);
    const std::u16string_view piece = word.substr(i, j - i);
    if (piece.empty() || !AllOf(piece, IsAsciiLower) || !WordUpToN(piece)) return false;
    i = j + 1;
  }
  // Only a word the dictionary knows: a name's pieces read too ("debian-12").
  return InJapaneseList(word) || (IsJapaneseWord && IsJapaneseWord(word));
}

// Signs romaji never types inside a word: a member reached through "->" or "::"
// ("obj->method", "std::vector"), an answer prompt ("y/n", "[Y/n]"), an assignment to a
// variable or an operand ("LC_ALL=C", "if=/dev/zero").
bool CompositionDetector::IsProgramNotation(std::u16string_view core) {
  static const Regex member(u"^[A-Za-z_][A-Za-z0-9_]*(?:(?:->|::)[A-Za-z_][A-Za-z0-9_]*)+(?:\\(\\))?$");
  static const Regex answers(u"^(?:\\[[A-Za-z](?:/[A-Za-z])+\\]|\\([A-Za-z](?:/[A-Za-z])+\\)|[A-Za-z](?:/[A-Za-z])+)$");
  static const Regex assignment(u"^(?:[A-Z_][A-Z0-9_]*=[!-~]*|[A-Za-z_][A-Za-z0-9_]*=[!-~]+)$");
  return member.IsMatch(core) || answers.IsMatch(core) || assignment.IsMatch(core);
}

// A file name or pattern whose dotted part no romaji reads ("a.out", "hoge.c", "foo.bar",
// "*.o"): Japanese puts 。 only between pieces that read. A base that is a Japanese word
// ("kore.c") stays Japanese, and so do single letters on both sides ("e.g").
bool CompositionDetector::IsDottedName(std::u16string_view core) const {
  static const Regex shape(u"^(?:\\*|[A-Za-z0-9_-]+)(?:\\.[a-z0-9_]+)+$");
  if (!shape.IsMatch(core)) return false;
  const size_t dot = core.find(u'.');
  if (core.substr(0, dot) == u"*") return true;
  const std::u16string base = AsciiLower(core.substr(0, dot));
  if (base.size() > 1 && InJapaneseList(base)) return false;
  // Romaji and a particle before the name ("korewoindex.ts") are Japanese glued to it.
  for (size_t k = 1; k < base.size(); ++k)
    if (StartsWithParticleOf(std::u16string_view(base).substr(k)) && WordUpToN(base.substr(0, k))) return false;
  bool unread = false, longPiece = base.size() > 1;
  for (size_t i = dot + 1; i <= core.size();) {
    size_t j = core.find(u'.', i);
    if (j == std::u16string_view::npos) j = core.size();
    const std::u16string_view piece = core.substr(i, j - i);
    if (piece.size() > 1) longPiece = true;
    // Numbers are left to the rules of versions and decimals.
    const std::u16string lower = AsciiLower(piece);
    if (AnyAsciiLetter(piece) && !WordUpToN(lower)) unread = true;
    // A particle and romaji after the name ("readme.mdwoyomu") are Japanese glued to it,
    // which the rules of names before particles split.
    for (size_t k = 1; k < lower.size(); ++k)
      if (StartsWithParticleOf(std::u16string_view(lower).substr(k)) && WordUpToN(lower.substr(k))) return false;
    i = j + 1;
  }
  return unread && longPiece;
}

namespace {
// Pieces of a word split at the marks in `marks`, in order.
std::vector<std::u16string_view> PiecesAt(std::u16string_view word, std::u16string_view marks) {
  std::vector<std::u16string_view> pieces;
  for (size_t i = 0; i <= word.size();) {
    size_t j = word.find_first_of(marks, i);
    if (j == std::u16string_view::npos) j = word.size();
    pieces.push_back(word.substr(i, j - i));
    i = j + 1;
  }
  return pieces;
}
}  // namespace

bool CompositionDetector::IsMarkJoinedName(std::u16string_view core) const {
  static const Regex shape(u"^[A-Za-z0-9]+(?:[-_][A-Za-z0-9]+)*(?:[.:][A-Za-z0-9]+(?:[-_][A-Za-z0-9]+)*)+$");
  if (!shape.IsMatch(core)) return false;
  const size_t mark = core.find_first_of(u".:");
  const std::u16string_view base = core.substr(0, mark);
  const std::u16string_view rest = core.substr(mark + 1);
  const std::vector<std::u16string_view> pieces = PiecesAt(rest, u".:-_");
  // A particle glued to the last piece ("Quib.nowo") is Japanese after the name, which the
  // rules of names before particles split.
  const std::u16string last = AsciiLower(pieces.back());
  if (AllLetters(last))
    for (size_t k = 1; k < last.size(); ++k)
      if (StartsWithParticleOf(std::u16string_view(last).substr(k)) && WordUpToN(last.substr(k))) return false;
  if (AllOf(base, IsAsciiDigit)) {
    // A number before letters that are no romaji word ("0:0:1f.2", "3.x"); a number and a
    // stop before Japanese ("2.korede") are a list item.
    return std::any_of(pieces.begin(), pieces.end(), [&](std::u16string_view piece) {
      if (!AnyAsciiLetter(piece)) return false;
      return !AllLetters(piece) || !WordUpToN(AsciiLower(piece));
    });
  }
  // Each piece of the base reads when its letters up to a number do ("adoresu0", "ba-jonn1"):
  // romaji with a number glued on; "libmp3lame" and "debug-YYYY" read as none.
  bool reads = base.find(u'_') == std::u16string_view::npos;
  for (const std::u16string_view piece : PiecesAt(base, u"-")) {
    size_t letters = 0;
    while (letters < piece.size() && IsAsciiLetter(piece[letters])) ++letters;
    const std::u16string lower = AsciiLower(piece.substr(0, letters));
    if (letters > 0 && !WordUpToN(lower) && !FragmentUpToN(lower)) reads = false;
  }
  if (reads) {
    // After a colon, a single letter's partner ("n:m", "n:1") or groups of digits ("sato:00.00.00")
    // are an address or a ratio, never Japanese; romaji with a number glued on
    // ("adoresu0:0:1.2") keeps its kana before the number.
    if (core[mark] != u':' || !AllLetters(base)) return false;
    if (base.size() == 1) return true;
    return pieces.size() >= 2 && std::all_of(pieces.begin(), pieces.end(), [](std::u16string_view piece) {
             return AllOf(piece, IsAsciiDigit);
           });
  }
  // A word that is no romaji, then a stop and a romaji word ("Linux.korede", a mistyped
  // "namd.kore"), end a sentence.
  if (pieces.size() == 1 && AllLetters(base) && last.size() >= 3 && AllLowerAscii(rest) && WordUpToN(last) &&
      !IsKnownEnglishWord(last))
    return false;
  // Romaji and a particle before the name ("korewozib.c") are Japanese glued to it.
  for (size_t k = 2; k < base.size(); ++k)
    if (StartsWithParticleOf(base.substr(k)) && AllLowerAscii(base.substr(0, k)) && WordComplete(base.substr(0, k)))
      return false;
  return true;
}

namespace {
bool IsCapitalsWithDigits(std::u16string_view piece) {
  return std::any_of(piece.begin(), piece.end(), IsAsciiUpper) && std::any_of(piece.begin(), piece.end(), IsAsciiDigit) &&
         std::all_of(piece.begin(), piece.end(), [](char16_t c) { return IsAsciiUpper(c) || IsAsciiDigit(c); });
}
}  // namespace

bool CompositionDetector::IsSlashJoinedName(std::u16string_view core) const {
  if (core.find(u'/') == std::u16string_view::npos || core.front() == u'/' || core.back() == u'/' ||
      core.find(u"//") != std::u16string_view::npos)
    return false;
  bool unread = false;
  for (size_t i = 0; i <= core.size();) {
    size_t j = core.find(u'/', i);
    if (j == std::u16string_view::npos) j = core.size();
    const std::u16string_view piece = core.substr(i, j - i);
    // Capitals with digits are a name of their own ("AC3", "2FA", "IEC958").
    if (IsCapitalsWithDigits(piece)) {
      unread = true;
      i = j + 1;
      continue;
    }
    // A piece literal alone is a name ("zork2/zork3", "64/128-bit"); a number, or romaji with a
    // number ("dai2"), reads, and so do romaji pieces joined by long vowels ("sore-2").
    if (!piece.empty() && !AllLetters(piece)) {
      const bool alnum = AllOf(piece, [](char16_t c) { return IsAsciiLetter(c) || IsAsciiDigit(c); });
      const bool literal = LiteralWordLength(piece) == piece.size();
      // Between hyphens, letters that read as no romaji ("bit" of "128-bit").
      const auto pieces = PiecesAt(piece, u"-");
      const bool unreadLetters = std::any_of(pieces.begin(), pieces.end(), [&](std::u16string_view letters) {
        const std::u16string lower = AsciiLower(letters);
        return !letters.empty() && AllLetters(letters) && !WordUpToN(lower) && !FragmentUpToN(lower);
      });
      if (!alnum && !(literal && unreadLetters)) return false;
      unread = unread || literal;
      i = j + 1;
      continue;
    }
    if (!AllLetters(piece)) return false;
    // Capitals glued to romaji ("DNSSECnoyuukouka") are Japanese with a name in it.
    const bool capitals = std::none_of(piece.begin(), piece.end(), IsAsciiLower);
    const bool capitalised = IsAsciiUpper(piece.front()) && AllLowerAscii(piece.substr(1));
    if (!capitals && !capitalised && !AllLowerAscii(piece)) return false;
    if (!AllLowerAscii(piece) || !WordUpToN(piece)) unread = true;
    i = j + 1;
  }
  return unread;
}

// Pieces that each open with a capital, joined by hyphens ("Gadu-Gadu", "PyHoca-CLI",
// "Wi-Fi"): a name; romaji typed for a long vowel is in small letters ("ko-hi-").
bool CompositionDetector::IsHyphenJoinedCapitalisedName(std::u16string_view core) {
  // A capitalised word numbered after its hyphen ("Latin-7", "Grebnix-12.1") is a name too.
  static const Regex numbered(u"^[A-Z][A-Za-z]+-[0-9]+(?:\\.[0-9]+)*$");
  return IsJoinedCapitalisedPieces(core, u'-', 2) || numbered.IsMatch(core);
}

bool CompositionDetector::IsNameWithBracketedPart(std::u16string_view core) const {
  static const Regex shape(u"^[A-Za-z]+\\([A-Za-z]+\\)$");
  if (!shape.IsMatch(core)) return false;
  const size_t open = core.find(u'(');
  for (const std::u16string_view piece : {core.substr(0, open), core.substr(open + 1, core.size() - open - 2)})
    if (!AllLowerAscii(piece) || !WordUpToN(piece)) return true;
  return false;
}

bool CompositionDetector::IsNameMarkedWithPlus(std::u16string_view core) const {
  if (core.size() < 4 || core.back() != u'+' || !IsAsciiLower(core.front())) return false;
  const std::u16string_view name = core.substr(0, core.size() - 1);
  if (!AllOf(name, [](char16_t c) { return IsAsciiLower(c) || IsAsciiDigit(c) || c == u'-' || c == u'.'; }))
    return false;
  if (!AllLetters(name)) return LiteralWordLength(name) == name.size();
  return !WordUpToN(name) && !FragmentUpToN(name) && !InJapaneseList(name);
}

// One letter before a number of two or more digits names an architecture or a model
// ("i386", "x64"); romaji puts a word, not a lone vowel, before a number.
bool CompositionDetector::IsLetterBeforeNumber(std::u16string_view word) {
  return word.size() >= 3 && IsAsciiLetter(word[0]) && AllOf(word.substr(1), IsAsciiDigit);
}

// A piece of a package or program name that no romaji reads: letters and digits that are
// literal on their own ("python3", "amd64"), or letters no romaji reads ("lib", "dev", "apt")
// with no particle after them, which would make them English or a name glued to Japanese
// ("toolwo").
bool CompositionDetector::IsHyphenatedNamePiece(std::u16string_view part) const {
  if (!AllOf(part, [](char16_t c) { return IsAsciiLower(c) || IsAsciiDigit(c); })) return false;
  if (!AllLetters(part)) return LiteralWordLength(part) == part.size();
  for (size_t k = 1; k < part.size(); ++k) {
    const std::u16string_view tail = part.substr(k);
    if (StartsWithParticleOf(tail) && FragmentValid(tail)) return false;
  }
  return true;
}

}  // namespace vastrel
