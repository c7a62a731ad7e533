/*
 * Completes typed input from two separate sets of sources. Japanese predictions are collected
 * source by source, phrases first, then the user's words, then the conversion history, until the
 * list is full. English predictions come from two word lists that are loaded and cleaned on first
 * use, then searched by prefix, ranked and put in the typed letter case. Both leave out a
 * candidate that adds nothing to what was typed.
 */
#include "core/learning/Predictor.h"

#include <algorithm>
#include <unordered_set>

#include "core/composition/DictionarySource.h"
#include "core/learning/OrderedMap.h"
#include "core/session/Log.h"
#include "core/support/Unicode.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

// Trims each word and drops those that are not plain lower-case ASCII, so " proof " stays as
// "proof" and "Proper" goes. The result must be sorted, because StartingWith and the binary search
// in PredictEnglish rely on it.
std::vector<std::u16string> Filter(std::vector<std::u16string> words) {
  std::vector<std::u16string> out;
  out.reserve(words.size());
  for (auto& w : words) {
    const std::u16string_view v = TrimWhiteSpace(w);
    if (IsLowerAsciiWord(v)) out.emplace_back(v);
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace

Predictor::EnglishLists Predictor::PackagedEnglish() {
  EnglishLists lists;
  try {
    lists.Common = DictionarySource::Load("english.txt", std::nullopt).ToVector();
  } catch (const std::exception& e) {
    Log::Warn(std::string("予測変換の英単語を読めませんでした: ") + e.what());
  }
  // Has its own try block so that a failure in one list leaves the other usable.
  try {
    const std::u16string text = DictionarySource::ReadEmbedded("english-words.txt");
    ForEachLine(text, [&](std::u16string_view line) {
      if (!line.starts_with(u"#")) lists.All.emplace_back(line);
    });
  } catch (const std::exception& e) {
    Log::Warn(std::string("予測変換の英単語を読めませんでした: ") + e.what());
  }
  return lists;
}

const Predictor::EnglishLists& Predictor::English() const {
  // Concurrent first calls wait for a single load. If the source throws, the flag stays unset and
  // the next call tries again.
  std::call_once(englishOnce_, [this] {
    EnglishLists raw = englishSource_ ? englishSource_() : EnglishLists{};
    english_.Common = Filter(std::move(raw.Common));
    english_.All = Filter(std::move(raw.All));
  });
  return english_;
}

std::vector<std::u16string> Predictor::PredictJapanese(std::u16string_view kana) const {
  std::vector<std::u16string> out;
  if (kana.size() < MinKanaLength) return out;
  // A text offered by several sources keeps the place of the first one.
  auto add = [&](std::u16string_view text) {
    if (out.size() >= MaxPredictions || text.empty()) return;
    if (std::find(out.begin(), out.end(), text) == out.end()) out.emplace_back(text);
  };
  auto extends = [&](std::u16string_view reading) { return reading.size() > kana.size() && reading.starts_with(kana); };
  if (phrases_)
    for (const auto& t : phrases_->StartingWith(kana)) {
      if (out.size() >= MaxPredictions) return out;
      add(t);
    }
  // The size is tested before the loop so that OwnWords is not called when the phrases have
  // already filled the list.
  if (userDictionary_ && out.size() < MaxPredictions)
    for (const auto& w : userDictionary_->OwnWords()) {
      if (out.size() >= MaxPredictions) return out;
      if (extends(w.Reading)) add(w.Word);
    }
  if (history_ && out.size() < MaxPredictions)
    for (const auto& e : history_->Entries()) {
      if (out.size() >= MaxPredictions) return out;
      if (extends(e.Reading)) add(e.Text);
    }
  return out;
}

std::vector<std::u16string_view> Predictor::StartingWith(const std::vector<std::u16string>& sorted,
                                                         std::u16string_view prefix) {
  std::vector<std::u16string_view> out;
  // Words sharing a prefix stand together in a sorted list, so the walk starts at the first word
  // not below the prefix and stops at the first mismatch. The views returned point into `sorted`.
  auto it = std::lower_bound(sorted.begin(), sorted.end(), prefix,
                             [](const std::u16string& a, std::u16string_view b) { return std::u16string_view(a) < b; });
  for (; it != sorted.end() && it->starts_with(prefix); ++it) out.emplace_back(*it);
  return out;
}

// A single capital counts as a capitalised word, not as all capitals: "P" gives "Program", "PR"
// gives "PROGRAM" and "pR" leaves the word as it is.
std::u16string Predictor::MatchCase(std::u16string_view word, std::u16string_view typed) {
  if (typed.size() > 1 && std::all_of(typed.begin(), typed.end(), IsAsciiUpper)) return ToUpperInvariant(word);
  std::u16string out(word);
  if (!typed.empty() && IsAsciiUpper(typed[0]) && !out.empty()) {
    size_t n = 1;
    const char32_t first = ScalarAt(out, 0, &n);
    out = FromScalar(ToUpperInvariant(first)) + out.substr(n);
  }
  return out;
}

std::vector<std::u16string> Predictor::PredictEnglish(std::u16string_view raw) const {
  std::vector<std::u16string> out;
  if (raw.size() < MinEnglishLength || !std::all_of(raw.begin(), raw.end(), IsAsciiLetter)) return out;
  const std::u16string lower = AsciiLower(raw);
  const EnglishLists& lists = English();
  struct Candidate {
    std::u16string_view Word;
    bool Common;
    size_t Number;
  };
  std::vector<Candidate> candidates;
  // Holds views into the cached lists, which do not change once loaded. A word in both lists is
  // taken once, from Common.
  std::unordered_set<std::u16string_view> seen;
  for (const auto* list : {&lists.Common, &lists.All})
    for (auto w : StartingWith(*list, lower))
      if (w.size() > lower.size() && seen.insert(w).second)
        candidates.push_back({w, std::binary_search(lists.Common.begin(), lists.Common.end(), w,
                                                    [](auto a, auto b) { return std::u16string_view(a) < std::u16string_view(b); }),
                              candidates.size()});
  // Common words come first, then shorter ones. Number records the order of discovery and settles
  // the remaining ties, since std::sort is not stable.
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (a.Common != b.Common) return a.Common;
    if (a.Word.size() != b.Word.size()) return a.Word.size() < b.Word.size();
    return a.Number < b.Number;
  });
  for (size_t i = 0; i < candidates.size() && i < MaxPredictions; ++i) out.push_back(MatchCase(candidates[i].Word, raw));
  return out;
}

}  // namespace vastrel
