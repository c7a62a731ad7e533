// The English word check behind the core's word callback: the spell checker's answers,
// cached under one lock and forgotten every five minutes.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/Clock.h"
#include "platform/SpellChecker.h"

namespace norvanta {

class WordCheckCache final {
 public:
  static constexpr auto kResetInterval = std::chrono::seconds(300);
  static constexpr size_t kCapacity = 4096;

  WordCheckCache(const platform::Clock& clock, platform::SpellChecker& spellChecker)
      : clock_(clock), spellChecker_(spellChecker) {}
  WordCheckCache(const WordCheckCache&) = delete;
  WordCheckCache& operator=(const WordCheckCache&) = delete;

  // True for a correctly spelt English word. The lock is never held while the spell
  // checker works, so concurrent callers of different words do not wait on each other.
  bool isWord(std::string_view word);

  // Words sent to the spell checker so far.
  int spellCheckCount() const;
  size_t cacheSize() const;

 private:
  std::optional<bool> spellCheckCacheLookup(const std::string& word);
  void spellCheckCacheStore(const std::string& word, bool correct);

  const platform::Clock& clock_;
  platform::SpellChecker& spellChecker_;
  mutable std::mutex spellCheckLock_;
  std::unordered_map<std::string, bool> spellCheckCache_;
  platform::Clock::TimePoint spellCheckNextReset_ = platform::Clock::TimePoint::min();
  int spellCheckCount_ = 0;
};

}  // namespace norvanta
