/*
 * Loads one English word list from three sources and scores typed letters against it. A whole
 * listed word gives a stronger result than the mere start of one, and no match adds nothing.
 */
#include "core/composition/EnglishDetector.h"

#include "core/composition/Contribution.h"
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

void EnglishDetector::Evaluate(std::u16string_view letters, std::vector<Contribution>& output) const {
  if (letters.size() < 2) return;
  // At most one contribution is added per call: the whole-word test comes first, so letters that
  // match a listed word get 4, not the 3 of a prefix.
  if (words_.ContainsWord(letters)) {
    output.emplace_back(u"English", 0, 4, u"英語辞書の語と一致");
  } else if (words_.HasPrefix(letters)) {
    output.emplace_back(u"English", 0, 3, u"英語辞書の語の先頭と一致");
  }
}

}  // namespace vastrel
