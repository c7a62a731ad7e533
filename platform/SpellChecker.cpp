#include "platform/SpellChecker.h"

#include <hunspell/hunspell.h>

#include <atomic>
#include <filesystem>

#include "platform/SystemLog.h"

namespace platform {

HunspellSpellChecker::HunspellSpellChecker(const std::string& affixPath, const std::string& dictionaryPath)
    : handle_(Hunspell_create(affixPath.c_str(), dictionaryPath.c_str())) {}

HunspellSpellChecker::~HunspellSpellChecker() {
  if (handle_ != nullptr) Hunspell_destroy(handle_);
}

std::unique_ptr<HunspellSpellChecker> HunspellSpellChecker::english() {
  const std::string stem = "/usr/share/hunspell/en_US";
  std::error_code ec;
  if (!std::filesystem::exists(stem + ".aff", ec) || !std::filesystem::exists(stem + ".dic", ec)) {
    return nullptr;
  }
  return std::make_unique<HunspellSpellChecker>(stem + ".aff", stem + ".dic");
}

bool HunspellSpellChecker::isCorrectlySpelt(std::string_view text, std::string_view language) {
  if (language != "en" && language.rfind("en_", 0) != 0 && language.rfind("en-", 0) != 0) return false;
  if (handle_ == nullptr) return false;
  std::lock_guard lock(mutex_);
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    size_t j = i;
    while (j < text.size() && !(text[j] == ' ' || text[j] == '\t' || text[j] == '\n' || text[j] == '\r')) ++j;
    if (j > i) {
      const std::string word(text.substr(i, j - i));
      if (Hunspell_spell(handle_, word.c_str()) == 0) return false;
    }
    i = j;
  }
  return true;
}

namespace {

class NoDictionarySpellChecker final : public SpellChecker {
 public:
  bool isCorrectlySpelt(std::string_view, std::string_view) override { return false; }
};

std::atomic<SpellChecker*> testChecker{nullptr};

SpellChecker& defaultChecker() {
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

void setSharedSpellCheckerForTesting(SpellChecker* checker) { testChecker.store(checker); }

}  // namespace platform
