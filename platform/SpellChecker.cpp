/*
 * Answers spelling and completion questions for English from a pair of Hunspell dictionary files.
 * Spelling goes word by word through the Hunspell handle, while completions come from a sorted
 * list of stems read from the ".dic" file at the first request; one mutex guards both. Callers
 * reach a checker through sharedSpellChecker, which prefers a test's substitute over the default
 * that is built once.
 */
#include "platform/SpellChecker.h"

#include <hunspell/hunspell.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>

#include "platform/SystemLog.h"

namespace platform {

namespace {

bool isEnglish(std::string_view language) {
  // The separator belongs to the prefix, so "en_US" and "en-US" match but a longer code that
  // merely starts with "en" does not.
  return language == "en" || language.rfind("en_", 0) == 0 || language.rfind("en-", 0) == 0;
}

}  // namespace

HunspellSpellChecker::HunspellSpellChecker(const std::string& affixPath, const std::string& dictionaryPath)
    : handle_(Hunspell_create(affixPath.c_str(), dictionaryPath.c_str())), dictionaryPath_(dictionaryPath) {}

HunspellSpellChecker::~HunspellSpellChecker() {
  if (handle_ != nullptr) Hunspell_destroy(handle_);
}

std::unique_ptr<HunspellSpellChecker> HunspellSpellChecker::english() {
  const std::string stem = "/usr/share/hunspell/en_US";
  std::error_code ec;
  // With the error code passed in, a failed lookup counts as an absent file instead of throwing.
  if (!std::filesystem::exists(stem + ".aff", ec) || !std::filesystem::exists(stem + ".dic", ec)) {
    return nullptr;
  }
  return std::make_unique<HunspellSpellChecker>(stem + ".aff", stem + ".dic");
}

bool HunspellSpellChecker::isCorrectlySpelt(std::string_view text, std::string_view language) {
  if (!isEnglish(language)) return false;
  if (handle_ == nullptr) return false;
  std::lock_guard lock(mutex_);
  size_t i = 0;
  // "good mroning" is looked up as "good" and then "mroning", and the second fails the whole text.
  // Empty or blank text has no word to fail and returns true.
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    size_t j = i;
    while (j < text.size() && !(text[j] == ' ' || text[j] == '\t' || text[j] == '\n' || text[j] == '\r')) ++j;
    if (j > i) {
      // Copied because a string_view has no terminating null, which the C interface needs.
      const std::string word(text.substr(i, j - i));
      if (Hunspell_spell(handle_, word.c_str()) == 0) return false;
    }
    i = j;
  }
  return true;
}

const std::vector<std::string>& HunspellSpellChecker::sortedWords() {
  if (words_) return *words_;
  // Set before the file is read, so an unreadable file leaves an empty list that is kept and not
  // tried again.
  words_.emplace();
  // The ".dic" file: a count line, then one stem a line with its affix flags after a "/".
  std::ifstream in(dictionaryPath_);
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    // A line such as "walk/DGS" gives "walk"; without a delimiter the whole line is the stem.
    const std::string stem = line.substr(0, line.find_first_of("/\t \r"));
    const bool ascii = std::all_of(stem.begin(), stem.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!stem.empty() && ascii) words_->push_back(stem);
  }
  std::sort(words_->begin(), words_->end());
  // unique drops only neighbouring duplicates, so it depends on the sort above.
  words_->erase(std::unique(words_->begin(), words_->end()), words_->end());
  return *words_;
}

std::vector<std::string> HunspellSpellChecker::completions(std::string_view partialWord, std::string_view language) {
  if (!isEnglish(language) || partialWord.empty()) return {};
  std::lock_guard lock(mutex_);
  const auto& words = sortedWords();
  // These views point into the cached list, which no longer changes once built; the return copies
  // them into strings.
  std::vector<std::string_view> found;
  // In sorted order all words with the prefix stand together, so the scan starts at the first and
  // stops at the first mismatch.
  for (auto it = std::lower_bound(words.begin(), words.end(), partialWord);
       it != words.end() && std::string_view(*it).starts_with(partialWord); ++it) {
    if (*it != partialWord) found.push_back(*it);
  }
  const auto shorterFirst = [](std::string_view a, std::string_view b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  };
  const size_t n = std::min(found.size(), kCompletionLimit);
  // Only the n best need ordering: of 40 matches, the 10 shortest are sorted to the front, with
  // equal lengths in byte order.
  std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(n), found.end(), shorterFirst);
  return std::vector<std::string>(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(n));
}

namespace {

class NoDictionarySpellChecker final : public SpellChecker {
 public:
  bool isCorrectlySpelt(std::string_view, std::string_view) override { return false; }
};

std::atomic<SpellChecker*> testChecker{nullptr};

SpellChecker& defaultChecker() {
  // The initialiser runs once, so the dictionary is looked up, and its absence logged, a single
  // time.
  static std::unique_ptr<SpellChecker> checker = [] () -> std::unique_ptr<SpellChecker> {
    if (auto hunspell = HunspellSpellChecker::english()) return hunspell;
    systemLog().write("no English spell-checking dictionary; every word counts as misspelt");
    return std::make_unique<NoDictionarySpellChecker>();
  }();
  return *checker;
}

}  // namespace

SpellChecker& sharedSpellChecker() {
  if (auto* c = testChecker.load()) return *c;
  return defaultChecker();
}

// Only the pointer is stored, so the checker must outlive its use; null brings the default back.
void setSharedSpellCheckerForTesting(SpellChecker* checker) { testChecker.store(checker); }

}  // namespace platform
