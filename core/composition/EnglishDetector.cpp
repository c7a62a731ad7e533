#include "core/composition/EnglishDetector.h"

#include "core/composition/DictionarySource.h"
#include "core/composition/ProperNouns.h"

namespace vastrel {

EnglishDetector::EnglishDetector(std::span<const std::u16string> words) {
  for (const auto& w : words) words_.Add(w);
}

EnglishDetector EnglishDetector::Load(const std::optional<std::filesystem::path>& userDictionaryDirectory,
                                      const ProperNouns& properNouns, std::span<const std::u16string> developerWords) {
  auto words = DictionarySource::Load("english.txt", userDictionaryDirectory).ToVector();
  const auto& nouns = properNouns.LowercaseWords();
  words.insert(words.end(), nouns.begin(), nouns.end());
  words.insert(words.end(), developerWords.begin(), developerWords.end());
  return EnglishDetector(words);
}

}  // namespace vastrel
