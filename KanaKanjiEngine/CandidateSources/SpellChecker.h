// English word completions from the system spell checker, remembered in one process-wide cache
// so that the same partial word is asked of the system only once.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kanakanji {

// The system spell checker's prefix completions: whole words that complete `partialWord` in
// `language`, in the system's order; empty when it knows none.
class SystemSpellChecker {
 public:
  virtual ~SystemSpellChecker() = default;
  virtual std::vector<std::u16string> completions(std::u16string_view partialWord, std::u16string_view language) {
    (void)partialWord, (void)language;
    return {};
  }
};

// A range of a text in UTF-16 units.
struct CompletionRange {
  size_t location = 0;
  size_t length = 0;
};

using Completions = std::optional<std::vector<std::u16string>>;

// Answers by key, bounded by a count and a total cost; the least recently used answers go first.
// Absent answers (no completions) are kept like any other. Safe for concurrent use.
class CompletionCache {
 public:
  static constexpr size_t kCountLimit = 128;
  static constexpr size_t kTotalCostLimit = 1 << 20;

  CompletionCache(size_t countLimit = kCountLimit, size_t totalCostLimit = kTotalCostLimit)
      : countLimit_(countLimit), totalCostLimit_(totalCostLimit) {}
  CompletionCache(const CompletionCache&) = delete;
  CompletionCache& operator=(const CompletionCache&) = delete;

  // The one cache of the process, made on first use.
  static CompletionCache& shared();

  // 16 for no completions, else 32 plus each word's UTF-8 length plus 16.
  static size_t cost(const Completions& completions);
  // The language, NUL, "location:length", NUL, the text.
  static std::u16string key(CompletionRange range, std::u16string_view text, std::u16string_view language);

  // The remembered answer (itself possibly absent), or nothing when the key is not held.
  std::optional<Completions> find(const std::u16string& key);
  void store(const std::u16string& key, Completions completions);

  size_t count() const;
  size_t totalCost() const;
  void clear();

 private:
  struct Entry {
    std::u16string key;
    Completions completions;
    size_t cost;
  };
  void evictWhileOverLimits();  // under mutex_

  const size_t countLimit_;
  const size_t totalCostLimit_;
  mutable std::mutex mutex_;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<std::u16string, std::list<Entry>::iterator> index_;
  size_t totalCost_ = 0;
};

// One per converter, over the system's checker; every instance shares the process-wide cache.
class SpellChecker {
 public:
  explicit SpellChecker(std::shared_ptr<SystemSpellChecker> checker, CompletionCache& cache = CompletionCache::shared())
      : checker(std::move(checker)), cache_(&cache) {}

  // The completions of the partial word at `range` of `text` (clamped to the text), absent when
  // the system offers none; asked of the system only when the cache does not know the answer.
  Completions completions(CompletionRange range, std::u16string_view text, std::u16string_view language) const;

  std::shared_ptr<SystemSpellChecker> checker;

 private:
  CompletionCache* cache_;
};

}  // namespace kanakanji
