/*
 * Scores longer words that could take over the end of a committed candidate, then turns a chosen
 * prediction into a new candidate. The search peels words off the end one at a time, keeping the
 * running score of what remains, and looks up completions by the peeled reading. Each hit carries
 * both the elements it takes over and the element replacing them, which is what joining needs
 * later to rebuild data and text. Filtering repeated texts and merging two candidates are separate
 * steps that share no state with the search.
 */
#include "KanaKanjiEngine/CandidateSources/PostCompositionPrediction.h"

#include <algorithm>

#include "ConverterUtils/Character.h"
#include "KanaKanjiEngine/Converter/Kana2Kanji.h"

namespace kanakanji {

namespace {

// Multiplying the seed before mixing in each element makes the hash depend on order, and adding
// the size marks where one list ends when two are chained.
size_t hashElements(size_t seed, const std::vector<DicdataElement>& elements) {
  for (const auto& e : elements) seed = seed * 1000003u ^ hashValue(e);
  return seed * 31u + elements.size();
}

// The mid of the last element that takes part in the meaning score, or `fallback`.
int lastMeaningMid(const std::vector<DicdataElement>& data, int fallback) {
  for (auto it = data.rbegin(); it != data.rend(); ++it) {
    if (DicdataStore::includeMMValueCalculation(*it)) return it->mid;
  }
  return fallback;
}

// The characters of `text` after its first `count`.
std::u16string dropCharacters(std::u16string_view text, size_t count) {
  // Counts in whole characters rather than UTF-16 units, so a surrogate pair is not cut; a count
  // past the end gives an empty string.
  std::u16string rest;
  const auto chars = characters(text);
  for (size_t i = count; i < chars.size(); ++i) rest += chars[i].text();
  return rest;
}

}  // namespace

std::optional<DicdataElement> PostCompositionPredictionCandidate::PredictionType::lastData() const {
  const auto& list = kind == Kind::additional ? data : replacementData;
  if (list.empty()) return std::nullopt;
  return list.back();
}

size_t PostCompositionPredictionCandidate::PredictionType::hash() const {
  // The kind seeds the hash, so empty lists still differ by kind: additional gives 1 * 31 = 31,
  // replacement 2 * 31 * 31 = 1922.
  size_t h = static_cast<size_t>(kind) + 1;
  if (kind == Kind::additional) return hashElements(h, data);
  return hashElements(hashElements(h, targetData), replacementData);
}

// The terminal check reads the member because the parameter has already been moved from; this
// relies on text being declared before isTerminal.
PostCompositionPredictionCandidate::PostCompositionPredictionCandidate(std::u16string text, float value,
                                                                       PredictionType type)
    : text(std::move(text)), value(value), type(std::move(type)), isTerminal(isTerminalText(this->text)) {}

bool PostCompositionPredictionCandidate::isTerminalText(std::u16string_view text) {
  return text == u"。" || text == u"." || text == u"．";
}

Candidate PostCompositionPredictionCandidate::join(const Candidate& candidate) const {
  Candidate joined = candidate;
  if (type.kind == PredictionType::Kind::additional) {
    for (const auto& e : type.data) {
      joined.text += e.word;
      joined.data.push_back(e);
    }
    // Only the appended elements are scanned, so when none takes part in the meaning score the
    // committed class carries over.
    joined.lastMid = lastMeaningMid(type.data, joined.lastMid);
  } else {
    const size_t removed = std::min(type.targetData.size(), joined.data.size());
    joined.data.erase(joined.data.end() - static_cast<std::ptrdiff_t>(removed), joined.data.end());
    joined.data.insert(joined.data.end(), type.replacementData.begin(), type.replacementData.end());
    // The text is rebuilt from the elements, since the replacement's word already contains the
    // words it took over: 東 + 京 with 京 replaced by 京都 gives 東京都.
    joined.text.clear();
    for (const auto& e : joined.data) joined.text += e.word;
    joined.lastMid = lastMeaningMid(joined.data, 500);
  }
  // The prediction's value already scores the whole result, so it replaces the committed value
  // instead of being added to it.
  joined.value = value;
  joined.composingCount = ComposingCount::surfaceCount(candidate.rubyCount());
  // The added elements bring readings of their own; the count stays at the committed reading so
  // that it agrees with composingCount.
  joined.keepRubyCount(candidate.rubyCount());
  return joined;
}

std::vector<PostCompositionPredictionCandidate> uniquePostCompositionPredictions(
    const std::vector<PostCompositionPredictionCandidate>& candidates, const std::unordered_set<std::u16string>& seenTexts) {
  std::vector<PostCompositionPredictionCandidate> result;
  for (const auto& c : candidates) {
    if (c.text.empty() || seenTexts.contains(c.text)) continue;
    const auto it = std::find_if(result.begin(), result.end(), [&](const auto& r) { return r.text == c.text; });
    // A better duplicate overwrites in place, type included, so the result need not be sorted by
    // value: a -3, b -1, a -2 gives a -2, b -1.
    if (it == result.end()) {
      result.push_back(c);
    } else if (c.value > it->value) {
      *it = c;
    }
  }
  return result;
}

std::vector<PostCompositionPredictionCandidate> Kana2Kanji::postCompositionPredictionCandidates(
    const Candidate& leftSideCandidate, int limit, DicdataStoreState& state) const {
  std::vector<PostCompositionPredictionCandidate> result;
  if (limit <= 0) return result;
  std::vector<DicdataElement> data = leftSideCandidate.data;
  float total = leftSideCandidate.value;
  int mid = leftSideCandidate.lastMid;
  std::u16string removedWords;
  std::u16string removedRubies;
  std::vector<DicdataElement> removed;
  const auto& usable = DicdataStore::predictionUsable();
  // At most the last three words are peeled; a candidate without data runs no step and gives an
  // empty list.
  const size_t steps = std::min<size_t>(3, data.size());
  for (size_t step = 0; step < steps; ++step) {
    DicdataElement e = std::move(data.back());
    data.pop_back();
    const int p = data.empty() ? 0 : data.back().rcid;
    // Undoes the word's share of the score, leaving the total of the remaining prefix. For 名 alone
    // with value -8, total -8 and a start connection of -1, this leaves 1; 名前 then scores 1 - 1 -
    // 6 = -6.
    total -= std::min(e.value(), 0.0f);
    total -= dicdataStore.getCCValue(p, e.lcid);
    if (DicdataStore::includeMMValueCalculation(e)) {
      // Needed only when the peeled word took part in the meaning score; otherwise the last such
      // word is still in the prefix and mid stands.
      mid = lastMeaningMid(data, 500);
      if (mid != 500 && e.mid != 500) total -= dicdataStore.getMMValue(mid, e.mid);
    }
    // Words come off from the right, so each goes in front to keep the sentence order.
    removedWords.insert(0, e.word);
    removedRubies.insert(0, e.ruby);
    removed.insert(removed.begin(), e);
    const size_t k = characterCount(removedWords);
    for (auto& w : dicdataStore.getPredictionDicdata(removedRubies, state, false)) {
      // The range test must come first, as rcid indexes the table.
      if (w.rcid < 0 || w.rcid >= static_cast<int>(usable.size()) || !usable[static_cast<size_t>(w.rcid)]) continue;
      // A matching reading is not enough: な shares ナ with 名 but does not continue its spelling.
      if (!w.word.starts_with(removedWords)) continue;
      const float c = dicdataStore.getCCValue(p, w.lcid);
      const float x = DicdataStore::includeMMValueCalculation(w) && mid != 500 && w.mid != 500
                          ? dicdataStore.getMMValue(mid, w.mid)
                          : 0.0f;
      const float score = x + total + c + std::min(w.value(), 0.0f);
      // Taken before the word is moved into the prediction below.
      std::u16string text = dropCharacters(w.word, k);
      insertRanked(result,
                   PostCompositionPredictionCandidate(std::move(text), score,
                                                      PostCompositionPredictionCandidate::PredictionType::replacement(
                                                          removed, {std::move(w)})),
                   static_cast<size_t>(limit), [](const PostCompositionPredictionCandidate& c) { return c.value; });
    }
  }
  return result;
}

Candidate Kana2Kanji::mergeCandidates(const Candidate& left, const Candidate& right) const {
  float value = left.value + right.value;
  if (!left.data.empty() && !right.data.empty()) {
    const DicdataElement& first = right.data.front();
    // The seam joins the left candidate's last word to the right's first, as every other connection
    // does: from the left word's right id.
    const float cost = dicdataStore.getCCValue(left.data.back().rcid, first.lcid);
    // Class 500 on either side means no meaning score for the seam.
    const float mm = DicdataStore::includeMMValueCalculation(first) && left.lastMid != 500 && first.mid != 500
                         ? dicdataStore.getMMValue(left.lastMid, first.mid)
                         : 0.0f;
    // With a seam cost of -2, no meaning score and values -5 and -4, the result is -11.
    value = (cost + (mm + left.value)) + right.value;
  }
  const auto& a = left.composingCount;
  const auto& b = right.composingCount;
  using K = ComposingCount::Kind;
  // Counts of the same kind add up; differing kinds have no common unit, so both are kept side by
  // side.
  ComposingCount count = a.kind() == K::inputCount && b.kind() == K::inputCount
                             ? ComposingCount::inputCount(a.value() + b.value())
                         : a.kind() == K::surfaceCount && b.kind() == K::surfaceCount
                             ? ComposingCount::surfaceCount(a.value() + b.value())
                             : ComposingCount::composite(a, b);
  std::vector<DicdataElement> data = left.data;
  data.insert(data.end(), right.data.begin(), right.data.end());
  // The merged candidate is a learning target even when neither half was.
  return Candidate(left.text + right.text, value, std::move(count), right.lastMid, std::move(data), {}, true, true);
}

}  // namespace kanakanji
