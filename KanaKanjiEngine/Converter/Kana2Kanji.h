// The converter of a reading into ranked word sequences: looks up every word of the composing text,
// places the words in a lattice and keeps, in every word, the N best ways of reaching it.
#pragma once

#include <optional>
#include <utility>

#include "KanaKanjiEngine/CandidateSources/PostCompositionPrediction.h"
#include "KanaKanjiEngine/Composition/ComposingText.h"
#include "KanaKanjiEngine/Converter/Candidate.h"
#include "KanaKanjiEngine/Converter/Lattice.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataStoreState.h"
#include "KanaKanjiEngine/Neural/PrefixConstraint.h"

namespace kanakanji {

struct Kana2Kanji {
  DicdataStore& dicdataStore;

  struct LatticeResult {
    LatticeNodePtr result;  // the end-of-sentence node: one predecessor per complete path
    Lattice lattice;
  };

  // The full conversion. With a prepared lattice no lookup is made and the lattice is searched as
  // it stands (its nodes must carry fresh search state).
  LatticeResult buildLattice(const ComposingText& composingText, int N_best, bool needTypoCorrection,
                             DicdataStoreState& state, std::optional<Lattice> preparedLattice = std::nullopt) const;

  // Every word of the composing text, looked up at every search position.
  Lattice lookupLattice(const ComposingText& composingText, bool needTypoCorrection, DicdataStoreState& state) const;

  // The conversion whose paths must agree with the constraint's bytes; a lattice to search again
  // must have been reset. With N_best 1 the end node keeps its single best admitted path.
  LatticeResult buildLatticeWithPrefixConstraint(const ComposingText& composingText, int N_best,
                                                 const PrefixConstraint& constraint, DicdataStoreState& state,
                                                 std::optional<Lattice> lattice = std::nullopt) const;

  // Turns one path into a candidate; the path must have at least one clause.
  Candidate makeCandidate(const CandidateData& data) const;

  // The value makeCandidate gives the path that ends with the link, without building the candidate.
  float candidateValue(const RegisteredNode& link) const;
  // The candidate of the first path of highest value among the end node's paths; none without paths.
  std::optional<Candidate> bestCandidate(const LatticeNode& eos) const;

  // The committed candidate's last one, two and three words completed into longer words that begin
  // with them (replacement predictions), best first, at most `limit`.
  std::vector<PostCompositionPredictionCandidate> postCompositionPredictionCandidates(
      const Candidate& leftSideCandidate, int limit, DicdataStoreState& state) const;

  // The two candidates as one, connected at the seam like neighbouring words of a path.
  Candidate mergeCandidates(const Candidate& left, const Candidate& right) const;

  // The end-of-sentence node: ids 1316, mid 500, empty word.
  static LatticeNodePtr makeEOSNode();
};

// Adds the node's best paths to the predecessors of each successor, keeping at most N_best each.
void registerToNextNodes(LatticeNode& node, const LatticeNodeArray& nextNodes, int N_best, DicdataStore& store);

}  // namespace kanakanji
