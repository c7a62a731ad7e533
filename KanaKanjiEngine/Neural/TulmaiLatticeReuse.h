// The lattice a model-assisted conversion searches again: the session's lattice as it is when the
// input did not change, grown by the words near and past the old end when the input grew.
#pragma once

#include <optional>

#include "KanaKanjiEngine/Composition/ComposingText.h"
#include "KanaKanjiEngine/Converter/Lattice.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataStoreState.h"
#include "KanaKanjiEngine/Neural/TulmaiCache.h"

namespace kanakanji {

// Ready to search (predecessors cleared); none when the cache holds no lattice.
std::optional<Lattice> reusableCachedLattice(const ComposingText& input, const TulmaiCache& cache,
                                             DicdataStore& store, DicdataStoreState& state);

// A lattice for `input`: the words of the old lattice that end within the part both inputs share,
// plus look-ups for the rest; a fresh lattice when the old input is not a prefix of the new one.
Lattice extendCachedLattice(const ComposingText& input, const ComposingText& previousInput, Lattice lattice,
                            DicdataStore& store, DicdataStoreState& state);

}  // namespace kanakanji
