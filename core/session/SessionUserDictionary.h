// The user dictionary as the learning side sees it: its own words, and reading and
// extending a "userdict.txt" by path for the predecessor import.
#pragma once

#include <memory>

#include "core/dictionaries/UserDictionary.h"
#include "core/learning/UserWordSource.h"

namespace vastrel {

class UserDictionaryWords final : public IUserWordSource {
 public:
  explicit UserDictionaryWords(std::shared_ptr<const UserDictionary> dictionary) : dictionary_(std::move(dictionary)) {}
  std::vector<UserWordPair> OwnWords() const override;

 private:
  std::shared_ptr<const UserDictionary> dictionary_;
};

class UserDictionaryFiles final : public IUserDictionaryFiles {
 public:
  std::vector<UserWordPair> Words(const std::filesystem::path& file) override;
  int AddRange(const std::filesystem::path& file, std::span<const UserWordPair> words) override;
};

}  // namespace vastrel
