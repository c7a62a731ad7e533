/*
 * Provides the lattice for a conversion by reusing the one cached for the previous input. An
 * unchanged input gets the cached words back with their nodes reset. When the old input is a
 * prefix of the new one, two cuts are chosen, one in input elements and one in surface characters;
 * words ending at or before them stay, the dictionary is asked for windows reaching past them, and
 * both sets are merged slot by slot. Any other change leads to a complete look-up.
 */
#include "KanaKanjiEngine/Neural/TulmaiLatticeReuse.h"

#include <algorithm>

#include "ConverterUtils/Character.h"
#include "ConverterUtils/CharacterUtils.h"
#include "KanaKanjiEngine/Converter/Kana2Kanji.h"

namespace kanakanji {

namespace {

// Words starting up to this many positions before the old end are looked up again, so words that
// now run past it are found.
constexpr int kLookBack = 19;

// The first slots of each index array, in them only the words that end at or before the cut.
Lattice latticePrefix(const Lattice& lattice, int inputCut, int surfaceCut) {
  Lattice out;
  // Slots are indexed by where a word starts, so those from the cut onwards can go whole. Earlier
  // slots still need the test on the end: with cut 3, a word from 2 to 3 stays and one from 2 to 4
  // goes.
  auto keep = [](const std::vector<std::vector<LatticeNodePtr>>& slots, int cut) {
    std::vector<std::vector<LatticeNodePtr>> kept;
    for (int i = 0; i < std::min(cut, static_cast<int>(slots.size())); ++i) {
      std::vector<LatticeNodePtr> slot;
      for (const auto& n : slots[static_cast<size_t>(i)]) {
        if (n->range.to <= cut) slot.push_back(n);
      }
      kept.push_back(std::move(slot));
    }
    return kept;
  };
  out.inputIndexedNodes = keep(lattice.inputIndexedNodes, inputCut);
  out.surfaceIndexedNodes = keep(lattice.surfaceIndexedNodes, surfaceCut);
  return out;
}

// Appends `added` slot by slot to `kept`, which grows to the size of `added`.
void mergeLattice(Lattice& kept, Lattice added) {
  auto merge = [](std::vector<std::vector<LatticeNodePtr>>& into, std::vector<std::vector<LatticeNodePtr>>& from) {
    if (into.size() < from.size()) into.resize(from.size());
    for (size_t i = 0; i < from.size(); ++i) into[i].insert(into[i].end(), from[i].begin(), from[i].end());
  };
  merge(kept.inputIndexedNodes, added.inputIndexedNodes);
  merge(kept.surfaceIndexedNodes, added.surfaceIndexedNodes);
}

// The look-up for one start position, or none if nothing new can begin there. With cut 3 and count
// 4, start 1 gives {1, {3, 4}}, and start 3 gives the same end window. With cut 30, starts below
// 11 are skipped. When the cut already reaches the count there is no window at all.
std::optional<DicdataStore::LookupRange> grownWindow(int start, int cut, int count) {
  if (start < std::max(cut - kLookBack, 0) || std::max(cut, start) >= count) return std::nullopt;
  return DicdataStore::LookupRange{start, std::pair<int, int>{std::max(cut, start), count}};
}

}  // namespace

std::optional<Lattice> reusableCachedLattice(const ComposingText& input, const TulmaiCache& cache,
                                             DicdataStore& store, DicdataStoreState& state) {
  if (!cache.cachedLattice || !cache.cachedLatticeInputData) return std::nullopt;
  const ComposingText& previous = *cache.cachedLatticeInputData;
  // Copies the slots but not the nodes, which stay shared with the cache.
  Lattice lattice = *cache.cachedLattice;
  if (previous.input() == input.input() && previous.convertTarget() == input.convertTarget()) {
    lattice.resetForReuse();
    return lattice;
  }
  return extendCachedLattice(input, previous, std::move(lattice), store, state);
}

Lattice extendCachedLattice(const ComposingText& input, const ComposingText& previousInput, Lattice lattice,
                            DicdataStore& store, DicdataStoreState& state) {
  using Kind = LatticeDualIndexMap::DualIndex::Kind;
  const auto& a = previousInput.input();
  const auto& b = input.input();
  size_t sharedInput = 0;
  while (sharedInput < a.size() && sharedInput < b.size() && a[sharedInput] == b[sharedInput]) ++sharedInput;
  // One differing or missing old element is enough to give up reuse: going from four elements to
  // their first two shares 2 of 4.
  if (sharedInput != a.size()) return Kana2Kanji{store}.lookupLattice(input, false, state);

  const std::vector<Character> oldChars = characters(toKatakana(previousInput.convertTarget()));
  const std::vector<Character> chars = characters(toKatakana(input.convertTarget()));
  int shared = 0;
  while (shared < static_cast<int>(oldChars.size()) && shared < static_cast<int>(chars.size()) &&
         oldChars[static_cast<size_t>(shared)] == chars[static_cast<size_t>(shared)]) {
    ++shared;
  }
  int inputCut = static_cast<int>(a.size());
  int surfaceCut = shared;
  Lattice kept = std::move(lattice);
  if (shared != static_cast<int>(oldChars.size())) {
    // The last boundary of the old input within the shared characters.
    inputCut = 0;
    surfaceCut = 0;
    // Both cuts must come from the same boundary, or the two arrays would be cut at different
    // places. With 3 shared characters, a boundary (4, 4) is passed over and (3, 3) wins; among
    // boundaries on the same surface position the largest input index wins.
    for (const auto& [i, s] : previousInput.inputIndexToSurfaceIndexMap()) {
      if (s <= shared && (s > surfaceCut || (s == surfaceCut && i > inputCut))) {
        inputCut = i;
        surfaceCut = s;
      }
    }
    kept = latticePrefix(kept, inputCut, surfaceCut);
  }
  kept.resetForReuse();

  const int inputCount = static_cast<int>(b.size());
  const int surfaceCount = static_cast<int>(chars.size());
  std::vector<std::vector<LatticeNodePtr>> raw;
  for (const auto& p : LatticeDualIndexMap(input).indices(inputCount, surfaceCount)) {
    std::optional<DicdataStore::LookupRange> in;
    std::optional<DicdataStore::LookupRange> su;
    if (p.kind != Kind::surfaceIndex) in = grownWindow(p.inputIndex, inputCut, inputCount);
    if (p.kind != Kind::inputIndex) su = grownWindow(p.surfaceIndex, surfaceCut, surfaceCount);
    // An index without a window still adds an empty entry, so that raw stays in step with the
    // sequence of indices.
    raw.push_back(in || su ? store.lookupDicdata(input, in, su, false, state, &chars) : std::vector<LatticeNodePtr>{});
  }
  mergeLattice(kept, Lattice(inputCount, surfaceCount, std::move(raw)));
  return kept;
}

}  // namespace kanakanji
