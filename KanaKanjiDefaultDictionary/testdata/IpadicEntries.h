// Test helpers: entries at a cost in ipadic's units, the units the build's cost rules work in.
#pragma once

#include <cmath>
#include <string>
#include <utility>

#include "KanaKanjiDefaultDictionary/IpadicMapping.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataElement.h"

namespace kanakanji::testing {

inline DicdataElement ipadicEntry(std::u16string word, std::u16string ruby, int lid, int rid, int cost) {
  return DicdataElement(std::move(word), std::move(ruby), lid, rid, ipadic::kMeaningId, ipadic::engineValue(cost), 0.0f,
                        DicdataElementMetadata::empty);
}

inline DicdataElement ipadicEntry(std::u16string word, std::u16string ruby, int id, int cost) {
  return ipadicEntry(std::move(word), std::move(ruby), id, id, cost);
}

// An entry's cost back in ipadic's units.
inline int ipadicCost(const DicdataElement& e) { return static_cast<int>(std::lround(-e.baseValue * ipadic::kCostScale)); }

}  // namespace kanakanji::testing
