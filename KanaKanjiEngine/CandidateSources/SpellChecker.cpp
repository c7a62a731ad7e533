/*
 * Keeps completion answers in a least-recently-used cache and consults it before asking the system
 * checker. A list holds the entries by recency, a map finds them by key, and a running total
 * tracks their cost; all three must change together under the mutex. The lock is not held while
 * the system is asked, so two threads that miss the same key may both ask, and the later store
 * replaces the earlier.
 */
#include "KanaKanjiEngine/CandidateSources/SpellChecker.h"

#include "ConverterUtils/TextEncoding.h"

namespace kanakanji {

CompletionCache& CompletionCache::shared() {
  static CompletionCache cache;
  return cache;
}

size_t CompletionCache::cost(const Completions& completions) {
  if (!completions) return 16;
  size_t total = 32;
  for (const auto& word : *completions) total += toUtf8(word).size() + 16;
  return total;
}

std::u16string CompletionCache::key(CompletionRange range, std::u16string_view text, std::u16string_view language) {
  const std::string where = std::to_string(range.location) + ":" + std::to_string(range.length);
  std::u16string out(language);
  out += u'\0';
  out.append(where.begin(), where.end());
  out += u'\0';
  out += text;
  return out;
}

std::optional<Completions> CompletionCache::find(const std::u16string& key) {
  std::lock_guard lock(mutex_);
  const auto it = index_.find(key);
  if (it == index_.end()) return std::nullopt;
  // Splicing relinks the node without invalidating iterators, so the one held in index_ stays
  // right.
  entries_.splice(entries_.begin(), entries_, it->second);
  return it->second->completions;
}

void CompletionCache::store(const std::u16string& key, Completions completions) {
  std::lock_guard lock(mutex_);
  // The old entry goes first, even when the new answer then proves too dear to keep.
  if (const auto it = index_.find(key); it != index_.end()) {
    totalCost_ -= it->second->cost;
    entries_.erase(it->second);
    index_.erase(it);
  }
  const size_t c = cost(completions);
  // An answer dearer than the whole limit would empty the cache and still not fit: not kept.
  if (c > totalCostLimit_) return;
  entries_.push_front(Entry{key, std::move(completions), c});
  index_[key] = entries_.begin();
  totalCost_ += c;
  evictWhileOverLimits();
}

void CompletionCache::evictWhileOverLimits() {
  while (!entries_.empty() && (entries_.size() > countLimit_ || totalCost_ > totalCostLimit_)) {
    totalCost_ -= entries_.back().cost;
    // Must precede pop_back, which destroys the key read here.
    index_.erase(entries_.back().key);
    entries_.pop_back();
  }
}

size_t CompletionCache::count() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

size_t CompletionCache::totalCost() const {
  std::lock_guard lock(mutex_);
  return totalCost_;
}

void CompletionCache::clear() {
  std::lock_guard lock(mutex_);
  entries_.clear();
  index_.clear();
  totalCost_ = 0;
}

Completions SpellChecker::completions(CompletionRange range, std::u16string_view text,
                                      std::u16string_view language) const {
  const std::u16string key = CompletionCache::key(range, text, language);
  if (auto known = cache_->find(key)) return *known;
  Completions answer;
  // A location past the end would make substr throw; one equal to the size passes an empty partial
  // word.
  if (checker && range.location <= text.size()) {
    auto words = checker->completions(text.substr(range.location, range.length), language);
    if (!words.empty()) answer = std::move(words);
  }
  // Stored even when absent, so a fruitless question is not repeated.
  cache_->store(key, answer);
  return answer;
}

}  // namespace kanakanji
