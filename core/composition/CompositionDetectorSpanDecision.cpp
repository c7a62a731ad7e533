// Whether one candidate span of letters is English, given where it stands. The rules are
// order-sensitive: each either decides or hands on to the next.
#include <algorithm>

#include "core/composition/CompositionDetector.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

bool Contains(std::u16string_view s, std::u16string_view part) { return s.find(part) != std::u16string_view::npos; }
bool StartsWithDigit(std::optional<std::u16string_view> s) { return s && !s->empty() && IsAsciiDigit(s->front()); }
bool StartsWithLetter(std::optional<std::u16string_view> s) { return s && !s->empty() && IsAsciiLetter(s->front()); }
bool IsEmpty(std::optional<std::u16string_view> s) { return !s || s->empty(); }

}  // namespace

bool CompositionDetector::IsContraction(std::u16string_view span) const {
  size_t apostrophe = span.find(u'\'');
  if (apostrophe == std::u16string_view::npos || apostrophe == 0) return false;
  if (span.find(u'\'', apostrophe + 1) != std::u16string_view::npos) return false;
  std::u16string head = AsciiLower(span.substr(0, apostrophe));
  std::u16string tail = AsciiLower(span.substr(apostrophe + 1));
  if (tail.empty() && head.size() >= 3 && head.ends_with(u"in") && AllLowerAscii(head))
    return IsKnownEnglishWord(head + u"g");
  if (head.empty() || !AllLowerAscii(head)) return false;
  if (tail != u"s" && tail != u"t" && tail != u"d" && tail != u"m" && tail != u"ll" && tail != u"re" && tail != u"ve")
    return false;
  if (tail == u"t") return head.size() >= 2 && head.back() == u'n';
  return head == u"i" || InEnglishList(head) || proper_->Contains(head);
}

bool CompositionDetector::EndsWithParticleAfterUnknownWord(std::u16string_view lower) const {
  if (InEnglishList(lower) || proper_->Contains(lower) || ReadableEnglish().ContainsWord(lower)) return false;
  if (auto v = Learned(lower); v && *v) return false;
  if (IsSpellWord(lower)) return false;
  for (const auto& p : Particles()) {
    if (!lower.ends_with(p)) continue;
    std::u16string_view head = lower.substr(0, lower.size() - p.size());
    if (head.size() < 3 || head.back() == p[0]) return false;
    return !WordValid(head);
  }
  return false;
}

bool CompositionDetector::IsEnglishSpan(std::u16string_view span, bool atEnd, int before, std::optional<bool> after,
                                        bool startOfInput, DetectionLevel level, bool final, bool unreadable,
                                        std::optional<std::u16string_view> next, bool endsWord) const {
  // 1. Contractions.
  if (IsContraction(span)) return level != DetectionLevel::Manual || IsAsciiUpper(span[0]);
  // 2. Letters only.
  if (span.empty() || !AllAsciiLetters(span)) return false;
  const std::u16string lower = AsciiLower(span);
  const std::u16string_view l = lower;
  const size_t L = l.size();
  const bool open = atEnd && !final;
  // Sentence punctuation after the span ends the word: "cache." is the whole word "cache".
  const bool whole = startOfInput && (atEnd || endsWord);
  const bool firstUpper = IsAsciiUpper(span[0]);
  const std::u16string nextLower = next ? AsciiLower(*next) : std::u16string();
  // 3. Mixed case only as a proper noun's own spelling.
  if (!firstUpper) {
    bool laterUpper = false;
    for (size_t k = 1; k < span.size(); ++k)
      if (IsAsciiUpper(span[k])) laterUpper = true;
    if (laterUpper) {
      auto canonical = proper_->Canonical(l);
      return canonical && *canonical == span;
    }
  }
  // 4. A final consonant doubled by the next unit forms a sokuon with it.
  if (L <= 4 && !IsEmpty(next) && l.back() == nextLower[0] && !Contains(u"aeinou", std::u16string_view(&l.back(), 1)) &&
      FragmentComplete(l.substr(0, L - 1)))
    return false;
  // 5. Letters before digits.
  if (StartsWithDigit(next) && L >= 2 && L <= 6 && !FragmentValid(l.substr(0, 2))) return true;
  // 6. After Japanese.
  if (before < 0) {
    if (auto p = DictionaryDetector::StartsWithParticle(l);
        p && L >= p->size() + 3 && !InEnglishList(l) && IsKnownEnglishWord(l.substr(p->size())))
      return false;
    if ((L == 3 || L == 4) && l.starts_with(u"ya") && !IsEmpty(next)) {
      std::u16string t(l.substr(2));
      for (char16_t c : nextLower) {
        if (!IsAsciiLetter(c)) break;
        t.push_back(c);
      }
      for (size_t m = 4; m <= t.size(); ++m)
        if (IsKnownEnglishWord(std::u16string_view(t).substr(0, m))) return false;
    }
  }
  // A greeting typed joined ("seeyouagain") is one of the phrase table's entries: English as
  // a whole, so that the commit can put its spaces back. Nothing else in the word lists knows
  // these letters, and most of them also read as romaji.
  if (level != DetectionLevel::Manual && IsJoinedEnglishPhrase && IsJoinedEnglishPhrase(l) && Learned(l) != false)
    return true;
  // 7. Unknown words.
  const bool inEnglish = InEnglishList(l);
  const bool spell = IsSpellWord(l);
  if (L >= 2 && !firstUpper && !inEnglish && !spell && !proper_->Contains(l) && !ReadableEnglish().ContainsWord(l) &&
      !IsPediaWord(l) && !Learned(l)) {
    if (!(open && (english_->IsPrefix(l) || proper_->HasPrefix(l)))) return false;
  }
  // 8.
  if (EndsWithParticleAfterUnknownWord(l)) return false;
  // 9. Derived values.
  const bool conservative = level == DetectionLevel::Conservative;
  const RomajiAnalysisPtr a = Word(l);
  const RomajiAnalysisPtr fragment = Fragment(l);
  const bool fragmentComplete = fragment->IsValid && fragment->Partial.empty();
  const bool fragmentUpToN = fragment->IsValid && (fragment->Partial.empty() || fragment->Partial == u"n");
  const bool aComplete = a->IsValid && a->Partial.empty();
  const bool aUpToN = a->IsValid && (a->Partial.empty() || a->Partial == u"n");
  const bool fragmentReadable = !a->IsValid && fragmentComplete && !(spell && L >= 6);
  const bool spellOnly = !inEnglish && spell && !fragmentReadable;
  const bool englishWord = inEnglish || (spellOnly && !a->IsValid);
  const bool prefixOk = open && L >= 4 && !conservative && !fragmentReadable && english_->IsPrefix(l);
  // 10. Capitalised.
  if (firstUpper) {
    if (englishWord || prefixOk || atEnd) return true;
    if (spellOnly && !IsEmpty(next) && !IsAsciiDigit(next->front()) && !IsAsciiLetter(next->front())) return true;
  }
  // 11.
  if (level == DetectionLevel::Manual) return false;
  // 12. Learned language. A short word learned as English that reads as romaji is that word
  // alone: after Japanese, or run on into more letters or a long-vowel mark ("go" learned,
  // "gomibako" or "go-ru" typed), the rules read it as for anyone.
  if (auto v = Learned(l)) {
    const bool runsOn = StartsWithLetter(next) || (next && next->starts_with(u'-'));
    if (!(*v && (before < 0 || runsOn) && L <= 3 && fragmentComplete)) return *v;
  }
  // A word that reads completely as romaji with nothing after it but the long-vowel mark
  // "-" ("era-", えらー): the mark lengthens its last vowel, as no English word ends in it.
  if (endsWord && next && *next == u"-" && aComplete) return false;
  // 13. Long English words that also read as romaji.
  if (L >= 5 && !conservative && (inEnglish || spell) && !JapanesePrefix(l) && !proper_->Contains(l) &&
      fragment->IsValid) {
    bool skip = !IsEmpty(next) && IsCommonJapanese && !IsCommonJapanese(l) && IsCommonJapanese(lower + nextLower);
    if (!skip) {
      if (Contains(l, u"c") && !Contains(l, u"ch")) return true;
      std::u16string kana = fragment->Kana();
      if ((Contains(kana, u"ぢ") || Contains(kana, u"づ")) && !CommonJapanese(l)) return true;
    }
  }
  // 14.
  if (L >= 3 && ReadableEnglish().ContainsWord(l)) return true;
  // 15.
  if (IsPediaWord(l) && !CommonJapanese(l)) return true;
  // 16. Spans that do not cover the whole input.
  if (!whole) {
    if ((inEnglish || spell) && L >= 4 && before >= 0 && !IsEmpty(next) &&
        DictionaryDetector::StartsWithParticle(nextLower) && Contains(l, u"c"))
      return true;
    if (Contains(l, u"c") && WordUpToN(RomajiDetector::ReadCRow(l))) return false;
    if (Contains(l, u"v") && !Contains(l, u"l") && !Contains(l, u"x") && !inEnglish && !proper_->Contains(l) &&
        (L < 5 || !spell || CommonJapanese(l))) {
      if (fragmentUpToN) return false;
    }
  }
  // 17. Single letters. A vowel whose next unit is the long-vowel mark "-" alone is romaji
  // ("a-kaibu" is あーかいぶ); with letters still pending after the "-" ("a-z", "a-b") the
  // letter stays English.
  if (L == 1) {
    if ((l[0] == u'a' || l[0] == u'i' || l[0] == u'u' || l[0] == u'r') && before >= 1) {
      if (l[0] != u'r' && next && *next == u"-") return false;
      return IsEmpty(next) || !IsAsciiLetter(next->front());
    }
    return false;
  }
  // 18, 19, 20. Proper nouns.
  if (L >= 4 && proper_->Contains(l) && StartsWithLetter(next) && aComplete) {
    if (!DictionaryDetector::StartsWithParticle(nextLower)) return false;
  }
  if (L >= 4 && proper_->Contains(l) && !InJapaneseList(l)) {
    if (!conservative && ((atEnd && before >= 0) || L >= 5)) return true;
    if (!a->IsValid) return true;
  }
  if (open && before >= 0 && L >= 4 && !conservative && !fragmentReadable && proper_->HasPrefix(l) &&
      !JapanesePrefix(l))
    return true;
  // 21.
  if (unreadable && before < 0) {
    if (auto p = DictionaryDetector::StartsWithParticle(l)) {
      std::u16string_view rest = l.substr(p->size());
      if (rest.size() <= 2 && FragmentValid(rest)) return false;
    }
  }
  // 22. A sokuon inside a listed word.
  if (inEnglish && L >= 4 && a->IsValid && a->Sokuon > 0 && !JapanesePrefix(l)) return true;
  // 23.
  if (unreadable && (englishWord || spellOnly) && (L >= 3 || inEnglish)) return true;
  // 24. Acceptance by level.
  bool r = false;
  switch (level) {
    case DetectionLevel::Aggressive:
      r = englishWord || spellOnly || (whole && !final && L >= 3 && english_->IsPrefix(l));
      break;
    case DetectionLevel::Conservative:
      r = (englishWord || spellOnly) && (L >= 3 || before >= 2);
      break;
    default:
      if (endsWord && startOfInput)
        r = englishWord || spellOnly;
      else if (!whole)
        r = (englishWord || spellOnly) && L >= 3;
      else if (englishWord || spellOnly || L == 1)
        r = true;
      else if (final || fragmentReadable)
        r = false;
      else
        r = english_->IsPrefix(l);
      break;
  }
  // 25. Threshold.
  int t = 1;
  if (level == DetectionLevel::Conservative)
    t = 2;
  else if (level != DetectionLevel::Aggressive && L <= 2 && aUpToN)
    t = 2;
  if (spellOnly && !inEnglish && aComplete) t = std::max(t, 2);
  // 26.
  if (r) {
    int b = before;
    if (after == false) b = std::min(b, 1);
    if (Score(after) + b >= t) return true;
  }
  // 27.
  if (!englishWord && !prefixOk && !spellOnly) return false;
  // 28. Reads as romaji.
  if (a->IsValid) {
    const bool ok = final || !JapanesePrefix(l);
    const bool unfinished = !a->Partial.empty() && a->Partial != u"n";
    if (ok && spellOnly && atEnd && before >= 0 && unfinished) return true;
    return ok && englishWord && atEnd && !(conservative && L < 3) && unfinished;
  }
  // 29. Does not read as romaji.
  // Letters that go on into a word of the Japanese list ("win" of "windou", うぃんどう) are
  // that word's start; as in rule 28, the list wins over an English word before Japanese.
  if (!atEnd && StartsWithLetter(next)) {
    const std::u16string joined = lower + nextLower;
    if (JapanesePrefix(joined)) return false;
    if (before < 0 && L <= 4 && fragmentUpToN && FragmentValid(joined)) return false;
  }
  if (fragmentReadable && !englishWord) return false;
  if (fragmentReadable && L <= 2 && before < 0) return false;
  if (atEnd && (englishWord || !conservative)) return true;
  return L >= 3;
}

bool CompositionDetector::IsEnglishSpanKana(std::u16string_view span, std::u16string_view kana, bool atEnd,
                                            int before, std::optional<bool> after, DetectionLevel level, bool final,
                                            std::u16string_view kanaAfter) const {
  if (span.empty() || !AllAsciiLetters(span)) return false;
  const std::u16string lower = AsciiLower(span);
  const size_t L = lower.size();
  const bool known = InEnglishList(lower) || (L >= 4 && proper_->Contains(lower));
  const bool word = known || (L >= 4 && IsSpellWord(lower));
  const bool prefixOk =
      atEnd && !final && level == DetectionLevel::Aggressive && L >= 4 && english_->IsPrefix(lower);
  if (IsAsciiUpper(span[0])) return ((word || prefixOk) && L >= 2) || atEnd;
  if (level == DetectionLevel::Manual) return false;
  if (auto v = Learned(lower)) return *v;
  if ((word || prefixOk) && L >= 2) {
    int b = before;
    if (after == false && before > 1) b = 1;
    const int s = Score(after) + b;
    const int t = level == DetectionLevel::Conservative ? 2 : 1;
    if (s >= t) return true;
    if (!kana_->IsJapaneseWordOrPrefix(kana)) {
      if (s < 0) {
        if (!((known && L >= 4) || (word && L >= 6))) return false;
        return !ContainsJapaneseReading(kana, kanaAfter);
      }
      const size_t need = level == DetectionLevel::Aggressive ? 2 : level == DetectionLevel::Conservative ? 4 : 3;
      return L >= need;
    }
  }
  return false;
}

}  // namespace vastrel
