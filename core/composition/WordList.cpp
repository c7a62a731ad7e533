/*
 * Turns word-list text into lower-case words and indexes them for lookup. The parser hands each
 * accepted piece to a callback, and the vector form just collects them; neither stores anything in
 * a list. Add then updates the word set, prefixes, longest length and per-letter lists together,
 * so lookups can rely on them agreeing.
 */
#include "core/composition/WordList.h"

#include <algorithm>

#include "core/support/Unicode.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

bool IsSeparator(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u','; }

}  // namespace

void WordList::ParseWords(std::u16string_view text, const std::function<void(std::u16string&&)>& sink) {
  ForEachLine(text, [&](std::u16string_view line) {
    if (auto hash = line.find(u'#'); hash != std::u16string_view::npos) line = line.substr(0, hash);
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && IsSeparator(line[i])) ++i;
      size_t j = i;
      while (j < line.size() && !IsSeparator(line[j])) ++j;
      if (j > i) {
        // A piece with any other character is dropped whole, not cut at it: e-mail gives no word.
        std::u16string word = ToLowerInvariant(TrimWhiteSpace(line.substr(i, j - i)));
        if (IsLowerAsciiWord(word)) sink(std::move(word));
      }
      i = j;
    }
  });
}

std::vector<std::u16string> WordList::ParseWords(std::u16string_view text) {
  std::vector<std::u16string> out;
  ParseWords(text, [&](std::u16string&& w) { out.push_back(std::move(w)); });
  return out;
}

void WordList::Add(std::u16string_view word) {
  if (word.empty()) return;
  // A repeated word must stop here, or it would stand twice in its letter's list.
  if (!words_.Insert(word)) return;
  longest_ = std::max(longest_, word.size());
  for (size_t n = 1; n <= word.size(); ++n) prefixes_.Insert(word.substr(0, n));
  auto& words = byFirst_[word[0]];
  // Taken before the append, the size is the place the word is about to get: with two words
  // present, it is 2.
  if (word.size() >= kLongWord) longPlacesByFirst_[word[0]].push_back(static_cast<uint32_t>(words.size()));
  words.emplace_back(word);
}

const std::vector<std::u16string>& WordList::WordsStartingWith(char16_t first) const {
  static const std::vector<std::u16string> kEmpty;
  auto it = byFirst_.find(first);
  return it == byFirst_.end() ? kEmpty : it->second;
}

const std::vector<uint32_t>& WordList::LongWordPlaces(char16_t first) const {
  static const std::vector<uint32_t> kNone;
  auto it = longPlacesByFirst_.find(first);
  return it == longPlacesByFirst_.end() ? kNone : it->second;
}

}  // namespace vastrel
