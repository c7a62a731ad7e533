// Typing into the composition: units, symbols, Backspace and the English-word tests over
// the trailing units.
#include "core/composition/CompositionText.h"

#include <algorithm>

#include "core/composition/KanaDetector.h"
#include "core/session/Log.h"
#include "core/support/Utf.h"

namespace vastrel {

namespace {

// Word tests walk back over letter units; no English word is longer than this, so the
// walk stops there instead of growing with the length of a run of letters.
constexpr size_t kLongestWord = 48;

bool IsAsciiAlnum(char16_t c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }
bool IsOneDigit(std::u16string_view raw) { return raw.size() == 1 && IsAsciiDigit(raw[0]); }
bool IsLiteral(const CompositionUnit& u) { return u.Kana == u.Raw; }
bool IsLowerConsonant(char16_t c) { return c >= u'a' && c <= u'z' && !RomajiDetector::IsVowel(c); }
bool IsKanaChar(char16_t c) { return (c >= 0x3041 && c <= 0x30FA) || c == 0x30FC; }

}  // namespace

CompositionText::CompositionText(CompositionDetector& detector) : detector_(detector) {
  // The detector's recursive splits type remaining letters the way this text does.
  if (!detector_.Retype) {
    CompositionDetector* d = &detector_;
    detector_.Retype = [d](std::u16string_view text, vastrel::Units& units, std::u16string& pending) {
      CompositionText fresh(*d);
      for (char16_t c : text) fresh.Append(c);
      units = fresh.units_;
      pending = fresh.pending_;
    };
  }
}

const std::vector<std::u16string>& CompositionText::UnitWords() {
  static const std::vector<std::u16string> words = {
      u"mmol", u"kcal", u"mhz", u"ghz", u"khz", u"kwh", u"mah", u"mol", u"min", u"sec", u"rem",
      u"dpi",  u"ppi",  u"fps", u"bpm", u"rpm", u"mph", u"kph", u"ppm", u"ppb", u"ppt", u"mm",
      u"cm",   u"km",   u"nm",  u"um",  u"mg",  u"kg",  u"ml",  u"dl",  u"ms",  u"ns",  u"hz",
      u"kb",   u"mb",   u"gb",  u"tb",  u"px",  u"pt",  u"em",  u"wh",  u"cc"};
  return words;
}

const std::vector<std::pair<char16_t, char16_t>>& CompositionText::Openers() {
  static const std::vector<std::pair<char16_t, char16_t>> openers = {
      {u'(', u')'}, {u'{', u'}'}, {u'"', u'"'}, {u'\'', u'\''}, {u'`', u'`'}};
  return openers;
}

std::u16string CompositionText::Raw() const { return RawText(); }

const std::u16string& CompositionText::JoinedUnits::Join(const UnitList& units,
                                                         std::u16string CompositionUnit::*field) {
  // Only the units from the first one edited since the last join are read again. Whatever
  // follows the last unit's end (the pending letters) is cut off first.
  const size_t same = std::min(units.UnchangedBefore(Version), Ends.size());
  Version = units.Version();
  Ends.resize(same);
  Text.resize(same == 0 ? 0 : static_cast<size_t>(Ends.back()));
  for (size_t k = same; k < units.size(); ++k) {
    Text += units[k].*field;
    Ends.push_back(static_cast<int>(Text.size()));
  }
  return Text;
}

const std::u16string& CompositionText::RawText() const {
  auto& text = rawJoined_.Text;
  rawJoined_.Join(units_, &CompositionUnit::Raw);
  text += pending_;
  return text;
}

DetectionLevel CompositionText::EffectiveLevel() const {
  if (LevelOverride) return *LevelOverride;
  return Level ? Level() : DetectionLevel::Balanced;
}

std::u16string CompositionText::Comma() const {
  bool full = Punctuation == PunctuationStyle::FullWidthCommaPeriod || Punctuation == PunctuationStyle::FullWidthCommaKuten;
  return full ? u"，" : u"、";
}

std::u16string CompositionText::Period() const {
  bool full =
      Punctuation == PunctuationStyle::FullWidthCommaPeriod || Punctuation == PunctuationStyle::ToutenFullWidthPeriod;
  return full ? u"．" : u"。";
}

void CompositionText::SetTechnicalTokens(bool on) {
  if (on == technicalTokens_) return;
  technicalTokens_ = on;
  protectedCacheRaw_.reset();
  protectedCache_.clear();
}

std::u16string CompositionText::SymbolFor(char16_t c, std::u16string_view comma, std::u16string_view period) {
  switch (c) {
    case u'[': return u"「";
    case u']': return u"」";
    case u'\\': return u"￥";
    case u'"': return u"”";
    case u'\'': return u"’";
    case u',': return std::u16string(comma);
    case u'.': return std::u16string(period);
    case u'-': return u"ー";
    case u'~': return u"～";
    case u'#': case u'(': case u')': case u'/': case u':': case u';': case u'@': case u'|':
      return std::u16string(1, c);
    default: break;
  }
  if (c >= 0x21 && c <= 0x7E && !IsAsciiAlnum(c)) return std::u16string(1, static_cast<char16_t>(c + 0xFEE0));
  return std::u16string(1, c);
}

// A hyphen after a dotted number, or after one letter that follows it, goes on the version
// ("10.0-rc1", "3.0.25a-1" after ばーじょん): a long vowel never follows a digit.
bool CompositionText::HyphenOfAVersion(int n) const {
  if (n < 4 || units_[n - 1].Raw != u"-") return false;
  int k = n - 2;
  const std::u16string& before = units_[k].Raw;
  if (before.size() == 1 && IsAsciiLower(before[0]) && RomajiDetector::IsVowel(before[0])) --k;
  if (!IsOneDigit(units_[k].Raw)) return false;
  while (k >= 0 && IsOneDigit(units_[k].Raw)) --k;
  return k >= 1 && units_[k].Raw == u"." && IsOneDigit(units_[k - 1].Raw);
}

std::optional<char16_t> CompositionText::ZSymbol(char16_t c) {
  switch (c) {
    case u',': return u'\u2025';
    case u'-': return u'\uFF5E';
    case u'.': return u'\u2026';
    case u'/': return u'\u30FB';
    case u'[': return u'\u300E';
    case u']': return u'\u300F';
    default: return std::nullopt;
  }
}

void CompositionText::Append(char16_t c) {
  AppendTyped(c);
  KeepLiteralLettersAsTyped(c);
}

void CompositionText::AppendTyped(char16_t c) {
  const int n = static_cast<int>(units_.size());
  // A separator after an acronym, an English word, a proper noun or a lone consonant
  // stays as typed ("JS.x", "e.g" keeps the Japanese period only after kana).
  if (IsAsciiAlnum(c) && n >= 2 && (units_[n - 1].Raw == u"." || units_[n - 1].Raw == u"-") &&
      !units_[n - 2].Raw.empty() && IsAsciiAlnum(units_[n - 2].Raw.back())) {
    std::u16string word;
    for (int k = n - 2; k >= 0; --k) {
      const auto& r = units_[k].Raw;
      bool alnum = !r.empty();
      for (char16_t ch : r) alnum = alnum && IsAsciiAlnum(ch);
      if (!alnum || word.size() > kLongestWord) break;
      word.insert(0, r);
    }
    bool hasUpper = false, upperAndDigits = true;
    for (char16_t ch : word) {
      hasUpper = hasUpper || IsAsciiUpper(ch);
      upperAndDigits = upperAndDigits && (IsAsciiUpper(ch) || IsAsciiDigit(ch));
    }
    std::u16string lower = AsciiLower(word);
    bool literal = (hasUpper && upperAndDigits) ||
                   (word.size() >= 3 && detector_.IsKnownEnglishWord(word) &&
                    !detector_.Romaji().Analyze(lower, false, true)->IsValid) ||
                   detector_.Proper().Canonical(lower).has_value() ||
                   (word.size() == 1 && IsLowerConsonant(word[0]) && units_[n - 1].Raw == u"-") ||
                   // Digits joined by a hyphen are a phone number, a date or a range: 090-1234-5678.
                   (IsAsciiDigit(c) && IsAsciiDigit(word.back()) && units_[n - 1].Raw == u"-");
    if (!literal && HyphenOfAVersion(n)) {
      literal = true;
      if (!IsAsciiDigit(units_[n - 2].Raw[0])) units_.Edit(n - 2).Kana = units_[n - 2].Raw;
    }
    if (literal) units_.Edit(n - 1).Kana = units_[n - 1].Raw;
  }
  // Three slashes make an ellipsis, except after a scheme's colon.
  if (c == u'/' && pending_.empty() && n >= 2 && units_[n - 1].Raw == u"/" && units_[n - 2].Raw == u"/" &&
      !(n >= 3 && units_[n - 3].Raw == u":")) {
    units_.resize(n - 2);
    AddUnit(u"…", u"///");
    return;
  }
  if (!IsAsciiDigit(c) && pending_.empty() && n >= 2 && units_[n - 1].Kana == u"," && units_[n - 1].Raw == u"," &&
      IsOneDigit(units_[n - 2].Raw))
    units_.Edit(n - 1).Kana = Comma();
  if (IsAsciiLetter(c)) {
    AppendLetter(c);
    return;
  }
  if (!pending_.empty() && (pending_.back() == u'z' || pending_.back() == u'Z') && !ZEndsLetterWord()) {
    if (auto z = ZSymbol(c)) {
      char16_t letter = pending_.back();
      pending_.pop_back();
      Normalize(true);
      AddUnit(std::u16string(1, *z), std::u16string{letter, c});
      return;
    }
  }
  Normalize(true);
  // "_" and "@" make the letters before them part of a name or an address, not a romaji
  // word that has ended: they are no place to repair a typo.
  if (IsAsciiDigit(c))
    SplitUnitAfterNumber(true);
  else if (MayOpenMemberArrow(c) || ClosesCallArgument(c))
    TidyBeforeRepair();
  else if (c != u'_' && c != u'@')
    FixTypos();
  // Both may hand letters back to the pending letters (a measurement unit split again);
  // they must be read before the symbol, or Raw would lose the typing order.
  if (!pending_.empty()) Normalize(true);
  NoteFixBeforeSign(c);
  const std::u16string one(1, c);
  if ((c == u',' || c == u'.') && !units_.empty() && IsOneDigit(units_.back().Raw)) {
    AddLiteral(one);
    return;
  }
  if (c == u',' || c == u'.') {
    int run = 0;
    for (int k = static_cast<int>(units_.size()) - 1; k >= 0 && (units_[k].Raw == u"," || units_[k].Raw == u"."); --k)
      ++run;
    if (run >= 2) {
      for (size_t k = units_.size() - run; k < units_.size(); ++k) units_.Edit(k).Kana = u".";
      AddUnit(u".", one);
      return;
    }
  }
  if (c == u'/' && SlashAsMiddleDot && SlashAsMiddleDot() && !units_.empty() && !units_.back().Kana.empty() &&
      IsKanaChar(units_.back().Kana.back())) {
    AddUnit(u"・", one);
    return;
  }
  AddUnit(Symbol(c), one);
}

bool CompositionText::ClosesCallArgument(char16_t c) const {
  if (c != u')') return false;
  // The bracket this one closes: the last one still open, nested calls counted.
  const std::u16string_view raw = RawView();
  std::vector<size_t> open;
  for (size_t k = 0; k < raw.size(); ++k) {
    if (raw[k] == u'(') open.push_back(k);
    if (raw[k] == u')' && !open.empty()) open.pop_back();
  }
  if (open.empty() || open.back() == 0) return false;
  const char16_t before = raw[open.back() - 1];
  return IsAsciiLetter(before) || IsAsciiDigit(before);
}

// "-" after letters and ">" after it may make a member arrow ("obj->next"), whose object is a
// name as typed: the repair waits for the next sign or the commit, when a finished arrow is
// already a literal it leaves alone.
bool CompositionText::MayOpenMemberArrow(char16_t c) const {
  if (c == u'>') return !units_.empty() && pending_.empty() && units_.back().Raw == u"-";
  if (c != u'-') return false;
  if (!pending_.empty()) return IsAsciiLetter(pending_.back());
  return !units_.empty() && !units_.back().Raw.empty() && IsAsciiLetter(units_.back().Raw.back());
}

// A fix made as the sign is typed is kept with the letters it replaced, while nothing but the
// sign follows the fixed word.
void CompositionText::NoteFixBeforeSign(char16_t c) {
  std::optional<FixBeforeSign> fix = std::move(lastEndFix_);
  lastEndFix_.reset();
  if (!fix || !pending_.empty() || fix->Sign != units_.size() || IsAsciiAlnum(c)) return;
  fixBeforeSign_ = std::move(fix);
}

// "namd.conf" is a file name, not なめ and a period: while the sign and the letters after it
// are read with the word as one literal as typed, the word has the letters typed; when they
// turn out to be romaji after all ("namd.kore"), the fix is back.
void CompositionText::KeepLiteralLettersAsTyped(char16_t c) {
  if (!fixBeforeSign_) return;
  FixBeforeSign& fix = *fixBeforeSign_;
  const size_t sign = fix.Start + (fix.AsTyped ? fix.Typed : fix.Fixed).size();
  // A flip marks letters by where they are in the typed text, which a swap could move.
  if (c == u' ' || c == u'\t' || c == u'\n' || sign >= units_.size() || units_.size() - sign > kLongestWord ||
      !flips_.empty() || !HoldsWord(fix.Start, fix.AsTyped ? fix.Typed : fix.Fixed)) {
    fixBeforeSign_.reset();
    return;
  }
  if (!IsAsciiAlnum(c) || ReadAsTypedAt(fix.Start, sign) == fix.AsTyped) return;
  const bool toTyped = !fix.AsTyped;
  PutWord(fix, toTyped);
  if (toTyped && !ReadAsTypedAt(fix.Start, fix.Start + fix.Typed.size())) PutWord(fix, false);
  if (fix.AsTyped) Log::Decision(u"名前の一部なので打ったとおりに戻しました: " + Log::Text(WordRaw(fix.Fixed)) + u"→" +
                                 Log::Text(WordRaw(fix.Typed)));
}

std::u16string CompositionText::WordRaw(const std::vector<CompositionUnit>& word) {
  std::u16string raw;
  for (const auto& u : word) raw += u.Raw;
  return raw;
}

bool CompositionText::HoldsWord(size_t start, const std::vector<CompositionUnit>& word) const {
  for (size_t k = 0; k < word.size(); ++k)
    if (units_[start + k].Raw != word[k].Raw) return false;
  return true;
}

void CompositionText::PutWord(FixBeforeSign& fix, bool asTyped) {
  const auto& now = fix.AsTyped ? fix.Typed : fix.Fixed;
  const auto& next = asTyped ? fix.Typed : fix.Fixed;
  units_.Replace(fix.Start, fix.Start + now.size(), next.begin(), next.end());
  fix.AsTyped = asTyped;
}

// Whether the segment holding unit `sign` is read as typed and takes in unit `start` too.
bool CompositionText::ReadAsTypedAt(size_t start, size_t sign) {
  size_t startAt = 0, signAt = 0;
  for (size_t k = 0; k < sign; ++k) (k < start ? startAt : signAt) += units_[k].Raw.size();
  signAt += startAt;
  size_t from = 0;
  const auto& segments = Segments(false);
  auto s = segments.begin();
  for (; s != segments.end() && from + s->Raw.size() <= signAt; ++s) from += s->Raw.size();
  return s != segments.end() && s->IsEnglish && from <= startAt;
}

// A "z" after a pending consonant ("xz", "gz") or closing a capitalised word ("Mraz") ends
// a file suffix or a name, not romaji: "z." there is a letter and a period, never "…".
bool CompositionText::ZEndsLetterWord() const {
  if (pending_.size() >= 2) return true;
  if (!units_.empty() && units_.back().Raw.size() == 1 && IsAsciiLetter(units_.back().Raw[0]) &&
      units_.back().Kana == units_.back().Raw)
    return true;
  std::u16string_view first;
  int letters = 0;
  for (int k = static_cast<int>(units_.size()) - 1; k >= 0; --k) {
    const auto& r = units_[k].Raw;
    if (r.empty() || letters > static_cast<int>(kLongestWord) ||
        !std::all_of(r.begin(), r.end(), [](char16_t ch) { return IsAsciiLetter(ch); }))
      break;
    first = r;
    letters += static_cast<int>(r.size());
  }
  return letters >= 2 && IsAsciiUpper(first[0]);
}

void CompositionText::AppendLetter(char16_t c) {
  char16_t previous = !pending_.empty() ? pending_.back()
                      : (!units_.empty() && !units_.back().Raw.empty()) ? units_.back().Raw.back()
                                                                         : u'\0';
  // Runs of capitals stay letters.
  if (IsAsciiUpper(c) && IsAsciiUpper(previous)) {
    Normalize(true);
    AddLiteral(std::u16string(1, c));
    return;
  }
  SplitEnglishFinalN(c);
  // Literal letters left by an earlier reading join the new letter for another reading,
  // unless they belong with the letters before them.
  std::u16string collected;
  auto startsWith = [&](char16_t a, char16_t b) { return !pending_.empty() && (pending_[0] == a || pending_[0] == b); };
  while (!units_.empty()) {
    const auto& last = units_.back();
    if (!IsLiteral(last) || last.Raw.size() != 1 || !IsAsciiLetter(last.Raw[0])) break;
    const char16_t letter = last.Raw[0];
    const int n = static_cast<int>(units_.size());
    if (IsAsciiUpper(letter) && n >= 2 && !units_[n - 2].Raw.empty() && IsAsciiUpper(units_[n - 2].Raw.back())) break;
    if ((letter == u'l' || letter == u'x' || letter == u'L' || letter == u'X') && EndsWithEnglishWordFromUnit(n, u""))
      break;
    // A "t" kept apart before "s" after an English word ("chats") rejoins it once "u"
    // follows: "tsu" is the syllable つ ("shutsu" is 出, not "shut" and す).
    if ((letter == u't' || letter == u'T') && startsWith(u's', u'S') && c != u'u' && c != u'U' &&
        EndsWithEnglishWordFromUnit(n, u""))
      break;
    if (EndsWithWholeEnglishWord(n, u"") && (c == u'y' || c == u'Y' || startsWith(u'y', u'Y'))) break;
    collected.insert(collected.begin(), letter);
    units_.pop_back();
  }
  pending_.insert(0, collected);
  const int n = static_cast<int>(units_.size());
  if (pending_.size() == 1 &&
      (pending_[0] == u'l' || pending_[0] == u'x' || pending_[0] == u'L' || pending_[0] == u'X') &&
      EndsWithEnglishWordFromUnit(n, pending_)) {
    AddLiteral(pending_);
    pending_.clear();
  }
  if (!pending_.empty() && (pending_.back() == u't' || pending_.back() == u'T') && (c == u's' || c == u'S') &&
      IsLetters(pending_) && EndsWithEnglishWordFromUnit(n, pending_)) {
    for (char16_t p : pending_) AddLiteral(std::u16string(1, p));
    pending_.clear();
  }
  if ((c == u'y' || c == u'Y') && !pending_.empty() && IsLetters(pending_) &&
      EndsWithWholeEnglishWord(static_cast<int>(units_.size()), pending_)) {
    for (char16_t p : pending_) AddLiteral(std::u16string(1, p));
    pending_.clear();
  }
  pending_.push_back(c);
  SplitUnitAfterNumber(false);
  Normalize(false);
  RereadSmallTsuAfterEnglishL();
}

void CompositionText::AppendKana(char16_t raw, char16_t kana) {
  std::u16string k(1, kana);
  if (kana == u'、') k = Comma();
  if (kana == u'。') k = Period();
  // Letters typed before a kana key come before it in the typed text; reading them out
  // first keeps Raw in typing order.
  if (!pending_.empty()) Normalize(true);
  if ((kana == 0x309B || kana == 0x309C) && !units_.empty() && units_.back().Kana.size() == 1) {
    if (auto combined = KanaDetector::Combine(units_.back().Kana[0], kana)) {
      auto& last = units_.EditBack();
      last.Kana = std::u16string(1, *combined);
      last.Raw.push_back(raw);
      return;
    }
  }
  AddUnit(std::move(k), std::u16string(1, raw));
}

void CompositionText::RemoveLast() {
  fixBeforeSign_.reset();
  lastEndFix_.reset();
  if (!KanaInput && !IsEmpty()) {
    bool retype = HasProtectedTail();
    if (!retype && pending_.empty() && !units_.empty()) {
      const std::u16string raw = Raw();
      const int lastStart = static_cast<int>(raw.size() - units_.back().Raw.size());
      for (const auto& s : ProtectedSpans()) retype = retype || s.End() > lastStart;
    }
    if (retype) {
      std::u16string raw = Raw();
      size_t cut = raw.size() - 1;
      if (cut > 0 && IsLowSurrogate(raw[cut]) && IsHighSurrogate(raw[cut - 1])) --cut;
      raw.resize(cut);
      units_.clear();
      pending_.clear();
      for (char16_t ch : raw) Append(ch);
      if (IsEmpty()) {
        Mode = DisplayMode::Auto;
        LevelOverride.reset();
      }
      return;
    }
  }
  if (!pending_.empty()) {
    pending_.pop_back();
  } else if (!units_.empty()) {
    bool reread = Mode == DisplayMode::FullWidthAlphanumeric || Mode == DisplayMode::HalfWidthAlphanumeric;
    if (Mode == DisplayMode::Auto) {
      const auto& segments = Segments(false);
      reread = !segments.empty() && segments.back().IsEnglish;
    }
    std::u16string raw = std::move(units_.back().Raw);
    units_.pop_back();
    if (reread && raw.size() > 1 && !KanaInput) {
      raw.pop_back();
      pending_ = raw;
      Normalize(false);
    }
  }
  if (IsEmpty()) {
    Mode = DisplayMode::Auto;
    Case = LetterCase::AsTyped;
    LevelOverride.reset();
  }
}

void CompositionText::Clear() {
  fixBeforeSign_.reset();
  lastEndFix_.reset();
  flips_.clear();
  flipUndone_ = false;
  units_.clear();
  pending_.clear();
  protectedCacheRaw_.reset();
  protectedCache_.clear();
  misspellingFinds_.clear();
  misspellingAnswer_.reset();
  misspellingProgress_.clear();
  Mode = DisplayMode::Auto;
  Case = LetterCase::AsTyped;
  LevelOverride.reset();
}

// ---- English-word tests over the trailing units ------------------------------------------

bool CompositionText::IsLetters(std::u16string_view raw) {
  if (raw.empty()) return false;
  for (char16_t c : raw)
    if (!IsAsciiLetter(c)) return false;
  return true;
}

std::u16string CompositionText::LettersBefore(int count) const {
  // Found back to their first unit, then joined in one pass: a run of one-letter units
  // (consonants typed on) is not shifted along at every unit.
  const int last = std::min(count, static_cast<int>(units_.size()));
  int first = last;
  size_t size = 0;
  for (; first > 0 && IsLetters(units_[first - 1].Raw) && size <= kLongestWord; --first)
    size += units_[first - 1].Raw.size();
  std::u16string letters;
  letters.reserve(size);
  for (int k = first; k < last; ++k) letters += units_[k].Raw;
  return letters;
}

bool CompositionText::EndsWithEnglishWord(std::u16string_view letters) const {
  if (letters.size() > kLongestWord) letters = letters.substr(letters.size() - kLongestWord);
  for (size_t len = letters.size(); len >= 4; --len)
    if (detector_.IsKnownEnglishWord(letters.substr(letters.size() - len))) return true;
  return false;
}

bool CompositionText::IsLongVowelU(int i) const {
  if (i <= 0 || i >= static_cast<int>(units_.size())) return false;
  if (units_[i].Kana != u"う" || units_[i].Raw != u"u") return false;
  const auto& prev = units_[i - 1];
  return !prev.Kana.empty() && prev.Kana.back() >= 0x3041 && prev.Kana.back() <= 0x3096 && !prev.Raw.empty() &&
         (prev.Raw.back() == u'o' || prev.Raw.back() == u'u');
}

bool CompositionText::EndsWithEnglishWordFromUnit(int count, std::u16string_view extra, bool unreadableOnly) const {
  std::u16string word(extra);
  for (int k = std::min(count, static_cast<int>(units_.size())) - 1; k >= 0; --k) {
    const auto& raw = units_[k].Raw;
    if (!IsLetters(raw) || word.size() > kLongestWord) return false;
    word.insert(0, raw);
    bool insideCapitals = IsAsciiUpper(raw[0]) && k > 0 && !units_[k - 1].Raw.empty() &&
                          IsAsciiUpper(units_[k - 1].Raw.back());
    if (insideCapitals || IsLongVowelU(k)) continue;
    if (word.size() >= 4 && detector_.IsKnownEnglishWord(word) && !(unreadableOnly && WordValid(AsciiLower(word))))
      return true;
  }
  return false;
}

bool CompositionText::EndsWithWholeEnglishWord(int count, std::u16string_view extra) const {
  std::u16string word = LettersBefore(count);
  word += extra;
  return word.size() >= 4 && detector_.IsListedEnglishWord(AsciiLower(word));
}

bool CompositionText::EndsWithListedAbbreviation(std::u16string_view extra) const {
  bool extraHasLower = false;
  for (char16_t c : extra) extraHasLower = extraHasLower || IsAsciiLower(c);
  if (!units_.empty() && !units_.back().Raw.empty() && IsAsciiUpper(units_.back().Raw.back()) && extraHasLower)
    return false;
  std::u16string word(extra);
  for (int k = static_cast<int>(units_.size()) - 1; k >= 0; --k) {
    if (!IsLetters(units_[k].Raw) || word.size() > kLongestWord) return false;
    word.insert(0, units_[k].Raw);
    std::u16string lower = AsciiLower(word);
    if (detector_.IsListedEnglishWord(lower) && !detector_.Romaji().Analyze(lower, true, false)->IsValid) return true;
  }
  return false;
}

bool CompositionText::FragmentComplete(std::u16string_view lower) const {
  auto a = detector_.Romaji().Analyze(lower, false, true);
  return a->IsValid && a->Partial.empty();
}

bool CompositionText::WordValid(std::u16string_view lower) const {
  return detector_.Romaji().Analyze(lower, true, false)->IsValid;
}

}  // namespace vastrel
