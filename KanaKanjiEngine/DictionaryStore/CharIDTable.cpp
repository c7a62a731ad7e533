/*
 * Turns the text of a character table into a map from character to one-byte id, and turns readings
 * into id sequences through that map. Loading from a path only adds the file read and hands the
 * bytes to the same parser, so both routes apply the same checks.
 */
#include "KanaKanjiEngine/DictionaryStore/CharIDTable.h"

#include "KanaKanjiEngine/DictionaryStore/MappedFile.h"
#include "KanaKanjiEngine/DictionaryStore/TextHelpers.h"

namespace kanakanji {

std::optional<CharIDMap> parseCharIDTable(std::string_view utf8, std::string* error) {
  const auto clusters = detail::graphemeClusters(detail::toUtf16(utf8));
  // Ids run from 0 to 255, so a 257th character would wrap to id 0 in the cast below.
  if (clusters.size() > 256) {
    if (error) *error = "more than 256 characters";
    return std::nullopt;
  }
  CharIDMap map;
  map.reserve(clusters.size());
  for (size_t i = 0; i < clusters.size(); ++i) {
    if (!map.emplace(clusters[i], static_cast<uint8_t>(i)).second) {
      if (error) *error = "a character appears twice";
      return std::nullopt;
    }
  }
  return map;
}

std::optional<CharIDMap> readCharIDTable(const std::filesystem::path& path, std::string* error) {
  const auto bytes = readWholeFile(path);
  if (!bytes) {
    if (error) *error = "cannot read " + path.string();
    return std::nullopt;
  }
  return parseCharIDTable(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), error);
}

std::optional<std::vector<uint8_t>> charIDs(std::u16string_view reading, const CharIDMap& map) {
  std::vector<uint8_t> ids;
  ids.reserve(reading.size());
  for (const auto& c : detail::graphemeClusters(reading)) {
    const auto it = map.find(c);
    // One character without an id voids the whole reading, while an empty reading gives an empty
    // list, not none.
    if (it == map.end()) return std::nullopt;
    ids.push_back(it->second);
  }
  return ids;
}

}  // namespace kanakanji
