#include "core/composition/DictionaryDetector.h"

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
  for (const auto& p : Particles())
    if (letters.starts_with(p)) return p;
  return std::nullopt;
}

}  // namespace vastrel
