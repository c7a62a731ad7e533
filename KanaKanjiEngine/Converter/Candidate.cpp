#include "KanaKanjiEngine/Converter/Candidate.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>

#include "ConverterUtils/Character.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"

namespace kanakanji {

namespace {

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
  if (text.substr(pos, lit.size()) != lit) return std::nullopt;
  pos += lit.size();
  if (index + 1 == literals.size()) return pos;
  for (size_t end = pos;; ++end) {
    if (auto m = matchAt(text, end, literals, index + 1)) return m;
    if (end >= text.size() || !isDotChar(text[end])) return std::nullopt;
  }
}

struct TagMatch {
  size_t start;
  size_t end;
};

std::optional<TagMatch> findTag(std::u16string_view text, const std::vector<std::u16string_view>& literals) {
  for (size_t p = text.find(u'<'); p != std::u16string_view::npos; p = text.find(u'<', p + 1)) {
    if (auto end = matchAt(text, p, literals, 0)) return TagMatch{p, *end};
  }
  return std::nullopt;
}

const std::vector<std::u16string_view>& dateLiterals() {
  static const std::vector<std::u16string_view> l{u"<date format=\"", u"\" type=\"", u"\" language=\"",
                                                  u"\" delta=\"", u"\" deltaunit=\"", u"\">"};
  return l;
}
const std::vector<std::u16string_view>& randomLiterals() {
  static const std::vector<std::u16string_view> l{u"<random type=\"", u"\" value=\"", u"\">"};
  return l;
}

// The value of attribute `name` in a matched tag (the text between `name="` and the next quote).
std::u16string attribute(std::u16string_view tag, std::u16string_view name) {
  std::u16string key(name);
  key += u"=\"";
  const size_t p = tag.find(key);
  if (p == std::u16string_view::npos) return {};
  const size_t start = p + key.size();
  const size_t end = tag.find(u'"', start);
  return std::u16string(tag.substr(start, end == std::u16string_view::npos ? tag.size() - start : end - start));
}

std::optional<long long> parseInteger(const std::u16string& s) {
  if (s.empty()) return std::nullopt;
  std::string ascii;
  for (char16_t c : s) {
    if (c > 0x7F) return std::nullopt;
    ascii += static_cast<char>(c);
  }
  try {
    size_t used = 0;
    const long long v = std::stoll(ascii, &used);
    if (used != ascii.size()) return std::nullopt;
    return v;
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<double> parseDouble(const std::u16string& s) {
  std::string ascii;
  for (char16_t c : s) {
    if (c > 0x7F) return std::nullopt;
    ascii += static_cast<char>(c);
  }
  try {
    size_t used = 0;
    const double v = std::stod(ascii, &used);
    if (used != ascii.size() || !std::isfinite(v)) return std::nullopt;
    return v;
  } catch (...) {
    return std::nullopt;
  }
}

std::u16string toU16(const icu::UnicodeString& s) {
  return std::u16string(reinterpret_cast<const char16_t*>(s.getBuffer()), static_cast<size_t>(s.length()));
}

std::u16string defaultDatePreview(std::u16string_view tag) {
  const std::u16string format = attribute(tag, u"format");
  const std::u16string type = attribute(tag, u"type");
  const std::u16string language = attribute(tag, u"language");
  const long long delta = parseInteger(attribute(tag, u"delta")).value_or(0);
  const long long unit = parseInteger(attribute(tag, u"deltaunit")).value_or(0);
  if ((type != u"western" && type != u"japanese") || (language != u"en_US" && language != u"ja_JP")) {
    return std::u16string(tag);  // not a tag this system writes: left as it stands
  }
  std::string localeName = language == u"ja_JP" ? "ja_JP" : "en_US";
  if (type == u"japanese") localeName += "@calendar=japanese";
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale(localeName.c_str());
  icu::SimpleDateFormat formatter(icu::UnicodeString(format.data(), static_cast<int32_t>(format.size())), locale,
                                  status);
  if (U_FAILURE(status)) return {};
  const auto now = std::chrono::system_clock::now();
  const double millis =
      static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count()) +
      static_cast<double>(delta) * static_cast<double>(unit) * 1000.0;
  icu::UnicodeString out;
  formatter.format(millis, out);
  return toU16(out);
}

std::u16string defaultRandomPreview(std::u16string_view tag) {
  const std::u16string type = attribute(tag, u"type");
  const std::u16string value = attribute(tag, u"value");
  std::vector<std::u16string> parts;
  size_t start = 0;
  for (;;) {
    const size_t comma = value.find(u',', start);
    parts.push_back(value.substr(start, comma == std::u16string::npos ? std::u16string::npos : comma - start));
    if (comma == std::u16string::npos) break;
    start = comma + 1;
  }
  static thread_local std::mt19937_64 rng{std::random_device{}()};
  if (type == u"string") {
    std::uniform_int_distribution<size_t> pick(0, parts.size() - 1);
    return parts[pick(rng)];
  }
  if (parts.size() < 2) return {};
  if (type == u"int") {
    auto lo = parseInteger(parts[0]);
    auto hi = parseInteger(parts[1]);
    if (!lo || !hi || *lo > *hi) return {};
    std::uniform_int_distribution<long long> pick(*lo, *hi);
    const std::string s = std::to_string(pick(rng));
    return std::u16string(s.begin(), s.end());
  }
  if (type == u"double") {
    auto lo = parseDouble(parts[0]);
    auto hi = parseDouble(parts[1]);
    if (!lo || !hi || *lo > *hi) return {};
    std::uniform_real_distribution<double> pick(*lo, *hi);
    const std::string s = std::to_string(pick(rng));
    return std::u16string(s.begin(), s.end());
  }
  return std::u16string(tag);
}

// One kind of tag: expands the leftmost match and searches again from the start. `budget` counts
// the expansions still allowed over the whole text.
void expandAll(std::u16string& text, const std::vector<std::u16string_view>& literals,
               const std::function<std::u16string(std::u16string_view)>& preview, int& budget) {
  if (!preview) return;
  size_t from = 0;
  while (budget > 0) {
    auto match = findTag(std::u16string_view(text).substr(from), literals);
    if (!match) return;
    const size_t start = from + match->start;
    const size_t end = from + match->end;
    const std::u16string tag = text.substr(start, end - start);
    const std::u16string replacement = preview(tag);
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

Candidate::Candidate(std::u16string text, float value, ComposingCount composingCount, int lastMid,
                     std::vector<DicdataElement> data, std::vector<CompleteAction> actions, bool inputable,
                     bool isLearningTarget)
    : text(std::move(text)), value(value), composingCount(std::move(composingCount)), lastMid(lastMid),
      data(std::move(data)), actions(std::move(actions)), isLearningTarget(isLearningTarget), inputable_(inputable),
      rubyCount_(rubyCountOf(this->data)) {}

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
  if (expanded == text) return;
  text = std::move(expanded);
  isLearningTarget = false;
}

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
  const size_t n = std::min(static_cast<size_t>(k), candidates.size());
  // Indices keep the selection stable: equal candidates stay in input order.
  std::vector<size_t> index(candidates.size());
  for (size_t i = 0; i < index.size(); ++i) index[i] = i;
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

std::vector<Candidate> uniqueCandidates(const std::vector<Candidate>& candidates,
                                        const std::unordered_set<std::u16string>& seenTexts) {
  std::vector<Candidate> result;
  std::unordered_map<std::u16string, size_t> position;
  for (const auto& c : candidates) {
    if (c.text.empty() || seenTexts.contains(c.text)) continue;
    const auto it = position.find(c.text);
    if (it != position.end()) {
      Candidate& kept = result[it->second];
      if (c.value > kept.value || kept.rubyCount() < c.rubyCount()) kept = c;
      continue;
    }
    position.emplace(c.text, result.size());
    result.push_back(c);
  }
  return result;
}

}  // namespace kanakanji
