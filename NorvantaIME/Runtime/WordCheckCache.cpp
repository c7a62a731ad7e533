/*
 * Tells whether an English word is correctly spelt by looking in a locked map first and asking the
 * spell checker, outside the lock, only on a miss.
 */
#include "NorvantaIME/Runtime/WordCheckCache.h"

namespace norvanta {

std::optional<bool> WordCheckCache::spellCheckCacheLookup(const std::string& word) {
  std::lock_guard lock(spellCheckLock_);
  const auto now = clock_.now();
  // The limit starts at the lowest time point, so the first lookup clears an empty map and starts
  // the first interval.
  if (now >= spellCheckNextReset_) {
    spellCheckCache_.clear();
    spellCheckNextReset_ = now + kResetInterval;
  }
  auto it = spellCheckCache_.find(word);
  if (it == spellCheckCache_.end()) return std::nullopt;
  return it->second;
}

void WordCheckCache::spellCheckCacheStore(const std::string& word, bool correct) {
  std::lock_guard lock(spellCheckLock_);
  ++spellCheckCount_;
  // A full cache is dropped whole: the store that finds 4096 entries leaves just its own.
  if (spellCheckCache_.size() >= kCapacity) spellCheckCache_.clear();
  spellCheckCache_[word] = correct;
}

bool WordCheckCache::isWord(std::string_view word) {
  const std::string key(word);
  if (auto cached = spellCheckCacheLookup(key)) return *cached;
  const bool correct = spellChecker_.isCorrectlySpelt(key, "en");
  spellCheckCacheStore(key, correct);
  return correct;
}

int WordCheckCache::spellCheckCount() const {
  std::lock_guard lock(spellCheckLock_);
  return spellCheckCount_;
}

size_t WordCheckCache::cacheSize() const {
  std::lock_guard lock(spellCheckLock_);
  return spellCheckCache_.size();
}

}  // namespace norvanta
