// The English words that stay English although they may read as romaji.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/composition/WordList.h"

namespace vastrel {

class ProperNouns;
class Contribution;

class EnglishDetector final {
 public:
  explicit EnglishDetector(std::span<const std::u16string> words);
  EnglishDetector(const EnglishDetector&) = delete;
  EnglishDetector& operator=(const EnglishDetector&) = delete;
  EnglishDetector(EnglishDetector&&) = default;

  // "english.txt" (packaged, then the user's file), then the proper nouns' lower-case
  // words, then the developer vocabulary's words.
  static EnglishDetector Load(const std::optional<std::filesystem::path>& userDictionaryDirectory,
                              const ProperNouns& properNouns, std::span<const std::u16string> developerWords);

  const WordList& Words() const { return words_; }
  // Single letters are never taken for the start of an English word.
  bool IsPrefix(std::u16string_view letters) const { return letters.size() >= 2 && words_.HasPrefix(letters); }

  void Evaluate(std::u16string_view letters, std::vector<Contribution>& output) const;

 private:
  WordList words_;
};

}  // namespace vastrel
