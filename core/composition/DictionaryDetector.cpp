/*
 * Scores typed letters as Japanese by looking them up in a word list. The constructor fills the
 * list with the spellings of each word, and Load feeds it from the packaged and user lists.
 * Evaluate tries a whole word, then a prefix, then a particle followed by a prefix, and adds at
 * most one finding.
 */
#include "core/composition/DictionaryDetector.h"

#include "core/composition/Contribution.h"
#include "core/composition/DictionarySource.h"
#include "core/composition/RomajiDetector.h"

namespace vastrel {

DictionaryDetector::DictionaryDetector(std::span<const std::u16string> canonicalWords, const RomajiDetector& romaji) {
  for (const auto& word : canonicalWords)
    for (const auto& spelling : romaji.SpellingVariants(word, VariantLimit)) words_.Add(spelling);
}

DictionaryDetector DictionaryDetector::Load(const RomajiDetector& romaji,
                                            const std::optional<std::filesystem::path>& userDictionaryDirectory) {
  auto words = DictionarySource::Load("japanese.txt", userDictionaryDirectory).ToVector();
  return DictionaryDetector(words, romaji);
}

const std::vector<std::u16string>& DictionaryDetector::Particles() {
  static const std::vector<std::u16string> particles = {u"no", u"ga", u"wo", u"ni", u"de", u"to",
                                                        u"ha", u"mo", u"wa", u"he", u"ya"};
  return particles;
}

std::optional<std::u16string> DictionaryDetector::StartsWithParticle(std::u16string_view letters) {
  // The particles are distinct and two letters long, so at most one can match; entries of mixed
  // length could make the list order decide.
  for (const auto& p : Particles())
    if (letters.starts_with(p)) return p;
  return std::nullopt;
}

void DictionaryDetector::Evaluate(std::u16string_view letters, std::vector<Contribution>& output) const {
  if (letters.size() < 3) return;
  if (words_.ContainsWord(letters)) {
    output.emplace_back(u"Dictionary", 5, 0, u"日本語辞書の語と一致");
  } else if (words_.HasPrefix(letters)) {
    output.emplace_back(u"Dictionary", letters.size() >= 4 ? 4 : 3, 0, u"日本語辞書の語の先頭と一致");
  } else if (auto particle = StartsWithParticle(letters)) {
    std::u16string_view rest = letters.substr(particle->size());
    // With "gohan" listed, "nogoha" splits into "no" and "goha" and scores 4; "nogoh" leaves three
    // letters and adds nothing.
    if (rest.size() >= 4 && words_.HasPrefix(rest))
      output.emplace_back(u"Dictionary", 4, 0, u"助詞「" + *particle + u"」+ 日本語辞書の語");
  }
}

}  // namespace vastrel
