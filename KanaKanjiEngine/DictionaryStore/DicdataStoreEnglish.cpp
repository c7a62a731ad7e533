// Lookups outside the lattice: user shortcuts for a whole reading, English words for a typed
// prefix, and the prediction rows that follow a committed word.
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "ConverterUtils/StringUtils.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"
#include "KanaKanjiEngine/DictionaryStore/TextHelpers.h"
#include <unicode/ustring.h>

namespace kanakanji {

namespace {
constexpr int kPrefixNodeLimit = 700;

// Strict: any malformed sequence makes the whole text unreadable.
bool isValidUtf8(const std::string& bytes) {
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  // With no buffer ICU only measures the text. Valid text then ends in the buffer overflow status,
  // or in the not-terminated warning when it is empty, while a malformed sequence leaves another
  // error and yields false.
  u_strFromUTF8(nullptr, 0, &length, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  return status == U_BUFFER_OVERFLOW_ERROR || status == U_STRING_NOT_TERMINATED_WARNING || U_SUCCESS(status);
}

std::optional<long long> parseInteger(std::string_view s) {
  if (s.empty()) return std::nullopt;
  size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
  if (i == s.size()) return std::nullopt;
  for (size_t k = i; k < s.size(); ++k) {
    if (s[k] < '0' || s[k] > '9') return std::nullopt;
  }
  long long v = 0;
  // from_chars takes a minus but refuses a plus, so only the plus is cut off. The scan above has
  // already refused "+-5", which would otherwise pass as -5.
  const auto digits = s.substr(s[0] == '+' ? 1 : 0);
  const auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (ec != std::errc() || p != digits.data() + digits.size()) return std::nullopt;
  return v;
}

std::optional<float> parseFloat(const std::string& s) {
  // strtof skips leading white space by itself, so that is refused here; the end check below
  // refuses trailing characters, as in "-5.0x".
  if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return std::nullopt;
  char* end = nullptr;
  const float v = std::strtof(s.c_str(), &end);
  if (end != s.c_str() + s.size()) return std::nullopt;
  return v;
}
}  // namespace

// Dynamic shortcuts come first, compared by their whole ruby, then the ones stored in the
// user_shortcuts trie. An entry present in both is returned twice.
std::vector<DicdataElement> DicdataStore::userShortcutEntries(std::u16string_view exactReading,
                                                              DicdataStoreState& state) {
  std::vector<DicdataElement> result;
  for (const auto& e : state.dynamicUserShortcuts) {
    if (e.ruby == exactReading) result.push_back(e);
  }
  std::vector<uint8_t> ids;
  for (const auto& c : characters(exactReading)) {
    const auto it = charsID_.find(c.text());
    // A character without an id still takes a slot, because leaving it out would let the reading
    // match a shorter stored one.
    ids.push_back(it == charsID_.end() ? kNoCharID : it->second);
  }
  const auto nodes = exactMatchNodeIndices(u"user_shortcuts", ids, state);
  if (!nodes.empty()) {
    auto entries = getDicdataFromLoudstxt3(u"user_shortcuts", nodes, state);
    result.insert(result.end(), entries.begin(), entries.end());
  }
  return result;
}

std::vector<DicdataElement> DicdataStore::lookupEnglishPrefix(std::u16string_view prefix, DicdataStoreState& state) {
  if (!isEnglishDictionaryPrefix(prefix)) return {};
  std::vector<std::vector<std::u16string>> variants;
  for (const auto& c : characters(prefix)) {
    std::u16string t = c.text();
    // A lowercase letter also stands for its capital, but a capital only for itself: "aB" finds
    // words starting with aB or AB, not ab.
    if (t.size() == 1 && t[0] >= u'a' && t[0] <= u'z') {
      variants.push_back({t, std::u16string(1, static_cast<char16_t>(t[0] - 0x20))});
    } else {
      variants.push_back({t});
    }
  }
  std::vector<std::vector<uint8_t>> idSets;
  for (const auto& v : variants) {
    std::vector<uint8_t> set;
    for (const auto& t : v) {
      const auto it = charsID_.find(t);
      if (it != charsID_.end()) set.push_back(it->second);
    }
    idSets.push_back(std::move(set));
  }
  LearningManager& learning = *state.learningMemoryManager;
  const bool useMemory = !learning.memoryCollapsed() && learning.config().learningType != LearningType::nothing;
  // System tries are named by the first character, so "ab" searches the tries a and A, then the
  // user's own. front() needs a non-empty prefix, which the check at the top has to ensure.
  std::vector<std::u16string> identifiers = variants.front();
  identifiers.push_back(u"user");
  if (useMemory) identifiers.push_back(u"memory");
  const auto& eligible = predictionEligible();
  std::vector<DicdataElement> result;
  for (const auto& id : identifiers) {
    const auto trie = louds(id, state);
    if (!trie) continue;
    const auto nodes = trie->prefixNodeIndices(idSets, kPrefixNodeLimit);
    const bool perUser = id == u"user" || id == u"memory";
    for (auto& e : getDicdataFromLoudstxt3(id, nodes, state)) {
      // User and learned words skip the word class filter. A system word needs an rcid that lies
      // inside the eligible table and is marked there, and the range test must come before the
      // indexing.
      if (perUser || (e.rcid >= 0 && e.rcid < static_cast<int>(eligible.size()) && eligible[static_cast<size_t>(e.rcid)])) {
        result.push_back(std::move(e));
      }
    }
  }
  if (useMemory) {
    auto entries = learning.temporaryMemory().prefixEntries(idSets, kPrefixNodeLimit);
    result.insert(result.end(), entries.begin(), entries.end());
  }
  return result;
}

const std::vector<DicdataElement>& DicdataStore::loadPostCompositionPredictionCSV(int rcid) {
  // The empty list is stored before the file is opened, so a missing or malformed file counts as
  // having no rows and is not read again for this rcid.
  const auto [it, added] = postCompositionRows_.try_emplace(rcid);
  if (!added) return it->second;
  std::ifstream in(dictionaryURL_ / "p" / ("pc_" + std::to_string(rcid) + ".csv"), std::ios::binary);
  if (!in) return it->second;
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string bytes = buffer.str();
  if (!isValidUtf8(bytes)) return it->second;
  std::vector<DicdataElement>& result = it->second;
  size_t start = 0;
  // Start may equal the size once: after a final line feed one empty row is read and skipped. The
  // last row then moves start to size + 1, which ends the loop.
  while (start <= bytes.size()) {
    // Rows end in a line feed or in a carriage return and a line feed (a file saved on Windows).
    size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string row = bytes.substr(start, end - start);
    start = end + 1;
    if (!row.empty() && row.back() == '\r') row.pop_back();
    if (row.empty()) continue;
    std::vector<std::string> fields;
    size_t f = 0;
    for (;;) {
      const size_t comma = row.find(',', f);
      fields.push_back(row.substr(f, comma == std::string::npos ? std::string::npos : comma - f));
      if (comma == std::string::npos) break;
      f = comma + 1;
    }
    if (fields.size() < 6) continue;  // the format needs six fields
    result.push_back(parseCSVRow(fields));
  }
  return result;
}

// Needs at least six fields. An empty ruby takes the word, an unreadable rcid takes lcid, lcid and
// mid fall back to 0 and the value to -30. The row "A,,10,,5,-3" gives ruby A, classes 10 and 10,
// mid 5 and value -3.
DicdataElement DicdataStore::parseCSVRow(const std::vector<std::string>& fields) {
  std::u16string word = detail::toUtf16(fields[0]);
  std::u16string ruby = fields[1].empty() ? word : detail::toUtf16(fields[1]);
  const int lcid = static_cast<int>(parseInteger(fields[2]).value_or(0));
  const int rcid = static_cast<int>(parseInteger(fields[3]).value_or(lcid));
  const int mid = static_cast<int>(parseInteger(fields[4]).value_or(0));
  const float value = parseFloat(fields[5]).value_or(-30.0f);
  return DicdataElement(std::move(word), std::move(ruby), lcid, rcid, mid, value, 0, DicdataElementMetadata::empty);
}

}  // namespace kanakanji
