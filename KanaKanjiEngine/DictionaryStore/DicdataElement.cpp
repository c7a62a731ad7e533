/*
 * Supplies the hash, the joined reading and the debug text of dictionary entries. The hash folds
 * selected fields into one seed and must agree with the type's operator==: it may leave out a
 * field that equality compares, but not add one that equality ignores.
 */
#include "KanaKanjiEngine/DictionaryStore/DicdataElement.h"

#include <fmt/format.h>

#include "KanaKanjiEngine/DictionaryStore/TextHelpers.h"

namespace kanakanji {

namespace {
void mix(size_t& seed, size_t h) { seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }
}  // namespace

// Entries that differ only in mid collide here and are told apart by equality. Hashing baseValue
// or adjust would give equal entries different hashes and break unordered containers.
size_t hashValue(const DicdataElement& e) {
  size_t seed = 0;
  mix(seed, std::hash<std::u16string>()(e.word));
  mix(seed, std::hash<std::u16string>()(e.ruby));
  mix(seed, std::hash<int64_t>()(e.lcid));
  mix(seed, std::hash<int64_t>()(e.rcid));
  mix(seed, std::hash<uint32_t>()(e.metadata.rawValue));
  return seed;
}

std::u16string joinedRubies(std::span<const DicdataElement> elements) {
  std::u16string ruby;
  for (const auto& e : elements) ruby += e.ruby;
  return ruby;
}

std::string DicdataElement::debugDescription() const {
  return fmt::format("(ruby: {}, word: {}, cid: ({}, {}), mid: {}, value: {}+{}={}, metadata: ({}, {}))",
                     detail::toUtf8(ruby), detail::toUtf8(word), lcid, rcid, mid, baseValue, adjust, value(),
                     metadata.contains(DicdataElementMetadata::isLearned),
                     metadata.contains(DicdataElementMetadata::isFromUserDictionary));
}

}  // namespace kanakanji
