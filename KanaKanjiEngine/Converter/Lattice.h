// The conversion lattice: every word that can cover a stretch of a composing text, grouped by where
// it starts in either index space, with the shared back-pointer chains through which the best-path
// search reads its paths back.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "KanaKanjiEngine/Composition/ComposingText.h"
#include "KanaKanjiEngine/Converter/Candidate.h"
#include "KanaKanjiEngine/Converter/LatticeRange.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataElement.h"

namespace kanakanji {

class DicdataStore;
struct LatticeNodeArray;

// Copies of a node's word and stretch, shared by every link made from the node. It never refers back
// to the node, so a finished path keeps no lattice alive.
struct RegisteredNodePayload {
  DicdataElement data;
  LatticeRange range;
};

// One link of a best-path chain, shared by every longer path that extends it.
struct RegisteredNode {
  std::shared_ptr<const RegisteredNodePayload> payload;
  std::shared_ptr<const RegisteredNode> prev;  // none only for a beginning of sentence
  float totalValue = 0;
  uint16_t candidateUTF8Count = 0;
  uint16_t constraintMatchedUTF8Count = 0;

  // A fresh beginning of sentence: empty word, ids 0, mid 500, input range 0 ..< 0.
  static std::shared_ptr<const RegisteredNode> makeBOSNode();
  // The path that ends with this link, cut into clauses.
  CandidateData getCandidateData() const;
};
using RegisteredNodePtr = std::shared_ptr<const RegisteredNode>;

class LatticeNode {
 public:
  // `values` starts as [min(0, the data's value)], a value that is not a number counting as 0.
  LatticeNode(DicdataElement data, LatticeRange range);

  const DicdataElement data;
  std::vector<RegisteredNodePtr> prevs;  // best first once searched
  std::vector<float> values;             // entry i: the path through prevs[i], this word included
  LatticeRange range;
  // Set by the converter once a search has given the node its final predecessors and values. A
  // search leaves such a node as it stands and only passes its paths on, so an update that keeps
  // the words of an unchanged prefix keeps their search too.
  bool searched = false;

  // A link extending predecessor `index` with total `value`. Without a candidate count the UTF-8
  // count is the predecessor's plus this word's; either count saturates at 65535.
  RegisteredNodePtr getRegisteredNode(size_t index, float value, int constraintMatchedCount = 0,
                                      std::optional<int> candidateCount = std::nullopt);
  std::vector<CandidateData> getCandidateData() const;
  // Adds this node's best paths to the predecessors of each successor, keeping at most N_best each
  // (defined with the search).
  void registerToNextNodes(const LatticeNodeArray& nextNodes, int N_best, DicdataStore& dicdataStore);
  // Forgets the shared payload (after the range moved).
  void clearRegisteredNodePayload() { registeredNodePayload_.reset(); }

 private:
  std::shared_ptr<const RegisteredNodePayload> registeredNodePayload_;
};
using LatticeNodePtr = std::shared_ptr<LatticeNode>;

// The nodes of one search position: the input-indexed ones, then the surface-indexed ones.
struct LatticeNodeArray {
  std::vector<LatticeNodePtr> inputIndexedNodes;
  std::vector<LatticeNodePtr> surfaceIndexedNodes;

  template <class F>
  void forEach(F&& f) const {
    for (const auto& n : inputIndexedNodes) f(n);
    for (const auto& n : surfaceIndexedNodes) f(n);
  }
  size_t size() const { return inputIndexedNodes.size() + surfaceIndexedNodes.size(); }
};

// Where the two index spaces of a composing text agree.
class LatticeDualIndexMap {
 public:
  struct DualIndex {
    enum class Kind : uint8_t { inputIndex, surfaceIndex, bothIndex };
    Kind kind;
    int inputIndex = 0;
    int surfaceIndex = 0;

    static DualIndex input(int i) { return {Kind::inputIndex, i, 0}; }
    static DualIndex surface(int s) { return {Kind::surfaceIndex, 0, s}; }
    static DualIndex both(int i, int s) { return {Kind::bothIndex, i, s}; }
    friend bool operator==(const DualIndex&, const DualIndex&) = default;
  };

  explicit LatticeDualIndexMap(const ComposingText& composingText);
  // Built from a forward map directly (the identity when `identity` is true).
  LatticeDualIndexMap(std::map<int, int> inputToSurface, bool identity);

  // Every search position, in search order.
  std::vector<DualIndex> indices(int inputCount, int surfaceCount) const;
  std::optional<int> surfaceIndex(int inputIndex) const;
  std::optional<int> inputIndex(int surfaceIndex) const;

  const std::map<int, int>& inputIndexToSurfaceIndexMap() const { return inputToSurface_; }
  const std::map<int, int>& surfaceIndexToInputIndexMap() const { return surfaceToInput_; }
  bool isIdentity() const { return isIdentity_; }

 private:
  std::map<int, int> inputToSurface_;
  std::map<int, int> surfaceToInput_;
  bool isIdentity_ = true;
};

struct Lattice {
  std::vector<std::vector<LatticeNodePtr>> inputIndexedNodes;
  std::vector<std::vector<LatticeNodePtr>> surfaceIndexedNodes;

  Lattice() = default;
  // Empty slots, then each non-empty list appended whole to the slot its first node starts at.
  Lattice(int inputCount, int surfaceCount, std::vector<std::vector<LatticeNodePtr>> rawNodes);

  // (isHead, nodes): isHead only for bothIndex(0, 0).
  std::pair<bool, LatticeNodeArray> nodeArray(const LatticeDualIndexMap::DualIndex& index) const;
  // Clears every node's search state; nodes starting at 0 get a fresh beginning of sentence.
  void resetForReuse();
  // One element per surface slot, then one per input slot.
  std::vector<LatticeNodeArray> elements() const;
};

}  // namespace kanakanji
