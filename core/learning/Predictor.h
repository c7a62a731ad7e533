// Up to five completions for what is being typed: Japanese texts whose readings extend
// the typed kana, and English words that extend the typed letters.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/learning/ConversionHistory.h"
#include "core/learning/PhraseHistory.h"
#include "core/learning/UserWordSource.h"

namespace vastrel {

class Predictor final {
 public:
  static constexpr size_t MaxPredictions = 5;
  static constexpr size_t MinKanaLength = 2;
  static constexpr size_t MinEnglishLength = 3;

  struct EnglishLists {
    std::vector<std::u16string> Common;  // sorted, lower-case ASCII letters only
    std::vector<std::u16string> All;
  };
  // Raw word lists; the predictor filters, deduplicates and sorts them.
  using EnglishSource = std::function<EnglishLists()>;
  // The packaged "english.txt" and "english-words.txt"; missing lists give no words.
  static EnglishLists PackagedEnglish();

  // Every source may be absent; none is owned.
  Predictor(PhraseHistory* phrases, const IUserWordSource* userDictionary, const ConversionHistory* history,
            EnglishSource english = PackagedEnglish)
      : phrases_(phrases), userDictionary_(userDictionary), history_(history), englishSource_(std::move(english)) {}
  Predictor(const Predictor&) = delete;
  Predictor& operator=(const Predictor&) = delete;

  PhraseHistory* Phrases() const { return phrases_; }
  std::vector<std::u16string> PredictJapanese(std::u16string_view kana) const;
  std::vector<std::u16string> PredictEnglish(std::u16string_view raw) const;

  // The words of a sorted list that begin with `prefix`, by binary search.
  static std::vector<std::u16string_view> StartingWith(const std::vector<std::u16string>& sorted, std::u16string_view prefix);
  static std::u16string MatchCase(std::u16string_view word, std::u16string_view typed);

 private:
  const EnglishLists& English() const;

  PhraseHistory* phrases_;
  const IUserWordSource* userDictionary_;
  const ConversionHistory* history_;
  EnglishSource englishSource_;
  mutable std::once_flag englishOnce_;
  mutable EnglishLists english_;
};

}  // namespace vastrel
