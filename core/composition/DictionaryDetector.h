// The Japanese words the user types in romaji, expanded to every accepted spelling,
// and the test whether letters begin with a particle.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/composition/WordList.h"

namespace vastrel {

class RomajiDetector;
class Contribution;

class DictionaryDetector final {
 public:
  // Spelling variants kept per listed word.
  static constexpr size_t VariantLimit = 64;

  // Every spelling variant of every word; a word that does not read as romaji is kept as it is.
  DictionaryDetector(std::span<const std::u16string> canonicalWords, const RomajiDetector& romaji);
  DictionaryDetector(const DictionaryDetector&) = delete;
  DictionaryDetector& operator=(const DictionaryDetector&) = delete;
  DictionaryDetector(DictionaryDetector&&) = default;

  // Over "japanese.txt": the packaged list, then the user's file in `userDictionaryDirectory`.
  static DictionaryDetector Load(const RomajiDetector& romaji,
                                 const std::optional<std::filesystem::path>& userDictionaryDirectory);

  static const std::vector<std::u16string>& Particles();

  const WordList& Words() const { return words_; }
  // A whole variant counts as a prefix.
  bool IsPrefix(std::u16string_view letters) const { return words_.HasPrefix(letters); }
  // The first particle, in list order, that the letters begin with.
  static std::optional<std::u16string> StartsWithParticle(std::u16string_view letters);

  void Evaluate(std::u16string_view letters, std::vector<Contribution>& output) const;

 private:
  WordList words_;
};

}  // namespace vastrel
