// Reading the pending letters as romaji, with the decisions that keep measurement units
// after numbers and English words in mixed typing as letters.
#include <algorithm>

#include "core/composition/CompositionText.h"
#include "core/support/Utf.h"

namespace vastrel {

namespace {

bool IsOneDigit(std::u16string_view raw) { return raw.size() == 1 && IsAsciiDigit(raw[0]); }
bool IsLiteralL(const CompositionUnit& u) { return u.Kana == u"l" && u.Raw == u"l"; }
bool HasUpper(std::u16string_view s) {
  return std::any_of(s.begin(), s.end(), [](char16_t c) { return IsAsciiUpper(c); });
}
bool SameIgnoringCase(char16_t a, char16_t b) { return AsciiToLower(a) == AsciiToLower(b); }

}  // namespace

// Works through pending_ from the left: the lower-cased letters are read as romaji, the tokens
// become units that keep their letters as typed, and an unreadable character becomes a literal
// before the rest is read afresh. What a valid reading leaves over stays in pending_ for the next
// letter, or is turned into units when final is set.
void CompositionText::Normalize(bool final) {
  // Has to run before the loop, since it may replace the units after a number by literals and hand
  // the remaining letters back through pending_.
  if (final) SplitUnitAfterNumber(true);
  const RomajiDetector& romaji = detector_.Romaji();
  // Units for the reading of `rest`, whose letters are `letters` as typed.
  auto addReading = [&](const RomajiAnalysis& reading, std::u16string_view letters) {
    size_t at = 0;
    for (const auto& t : reading.Tokens) {
      size_t len = std::min(t.Romaji.size(), letters.size() - at);
      // Cut from the typed letters by the token's length, so capitals survive in Raw though the
      // reading was made on lower case.
      AddUnit(t.Kana, std::u16string(letters.substr(at, len)));
      at += len;
    }
  };
  while (!pending_.empty()) {
    const std::u16string text = pending_;
    const std::u16string lower = AsciiLower(text);
    auto reading = romaji.Analyze(lower, false, true);
    size_t consumed = 0;
    for (const auto& token : reading->Tokens) {
      if (consumed >= text.size()) break;
      const size_t len = std::min(token.Romaji.size(), text.size() - consumed);
      const std::u16string seg = text.substr(consumed, len);
      // substr(1) on an empty view would throw, hence the zero start.
      const std::u16string_view restOfSeg = std::u16string_view(seg).substr(seg.empty() ? 0 : 1);
      auto restReading = [&]() { return romaji.Analyze(AsciiLower(restOfSeg), false, true); };
      auto complete = [](const RomajiAnalysisPtr& a) { return a->IsValid && a->Partial.empty(); };
      bool done = false;
      // After an ん typed with a single n, a doubled consonant is stored as two units: っか typed
      // "kka" becomes っ from "k" and か from "ka".
      if (token.Kana.size() >= 2 && token.Kana[0] == u'っ' && seg.size() >= 2 && SameIgnoringCase(seg[0], seg[1]) &&
          !units_.empty() && units_.back().Kana == u"ん" && units_.back().Raw.size() == 1) {
        AddUnit(u"っ", seg.substr(0, 1));
        AddUnit(token.Kana.substr(1), seg.substr(1));
        done = true;
      }
      if (!done && seg.size() >= 3 && SameIgnoringCase(seg[0], u'n') && SameIgnoringCase(seg[1], u'y')) {
        // "ny" after an English word ending in n: the n is the word's, y starts the syllable.
        std::u16string before = LettersBefore(static_cast<int>(units_.size()));
        before.push_back(seg[0]);
        bool english = false;
        std::u16string_view b = before;
        if (b.size() > 48) b = b.substr(b.size() - 48);
        // Tries the suffixes from the longest down to four letters and stops at the first known
        // English word that WordValid rejects.
        for (size_t l = b.size(); l >= 4 && !english; --l) {
          auto w = b.substr(b.size() - l);
          english = detector_.IsKnownEnglishWord(w) && !WordValid(AsciiLower(w));
        }
        if (english) {
          auto rest = restReading();
          // For "nyo" the rest "yo" must read without leftovers; otherwise the token is added
          // whole further down.
          if (complete(rest)) {
            AddUnit(u"ん", seg.substr(0, 1));
            addReading(*rest, restOfSeg);
            done = true;
          }
        }
      }
      // A consonant before "y" that ends an English word is the word's ("GitHubyori" is GitHub より),
      // but not when the word reads as romaji itself, as the "ny" rule above asks: "sankyuu" is
      // さんきゅう and "tankyori" 短距離, not sank and tank.
      if (!done && seg.size() >= 3 && SameIgnoringCase(seg[1], u'y') &&
          std::u16string_view(u"bghkmpr").find(AsciiToLower(seg[0])) != std::u16string_view::npos &&
          EndsWithEnglishWordFromUnit(static_cast<int>(units_.size()), seg.substr(0, 1), true)) {
        auto rest = restReading();
        if (complete(rest)) {
          // Unlike the "ny" case, the consonant stays a letter: "kyo" after such a word gives the
          // literal "k" and then よ from "yo".
          AddLiteral(seg.substr(0, 1));
          addReading(*rest, restOfSeg);
          done = true;
        }
      }
      // The same cut for a listed abbreviation ending in c: "cha" gives the literal "c" and は from
      // "ha".
      if (!done && seg.size() >= 3 && SameIgnoringCase(seg[0], u'c') &&
          (SameIgnoringCase(seg[1], u'h') || SameIgnoringCase(seg[1], u'y')) &&
          EndsWithListedAbbreviation(seg.substr(0, 1))) {
        auto rest = restReading();
        if (complete(rest)) {
          AddLiteral(seg.substr(0, 1));
          addReading(*rest, restOfSeg);
          done = true;
        }
      }
      if (!done) AddUnit(token.Kana, seg);
      consumed += len;
    }
    if (!reading->IsValid) {
      // The reader leaves at least one character unread; guard against a reading that did not.
      if (consumed >= text.size()) consumed = text.size() - 1;
      // Each failed pass takes at least this one character out of pending_, which is what makes
      // the outer loop end.
      AddLiteral(text.substr(consumed, 1));
      pending_ = text.substr(consumed + 1);
      continue;
    }
    std::u16string rest = text.substr(std::min(consumed, text.size()));
    pending_.clear();
    if (!final || rest.empty()) {
      pending_ = std::move(rest);
    } else if (AsciiLower(rest) == u"n" || AsciiLower(rest) == u"nn") {
      AddUnit(u"ん", rest);
    } else {
      // Leftovers that cannot become kana at the end go in letter by letter, one unit each.
      for (char16_t c : rest) AddLiteral(std::u16string(1, c));
    }
    break;
  }
}

// Looks back over the letter units to a unit that is exactly one digit, joins their letters with
// pending_ and matches the start against UnitWords(). On a match the letters of the unit word
// become literals and the rest returns to pending_ to be read again. The returns before the resize
// leave the composition as it was.
void CompositionText::SplitUnitAfterNumber(bool final) {
  int digit = static_cast<int>(units_.size()) - 1;
  while (digit >= 0 && IsLetters(units_[digit].Raw)) --digit;
  if (digit < 0 || !IsOneDigit(units_[digit].Raw)) return;
  std::u16string letters;
  for (size_t k = digit + 1; k < units_.size(); ++k) letters += units_[k].Raw;
  letters += pending_;
  const std::u16string lower = AsciiLower(letters);
  const auto& words = UnitWords();
  // The first entry that fits wins, so the order of the list decides when one unit word begins
  // with another.
  auto match = std::find_if(words.begin(), words.end(), [&](const std::u16string& w) { return lower.starts_with(w); });
  if (match == words.end()) return;
  const std::u16string& w = *match;
  // Before the end, a unit word with nothing after it is held back, since the next letter may
  // alter the match. A doubled pair such as "mm" is split at once when no longer entry starts with
  // it.
  if (lower == w && !final) {
    bool doubled = w.size() == 2 && w[0] == w[1];
    bool longerExists = std::any_of(words.begin(), words.end(),
                                    [&](const std::u16string& o) { return o != w && o.starts_with(w); });
    if (!doubled || longerExists) return;
  }
  if (lower.size() > w.size()) {
    std::u16string_view next = std::u16string_view(lower).substr(0, w.size() + 1);
    if (std::any_of(words.begin(), words.end(),
                    [&](const std::u16string& o) { return o.size() > w.size() && o.starts_with(next); }))
      return;
    // A vowel may belong with the unit's last letter. For a unit word "min" followed by "a", the
    // "mi" left without the n is complete romaji, so "mina" stays a reading.
    if (RomajiDetector::IsVowel(lower[w.size()])) {
      auto a = detector_.Romaji().Analyze(std::u16string_view(w).substr(0, w.size() - 1), true, false);
      if (a->IsValid && a->Partial.empty()) return;
    }
  }
  // The text of the units dropped here is already in letters, so nothing typed is lost.
  units_.resize(digit + 1);
  for (size_t k = 0; k < w.size(); ++k) AddLiteral(letters.substr(k, 1));
  pending_ = letters.substr(w.size());
}

// Gives the second n of an ん typed "nn" back to pending_ when the first one ends an English word
// and c, a vowel or y, can form a syllable with it. For "pythonn" and then "o", "python" is the
// word, ん keeps one n, and the pending n meets the o.
void CompositionText::SplitEnglishFinalN(char16_t c) {
  const int n = static_cast<int>(units_.size());
  char16_t lc = AsciiToLower(c);
  if (!pending_.empty() || n < 2 || !(RomajiDetector::IsVowel(lc) || lc == u'y')) return;
  const auto& last = units_.back();
  if (last.Kana != u"ん" || AsciiLower(last.Raw) != u"nn") return;
  std::u16string w = LettersBefore(n - 1);
  w.push_back(last.Raw[0]);
  for (size_t len = w.size(); len >= 3; --len) {
    std::u16string_view suffix = std::u16string_view(w).substr(w.size() - len);
    if (detector_.IsKnownEnglishWord(suffix) && !detector_.Romaji().Analyze(AsciiLower(suffix), false, true)->IsValid) {
      // Read before the resize, which cuts it from the unit.
      char16_t second = last.Raw[1];
      units_.EditBack().Raw.resize(1);
      pending_.push_back(second);
      return;
    }
  }
}

// Settles whether an l before "tu" or "tsu" ends an English word or belongs to a small っ. It finds
// the last such place in the trailing letters, then joins the literal l and つ into one っ, splits っ
// into the two, or leaves them; the typed letters stay the same throughout.
void CompositionText::RereadSmallTsuAfterEnglishL() {
  if (!detector_.IsCommonJapanese) return;
  const int n = static_cast<int>(units_.size());
  int start = n;
  while (start > 0 && IsLetters(units_[start - 1].Raw)) --start;
  int i = -1;
  for (int k = n - 1; k >= start && i < 0; --k) {
    const auto& u = units_[k];
    bool lThenTsu = IsLiteralL(u) && k + 1 < n && units_[k + 1].Kana == u"つ" &&
                    (units_[k + 1].Raw == u"tu" || units_[k + 1].Raw == u"tsu");
    bool smallTsu = u.Kana == u"っ" && (u.Raw == u"ltu" || u.Raw == u"ltsu");
    if (lThenTsu || smallTsu) i = k;
  }
  if (i < 0) return;
  const RomajiDetector& romaji = detector_.Romaji();
  auto doubledTsu = [&](std::u16string_view s) {
    return romaji.Analyze(AsciiLower(s), false, true)->Kana().find(u"っっ") != std::u16string::npos;
  };
  // Needs a unit after i; both uses check that i + 1 is below n first.
  auto joinSmallTsu = [&]() {
    std::u16string raw = u"l" + units_[i + 1].Raw;
    const CompositionUnit joined{u"っ", raw};
    units_.Replace(i, i + 2, &joined, &joined + 1);
  };
  // When the word before already ends in its own l, this second l is free to open a small っ, as in
  // "install" followed by "ltu". A っ already read there is left alone.
  if (i > start && IsLiteralL(units_[i - 1]) && EndsWithEnglishWordFromUnit(i, u"")) {
    if (!IsLiteralL(units_[i]) || i + 1 >= n) return;
    std::u16string s;
    for (int k = i; k < n; ++k) s += units_[k].Raw;
    if (HasUpper(s) || doubledTsu(s)) return;
    joinSmallTsu();
    return;
  }
  std::u16string word;
  bool found = false;
  // Grows the candidate backwards from the l, so the shortest one of at least three letters that
  // makes a known word with the l wins.
  for (int k = i - 1; k >= start && !found; --k) {
    std::u16string candidate;
    for (int m = k; m < i; ++m) candidate += units_[m].Raw;
    if (candidate.size() > 48) break;
    std::u16string withL = candidate + u"l";
    bool lowerAscii = std::all_of(withL.begin(), withL.end(), [](char16_t c) { return IsAsciiLower(c); });
    if (candidate.size() >= 3 && lowerAscii && detector_.IsKnownEnglishWord(withL)) {
      word = candidate;
      found = true;
    }
  }
  if (!found) return;
  const bool isL = IsLiteralL(units_[i]);
  std::u16string rest = units_[i].Raw.substr(1);
  for (int k = i + 1; k < n; ++k) rest += units_[k].Raw;
  const std::u16string full = word + u"l" + rest;
  if (HasUpper(full)) return;
  // For "mailtuta" the word is "mai" and the rest "tuta": っ is chosen if the whole is common
  // Japanese, "tuta" alone is not, and the reading has no っっ.
  const bool japanese = detector_.IsCommonJapanese(full) && !detector_.IsCommonJapanese(rest) && !doubledTsu(full);
  if (japanese && isL) {
    if (i + 1 < n) joinSmallTsu();
  } else if (!japanese && !isL) {
    // Copied first, because the next line overwrites the unit it comes from.
    std::u16string tsuRaw = units_[i].Raw.substr(1);
    units_.Edit(i) = {u"l", u"l"};
    units_.Insert(i + 1, CompositionUnit{u"つ", tsuRaw});
  }
}

}  // namespace vastrel
