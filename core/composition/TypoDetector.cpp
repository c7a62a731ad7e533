#include "core/composition/TypoDetector.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "core/composition/Contribution.h"

namespace vastrel {
namespace {

constexpr size_t kStackRow = 64;

int Distance(std::u16string_view a, std::u16string_view b, int max, int* prev, int* cur) {
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = static_cast<int>(i);
    int rowMin = cur[0];
    for (size_t j = 1; j <= b.size(); ++j) {
      int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + cost});
      rowMin = std::min(rowMin, cur[j]);
    }
    if (rowMin > max) return max + 1;
    std::swap(prev, cur);
  }
  return prev[b.size()];
}

// Within one edit, for lengths that differ by one at most: equal but for one letter, or equal
// once the longer loses one. A scan that stops where the two part, instead of the table: most
// words part from the letters within their first few letters, so the test costs the same
// however long the letters are.
int WithinOneEdit(std::u16string_view a, std::u16string_view b) {
  if (a.size() > b.size()) std::swap(a, b);
  size_t i = 0;
  while (i < a.size() && a[i] == b[i]) ++i;
  if (i == a.size()) return a.size() == b.size() ? 0 : 1;
  const std::u16string_view rest = a.substr(i + (a.size() == b.size() ? 1 : 0));
  return rest == b.substr(i + 1) ? 1 : 2;
}

}  // namespace

int TypoDetector::Levenshtein(std::u16string_view a, std::u16string_view b, int max) {
  const long difference = std::labs(static_cast<long>(a.size()) - static_cast<long>(b.size()));
  if (difference > max) return max + 1;
  if (max == 1) return WithinOneEdit(a, b);
  if (b.size() < kStackRow) {
    std::array<int, kStackRow> prev{}, cur{};
    return Distance(a, b, max, prev.data(), cur.data());
  }
  std::vector<int> prev(b.size() + 1), cur(b.size() + 1);
  return Distance(a, b, max, prev.data(), cur.data());
}

void TypoDetector::Evaluate(std::u16string_view letters, std::vector<Contribution>& output) const {
  EvaluateFindsNone(letters, output);
}

bool TypoDetector::EvaluateFindsNone(std::u16string_view letters, std::vector<Contribution>& output) const {
  const size_t n = letters.size();
  if (n < MinLength) return false;
  // Only a word with at least all but one of the letters' count is compared below: letters
  // longer than that for every word (a long composition) need no walk over the words.
  if (n > japaneseWords_.Longest() + 1) return false;
  if (japaneseWords_.HasPrefix(letters)) return false;
  // A word shorter than all but one of the letters has no start to compare: letters as long
  // as the long words (a run of consonants typed on) visit those alone, in the same order.
  auto found = [&](const std::u16string& word) {
    if (word.size() + 1 < n) return false;
    for (size_t length : {n - 1, n, n + 1}) {
      if (length > word.size()) continue;
      if (Levenshtein(letters, std::u16string_view(word).substr(0, length), 1) <= 1) {
        output.emplace_back(u"Typo", 3, 0, u"「" + word + u"」の打ち間違いに近い");
        return true;
      }
    }
    return false;
  };
  const auto& words = japaneseWords_.WordsStartingWith(letters[0]);
  if (n - 1 >= WordList::kLongWord) {
    for (uint32_t place : japaneseWords_.LongWordPlaces(letters[0]))
      if (found(words[place])) return false;
    return true;
  }
  for (const auto& word : words)
    if (found(word)) return false;
  return true;
}

}  // namespace vastrel
