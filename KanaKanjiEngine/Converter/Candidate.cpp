/*
 * Builds conversion candidates, expands the date and random tags in their text, and orders and
 * thins out lists of them. Tag expansion finds a tag by its fixed literals, asks a
 * TemplateExpanders function for the replacement and writes it into the text, under one limit for
 * the whole text. The list functions take their input by const reference and return copies; topK()
 * relies on candidateBefore() for its order, while uniqueCandidates() keeps the order in which
 * texts first appear.
 */
#include "KanaKanjiEngine/Converter/Candidate.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>

#include "ConverterUtils/Character.h"
#include "KanaKanjiEngine/CandidateSources/TemplateLiteral.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"

namespace kanakanji {

namespace {

// Counts with characterCount() over the readings, not over the words, so the sum can differ from
// the length of the candidate's text.
int rubyCountOf(const std::vector<DicdataElement>& data) {
  int total = 0;
  for (const auto& e : data) total += static_cast<int>(characterCount(e.ruby));
  return total;
}

// `.` of a regular expression: anything but a line terminator.
bool isDotChar(char16_t c) { return c != u'\n' && c != u'\r' && c != u'\u2028' && c != u'\u2029'; }

// Matches literals separated by lazy `.*?` gaps at `pos`; returns the end of the match.
std::optional<size_t> matchAt(std::u16string_view text, size_t pos, const std::vector<std::u16string_view>& literals,
                              size_t index) {
  const auto lit = literals[index];
  // pos never passes text.size(), which substr would answer with an exception: it grows only by
  // matched literals, and the gap loop stops at the end. A tail shorter than the literal simply
  // compares unequal.
  if (text.substr(pos, lit.size()) != lit) return std::nullopt;
  pos += lit.size();
  if (index + 1 == literals.size()) return pos;
  // The empty gap is tried first, then one character more each time, so the nearest fit wins. In
  // <random type="int" value="1,3"> the first gap grows to the three characters of int, and the
  // second to those of 1,3. A line terminator inside a gap ends the attempt.
  for (size_t end = pos;; ++end) {
    if (auto m = matchAt(text, end, literals, index + 1)) return m;
    if (end >= text.size() || !isDotChar(text[end])) return std::nullopt;
  }
}

// Half-open range: end is one past the tag's last character.
struct TagMatch {
  size_t start;
  size_t end;
};

// A '<' that starts no full match is passed over and the search goes on at the next one, so a
// stray '<' before a tag does not hide it.
std::optional<TagMatch> findTag(std::u16string_view text, const std::vector<std::u16string_view>& literals) {
  for (size_t p = text.find(u'<'); p != std::u16string_view::npos; p = text.find(u'<', p + 1)) {
    if (auto end = matchAt(text, p, literals, 0)) return TagMatch{p, *end};
  }
  return std::nullopt;
}

// The list fixes the order of the attributes, and a tag that has them in another order is not
// found. The first literal has to start with '<', since findTag() tries no other positions. The
// views point at string literals, which live as long as the program.
const std::vector<std::u16string_view>& dateLiterals() {
  static const std::vector<std::u16string_view> l{u"<date format=\"", u"\" type=\"", u"\" language=\"",
                                                  u"\" delta=\"", u"\" deltaunit=\"", u"\">"};
  return l;
}
const std::vector<std::u16string_view>& randomLiterals() {
  static const std::vector<std::u16string_view> l{u"<random type=\"", u"\" value=\"", u"\">"};
  return l;
}

// A tag that does not import (a type or language this system does not write) stays as it stands.
std::u16string defaultDatePreview(std::u16string_view tag) {
  const auto literal = DateTemplateLiteral::importTag(tag);
  return literal ? literal->previewString() : std::u16string(tag);
}

std::u16string defaultRandomPreview(std::u16string_view tag) {
  const auto literal = RandomTemplateLiteral::importTag(tag);
  return literal ? literal->previewString() : std::u16string(tag);
}

// One kind of tag: expands the leftmost match and searches again from the start. `budget` counts
// the expansions still allowed over the whole text.
void expandAll(std::u16string& text, const std::vector<std::u16string_view>& literals,
               const std::function<std::u16string(std::u16string_view)>& preview, int& budget) {
  // An expander that is not set leaves its kind of tag in the text and uses none of the budget.
  if (!preview) return;
  size_t from = 0;
  while (budget > 0) {
    auto match = findTag(std::u16string_view(text).substr(from), literals);
    if (!match) return;
    // The match was found in the part behind from, so its offsets are shifted back to positions in
    // the whole text.
    const size_t start = from + match->start;
    const size_t end = from + match->end;
    // A copy, not a view, because the tag is compared with the replacement after text has been
    // changed.
    const std::u16string tag = text.substr(start, end - start);
    const std::u16string replacement = preview(tag);
    // Spent even when the preview returns the tag unchanged, so the loop ends even if every
    // replacement contains another tag.
    --budget;
    text.replace(start, end - start, replacement);
    // A preview that gives back its own tag would be matched at once again: look behind it instead.
    from = replacement == tag ? start + replacement.size() : 0;
  }
}

}  // namespace

const TemplateExpanders& TemplateExpanders::defaults() {
  static const TemplateExpanders d{defaultDatePreview, defaultRandomPreview};
  return d;
}

// The parameter data hides the member and has been moved from by the time the reading is counted,
// hence this->data. Members are initialized in the order the class declares them, so data must
// stay declared before rubyCount_.
Candidate::Candidate(std::u16string text, float value, ComposingCount composingCount, int lastMid,
                     std::vector<DicdataElement> data, std::vector<CompleteAction> actions, bool inputable,
                     bool isLearningTarget)
    : text(std::move(text)), value(value), composingCount(std::move(composingCount)), lastMid(lastMid),
      data(std::move(data)), actions(std::move(actions)), isLearningTarget(isLearningTarget), inputable_(inputable),
      rubyCount_(rubyCountOf(this->data)) {}

// Dates go first and random tags second, on one shared budget: dates that use it up leave the
// random tags as they stand. A random tag that comes out of a date preview is still expanded, but
// a date tag that comes out of a random preview is not.
std::u16string Candidate::parseTemplate(std::u16string_view text, const TemplateExpanders& expanders) {
  std::u16string result(text);
  if (text.find(u'<') == std::u16string_view::npos) return result;
  int budget = maxTemplateExpansions;
  expandAll(result, dateLiterals(), expanders.date, budget);
  expandAll(result, randomLiterals(), expanders.random, budget);
  return result;
}

void Candidate::parseTemplate(const TemplateExpanders& expanders) {
  std::u16string expanded = parseTemplate(text, expanders);
  // Text that expansion leaves alone keeps its learning flag; only a candidate whose text really
  // changed stops being a learning target.
  if (expanded == text) return;
  text = std::move(expanded);
  isLearningTarget = false;
}

// Takes the leading elements up to the first clause boundary, which lies between the right id of
// one element and the left id of the next. The composing count covers only the readings taken:
// readings of 2 and 1 characters before the boundary give a surface count of 3. The value is a
// fixed -5, not derived from the elements, and empty data gives an empty text with a count of 0.
Candidate Candidate::makePrefixClauseCandidate(const std::vector<DicdataElement>& data) {
  std::u16string text;
  int total = 0;
  std::vector<DicdataElement> taken;
  int lastMid = 501;
  int previousRcid = cid(CIDData::BOS);
  for (const auto& element : data) {
    if (DicdataStore::isClause(previousRcid, element.lcid)) break;
    text += element.word;
    total += static_cast<int>(characterCount(element.ruby));
    // The last element that qualifies wins. Mids 12 and then 500 leave 12, if the first one counts
    // for the calculation, and 501 remains when none qualifies.
    if (element.mid != 500 && DicdataStore::includeMMValueCalculation(element)) lastMid = element.mid;
    taken.push_back(element);
    previousRcid = element.rcid;
  }
  return Candidate(std::move(text), -5, ComposingCount::surfaceCount(total), lastMid, std::move(taken), {}, true,
                   true);
}

bool operator==(const Candidate& a, const Candidate& b) {
  return a.text == b.text && a.value == b.value && a.composingCount == b.composingCount && a.lastMid == b.lastMid &&
         a.data == b.data && a.actions == b.actions && a.inputable_ == b.inputable_ &&
         a.rubyCount_ == b.rubyCount_ && a.isLearningTarget == b.isLearningTarget;
}

// A strict order: two candidates that tie give false both ways round, which topK() uses to detect
// a tie. With the reading order, a count of 4 and value -9 comes before a count of 2 and value -3,
// because value decides only between equal counts. Texts are compared in NFC, so composed and
// decomposed forms of one kana tie.
bool candidateBefore(const Candidate& a, const Candidate& b, CandidateOrder order) {
  switch (order) {
    case CandidateOrder::value:
      return a.value > b.value;
    case CandidateOrder::reading:
      if (a.rubyCount() != b.rubyCount()) return a.rubyCount() > b.rubyCount();
      return a.value > b.value;
    case CandidateOrder::valueThenText:
      if (a.value != b.value) return a.value > b.value;
      return nfc(a.text) < nfc(b.text);
  }
  return false;
}

std::vector<Candidate> topK(const std::vector<Candidate>& candidates, int k, CandidateOrder order) {
  if (k <= 0 || candidates.empty()) return {};
  // The cast comes after the check for k <= 0, as a negative k would turn into a huge size.
  const size_t n = std::min(static_cast<size_t>(k), candidates.size());
  // Indices keep the selection stable: equal candidates stay in input order.
  std::vector<size_t> index(candidates.size());
  for (size_t i = 0; i < index.size(); ++i) index[i] = i;
  // partial_sort is not stable by itself, so the index settles ties. Values -3, -1, -1 with k = 2
  // in value order select indices 1 and 2, in that sequence.
  auto less = [&](size_t x, size_t y) {
    if (candidateBefore(candidates[x], candidates[y], order)) return true;
    if (candidateBefore(candidates[y], candidates[x], order)) return false;
    return x < y;
  };
  std::partial_sort(index.begin(), index.begin() + static_cast<std::ptrdiff_t>(n), index.end(), less);
  std::vector<Candidate> result;
  result.reserve(n);
  for (size_t i = 0; i < n; ++i) result.push_back(candidates[index[i]]);
  return result;
}

// Drops candidates with an empty text or one in seenTexts, and keeps one candidate per remaining
// text at the place where that text first appeared.
std::vector<Candidate> uniqueCandidates(const std::vector<Candidate>& candidates,
                                        const std::unordered_set<std::u16string>& seenTexts) {
  std::vector<Candidate> result;
  // Holds indices rather than pointers, because push_back may move the elements of result.
  std::unordered_map<std::u16string, size_t> position;
  for (const auto& c : candidates) {
    if (c.text.empty() || seenTexts.contains(c.text)) continue;
    const auto it = position.find(c.text);
    if (it != position.end()) {
      Candidate& kept = result[it->second];
      // Either a higher value or a longer reading is enough to take over the slot. A kept
      // candidate with value -3 and count 2 gives way to one with value -8 and count 4; on a full
      // tie the earlier one stays.
      if (c.value > kept.value || kept.rubyCount() < c.rubyCount()) kept = c;
      continue;
    }
    position.emplace(c.text, result.size());
    result.push_back(c);
  }
  return result;
}

}  // namespace kanakanji
