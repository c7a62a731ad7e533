// The system spell checker: does a text contain a misspelt word in a language?
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

struct Hunhandle;

namespace platform {

class SpellChecker {
 public:
  virtual ~SpellChecker() = default;
  // True when no misspelling is found in `text` (UTF-8) for `language` ("en").
  virtual bool isCorrectlySpelt(std::string_view text, std::string_view language) = 0;
};

// Hunspell with one dictionary; Hunspell itself is not thread-safe, so calls are serialised.
class HunspellSpellChecker final : public SpellChecker {
 public:
  HunspellSpellChecker(const std::string& affixPath, const std::string& dictionaryPath);
  ~HunspellSpellChecker() override;
  HunspellSpellChecker(const HunspellSpellChecker&) = delete;
  HunspellSpellChecker& operator=(const HunspellSpellChecker&) = delete;

  // The English dictionary of the system ("/usr/share/hunspell/en_US"); nothing when absent.
  static std::unique_ptr<HunspellSpellChecker> english();

  // Words are split at white space; every word must be known. Only English is answered.
  bool isCorrectlySpelt(std::string_view text, std::string_view language) override;

 private:
  std::mutex mutex_;
  Hunhandle* handle_;
};

// Knows a fixed set of words and counts the questions it is asked.
class FakeSpellChecker final : public SpellChecker {
 public:
  explicit FakeSpellChecker(std::set<std::string> words) : words_(std::move(words)) {}
  bool isCorrectlySpelt(std::string_view text, std::string_view language) override {
    ++calls_;
    return words_.count(std::string(text)) > 0;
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
