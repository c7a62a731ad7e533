// The words people type into AI and developer tools, kept English by the language detection.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/composition/WordList.h"

namespace vastrel {

class AiDevVocabulary final {
 public:
  // The process-wide vocabulary of the packaged "ai-dev.txt", built once on first use;
  // a failed first build is not retried, every later call fails the same way.
  static const AiDevVocabulary& Shared();
  static AiDevVocabulary Parse(std::u16string_view text);

  AiDevVocabulary(const AiDevVocabulary&) = delete;
  AiDevVocabulary& operator=(const AiDevVocabulary&) = delete;
  AiDevVocabulary(AiDevVocabulary&&) = default;
  AiDevVocabulary& operator=(AiDevVocabulary&&) = default;

  // Plain and strong words in file order, duplicates kept.
  const std::vector<std::u16string>& Words() const { return words_; }
  const U16Set& StrongWords() const { return strong_; }
  // The lower-case name without its "/".
  bool IsCommand(std::u16string_view lower) const { return commands_.find(lower) != commands_.end(); }
  bool IsPhrase(std::u16string_view previous, std::u16string_view next) const;
  bool IsHyphenated(std::u16string_view lower) const { return hyphenated_.find(lower) != hyphenated_.end(); }

  size_t CommandCount() const { return commands_.size(); }
  size_t PhraseCount() const { return phrases_.size(); }
  size_t HyphenatedCount() const { return hyphenated_.size(); }

 private:
  AiDevVocabulary() = default;

  std::vector<std::u16string> words_;
  U16Set strong_;
  U16Set commands_;
  U16Set phrases_;  // the two words joined by one space
  U16Set hyphenated_;
};

}  // namespace vastrel
