// The system spell checker: does a text contain a misspelt word in a language, and which words
// complete a partial one?
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct Hunhandle;

namespace platform {

class SpellChecker {
 public:
  virtual ~SpellChecker() = default;
  // True when no misspelling is found in `text` (UTF-8) for `language` ("en").
  virtual bool isCorrectlySpelt(std::string_view text, std::string_view language) = 0;
  // Words (UTF-8) that begin with `partialWord` in `language`, the likeliest first, without the
  // partial word itself; empty when the checker knows none.
  virtual std::vector<std::string> completions(std::string_view partialWord, std::string_view language) {
    (void)partialWord, (void)language;
    return {};
  }
};

// Hunspell with one dictionary; Hunspell itself is not thread-safe, so calls are serialised.
class HunspellSpellChecker final : public SpellChecker {
 public:
  static constexpr size_t kCompletionLimit = 10;

  HunspellSpellChecker(const std::string& affixPath, const std::string& dictionaryPath);
  ~HunspellSpellChecker() override;
  HunspellSpellChecker(const HunspellSpellChecker&) = delete;
  HunspellSpellChecker& operator=(const HunspellSpellChecker&) = delete;

  // The English dictionary of the system ("/usr/share/hunspell/en_US"); nothing when absent.
  static std::unique_ptr<HunspellSpellChecker> english();

  // Words are split at white space; every word must be known. Only English is answered.
  bool isCorrectlySpelt(std::string_view text, std::string_view language) override;
  // The dictionary's ASCII stems that begin with the word, shortest first (a stand-in for the
  // system's frequency order), at most kCompletionLimit. Only English is answered.
  std::vector<std::string> completions(std::string_view partialWord, std::string_view language) override;

 private:
  const std::vector<std::string>& sortedWords();  // under mutex_

  std::mutex mutex_;
  Hunhandle* handle_;
  std::string dictionaryPath_;
  std::optional<std::vector<std::string>> words_;
};

// Knows a fixed set of words and counts the questions it is asked.
class FakeSpellChecker final : public SpellChecker {
 public:
  explicit FakeSpellChecker(std::set<std::string> words) : words_(std::move(words)) {}
  bool isCorrectlySpelt(std::string_view text, std::string_view language) override {
    ++calls_;
    return words_.count(std::string(text)) > 0;
  }
  // The known words that begin with the partial one, in set order.
  std::vector<std::string> completions(std::string_view partialWord, std::string_view) override {
    ++calls_;
    std::vector<std::string> out;
    for (auto it = words_.lower_bound(std::string(partialWord)); it != words_.end() && it->starts_with(partialWord);
         ++it) {
      if (*it != partialWord) out.push_back(*it);
    }
    return out;
  }
  int calls() const { return calls_.load(); }

 private:
  const std::set<std::string> words_;
  std::atomic<int> calls_{0};
};

// The shared spell checker: Hunspell's English dictionary, or (without one) a checker that
// finds every word misspelt. Tests may substitute their own.
SpellChecker& sharedSpellChecker();
void setSharedSpellCheckerForTesting(SpellChecker* checker);

}  // namespace platform
