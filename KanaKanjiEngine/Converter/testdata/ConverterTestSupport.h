// A small dictionary folder for the lookup and search tests: a character table, system tries sharded
// by first character and chosen connection costs.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "KanaKanjiEngine/DictionaryStore/ByteOrder.h"
#include "KanaKanjiEngine/DictionaryStore/CharIDTable.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataElement.h"
#include "KanaKanjiEngine/DictionaryStore/DictionaryBuilder.h"
#include "KanaKanjiEngine/DictionaryStore/TextHelpers.h"
#include "KanaKanjiEngine/DictionaryStore/testdata/DictionaryTestSupport.h"

namespace kanakanji::testing {

// The character table of the fixtures: the katakana block and a few symbols and digits.
inline std::u16string fixtureCharacters() {
  std::u16string s;
  for (char16_t c = 0x30A1; c <= 0x30F6; ++c) s.push_back(c);
  s += u"ー0123456789";
  return s;
}

inline CharIDMap fixtureCharIDs() {
  return *parseCharIDTable(detail::toUtf8(fixtureCharacters()));
}

inline DicdataElement word(std::u16string w, std::u16string ruby, int cid, float value, int mid = 501) {
  return DicdataElement(std::move(w), std::move(ruby), cid, cid, mid, value, 0, DicdataElementMetadata::empty);
}

// The texts of a candidate list (candidates, completions or next-word predictions), in order.
template <class List>
std::vector<std::u16string> candidateTexts(const List& list) {
  std::vector<std::u16string> out;
  for (const auto& c : list) out.push_back(c.text);
  return out;
}

// Writes louds/charID.chid, the system tries of `entries` and one connection row per left id:
// costs[left] = (default, {right: cost}).
inline void writeFixtureDictionary(const std::filesystem::path& folder, const std::vector<DicdataElement>& entries,
                                   const std::map<int, std::pair<float, std::map<int, float>>>& costs = {}) {
  writeBytes(folder / "louds" / "charID.chid", detail::toUtf8(fixtureCharacters()));
  if (!entries.empty()) DictionaryBuilder::exportDictionary(entries, folder / "louds", "", true, fixtureCharIDs());
  for (const auto& [left, row] : costs) {
    std::string bytes;
    detail::appendI32(bytes, 0);
    detail::appendF32(bytes, row.first);
    for (const auto& [right, cost] : row.second) {
      detail::appendI32(bytes, right);
      detail::appendF32(bytes, cost);
    }
    writeBytes(folder / "cb" / (std::to_string(left) + ".binary"), bytes);
  }
}

}  // namespace kanakanji::testing
