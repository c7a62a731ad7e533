// Changing and re-presenting the typed text: romaji typo fixes, the laughter rule,
// misspellings in the reading, the user's language flips and the width conversions.
#include <algorithm>

#include "core/composition/RomajiTypoCorrector.h"
#include "core/composition/TechnicalTokenScanner.h"
#include "core/session/Log.h"
#include "core/support/Unicode.h"
#include "core/support/Utf.h"

#include "core/composition/CompositionText.h"

namespace vastrel {

namespace {

int Len(std::u16string_view s) { return static_cast<int>(s.size()); }
bool IsOneDigit(std::u16string_view raw) { return raw.size() == 1 && IsAsciiDigit(raw[0]); }
// Compares the whole string, so a unit typed "wa" is no match; KeepLaughterAt and the unit test
// below both rely on a single letter.
bool IsW(std::u16string_view s) { return s == u"w" || s == u"W"; }
// Laughter is a "w" whose kana is the letter itself, the form KeepLaughterAt writes. A "w" read as
// っ does not count until that rule has rewritten it.
bool IsLaughterUnit(const CompositionUnit& u) { return IsW(u.Raw) && u.Kana == u.Raw; }

}  // namespace

// ---- typo fixing --------------------------------------------------------------------------

void CompositionText::TidyBeforeRepair() {
  // Laughter comes last because it rewrites units in place and may move the pending letters into
  // them, so it has to see the units the two steps before it leave.
  SplitUnitAfterNumber(true);
  Normalize(false);
  KeepLaughter();
}

// Walks the runs of letter units from left to right and tries each as one romaji word. `offset`
// counts raw letters, so a word's place can be looked up in the mask, the flips and the segments.
// Returns whether a fix was made, not whether the tidying changed units.
bool CompositionText::FixTypos() {
  lastEndFix_.reset();
  TidyBeforeRepair();
  // The tidying has already run at this point, so numbers are split from their units and laughter
  // is kept even when typo fixing is switched off.
  if (!TypoCorrector || !CorrectTypos || !CorrectTypos() || Mode != DisplayMode::Auto || KanaInput) return false;
  // Taken once, before any fix. `offset` moves on by the length of the word as it was, not as
  // fixed, so lookups in this mask stay aligned after an earlier word changes length.
  const std::vector<bool> mask = EnglishMask();
  auto englishAt = [&](int k) { return k >= 0 && k < static_cast<int>(mask.size()) && mask[k]; };
  // Only a run of "w" that ends the letters is laughter: one inside a word ("browser") is a
  // letter of it, and cutting the word there would let the rest be "fixed" alone.
  auto laughterAt = [&](size_t k) {
    if (!IsLaughterUnit(units_[k])) return false;
    while (k < units_.size() && IsLaughterUnit(units_[k])) ++k;
    // After the run of "w", a following unit must not be letters; at the end of the units, no
    // letters may be pending, since they would continue the word.
    return k < units_.size() ? !IsLetters(units_[k].Raw) : pending_.empty();
  };
  bool fixed = false;
  int offset = 0;
  size_t i = 0;
  // Each pass ends with `i` past the word, fixed or not, so a replacement is not looked at a
  // second time.
  while (i < units_.size()) {
    if (!IsLetters(units_[i].Raw) || laughterAt(i)) {
      offset += Len(units_[i].Raw);
      ++i;
      continue;
    }
    // Units are joined back into the typed letters because a typo may have cut them in the wrong
    // places. The pending letters belong to the word only when the run is the last thing in the
    // text.
    size_t j = i;
    std::u16string word;
    while (j < units_.size() && IsLetters(units_[j].Raw) && !laughterAt(j)) word += units_[j++].Raw;
    const bool reachesEnd = j == units_.size();
    if (reachesEnd) word += pending_;
    const int from = offset;
    offset += Len(word);
    auto leaveAlone = [&]() {
      // Letters right after a digit that begin with a known unit word are a measurement. Only the
      // beginning is compared, so a unit with more letters after it is left alone too.
      if (i > 0 && IsOneDigit(units_[i - 1].Raw)) {
        std::u16string lower = AsciiLower(word);
        for (const auto& w : UnitWords())
          if (lower.starts_with(w)) return true;
      }
      // The user has already chosen the language of a live flip, and rewriting its letters would
      // also change the raw text the flip is recognised by.
      if (OverlapsFlip(from, from + Len(word))) return true;
      // A word continuing an English sentence is English typed, not romaji mistyped.
      if (PrecedingEnglishSentence && PrecedingEnglish == true && i == 0) return true;
      if (IsRegexOptionGroupBeingTyped(i, word)) return true;
      if (!IsLowerAsciiWord(word) || detector_.IsKnownEnglishWord(word)) return true;
      // `n` is used as an index into the word: the letter where reading it as romaji fails. With
      // no such index past the first letter, or with that letter inside an English part, there is
      // nothing to repair.
      const int n = TypoCorrector->FirstUnreadable(word, true);
      if (n < 1 || englishAt(from + n)) return true;
      // Before a digit, a word whose unreadable letter is among its last six is left alone. For 8
      // letters that means n of 2 or more; for 7 or fewer, every n that got this far.
      if (j < units_.size() && IsOneDigit(units_[j].Raw) && n >= Len(word) - 6) return true;
      return ContainsEnglishWord(word, n);
    };
    if (leaveAlone()) {
      i = j;
      continue;
    }
    auto fix = TypoCorrector->Fix(word, true);
    // A word the detection keeps as typed is English, a name or a command ("auth", "mawk"),
    // not mistyped romaji, unless the fix reads as common Japanese ("watshiha", "watshi.");
    // asked only once a fix is found, as few words have one.
    if (!fix || (!TypoCorrector->IsCommonJapanese(fix->Right) && KeptAsTyped(from, from + Len(word)))) {
      i = j;
      continue;
    }
    std::optional<FixBeforeSign> typed;
    // Must be taken before the units are replaced, since the typed letters are gone from the text
    // afterwards.
    if (reachesEnd) typed = TypedBeforeFix(i, j);
    auto reading = detector_.Romaji().Analyze(fix->Right, false, true);
    std::vector<CompositionUnit> replacement;
    // The corrected romaji becomes fresh units, one for each token; letters at its end that form
    // no kana yet come back as Partial, not as a token.
    for (const auto& t : reading->Tokens) replacement.push_back({t.Kana, t.Romaji});
    if (FixStaysLetters(i, j, replacement, reachesEnd, reading->IsValid ? reading->Partial : u"", from)) {
      i = j;
      continue;
    }
    Log::Decision(u"ローマ字の打ち間違いを直しました: " + Log::Text(fix->Wrong) + u"→" + Log::Text(fix->Right));
    units_.Replace(i, j, replacement.begin(), replacement.end());
    i += replacement.size();
    fixed = true;
    // The pending letters were folded into the word, so they are replaced by what the corrected
    // reading leaves over; keeping them would leave them in the text twice. NoteEndFix comes after
    // Normalize because it records only a word with nothing pending. This was the last run, so the
    // walk ends.
    if (reachesEnd) {
      pending_ = reading->IsValid ? reading->Partial : std::u16string();
      Normalize(true);
      NoteEndFix(std::move(typed));
      break;
    }
  }
  return fixed;
}

// Prefers the fix held before a sign, unless that one has already been put back as typed, and
// otherwise uses the fix at the end of the text. With no fix, or if the fixed units no longer
// stand where they were, the result is plain Raw().
std::u16string CompositionText::RawAsTyped() const {
  const FixBeforeSign* fix = fixBeforeSign_ && !fixBeforeSign_->AsTyped ? &*fixBeforeSign_
                             : lastEndFix_                               ? &*lastEndFix_
                                                                         : nullptr;
  // The length is checked first so that the comparison stays within the units; after a deletion
  // the word may be partly gone.
  if (!fix || fix->Start + fix->Fixed.size() > units_.size() || !HoldsWord(fix->Start, fix->Fixed)) return Raw();
  std::u16string raw;
  // Three parts joined in order: the units before the word, the word as typed, and whatever was
  // typed after the fixed word, with the pending letters last.
  for (size_t k = 0; k < fix->Start; ++k) raw += units_[k].Raw;
  raw += WordRaw(fix->Typed);
  for (size_t k = fix->Start + fix->Fixed.size(); k < units_.size(); ++k) raw += units_[k].Raw;
  return raw + pending_;
}

// A fix the detection would still show as letters (the word keeps reading as English or a
// name: "docs" as "doca", "issuer" as "issue") is no romaji repaired, only letters the user did
// not type: the word stays as typed.
bool CompositionText::FixStaysLetters(size_t start, size_t end, const std::vector<CompositionUnit>& replacement,
                                      bool reachesEnd, std::u16string_view partial, int from) {
  // Tries the fix on the real text, asks the detection about it, then puts everything back. The
  // typed units are copied because the replacement overwrites them, so no early return may be
  // added between here and the restoring lines.
  const std::vector<CompositionUnit> typed(units_.begin() + static_cast<std::ptrdiff_t>(start),
                                           units_.begin() + static_cast<std::ptrdiff_t>(end));
  const std::u16string pending = pending_;
  units_.Replace(start, end, replacement.begin(), replacement.end());
  if (reachesEnd) pending_ = std::u16string(partial);
  // The range asked about is measured in the trial text: a fix that turns 6 letters into 7 asks
  // about 7, starting at the same `from`.
  int length = reachesEnd ? Len(partial) : 0;
  for (const auto& u : replacement) length += Len(u.Raw);
  const bool letters = KeptAsTyped(from, from + length);
  // The range to take out is as long as the replacement, not as the typed word, because the two
  // may have different numbers of units.
  units_.Replace(start, start + replacement.size(), typed.begin(), typed.end());
  pending_ = pending;
  return letters;
}

// Option letters right after "(?" in a prompt are a regular expression's group still being
// typed ("(?ims"): the scan keeps the group once it closes, so no fix may rewrite them first.
bool CompositionText::IsRegexOptionGroupBeingTyped(size_t i, std::u16string_view word) const {
  // The index check comes before the two lookups: a word at unit 0 or 1 cannot have both "(" and
  // "?" in front of it.
  return technicalTokens_ && i >= 2 && units_[i - 1].Raw == u"?" && units_[i - 2].Raw == u"(" &&
         TechnicalTokenScanner::IsRegexOptionLetters(word);
}

// The word's units as typed, from `start` to the end, before a fix rewrites them.
CompositionText::FixBeforeSign CompositionText::TypedBeforeFix(size_t start, size_t end) const {
  FixBeforeSign typed;
  typed.Start = start;
  typed.Typed.assign(units_.begin() + static_cast<std::ptrdiff_t>(start), units_.begin() + static_cast<std::ptrdiff_t>(end));
  // Letters still pending become a last unit of their own, so that the raw parts of the units join
  // into the whole word as typed.
  if (!pending_.empty())
    typed.Typed.push_back({detector_.Romaji().ConvertLenient(AsciiLower(pending_), true), pending_});
  return typed;
}

void CompositionText::NoteEndFix(std::optional<FixBeforeSign> typed) {
  // A word that still has pending letters is not finished in the units, so it could not be found
  // again by comparing units.
  if (!typed || !pending_.empty()) return;
  // The index the next unit will get, which is where a sign typed right after the word lands.
  typed->Sign = units_.size();
  // Copied from the text and not from the replacement, because Normalize may have changed the
  // units since.
  typed->Fixed.assign(units_.begin() + static_cast<std::ptrdiff_t>(typed->Start), units_.end());
  lastEndFix_ = std::move(typed);
}

// One entry for each raw letter, true where a typo fix must not start. This is stricter than the
// segments' own IsEnglish: mistyped romaji often lands in an English segment, so such a segment
// counts only with further evidence.
std::vector<bool> CompositionText::EnglishMask() {
  const auto& segments = Segments(false);
  std::vector<bool> mask;
  for (size_t k = 0; k < segments.size(); ++k) {
    const auto& s = segments[k];
    bool english = false;
    if (s.IsProtected) {
      english = true;
    } else if (s.IsEnglish) {
      const std::u16string lower = AsciiLower(s.Raw);
      const int len = Len(s.Raw);
      auto hasLetter = [](std::u16string_view r) { return std::any_of(r.begin(), r.end(), IsAsciiLetter); };
      // A part after a dot that follows letters belongs to a dotted name: in the segments "foo",
      // ".", "bar", the last is marked without looking it up.
      if (k >= 2 && segments[k - 1].IsEnglish && segments[k - 1].Raw == u"." && segments[k - 2].IsEnglish &&
          hasLetter(segments[k - 2].Raw)) {
        english = true;
      } else {
        // The shorter the word, the stronger the evidence asked for. Over four letters a known
        // word is enough; four letters that are known but not listed must also fail as romaji;
        // three lower-case letters that are only a spell word must leave unread letters when read
        // as romaji.
        english = (len > 4 && detector_.IsKnownEnglishWord(s.Raw)) ||
                  (len >= 2 && len <= 4 && detector_.IsListedEnglishWord(lower)) ||
                  (len == 4 && detector_.IsKnownEnglishWord(lower) && !WordValid(lower)) ||
                  (len == 3 && IsLowerAsciiWord(s.Raw) && detector_.IsSpellWord(lower) &&
                   !detector_.Romaji().Analyze(lower, false, true)->Partial.empty()) ||
                  detector_.IsHyphenatedEnglishWord(lower) ||
                  // A joined greeting is English as a whole: no letter of it is a romaji typo.
                  (detector_.IsJoinedEnglishPhrase && detector_.IsJoinedEnglishPhrase(lower));
      }
    }
    // Repeating the answer for each letter makes an index into the mask the same as an offset into
    // the raw text.
    mask.insert(mask.end(), s.Raw.size(), english);
  }
  return mask;
}

// Walks the final split and fails on the first Japanese segment that touches the range. Ranges are
// half-open: with segments 0–3 and 3–8, asking about 3 to 6 skips the first and judges the second
// as a whole.
bool CompositionText::KeptAsTyped(int from, int to) {
  int at = 0;
  for (const auto& s : Segments(true)) {
    const int end = at + Len(s.Raw);
    if (end > from && at < to && !s.IsEnglish && !s.IsProtected) return false;
    if (end >= to) break;
    at = end;
  }
  return true;
}

// Looks for an English word that covers the letter at `first`, the one romaji could not read.
// Windows start up to 12 letters before it and are at most 16 long. With `first` 3 in a word of
// 10, starts run from 0 to 3 and ends from 10 down to 4.
bool CompositionText::ContainsEnglishWord(std::u16string_view letters, int first) const {
  const int len = Len(letters);
  for (int s = std::max(0, first - 12); s <= first; ++s) {
    for (int e = std::min(len, s + 16); e >= first + 1; --e) {
      if (e <= s) continue;
      std::u16string_view window = letters.substr(s, e - s);
      std::u16string lower = AsciiLower(window);
      // A window at the start of the word is believed more easily: any listed word, or a known one
      // of five letters. Further in, chance matches are likelier, so a window must be both listed
      // and five letters long.
      if (s == 0) {
        if ((window.size() >= 5 && detector_.IsKnownEnglishWord(window)) || detector_.IsListedEnglishWord(lower))
          return true;
      } else if (window.size() >= 5 && detector_.IsListedEnglishWord(lower)) {
        return true;
      }
    }
  }
  return false;
}

void CompositionText::KeepLaughter() {
  if (KanaInput || Mode != DisplayMode::Auto) return;
  int end = static_cast<int>(units_.size());
  // The last run is handled apart from the others because only it can continue into the pending
  // letters. This may lengthen the units, so their count is read again below.
  KeepLaughterAt(end, true);
  // Earlier runs of letter units, from the end backwards.
  int k = static_cast<int>(units_.size());
  while (k > 0 && IsLetters(units_[k - 1].Raw)) --k;
  // Here `k` is the start of a run already handled. Without pending letters each "w" unit is
  // replaced by exactly one unit, so going backwards the indexes stay valid.
  while (k > 0) {
    --k;  // the unit that is not a letter unit
    while (k > 0 && !IsLetters(units_[k - 1].Raw)) --k;
    if (k <= 0) break;
    int runEnd = k;
    KeepLaughterAt(runEnd, false);
    while (k > 0 && IsLetters(units_[k - 1].Raw)) --k;
  }
}

// Turns a run of "w" that ends at unit `end` into plain letters, unless it is the end of an
// English word.
void CompositionText::KeepLaughterAt(int end, bool withPending) {
  const std::u16string p = withPending ? pending_ : std::u16string();
  // Any other pending letter means the "w" is the beginning of something else. No pending letters
  // at all passes the test.
  if (!std::all_of(p.begin(), p.end(), [](char16_t c) { return c == u'w' || c == u'W'; })) return;
  int k = end;
  // A doubled "w" may have been read as っ followed by a letter, so that reading is accepted as
  // part of the run as well.
  while (k > 0 && IsW(units_[k - 1].Raw) &&
         (units_[k - 1].Kana == u"っ" || units_[k - 1].Kana == u"w" || units_[k - 1].Kana == u"W"))
    --k;
  const int count = (end - k) + Len(p);
  if (count == 0) return;
  // A single "w" is laughter only right after kana: the unit before must begin with a character
  // from U+3041 to U+30FA. After a Latin letter, a digit or nothing it stays as it is. Two or more
  // need no such neighbour.
  if (count == 1) {
    if (k == 0 || units_[k - 1].Kana.empty()) return;
    char16_t first = units_[k - 1].Kana[0];
    if (first < 0x3041 || first > 0x30FA) return;
  }
  std::u16string ws;
  for (int m = k; m < end; ++m) ws += units_[m].Raw;
  ws += p;
  std::u16string word = ws;
  // Grows the word backwards one unit at a time and gives up on laughter as soon as it is English.
  // After を typed "wo", one "w" makes "wow", which is looked up as a whole word. A piece that
  // starts inside the run must be a listed word. The search stops past 48 letters.
  for (int m = k - 1; m >= 0 && IsLetters(units_[m].Raw) && word.size() <= 48; --m) {
    word.insert(0, units_[m].Raw);
    if (word.size() <= 2) continue;
    const bool atWordStart = m == 0 || !IsLetters(units_[m - 1].Raw);
    if (atWordStart ? detector_.IsKnownEnglishWord(word) : detector_.IsListedEnglishWord(AsciiLower(word))) return;
  }
  // One unit for each letter, shown as typed and case kept, which is what IsLaughterUnit looks
  // for.
  std::vector<CompositionUnit> letters;
  for (char16_t c : ws) letters.push_back({std::u16string(1, c), std::u16string(1, c)});
  units_.Replace(k, end, letters.begin(), letters.end());
  // The pending letters are now units; left here, they would appear a second time.
  if (withPending) pending_.clear();
}

// ---- misspellings ---------------------------------------------------------------------------

std::optional<Misspelling> CompositionText::FindInReading(const MisspellingDictionary& dictionary,
                                                          std::u16string_view reading) {
  // The view asks twice per key for the same reading; the search reads the whole reading.
  // The dictionaries are immutable once shared; the count guards a new one at the same place.
  // A detector that keeps nothing from key to key (the tests' reference) searches afresh.
  if (!detector_.Incremental) return dictionary.Find(reading);
  // A search that found nothing is remembered too, so a correct reading is not searched again
  // either.
  for (const auto& f : misspellingFinds_)
    if (f.Dictionary == &dictionary && f.Count == dictionary.Count() && f.Reading == reading) return f.Found;
  // With eight answers kept, the oldest is dropped from the front to make room.
  constexpr size_t kKept = 8;
  if (misspellingFinds_.size() >= kKept) misspellingFinds_.erase(misspellingFinds_.begin());
  misspellingFinds_.push_back(
      {&dictionary, dictionary.Count(), std::u16string(reading), dictionary.Find(reading, &ProgressFor(dictionary, reading))});
  return misspellingFinds_.back().Found;
}

// The search over the run whose reading shares the longest beginning with this one, which is
// the same run a key earlier; a run that shares nothing gets a slot of its own.
MisspellingDictionary::Progress& CompositionText::ProgressFor(const MisspellingDictionary& dictionary,
                                                              std::u16string_view reading) {
  // Progress learned from a dictionary at this address with a different number of entries no
  // longer applies, so it is dropped before a slot is chosen.
  std::erase_if(misspellingProgress_, [&](const MisspellingProgress& p) {
    return p.Dictionary == &dictionary && p.Count != dictionary.Count();
  });
  const std::u16string katakana = MisspellingDictionary::ToKatakana(reading);
  MisspellingProgress* best = nullptr;
  size_t bestShared = 0;
  for (auto& p : misspellingProgress_) {
    if (p.Dictionary != &dictionary) continue;
    const auto& known = p.Learned.Reading;
    // The length of the common beginning. A known かんじ and a new かんた, both in katakana, share 2.
    const size_t shared = static_cast<size_t>(
        std::mismatch(katakana.begin(), katakana.end(), known.begin(), known.end()).first - katakana.begin());
    if (best == nullptr || shared > bestShared) {
      best = &p;
      bestShared = shared;
    }
  }
  constexpr size_t kRuns = 4;
  // A dictionary without a slot always gets one. A reading that shares nothing gets a new one only
  // while fewer than four exist; after that it takes over the dictionary's first slot. The
  // reference returned points into the vector, so it has to be used before the next call.
  if (best == nullptr || (bestShared == 0 && misspellingProgress_.size() < kRuns)) {
    misspellingProgress_.push_back({&dictionary, dictionary.Count(), {}});
    best = &misspellingProgress_.back();
  }
  return best->Learned;
}

std::optional<MisspellingMatch> CompositionText::FindMisspelling(const MisspellingDictionary& dictionary) {
  // Misspellings are sought only in the automatic display, and letters that are merely pending do
  // not make a reading without at least one unit.
  if (Mode != DisplayMode::Auto || units_.empty()) return std::nullopt;
  const auto& segments = Segments(false);
  // A detector that keeps nothing (the tests' reference) has every answer searched afresh.
  if (!detector_.Incremental) return SearchMisspelling(dictionary, segments);
  // Built after Segments(), which may compute the split again and move the generation. Everything
  // the search depends on is in here; `Found` is left out of the comparison, so an unanswered
  // question can match an answered one.
  MisspellingAnswer asked{&dictionary, dictionary.Count(), units_.Version(), segmentsGeneration_, &segments,
                          pending_,    technicalTokens_,   KanaInput,        std::nullopt};
  if (misspellingAnswer_ && *misspellingAnswer_ == asked) return misspellingAnswer_->Found;
  asked.Found = SearchMisspelling(dictionary, segments);
  misspellingAnswer_ = std::move(asked);
  return misspellingAnswer_->Found;
}

// Marks the units that are English or protected, cuts the rest into runs and searches the joined
// kana of each run. A match is given back in units, since ReplaceReading works on those.
std::optional<MisspellingMatch> CompositionText::SearchMisspelling(const MisspellingDictionary& dictionary,
                                                                   const std::vector<CompositionSegment>& segments) {
  const auto& spans = ProtectedSpans();
  const int n = static_cast<int>(units_.size());
  // The units' kana joined once and kept across keys: a run's reading is a slice of it, and
  // the unit ends inside the run are its unit boundaries.
  const std::u16string& kana = kanaJoined_.Join(units_, &CompositionUnit::Kana);
  const std::vector<int>& kanaEnds = kanaJoined_.Ends;
  // A unit starts where the one before it ends. With ends 2, 3 and 5, unit 2 starts at 3.
  auto kanaStart = [&](int u) { return u == 0 ? 0 : kanaEnds[static_cast<size_t>(u - 1)]; };
  std::vector<bool> skip(n, false);
  int offset = 0;
  // The units' starts only grow: the segment holding each, and the spans that can still
  // reach it (by Start, never overlapping), are found walking forward once.
  size_t segment = 0;
  int at = 0;
  size_t span = 0;
  for (int u = 0; u < n; ++u) {
    const int s = offset, e = offset + Len(units_[u].Raw);
    offset = e;
    while (segment < segments.size() && s >= at + Len(segments[segment].Raw)) at += Len(segments[segment++].Raw);
    // A unit belongs to the segment that holds its first raw letter.
    if (segment < segments.size()) skip[u] = segments[segment].IsEnglish;
    while (span < spans.size() && spans[span].End() <= s) ++span;
    // A protected span that touches even part of the unit takes the unit out of the search, as
    // half a unit cannot be corrected.
    for (size_t k = span; !skip[u] && k < spans.size() && spans[k].Start < e; ++k)
      skip[u] = spans[k].End() > s;
  }
  std::u16string withN;
  for (int u = 0; u < n;) {
    if (skip[u]) {
      ++u;
      continue;
    }
    const int runStart = u;
    while (u < n && !skip[u]) ++u;
    const int from = kanaStart(runStart);
    std::u16string_view reading = std::u16string_view(kana).substr(from, kanaStart(u) - from);
    const std::u16string lowerPending = AsciiLower(pending_);
    // A pending "n" or "nn" at the very end is read as the ん it is about to become, so a
    // misspelling ending in ん is found before the next key. A run followed by a skipped unit does
    // not get it.
    const bool pendingN = u == n && (lowerPending == u"n" || lowerPending == u"nn");
    if (pendingN) {
      withN.assign(reading);
      withN += u"ん";
      reading = withN;
    }
    if (auto m = FindInReading(dictionary, reading)) {
      // The first unit boundary at an offset of the reading; the pending "ん" ends one past the units.
      auto boundary = [&](int at) -> std::optional<int> {
        // An end after the pending ん is one more than the number of units, which ReplaceReading
        // takes as a sign to clear the pending letters.
        if (pendingN && at == Len(reading)) return u + 1;
        const auto first = kanaEnds.begin() + runStart;
        if (at == 0) return runStart;
        // The offset must be exactly the end of a unit. For a run of きゃ and と the ends are 2 and
        // 3: offset 2 is the boundary before と, while offset 1 falls inside きゃ and gives nothing.
        const auto it = std::lower_bound(first, kanaEnds.begin() + u, from + at);
        if (it == kanaEnds.begin() + u || *it != from + at) return std::nullopt;
        return runStart + 1 + static_cast<int>(it - first);
      };
      const auto a = boundary(m->Start), b = boundary(m->Start + m->Length);
      // A match that would cut a unit in two is passed over, and the search goes on with the next
      // run.
      if (a && b && m->Length > 0) return MisspellingMatch{*a, *b, *m};
    }
  }
  return std::nullopt;
}

// Puts the correct reading in place of units [start, end), as found by FindMisspelling.
void CompositionText::ReplaceReading(int start, int end, std::u16string_view rightKatakana) {
  const int n = static_cast<int>(units_.size());
  // An end past the units means the match included the pending ん, so those letters go with it and
  // are not left behind the corrected word.
  if (end > n) {
    pending_.clear();
    end = n;
  }
  start = std::clamp(start, 0, end);
  std::vector<CompositionUnit> replacement;
  for (size_t k = 0; k < rightKatakana.size(); ++k) {
    char16_t c = rightKatakana[k];
    // The dictionary's katakana becomes hiragana by a fixed distance: カ U+30AB becomes か U+304B.
    // Characters outside the range, such as ー, stay.
    if (c >= 0x30A1 && c <= 0x30F6) c = static_cast<char16_t>(c - 0x60);
    std::u16string one(1, c);
    // A surrogate pair goes into one unit, so removing or slicing units cannot leave half a
    // character.
    if (IsHighSurrogate(c) && k + 1 < rightKatakana.size() && IsLowSurrogate(rightKatakana[k + 1]))
      one.push_back(rightKatakana[++k]);
    // The raw part is the kana as well, so from here on the raw text of this stretch is kana and
    // not the romaji typed.
    replacement.push_back({one, one});
  }
  units_.Replace(start, end, replacement.begin(), replacement.end());
}

// ---- language flips ---------------------------------------------------------------------------

bool CompositionText::IsLiveFlip(const Flip& flip, std::u16string_view raw) const { return raw.starts_with(flip.Prefix); }

// Switches the language of the last word. A flip remembers the raw text up to its end as `Prefix`
// and is in force only while the raw text still begins with it: typing on keeps it, deleting into
// it suspends it.
bool CompositionText::FlipLastWord() {
  if (IsEmpty()) return false;
  // With a fixed display mode there is no split to override, so the whole text changes mode and no
  // flip is recorded.
  if (Mode != DisplayMode::Auto) {
    Mode = IsAlphanumericAt(false) ? DisplayMode::Hiragana : DisplayMode::HalfWidthAlphanumeric;
    Case = LetterCase::AsTyped;
    return true;
  }
  const std::u16string raw = Raw();
  // A second press with nothing typed after the flipped word takes the flip back instead of adding
  // an opposite one. `flipUndone_` is what FlipReverted() reports afterwards.
  if (!flips_.empty() && flips_.back().Prefix == raw) {
    flips_.pop_back();
    flipUndone_ = true;
    return true;
  }
  const auto segments = Segments(true);
  std::vector<std::pair<int, int>> bounds;
  int at = 0;
  int chosen = -1;
  for (size_t k = 0; k < segments.size(); ++k) {
    bounds.emplace_back(at, at + Len(segments[k].Raw));
    at += Len(segments[k].Raw);
    const auto& r = segments[k].Raw;
    // The last segment with a letter wins, so punctuation or digits after the word are not what
    // gets flipped.
    if (std::any_of(r.begin(), r.end(), IsAsciiLetter)) chosen = static_cast<int>(k);
  }
  if (chosen < 0) return false;
  const auto [segStart, segEnd] = bounds[chosen];
  if (Len(raw) < segEnd) return false;
  const int wordStart = EnglishWordStart(raw, bounds, segments, segEnd);
  Flip flip;
  flip.End = segEnd;
  // A Japanese segment turns English, from the start of a dictionary word at its end if there is
  // one, so that the kana before the word stays. An English segment that holds its whole word
  // turns Japanese.
  if (!segments[chosen].IsEnglish) {
    flip.English = true;
    flip.Start = wordStart >= 0 ? wordStart : segStart;
  } else if (wordStart < 0 || wordStart >= segStart) {
    flip.English = false;
    flip.Start = segStart;
  } else {
    // The word began in an earlier segment, so the split cut through it. The flip covers all of
    // it: to English if any part was shown as Japanese, otherwise to Japanese.
    flip.Start = wordStart;
    bool anyJapanese = false;
    for (size_t k = 0; k < segments.size(); ++k)
      if (bounds[k].first < segEnd && bounds[k].second > wordStart && !segments[k].IsEnglish) anyJapanese = true;
    flip.English = anyJapanese;
  }
  flip.Prefix = raw.substr(0, segEnd);
  // Older flips that reach into the new one go. Those left all end at or before its start, so the
  // list stays in text order without overlaps, and ApplyFlips and the check of the last flip above
  // depend on that.
  std::erase_if(flips_, [&](const Flip& f) { return f.End > flip.Start; });
  flips_.push_back(std::move(flip));
  return true;
}

// Finds where an English word ending at `end` starts, or -1. Longer candidates are tried first and
// three letters is the least. In "karatest", if no longer ending is a word, "test" is accepted at
// 4 because "kara" before it reads as complete romaji.
int CompositionText::EnglishWordStart(std::u16string_view raw, const std::vector<std::pair<int, int>>& bounds,
                                      const std::vector<CompositionSegment>& segments, int end) const {
  int begin = end;
  while (begin > 0 && IsAsciiLetter(raw[begin - 1])) --begin;
  for (int start = begin; end - start >= 3; ++start) {
    if (!detector_.IsDictionaryEnglishWord(raw.substr(start, end - start))) continue;
    int b = -1;
    // The bounds are in ascending order, so the last one that starts at or before `start` is the
    // segment holding it.
    for (size_t k = 0; k < bounds.size(); ++k)
      if (bounds[k].first <= start) b = static_cast<int>(k);
    if (b < 0) continue;
    if (bounds[b].first == start) return start;
    // Inside an English segment a word that starts midway is only the tail of another, so just
    // Japanese segments may be cut.
    if (!segments[b].IsEnglish) {
      std::u16string before = AsciiLower(raw.substr(bounds[b].first, start - bounds[b].first));
      if (IsLetters(before) && FragmentComplete(before)) return start;
    }
  }
  return -1;
}

std::vector<std::pair<std::u16string, bool>> CompositionText::FlippedWords() const {
  std::vector<std::pair<std::u16string, bool>> words;
  if (Mode != DisplayMode::Auto || flips_.empty()) return words;
  const std::u16string raw = Raw();
  // Flips that are not in force are kept in the list but not reported: they apply again if the
  // same letters are typed back.
  for (const auto& f : flips_)
    if (IsLiveFlip(f, raw)) words.emplace_back(raw.substr(f.Start, f.End - f.Start), f.English);
  return words;
}

bool CompositionText::OverlapsFlip(int from, int to) const {
  if (flips_.empty() || Mode != DisplayMode::Auto) return false;
  const std::u16string raw = Raw();
  // Half-open ranges: a word that merely touches the end of a flip does not overlap it.
  return std::any_of(flips_.begin(), flips_.end(),
                     [&](const Flip& f) { return IsLiveFlip(f, raw) && f.Start < to && f.End > from; });
}

// Builds a Japanese segment for the raw letters [from, to) from the kana the units already have,
// converting only letters left over where the range cuts through a unit.
CompositionSegment CompositionText::JapanesePart(std::u16string_view raw, int from, int to) const {
  std::vector<CompositionUnit> taken;
  std::u16string pending;
  UnitsInRawRange(units_, from, to, taken, pending);
  std::u16string kana;
  for (const auto& u : taken) kana += u.Kana;
  // At the end of the text the leftover letters include those still being typed. They are taken
  // off the kana, though the segment's raw text keeps them.
  if (to >= Len(raw) && !pending_.empty()) {
    if (pending.ends_with(pending_))
      pending.resize(pending.size() - pending_.size());
    else
      pending.clear();
  }
  if (!pending.empty()) kana += detector_.Romaji().ConvertLenient(AsciiLower(pending), true);
  // The raw part is the exact slice asked for, so the raw texts of all segments still join into
  // the whole.
  return CompositionSegment(false, std::move(kana), std::u16string(raw.substr(from, to - from)));
}

// Lays the flips over a computed split, one after the other. Each flip throws away the segments
// from its start onwards and builds them again, so the flips must be applied in text order or an
// earlier one would wipe out a later one.
std::vector<CompositionSegment> CompositionText::ApplyFlips(std::vector<CompositionSegment> segments, bool final) {
  if (flips_.empty() || Mode != DisplayMode::Auto) return segments;
  const std::u16string raw = Raw();
  for (const auto& flip : flips_) {
    if (!IsLiveFlip(flip, raw) || flip.End > Len(raw) || flip.Start < 0 || flip.Start > flip.End) continue;
    std::vector<CompositionSegment> rebuilt;
    int at = 0;
    for (const auto& s : segments) {
      const int s0 = at, s1 = at + Len(s.Raw);
      at = s1;
      if (s1 <= flip.Start) {
        rebuilt.push_back(s);
      } else if (s0 < flip.Start) {
        // A segment that begins before the flip is cut at its start. English needs only the
        // letters, while Japanese has to find its kana again.
        if (s.IsEnglish)
          rebuilt.emplace_back(true, u"", raw.substr(s0, flip.Start - s0));
        else
          rebuilt.push_back(JapanesePart(raw, s0, flip.Start));
      }
    }
    if (flip.English)
      rebuilt.emplace_back(true, u"", raw.substr(flip.Start, flip.End - flip.Start));
    else
      rebuilt.push_back(JapanesePart(raw, flip.Start, flip.End));
    // What follows is split afresh with the flip's language as its context, because the old split
    // was made with the word read the other way.
    if (flip.End < Len(raw)) {
      std::vector<CompositionUnit> taken;
      std::u16string pending;
      UnitsInRawRange(units_, flip.End, Len(raw), taken, pending);
      auto rest = detector_.Segment(taken, pending, flip.English, FollowingEnglish, EffectiveLevel(), false, KanaInput,
                                    final, std::nullopt);
      rebuilt.insert(rebuilt.end(), rest.begin(), rest.end());
    }
    segments = std::move(rebuilt);
  }
  return segments;
}

// ---- width and kana conversions -----------------------------------------------------------------

std::u16string CompositionText::ToKatakana(std::u16string_view hiragana) {
  // The two kana blocks lie 0x60 apart: か U+304B becomes カ U+30AB. Anything else, ー and
  // punctuation included, passes unchanged.
  std::u16string out(hiragana);
  for (auto& c : out)
    if (c >= 0x3041 && c <= 0x3096) c = static_cast<char16_t>(c + 0x60);
  return out;
}

std::u16string CompositionText::ToHalfWidthKatakana(std::u16string_view katakana) {
  // The two tables are matched by position, so an entry added to one needs its partner at the same
  // place in the other; the assertion checks only the lengths. ヵ and ヶ share the half-width forms
  // of カ and ケ.
  static constexpr std::u16string_view from =
      u"。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワンヵヶ";
  static constexpr std::u16string_view to =
      u"｡｢｣､･ｦｧｨｩｪｫｬｭｮｯｰｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝｶｹ";
  static_assert(from.size() == to.size());
  // Half-width kana has no voiced letters, so these are taken apart first: ガ becomes カ and a
  // combining mark, then ｶﾞ. The result can therefore be longer than the input.
  std::u16string out = Nfd(katakana);
  for (auto& c : out) {
    if (c == 0x3099 || c == 0x309B) {
      c = 0xFF9E;
    } else if (c == 0x309A || c == 0x309C) {
      c = 0xFF9F;
    } else if (auto at = from.find(c); at != std::u16string_view::npos) {
      c = to[at];
    }
  }
  return out;
}

// Printable ASCII is shifted by a fixed distance: "A" U+0041 becomes U+FF21. The space is handled
// apart because its full-width form, U+3000, lies outside that block.
std::u16string CompositionText::ToFullWidth(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out) {
    if (c >= 0x21 && c <= 0x7E)
      c = static_cast<char16_t>(c + 0xFEE0);
    else if (c == 0x20)
      c = 0x3000;
  }
  return out;
}

std::u16string CompositionText::SymbolsToHalfWidth(std::u16string_view text) {
  std::u16string out(text);
  for (auto& c : out) {
    if (c == 0x2019) {
      c = u'\'';
    } else if (c == 0x201D) {
      c = u'"';
    } else if (c >= 0xFF01 && c <= 0xFF5E) {
      // Only symbols are narrowed: ！ U+FF01 becomes "!", while full-width letters and digits keep
      // their width.
      if (!IsLetter(c) && !IsDecimalDigit(c)) c = static_cast<char16_t>(c - 0xFEE0);
    } else if (c == 0xFFE5) {
      c = 0x00A5;
    }
  }
  return out;
}

}  // namespace vastrel
