// Watches confirmed conversions and language choices and, once a word is clearly part
// of the user's vocabulary, asks the host to register it ("autodict.json").
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/learning/AutoWord.h"
#include "core/learning/Clock.h"
#include "core/learning/OrderedMap.h"
#include "core/learning/StoreFile.h"
#include "core/learning/Timestamp.h"

namespace vastrel {

// Not copyable. The Clock is kept by address, so whatever is passed to the constructor must
// outlive this object.
class AutoDictionary final {
 public:
  // Evidence for one key. It is dropped once the word is registered, and also when a competing
  // choice or a dictionary word resets it, so later uses start again from one.
  struct Counter {
    int32_t Count = 0;
    int32_t Explicit = 0;
    std::vector<std::string> Days;  // local dates "yyyy-MM-dd", oldest first, at most MinDays
    Timestamp Last;
  };
  struct RegisteredEntry {
    AutoWordKind Kind = AutoWordKind::Word;
    std::u16string Reading;
    std::u16string Word;
    Timestamp Added;
  };

  // Reaching this count is not enough: the uses must also fall on MinDays local dates and include
  // at least one explicit choice.
  static constexpr int32_t MinUses = 3;
  static constexpr size_t MinDays = 2;
  // A word that is ready after the day's quota is spent keeps its counter and can register on its
  // next use on a later date.
  static constexpr int MaxPerDay = 3;
  static constexpr size_t MaxReadingLength = 32;
  static constexpr size_t MaxWordLength = 32;
  static constexpr size_t MinLetters = 3;
  static constexpr size_t MaxCounters = 2000;
  // Trimming goes below MaxCounters so that it does not run for each new word: the 2001st counter
  // cuts the map to the 1800 most recently used.
  static constexpr size_t TrimmedCounters = 1800;

  explicit AutoDictionary(std::optional<std::filesystem::path> path, const Clock& clock = Clock::System());
  AutoDictionary(const AutoDictionary&) = delete;
  AutoDictionary& operator=(const AutoDictionary&) = delete;

  // Returns the word when this very use got it registered, otherwise nothing. With inDictionary
  // set, the word's counter is removed.
  std::optional<AutoWord> RecordConversion(std::u16string_view reading, std::u16string_view word, bool explicitChoice,
                                           bool inDictionary);
  std::optional<AutoWord> RecordLanguage(std::u16string_view word, bool english, bool explicitChoice);
  // Newest first.
  std::vector<AutoWord> Registered() const;
  // The host-interface form: "kind\treading\tword" lines joined by LF, newest first.
  std::u16string RegisteredLines() const;
  bool Forget(AutoWordKind kind, std::u16string_view reading, std::u16string_view word);
  bool IsIgnored(AutoWordKind kind, std::u16string_view reading, std::u16string_view word) const;
  static bool IsWordCandidate(std::u16string_view reading, std::u16string_view word);
  // English and Japanese keys use the lower-cased word alone, as in "e\tdeploy" and "j\tsushi".
  static std::u16string Key(AutoWordKind kind, std::u16string_view reading, std::u16string_view word);

  int CounterCount() const { return static_cast<int>(counters_.Size()); }
  const Counter* FindCounter(std::u16string_view key) const { return counters_.Find(key); }
  int RegisteredToday() const;
  std::string Today() const { return clock_->Today(); }
  void Save() const;
  std::string ToJson() const;

  std::function<bool()> Enabled = [] { return true; };
  // While this is empty, uses are not counted at all. If it throws, the use stays counted.
  std::function<AutoRegisterResult(const AutoWord&)> Register;

 private:
  std::optional<AutoWord> CountUse(const AutoWord& word, const std::u16string& key, bool explicitChoice, bool changed);
  std::optional<AutoWord> TryRegister(const AutoWord& word, const std::u16string& key, const Counter& counter);
  bool IsRegisteredKey(std::u16string_view key) const;
  bool IsIgnoredKey(std::u16string_view key) const;

  std::optional<std::filesystem::path> path_;
  FileHold hold_;
  const Clock* clock_;
  OrderedMap<Counter> counters_;
  std::vector<RegisteredEntry> registered_;
  std::vector<std::u16string> ignored_;
};

}  // namespace vastrel
