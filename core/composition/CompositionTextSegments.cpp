// Segmentation of the composition into English, Japanese and protected stretches (cached
// per final flag), the display in each mode, the kana readings and the suggestion.
#include <algorithm>

#include "core/composition/AiDevVocabulary.h"
#include "core/composition/CountAfterNumber.h"
#include "core/composition/DictionaryDetector.h"
#include "core/composition/LineOpeningLiteral.h"
#include "core/composition/ProtectedSpanScanner.h"
#include "core/composition/TechnicalTokenScanner.h"
#include "core/support/Regex.h"
#include "core/support/Unicode.h"
#include "core/support/Utf.h"

#include "core/composition/CompositionText.h"

namespace vastrel {

namespace {

int Len(std::u16string_view s) { return static_cast<int>(s.size()); }
// Printable ASCII other than letters and digits; the range starts at 0x21, so a space does not
// count.
bool IsAsciiSymbolChar(char16_t c) { return c >= 0x21 && c <= 0x7E && !IsAsciiLetter(c) && !IsAsciiDigit(c); }

}  // namespace

// Stores the present settings in the key and tells whether they differ from the ones it held.
// Anything that can change the segments without changing the letters has to be in this key, or
// Segments() would go on answering from its cache.
bool CompositionText::RefreshSegmentSettings(bool final, SegmentKey& into) const {
  SegmentKey now{PrecedingEnglish, FollowingEnglish, PrecedingEnglishSentence, std::nullopt, KanaInput, final,
                 PrecedingEnglishName, EffectiveLevel(), MemoryVersion ? MemoryVersion() : -1, technicalTokens_,
                 PrecedingNumber, PrecedingEnglishLine, PrecedingLanguageName};
  // The rest compared without the words (both set aside), the kept word reused when the same.
  const bool wordSame = into.PrecedingWord == PrecedingWord;
  std::optional<std::u16string> word = std::move(into.PrecedingWord);
  // A moved-from optional still holds a value, so it is emptied here to compare equal to the
  // nullopt in the new key.
  into.PrecedingWord.reset();
  const bool same = wordSame && now == into;
  into = std::move(now);
  into.PrecedingWord = wordSame ? std::move(word) : PrecedingWord;
  return !same;
}

// Keeps one cache entry per final flag and recomputes it when the units, pending letters,
// settings, memory presence or spell checker differ. The result is a reference into the entry, so
// a later call with the same flag may change what it shows. User flips are applied to a second
// list, leaving the computed segments intact for the next set of flips.
const std::vector<CompositionSegment>& CompositionText::Segments(bool final) {
  auto& slot = segmentsCache_[final ? 1 : 0];
  const bool hasMemory = static_cast<bool>(detector_.Memory);
  const IWordChecker* checker = detector_.SpellChecker.get();
  // The units before the first one edited since the segments were computed are the same;
  // only the rest is compared (an edit may leave a unit as it was) and copied. A detector
  // that keeps nothing has them all compared.
  const size_t same =
      !slot || !detector_.Incremental ? 0 : std::min(units_.UnchangedBefore(slot->UnitsVersion), slot->Units.size());
  // The sizes are compared first, so the two ranges handed to std::equal have the same length.
  const bool unitsSame = slot && slot->Units.size() == units_.size() &&
                         std::equal(units_.begin() + static_cast<std::ptrdiff_t>(same), units_.end(),
                                    slot->Units.begin() + static_cast<std::ptrdiff_t>(same));
  // Moved forward even when the cached answer is kept, so the next call looks just at edits made
  // after this one.
  if (slot) slot->UnitsVersion = units_.Version();
  if (!slot) slot = CacheEntry{};
  // Called on its own line and not inside the condition below, where short-circuiting could skip
  // it and leave old settings in the key.
  const bool settingsChanged = RefreshSegmentSettings(final, slot->Settings);
  if (!unitsSame || settingsChanged || slot->Pending != pending_ || slot->HasMemory != hasMemory ||
      slot->Checker != checker) {
    slot->UnitsVersion = units_.Version();
    // Keeps the unchanged front and copies just the units after it.
    slot->Units.resize(same);
    slot->Units.insert(slot->Units.end(), units_.begin() + static_cast<std::ptrdiff_t>(same), units_.end());
    slot->Pending = pending_;
    slot->HasMemory = hasMemory;
    slot->Checker = checker;
    slot->Segments = ComputeSegments(final);
    KeepMarksAfterAsciiClosers(slot->Segments);
    KeepNameAfterEnglishWhole(slot->Segments);
    ++segmentsGeneration_;
    // The flipped list was built from the old segments; clearing its key forces a rebuild below.
    slot->FlippedFrom.reset();
  }
  if (flips_.empty() || Mode != DisplayMode::Auto) return slot->Segments;
  // Rebuilt only when the flips change, so a caller still holding the last answer keeps it.
  if (slot->FlippedFrom != flips_) {
    slot->Flipped = ApplyFlips(slot->Segments, final);
    ++segmentsGeneration_;
    slot->FlippedFrom = flips_;
  }
  return slot->Flipped;
}

// Asks the special cases in order, and the first that recognises the word decides it whole; the
// general segmentation comes last. Moving a case therefore changes the result for words that fit
// two of them.
std::vector<CompositionSegment> CompositionText::ComputeSegments(bool final) {
  const std::u16string raw = Raw();
  const DetectionLevel level = EffectiveLevel();
  // Passes when the text after is English or unknown; a known non-English follower rules the
  // shortcut out.
  if (!KanaInput && PrecedingEnglishName && FollowingEnglish != std::optional<bool>(false) &&
      level != DetectionLevel::Manual && IsLetters(raw)) {
    // A remembered answer of false for this word, looked up in lower case, overrules the shortcut;
    // no answer does not.
    if (!detector_.Memory || detector_.Memory(AsciiLower(raw)) != std::optional<bool>(false))
      return {CompositionSegment(true, u"", raw)};
  }
  if (technicalTokens_ && !KanaInput && level != DetectionLevel::Manual && IsLetters(raw) &&
      detector_.IsPromptEnglishWord(raw))
    return {CompositionSegment(true, u"", raw)};
  if (!KanaInput && level != DetectionLevel::Manual && LineOpeningLiteral::AfterCommandRunner(raw, PrecedingWord)) {
    std::vector<CompositionSegment> command{CompositionSegment(true, u"", raw)};
    command.front().IsProtected = true;
    return command;
  }
  if (auto counted = WordCountedAfterNumber(raw, level)) return {std::move(*counted)};
  if (auto code = CodeAfterLanguageName(raw, level)) return std::move(*code);
  if (auto measured = RomajiBeforeMeasure(raw, level)) return std::move(*measured);
  if (!KanaInput && level != DetectionLevel::Manual) {
    if (const size_t n = detector_.LiteralWordLength(raw, PrecedingEnglishSentence && PrecedingEnglish == true);
        n > 0) {
      std::vector<CompositionSegment> literal{CompositionSegment(true, u"", raw.substr(0, n))};
      literal.front().IsProtected = true;
      // The literal may cover just the front of the word; what follows it is judged separately as
      // punctuation or kana.
      if (n < raw.size()) AppendPunctuationAfterLiteral(std::u16string_view(raw).substr(n), literal);
      return literal;
    }
  }
  // Before the protected spans: a listed name ("OpenSSL") would leave its "'s" to be read alone.
  if (!KanaInput && CompositionDetector::IsWordWithAnEnglishApostrophe(raw, level))
    return {CompositionSegment(true, u"", raw)};
  // Inside an English line, an opening bracket before such a word ("(Yasm's") is English too.
  if (!KanaInput && PrecedingEnglish == true && raw.size() > 1 && raw[0] == u'(' &&
      CompositionDetector::IsWordWithAnEnglishApostrophe(std::u16string_view(raw).substr(1), level))
    return {CompositionSegment(true, u"", raw)};
  const CompositionDetector::UnitsFrom edits(detector_, units_);
  auto segments = SegmentWithProtection(units_, final);
  std::vector<CompositionUnit> changed;
  // The openers can be judged only from a first segmentation, and changing them can alter the
  // segments, so the word is segmented again from the changed copy. units_ itself keeps its
  // converted forms.
  if (ApplyHalfWidthOpeners(segments, changed)) segments = SegmentWithProtection(changed, final);
  return segments;
}

namespace {

bool IsAsciiCloser(char16_t c) { return c == u')' || c == u']' || c == u'"' || c == u'\''; }
bool IsCommaOrStop(char16_t c) { return c == u',' || c == u'.'; }

}  // namespace

// A comma or full stop right after a closing bracket or quote belongs to the English before it,
// with every closer and mark of the word's end: inside an English sentence ("(public, system,
// uri).", "means \"no timeout\".)"), and in a line that is English so far when the rest of the
// word shows as typed ("As of version 2 (May 2002),", "pkcon (1)."). Japanese before it in the
// line ("kore ha (1).") or in the word ("(kore),") keeps the Japanese marks.
void CompositionText::KeepMarksAfterAsciiClosers(std::vector<CompositionSegment>& segments) const {
  if (KanaInput || Mode != DisplayMode::Auto || PrecedingEnglish != true ||
      (!PrecedingEnglishSentence && !PrecedingEnglishLine) || EffectiveLevel() == DetectionLevel::Manual)
    return;
  // Letters still pending mean the word does not end in a closer or mark.
  if (!pending_.empty()) return;
  // The closers and marks ending the word, read from the segments' letters (the word's raw).
  size_t tail = 0;
  // Set when a comma or stop directly follows a closer. Reading "uri)." from the end, the stop
  // comes first and is kept in after, then the bracket sets the flag, and the i ends the scan with
  // a tail of 2.
  bool closedThenMarked = false;
  char16_t after = 0;
  for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
    size_t k = it->Raw.size();
    for (; k > 0 && (IsAsciiCloser(it->Raw[k - 1]) || IsCommaOrStop(it->Raw[k - 1])); --k, ++tail) {
      closedThenMarked |= IsAsciiCloser(it->Raw[k - 1]) && IsCommaOrStop(after);
      after = it->Raw[k - 1];
    }
    // The scan goes on to the segment before only if this one consisted wholly of closers and
    // marks.
    if (k > 0) break;
  }
  if (!closedThenMarked) return;
  // The marks are taken off a copy, so the returns below leave the caller's segments as they were.
  std::vector<CompositionSegment> out = segments;
  std::u16string typed;
  for (size_t n = tail; n > 0; --n) {
    if (out.empty() || out.back().Raw.empty() || out.back().IsProtected) return;
    CompositionSegment& s = out.back();
    const char16_t c = s.Raw.back();
    if (!s.IsEnglish) {
      const std::u16string shown = Symbol(c);
      // The kana must end in the converted form of the same mark; otherwise Raw and Kana cannot be
      // shortened in step and the change is given up.
      if (!s.Kana.ends_with(shown)) return;
      s.Kana.resize(s.Kana.size() - shown.size());
    }
    s.Raw.pop_back();
    typed.insert(typed.begin(), c);
    if (s.Raw.empty()) {
      // Kana left over without letters behind it means the two did not correspond.
      if (!s.Kana.empty()) return;
      out.pop_back();
    }
  }
  // Also true when nothing is left, that is, when the word was closers and marks alone.
  const bool asTyped = std::all_of(out.begin(), out.end(), [](const CompositionSegment& s) {
    return s.IsEnglish || s.Kana == s.Raw;
  });
  if (!PrecedingEnglishSentence && !asTyped) return;
  // The marks join a plain English segment before them, but not a protected one, whose text stays
  // exact; then they get a segment of their own.
  if (!out.empty() && out.back().IsEnglish && !out.back().IsProtected)
    out.back().Raw += typed;
  else
    out.emplace_back(true, u"", std::move(typed));
  segments = std::move(out);
}

// After English, a word that opens with a capital ("Guiana", "QingStor") or joins letters
// kept as typed to more by a hyphen ("SemVer-major", "winsRecord-objects") is a name or a
// compound, never letters with a kana tail: a cut of it ("Guiあな") is shown whole as typed.
// A known word with a particle after it ("Composewo") stays read as Japanese.
void CompositionText::KeepNameAfterEnglishWhole(std::vector<CompositionSegment>& segments) const {
  // A single segment has no cut to undo.
  if (KanaInput || Mode != DisplayMode::Auto || PrecedingEnglish != true || EffectiveLevel() == DetectionLevel::Manual ||
      segments.size() < 2)
    return;
  std::u16string raw;
  std::u16string shown;
  for (const auto& s : segments) {
    raw += s.Raw;
    shown += s.IsEnglish ? s.Raw : s.Kana;
  }
  // With a letter in front, the scan below ends at 1 or more, so word[0] exists.
  if (raw.empty() || !IsAsciiLetter(raw[0])) return;
  // The word: letter runs joined by single hyphens; only closing marks may follow it.
  size_t end = 0, hyphen = std::u16string::npos;
  while (end < raw.size()) {
    if (IsAsciiLetter(raw[end])) {
      ++end;
    } else if (raw[end] == u'-' && end + 1 < raw.size() && IsAsciiLetter(raw[end + 1])) {
      // Records the first hyphen alone, since the test is whether the part before it was kept as
      // typed.
      if (hyphen == std::u16string::npos) hyphen = end;
      ++end;
    } else {
      break;
    }
  }
  for (size_t k = end; k < raw.size(); ++k)
    if (std::u16string_view(u".,:;!?)\"'").find(raw[k]) == std::u16string_view::npos) return;
  const std::u16string_view word = std::u16string_view(raw).substr(0, end);
  // For "SemVer-major" the display must begin with "SemVer"; if that part was already read as
  // kana, the hyphen is no evidence of a compound.
  const bool lettersBeforeHyphen =
      hyphen != std::u16string::npos && std::u16string_view(shown).starts_with(word.substr(0, hyphen));
  // Capitals alone are a keyword, which romaji may follow unspaced ("VIEWkomandowo...").
  size_t shownLetters = 0;
  while (shownLetters < shown.size() && IsAsciiLetter(shown[shownLetters])) ++shownLetters;
  // For "Guiあな" the shown letters are "Gui": a capital first and a small letter among them. A run
  // of capitals alone fails the second test.
  const bool capitalised =
      IsAsciiUpper(word[0]) &&
      std::any_of(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(shownLetters), IsAsciiLower);
  if (shownLetters == 0 || !(capitalised || lettersBeforeHyphen)) return;
  // The segments of the word; its end must fall between two of them.
  size_t covered = 0, count = 0, firstKana = std::u16string::npos;
  // Offset in the typed word where the first kana segment begins, which is where the head ends.
  size_t kanaAt = 0;
  bool lettersAfterKana = false;
  for (; count < segments.size() && covered < end; ++count) {
    const auto& s = segments[count];
    const bool kana = !s.IsEnglish && s.Kana != s.Raw;
    if (kana && firstKana == std::u16string::npos) {
      firstKana = count;
      kanaAt = covered;
    }
    if (!kana && firstKana != std::u16string::npos) lettersAfterKana = true;
    covered += s.Raw.size();
  }
  // If a segment runs past the end of the word, it cannot be replaced without taking other text
  // along; without kana there is nothing to restore.
  if (covered != end || firstKana == std::u16string::npos) return;
  // The particle exception fits just a plain head with a kana tail. For "Composewo" the head is
  // "Compose" and the tail "wo", so the cut stays.
  if (!lettersAfterKana && hyphen == std::u16string::npos) {
    const std::u16string_view head = word.substr(0, kanaAt);
    const bool knownHead = detector_.IsKnownEnglishWord(head) || detector_.IsKnownCapitalizedWord(head);
    if (knownHead && DictionaryDetector::StartsWithParticle(AsciiLower(word.substr(kanaAt)))) return;
  }
  // One segment replaces those counted for the word; the ones holding the closing marks follow
  // unchanged.
  std::vector<CompositionSegment> out{CompositionSegment(true, u"", std::u16string(word))};
  out.insert(out.end(), segments.begin() + static_cast<std::ptrdiff_t>(count), segments.end());
  segments = std::move(out);
}

// Decides an all lower-case word typed after a number: a unit stays as letters, a counter is read
// as kana, and anything else is left to the later cases. Units are asked first, so a word on both
// lists stays as letters.
std::optional<CompositionSegment> CompositionText::WordCountedAfterNumber(const std::u16string& raw,
                                                                         DetectionLevel level) const {
  if (KanaInput || !PrecedingNumber || level == DetectionLevel::Manual || !AllLowerAscii(raw)) return std::nullopt;
  if (CountAfterNumber::IsUnit(raw)) return CompositionSegment(true, u"", raw);
  if (!CountAfterNumber::IsCounter(raw, PrecedingEnglishSentence)) return std::nullopt;
  // The kana read so far; a letter still pending ("n") is shown after it as for any word.
  std::u16string kana;
  for (const auto& u : units_) kana += u.Kana;
  return CompositionSegment(false, std::move(kana), raw);
}

// Splits romaji typed straight onto a measure. With "mm" among the unit words, "haba20mm." has a
// head of 4, the number part "20mm" and a trailing stop, and gives はば, a protected "20mm" and then
// the stop. If a step does not fit, nullopt leaves the word to the other cases.
std::optional<std::vector<CompositionSegment>> CompositionText::RomajiBeforeMeasure(const std::u16string& raw,
                                                                                   DetectionLevel level) const {
  if (KanaInput || level == DetectionLevel::Manual || raw.size() < 5 || !IsAsciiLower(raw[0])) return std::nullopt;
  size_t head = 0;
  while (head < raw.size() && IsAsciiLower(raw[head])) ++head;
  // At least two small letters must stand directly before a digit; a capital or symbol in between
  // ends the attempt.
  if (head < 2 || head == raw.size() || !IsAsciiDigit(raw[head])) return std::nullopt;
  size_t n = raw.size();
  while (n > head && std::u16string_view(u".,:;!?").find(raw[n - 1]) != std::u16string_view::npos) --n;
  // A number, maybe with decimals or a range, then the unit's letters to the end.
  static const Regex measure(u"^[0-9]+(?:\\.[0-9]+)?(?:-[0-9]+(?:\\.[0-9]+)?)?([A-Za-z]+)$");
  const std::u16string_view number = std::u16string_view(raw).substr(head, n - head);
  if (!measure.IsMatch(number)) return std::nullopt;
  // The pattern has just guaranteed letters at the end, so this stops at the first letter of the
  // unit, after the digits.
  size_t letters = number.size();
  while (letters > 0 && IsAsciiLetter(number[letters - 1])) --letters;
  const std::u16string unit = AsciiLower(number.substr(letters));
  const auto& units = UnitWords();
  if (std::find(units.begin(), units.end(), unit) == units.end()) return std::nullopt;
  // The letters before the number are read as kana throughout, unit by unit, and are no
  // English word: "video2mm" keeps its name.
  const std::u16string_view word = std::u16string_view(raw).substr(0, head);
  if (detector_.IsKnownEnglishWord(word)) return std::nullopt;
  std::u16string kana;
  size_t at = 0;
  for (const auto& u : units_) {
    if (at >= head) break;
    // A unit still shown as typed means the head was not read as kana throughout.
    if (u.Kana == u.Raw || !IsLetters(u.Raw)) return std::nullopt;
    kana += u.Kana;
    at += u.Raw.size();
  }
  // The units must end exactly where the digits begin; overshooting means one of them holds
  // letters from both sides.
  if (at != head) return std::nullopt;
  std::vector<CompositionSegment> segments{CompositionSegment(false, std::move(kana), std::u16string(word)),
                                           CompositionSegment(true, u"", std::u16string(number))};
  segments.back().IsProtected = true;
  if (n < raw.size()) AppendPunctuationAfterLiteral(std::u16string_view(raw).substr(n), segments);
  return segments;
}

// Keeps a short code in brackets after a language name as typed. For "(ja)," the comma is set
// aside, n becomes 4 and the code is "ja"; the limits of 4 and 5 allow two or three small letters.
std::optional<std::vector<CompositionSegment>> CompositionText::CodeAfterLanguageName(const std::u16string& raw,
                                                                                     DetectionLevel level) const {
  if (KanaInput || !PrecedingLanguageName || level == DetectionLevel::Manual) return std::nullopt;
  size_t n = raw.size();
  while (n > 0 && std::u16string_view(u".,:;").find(raw[n - 1]) != std::u16string_view::npos) --n;
  // The length test comes first, so both index accesses are within the text.
  if (n < 4 || n > 5 || raw[0] != u'(' || raw[n - 1] != u')') return std::nullopt;
  const std::u16string_view code = std::u16string_view(raw).substr(1, n - 2);
  if (!IsLetters(code) || !AllLowerAscii(code)) return std::nullopt;
  std::vector<CompositionSegment> literal{CompositionSegment(true, u"", raw.substr(0, n))};
  literal.front().IsProtected = true;
  if (n < raw.size()) AppendPunctuationAfterLiteral(std::u16string_view(raw).substr(n), literal);
  return literal;
}

// Cuts the word at the protected spans, copies those as typed and segments the gaps between them
// one by one. The spans are offsets into Raw(), so the units passed in may differ from units_ in
// Kana but must spell the same letters.
std::vector<CompositionSegment> CompositionText::SegmentWithProtection(const std::vector<CompositionUnit>& units,
                                                                       bool final) {
  const DetectionLevel level = EffectiveLevel();
  const auto& spans = ProtectedSpans();
  if (spans.empty())
    return detector_.Segment(units, pending_, PrecedingEnglish, FollowingEnglish, level, PrecedingEnglishSentence,
                             KanaInput, final, PrecedingWord);
  const std::u16string raw = Raw();
  const int end = Len(raw);
  std::vector<CompositionSegment> result;
  auto gap = [&](int from, int to) {
    if (from >= to) return;
    std::vector<CompositionUnit> taken;
    std::u16string pending;
    UnitsInRawRange(units, from, to, taken, pending);
    const bool atStart = from == 0;
    // Symbols that close the word after a span stay as typed instead of being converted.
    if (!atStart && to == end && pending.empty() && PunctuationAfterLiteral(taken)) {
      result.emplace_back(true, u"", raw.substr(from, to - from));
      return;
    }
    // The surrounding text counts just for a gap that touches it. At an inner edge the neighbour
    // is reported as not English, and the preceding sentence and word are withheld.
    auto segments = detector_.Segment(taken, pending, atStart ? PrecedingEnglish : std::optional<bool>(false),
                                      to == end ? FollowingEnglish : std::optional<bool>(false), level,
                                      atStart && PrecedingEnglishSentence, KanaInput, final,
                                      atStart ? PrecedingWord : std::nullopt);
    // Letters left over before a span cannot be completed by further typing, and the display adds
    // pending kana to the last segment alone, so they are converted here.
    if (to < end && !pending.empty() && !segments.empty() && !segments.back().IsEnglish)
      segments.back().Kana += detector_.Romaji().ConvertLenient(AsciiLower(pending), true);
    result.insert(result.end(), segments.begin(), segments.end());
  };
  int position = 0;
  for (const auto& span : spans) {
    int s = std::clamp(span.Start, 0, end), e = std::clamp(span.End(), 0, end);
    // A span that starts inside one already copied is skipped; otherwise letters would appear
    // twice.
    if (s < position) continue;
    gap(position, s);
    CompositionSegment protectedSegment(true, u"", raw.substr(s, e - s));
    protectedSegment.IsProtected = true;
    result.push_back(std::move(protectedSegment));
    position = e;
  }
  gap(position, end);
  return result;
}

// Symbols that end the word after a literal ("LogLevel.", "lsblk(8),") follow it as they
// would follow an English word.
bool CompositionText::PunctuationAfterLiteral(const std::vector<CompositionUnit>& units) const {
  // An empty list is no punctuation, so a caller adds no English segment for it.
  if (units.empty()) return false;
  for (int k = 0; k < static_cast<int>(units.size()); ++k)
    if (!CompositionDetector::IsAsciiSymbol(units[k]) ||
        !detector_.KeepsPunctuationAfterEnglish(units, k, u"", PrecedingEnglish))
      return false;
  return true;
}

// Reads the tail as if it had been typed, then adds it as one segment: as typed when it is purely
// closing punctuation, otherwise as kana with any unfinished letters after it.
void CompositionText::AppendPunctuationAfterLiteral(std::u16string_view tail,
                                                    std::vector<CompositionSegment>& segments) const {
  std::vector<CompositionUnit> units;
  std::u16string pending;
  detector_.TypeText(tail, units, pending);
  if (pending.empty() && PunctuationAfterLiteral(units)) {
    segments.emplace_back(true, u"", std::u16string(tail));
    return;
  }
  std::u16string kana;
  for (const auto& u : units) kana += u.Kana;
  segments.emplace_back(false, kana + pending, std::u16string(tail));
}

// Collects the units that lie within a range of typed letters, plus the pending letters that fall
// in it. When a range edge cuts through a unit, the letters of the range are typed anew: for a
// unit "kya" and a range starting at its y, the result is や from "ya". The output lists are
// cleared first, so taken must not be the list passed as units.
void CompositionText::UnitsInRawRange(const std::vector<CompositionUnit>& units, int from, int to,
                                      std::vector<CompositionUnit>& taken, std::u16string& pending) const {
  taken.clear();
  pending.clear();
  int offset = 0;
  bool sticksOut = false;
  for (const auto& u : units) {
    int s = offset, e = offset + Len(u.Raw);
    offset = e;
    if (e <= from || s >= to) {
      // A unit without typed letters has no width to overlap with and is taken by its position.
      if (s == e && s >= from && s < to) taken.push_back(u);
      continue;
    }
    if (s < from || e > to) sticksOut = true;
    taken.push_back(u);
  }
  const std::u16string raw = Raw();
  to = std::min(to, Len(raw));
  if (!sticksOut) {
    // offset now stands at the end of the units, so what lies beyond it in the raw text is
    // pending.
    int p = std::max(from, offset);
    if (to > p) pending = raw.substr(p, to - p);
    return;
  }
  // The fresh composition needs the same input and punctuation settings, or the same letters could
  // read differently.
  CompositionText fresh(detector_);
  fresh.KanaInput = KanaInput;
  fresh.Punctuation = Punctuation;
  for (int k = std::max(from, 0); k < to; ++k) fresh.Append(raw[k]);
  taken = fresh.units_;
  pending = fresh.pending_;
}

// Turns converted openers back to their typed form where they enclose or precede English. The
// result goes into units, which is meaningful to the caller when true is returned; decisions read
// units_, so one changed opener does not influence the next.
bool CompositionText::ApplyHalfWidthOpeners(const std::vector<CompositionSegment>& segments,
                                            std::vector<CompositionUnit>& units) {
  if (KanaInput) return false;
  auto closerOf = [](std::u16string_view raw) -> std::optional<char16_t> {
    if (raw.size() != 1) return std::nullopt;
    for (const auto& [open, close] : Openers())
      if (raw[0] == open) return close;
    return std::nullopt;
  };
  // An opener already shown as typed needs no change and is passed over.
  auto unconverted = [&](const CompositionUnit& u) { return closerOf(u.Raw) && u.Kana != u.Raw; };
  if (std::none_of(units_.begin(), units_.end(), unconverted)) return false;
  // Copied only here: most compositions have no opener to change.
  units = units_.View();
  const std::u16string raw = Raw();
  // Marks for each typed character whether its segment is English, so units can be looked up by
  // where their letters start.
  std::vector<bool> english(raw.size() + 1, false);
  int at = 0;
  for (const auto& s : segments) {
    for (int k = 0; k < Len(s.Raw) && at + k < Len(raw); ++k) english[at + k] = s.IsEnglish;
    at += Len(s.Raw);
  }
  const int n = static_cast<int>(units_.size());
  std::vector<int> starts(n);
  at = 0;
  for (int k = 0; k < n; ++k) {
    starts[k] = at;
    at += Len(units_[k].Raw);
  }
  auto englishAt = [&](int k) { return starts[k] < Len(raw) && english[starts[k]]; };
  auto startsWithLetter = [&](int k) { return !units_[k].Raw.empty() && IsAsciiLetter(units_[k].Raw.front()); };
  bool changed = false;
  for (int i = 0; i < n; ++i) {
    if (!unconverted(units_[i])) continue;
    const char16_t closer = *closerOf(units_[i].Raw);
    // For an opener that is the last unit, the pending letters are what follows, and they belong
    // to the last segment.
    bool nextEnglish = i + 1 < n ? englishAt(i + 1) && startsWithLetter(i + 1)
                                 : !pending_.empty() && !segments.empty() && segments.back().IsEnglish;
    int j = -1;
    for (int k = i + 1; k < n && j < 0; ++k)
      if (units_[k].Raw.size() == 1 && units_[k].Raw[0] == closer) j = k;
    // The unit before the closer that ends in an English letter, symbols in between skipped. In
    // "(foo!)" the search starts at the "!" and settles on the final "o".
    int lastEnglish = -1;
    if (j >= 0) {
      int k = j - 1;
      while (k > i && units_[k].Raw.size() == 1 && IsAsciiSymbolChar(units_[k].Raw[0])) --k;
      if (k > i && englishAt(k) && !units_[k].Raw.empty() && IsAsciiLetter(units_[k].Raw.back())) lastEnglish = k;
    }
    // Without a closer yet, English letters anywhere after the opener are enough.
    bool englishAfter = false;
    if (j < 0)
      for (int k = i + 1; k < n && !englishAfter; ++k) englishAfter = englishAt(k) && startsWithLetter(k);
    bool closerLiteralOrEnglish = j >= 0 && (units_[j].Kana == units_[j].Raw || englishAt(j));
    if (nextEnglish || closerLiteralOrEnglish || lastEnglish >= 0 || englishAfter) {
      units[i].Kana = units[i].Raw;
      // The symbols after the last English letter and the closer change along with the opener, so
      // a pair is not left half converted.
      if (lastEnglish >= 0)
        for (int k = lastEnglish + 1; k <= j; ++k) units[k].Kana = units[k].Raw;
      changed = true;
    }
  }
  return changed;
}

// Tells a command such as "/clear" from a real path, also when romaji follows it unspaced. The
// longest command at the start decides: if "clear" is one, "/clearwo" leaves "wo", which reads as
// romaji, so the whole is no path.
bool CompositionText::IsSlashCommand(const ProtectedSpan& span, std::u16string_view raw) const {
  if (span.Kind != ProtectedKind::PosixPath || span.Length < 2 || span.Start < 0 || span.End() > Len(raw)) return false;
  std::u16string_view text = raw.substr(span.Start, span.Length);
  if (text[0] != u'/') return false;
  const std::u16string body = ToLowerInvariant(text.substr(1));
  // A second slash, a dot or another of these characters belongs to a path or file name, not to a
  // command.
  if (body.find_first_of(u"/.\\~@%+") != std::u16string::npos) return false;
  const auto& vocabulary = AiDevVocabulary::Shared();
  for (size_t len = body.size(); len >= 1; --len) {
    std::u16string_view prefix = std::u16string_view(body).substr(0, len);
    if (!vocabulary.IsCommand(prefix)) continue;
    if (len == body.size()) return true;
    std::u16string_view rest = std::u16string_view(body).substr(len);
    if (!std::all_of(rest.begin(), rest.end(), [](char16_t c) { return IsAsciiLower(c); })) return false;
    auto a = detector_.Romaji().Analyze(rest, false, true);
    // A single n left over is accepted, since it can still become ん.
    return a->IsValid && (a->Partial.empty() || a->Partial == u"n");
  }
  return false;
}

// Finds the stretches to be kept as typed: the scanned spans without slash commands, merged with
// the technical tokens. The answer is kept for the raw text it was made from, and kana input has
// none.
const std::vector<ProtectedSpan>& CompositionText::ProtectedSpans() {
  static const std::vector<ProtectedSpan> none;
  if (KanaInput) return none;
  const std::u16string& raw = RawText();
  if (protectedCacheRaw_ && *protectedCacheRaw_ == raw) return protectedCache_;
  std::vector<ProtectedSpan> spans;
  if (detector_.Incremental) {
    // Only the spans from a little before the first change are looked for again, and only
    // those are tested for a slash command.
    const auto& scanned = ProtectedSpanScanner::Rescan(raw, protectedScan_);
    // slashCommands_ runs parallel to the scanned spans: answers for the reused front stay, the
    // rest is dropped and tested again. If the two lists fell out of step, the loop below would
    // filter the wrong spans.
    slashCommands_.resize(protectedScan_.Reused);
    for (size_t k = slashCommands_.size(); k < scanned.size(); ++k)
      slashCommands_.push_back(IsSlashCommand(scanned[k], raw));
    for (size_t k = 0; k < scanned.size(); ++k)
      if (!slashCommands_[k]) spans.push_back(scanned[k]);
  } else {
    spans = ProtectedSpanScanner::Scan(raw);
    std::erase_if(spans, [&](const ProtectedSpan& s) { return IsSlashCommand(s, raw); });
  }
  auto technical = technicalTokens_ ? TechnicalTokenScanner::Scan(raw, detector_)
                                    : TechnicalTokenScanner::ScanNamesAndFiles(raw, detector_);
  protectedCache_ = TechnicalTokenScanner::Merge(spans, technical);
  protectedCacheRaw_ = raw;
  return protectedCache_;
}

// True when one protected span covers the whole text; RenderSegments then returns the letters
// without segmenting.
bool CompositionText::VerifyProtectedRaw() {
  if (IsEmpty()) return false;
  const auto& spans = ProtectedSpans();
  return spans.size() == 1 && spans[0].Start == 0 && spans[0].End() == Len(RawText());
}

bool CompositionText::HasProtectedTail() {
  const auto& spans = ProtectedSpans();
  return !spans.empty() && spans.back().End() == Len(RawText());
}

// Digits with separators, such as "10:30" or "1,000", count as a number. Separators alone do not,
// nor does anything with pending letters.
bool CompositionText::IsNumeric() const {
  if (KanaInput || !pending_.empty() || units_.empty()) return false;
  bool digit = false;
  for (const auto& u : units_)
    for (char16_t c : u.Raw) {
      if (IsAsciiDigit(c))
        digit = true;
      else if (std::u16string_view(u",-./:").find(c) == std::u16string_view::npos)
        return false;
    }
  return digit;
}

bool CompositionText::IsAlphanumericAt(bool final) {
  // In a fixed mode the mode itself answers, whatever the letters are.
  if (Mode != DisplayMode::Auto)
    return Mode == DisplayMode::FullWidthAlphanumeric || Mode == DisplayMode::HalfWidthAlphanumeric;
  if (IsNumeric()) return true;
  const auto& segments = Segments(final);
  return std::all_of(segments.begin(), segments.end(), [](const CompositionSegment& s) { return s.IsEnglish; });
}

std::u16string CompositionText::PendingText(bool final) const {
  if (pending_.empty()) return {};
  return detector_.Romaji().ConvertLenient(AsciiLower(pending_), final);
}

// Covers the whole composition, so English stretches come out in the kana form of their units too.
std::u16string CompositionText::AllKana(bool final) const {
  std::u16string kana = kanaJoined_.Join(units_, &CompositionUnit::Kana);
  kana += PendingText(final);
  return kana;
}

// Works on a copy, since the cached segments must stay without the pending kana; RenderSegments
// adds that itself and would show it twice.
std::vector<CompositionSegment> CompositionText::ConversionSegments() {
  auto segments = Segments(true);
  if (!segments.empty() && !segments.back().IsEnglish) segments.back().Kana += PendingText(true);
  return segments;
}

std::optional<std::u16string> CompositionText::KanaForSegment(int segmentIndex) {
  const auto& segments = Segments(true);
  if (segmentIndex < 0 || segmentIndex >= static_cast<int>(segments.size())) return std::nullopt;
  // Each earlier segment consumes units until its raw length is used up.
  size_t unit = 0;
  // A unit that crosses a segment border goes whole to the earlier segment. With segments of 3 and
  // 2 letters and units of 2, 2 and 1, the first takes two units and the second starts at the
  // third.
  for (int s = 0; s < segmentIndex; ++s)
    for (int need = Len(segments[s].Raw); need > 0 && unit < units_.size(); ++unit) need -= Len(units_[unit].Raw);
  const bool last = segmentIndex + 1 == static_cast<int>(segments.size());
  // The last segment's Raw includes the pending letters, which no unit holds, so they are taken
  // off here and their kana added after the loop.
  int need = Len(segments[segmentIndex].Raw) - (last ? Len(pending_) : 0);
  std::u16string kana;
  while (need > 0 && unit < units_.size()) {
    kana += units_[unit].Kana;
    need -= Len(units_[unit].Raw);
    ++unit;
  }
  if (last && !pending_.empty()) kana += PendingText(true);
  if (kana.empty()) return std::nullopt;
  return kana;
}

// Finds the typed letters behind a part of a segment's kana, with start and length counted in
// kana. For きゃ from "kya" and く from "ku", start 2 and length 1 give "ku"; start 1 cuts through きゃ
// and gives nullopt, because half a unit has no letters of its own.
std::optional<std::u16string> CompositionText::RawForReading(int segmentIndex, int start, int length) {
  if (KanaInput) return std::nullopt;
  const auto& segments = Segments(true);
  if (segmentIndex < 0 || segmentIndex >= static_cast<int>(segments.size())) return std::nullopt;
  int from = 0;
  for (int s = 0; s < segmentIndex; ++s) from += Len(segments[s].Raw);
  const int to = from + Len(segments[segmentIndex].Raw);
  std::vector<CompositionUnit> pieces;
  std::u16string pending;
  UnitsInRawRange(units_, from, to, pieces, pending);
  // Pending letters become a last piece with their final kana, so a reading that reaches the end
  // of the word can be matched.
  if (!pending.empty()) pieces.push_back({detector_.Romaji().ConvertLenient(AsciiLower(pending), true), pending});
  std::u16string collected;
  int offset = 0;
  const int stop = start + length;
  for (const auto& p : pieces) {
    int s = offset, e = offset + Len(p.Kana);
    offset = e;
    if (e <= start || s >= stop) continue;
    if (s < start || e > stop) return std::nullopt;
    collected += p.Raw;
  }
  if (collected.empty()) return std::nullopt;
  return collected;
}

std::u16string CompositionText::ApplyCase(std::u16string_view text, LetterCase letterCase) {
  switch (letterCase) {
    case LetterCase::Upper: return ToUpperInvariant(text);
    case LetterCase::Capitalized: {
      if (text.empty()) return {};
      size_t first = 1;
      // A surrogate pair is one character in two code units; splitting it would capitalise half a
      // character.
      if (text.size() > 1 && IsHighSurrogate(text[0]) && IsLowSurrogate(text[1])) first = 2;
      return ToUpperInvariant(text.substr(0, first)) + ToLowerInvariant(text.substr(first));
    }
    default: return std::u16string(text);
  }
}

// The fixed modes show the whole text in one form and ignore both the segments and convert, which
// serves Auto alone.
std::u16string CompositionText::Display(bool final, const std::function<std::u16string(std::u16string_view)>& convert) {
  switch (Mode) {
    case DisplayMode::Hiragana: return AllKana(final);
    case DisplayMode::Katakana: return ToKatakana(AllKana(final));
    case DisplayMode::FullWidthAlphanumeric: return ToFullWidth(ApplyCase(Raw(), Case));
    case DisplayMode::HalfWidthAlphanumeric: return ApplyCase(Raw(), Case);
    case DisplayMode::HalfWidthKatakana: return ToHalfWidthKatakana(ToKatakana(AllKana(final)));
    default: break;
  }
  // Numbers are shown as typed, before segmentation could turn their separators into Japanese
  // marks.
  if (IsNumeric()) return Raw();
  return RenderSegments(final, convert);
}

std::u16string CompositionText::RenderSegments(bool final,
                                               const std::function<std::u16string(std::u16string_view)>& convert) {
  if (VerifyProtectedRaw()) return Raw();
  const auto& segments = Segments(final);
  std::u16string out;
  for (size_t k = 0; k < segments.size(); ++k) {
    const auto& s = segments[k];
    const bool last = k + 1 == segments.size();
    if (s.IsEnglish) {
      out += s.Raw;
      continue;
    }
    std::u16string kana = s.Kana;
    std::u16string tail = last ? PendingText(final) : std::u16string();
    // A final ん belongs to the word and has to reach convert together with the kana before it.
    // Other unfinished letters are put after the converted text.
    if (last && final && tail == u"ん") {
      kana += tail;
      tail.clear();
    }
    // Calling an empty std::function would throw, so without a converter the kana is shown as it
    // is.
    out += convert && !kana.empty() ? convert(kana) : kana;
    out += tail;
  }
  return out;
}

// At the Manual level, offers the words that Balanced would have kept as English, joined by
// spaces. There is no suggestion when Balanced finds no English or gives the same segments as
// those shown.
std::optional<std::u16string> CompositionText::Suggestion() {
  if (Mode != DisplayMode::Auto || EffectiveLevel() != DetectionLevel::Manual || IsNumeric()) return std::nullopt;
  // Goes straight to the detector with its own level; Segments() would use the effective level,
  // which is Manual here.
  auto balanced = detector_.Segment(units_, pending_, PrecedingEnglish, FollowingEnglish, DetectionLevel::Balanced,
                                    PrecedingEnglishSentence, KanaInput, false, PrecedingWord);
  if (std::none_of(balanced.begin(), balanced.end(), [](const CompositionSegment& s) { return s.IsEnglish; }))
    return std::nullopt;
  if (balanced == Segments(false)) return std::nullopt;
  std::u16string words;
  for (const auto& s : balanced) {
    if (!s.IsEnglish) continue;
    if (!words.empty()) words += u' ';
    words += s.Raw;
  }
  return words;
}

}  // namespace vastrel
