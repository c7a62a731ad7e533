/*
 * Stores the lattice's nodes by start position, turns finished paths back into clauses, and
 * relates raw-input positions to converted-text positions. A node extends one of its predecessors
 * through getRegisteredNode, which returns an immutable link; links point backwards and share
 * their tails, so reading a path means walking to the beginning of sentence and reversing. The
 * index map lists the search positions in order, and nodeArray fetches the nodes for each one.
 * Before the same nodes are searched again, resetForReuse empties their paths and seeds those that
 * start at 0.
 */
#include "KanaKanjiEngine/Converter/Lattice.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ConverterUtils/Character.h"
#include "KanaKanjiEngine/DictionaryStore/DicdataStore.h"

namespace kanakanji {

namespace {

// Adds up the UTF-8 length without converting the text. For u"aあ" the result is 1 + 3 = 4.
size_t utf8Count(std::u16string_view text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0x80) {
      n += 1;
    } else if (c < 0x800) {
      n += 2;
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      n += 4;
      // A surrogate pair is one 4-byte character held in two units, so the low half is skipped
      // here; otherwise it would be counted again as a lone surrogate.
      ++i;
    } else {
      n += 3;  // a lone surrogate is written as U+FFFD
    }
  }
  return n;
}

// Links are made and dropped by the thousand in every request: a per-thread list of freed blocks of
// the one size they take spares the general allocator. A block freed on another thread joins that
// thread's list; after a thread's list is gone, blocks go back to the general allocator.
template <class T>
struct LinkAllocator {
  using value_type = T;
  LinkAllocator() = default;
  template <class U>
  LinkAllocator(const LinkAllocator<U>&) {}

  struct FreeBlocks {
    std::vector<void*> blocks;
    ~FreeBlocks() {
      for (void* p : blocks) ::operator delete(p);
      blocks.clear();
      gone() = true;
    }
    // The flag lives outside the list because it must still be readable after the list is
    // destroyed. A bool has no destructor, so links released late in thread exit can check it and
    // bypass the dead list.
    static bool& gone() {
      thread_local bool value = false;
      return value;
    }
  };
  static FreeBlocks* freeBlocks() {
    if (FreeBlocks::gone()) return nullptr;
    thread_local FreeBlocks list;
    return &list;
  }
  // Bounds what one thread keeps for one T; blocks released beyond this go straight to the general
  // allocator.
  static constexpr size_t maxFreeBlocks = 65536;

  // Only single-object requests use the list. Each T has its own list, so a reused block has the
  // right size.
  T* allocate(size_t n) {
    if (n == 1) {
      if (FreeBlocks* f = freeBlocks(); f && !f->blocks.empty()) {
        void* p = f->blocks.back();
        f->blocks.pop_back();
        return static_cast<T*>(p);
      }
    }
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) {
    if (n == 1) {
      if (FreeBlocks* f = freeBlocks(); f && f->blocks.size() < maxFreeBlocks) {
        f->blocks.push_back(p);
        return;
      }
    }
    ::operator delete(p);
  }
  // The allocator objects hold no state and all blocks come from ::operator new, so one instance
  // can release what another allocated.
  template <class U>
  friend bool operator==(const LinkAllocator&, const LinkAllocator<U>&) {
    return true;
  }
};

// Takes a wide integer so that a sum is clamped before it is narrowed: -5 gives 0 and 90000 gives
// 65535 instead of wrapping.
uint16_t saturate(long long v) {
  if (v < 0) return 0;
  if (v > 65535) return 65535;
  return static_cast<uint16_t>(v);
}

}  // namespace

RegisteredNodePtr RegisteredNode::makeBOSNode() {
  auto payload = std::make_shared<const RegisteredNodePayload>(
      RegisteredNodePayload{DicdataElement(u"", u"", 0, 0, 500, 0, 0, DicdataElementMetadata::empty),
                            LatticeRange::input(0, 0)});
  return std::make_shared<const RegisteredNode>(RegisteredNode{std::move(payload), nullptr, 0, 0, 0});
}

// Collects the chain from last link to first, reverses it, then adds each word to the open clause
// or starts a new one. The opening clause begins with empty text and the first link's range, so
// the first non-empty word joins it whatever its ids. A path without words yields that one empty
// clause, with data end index -1.
CandidateData RegisteredNode::getCandidateData() const {
  std::vector<const RegisteredNode*> chain;
  size_t words = 0;
  for (const RegisteredNode* link = this; link; link = link->prev.get()) {
    chain.push_back(link);
    // Each word can open at most one clause, so words + 1 is enough room for the clauses.
    if (!link->payload->data.word.empty()) ++words;
  }
  std::reverse(chain.begin(), chain.end());

  CandidateData result;
  result.clauses.reserve(words + 1);
  result.data.reserve(words);
  const RegisteredNode& first = *chain.front();
  result.clauses.push_back({ClauseDataUnit{first.payload->data.mid, 1316, u"", {first.payload->range}, -1}, 0});
  int mid = first.payload->data.mid;
  for (size_t k = 1; k < chain.size(); ++k) {
    const RegisteredNode& d = *chain[k];
    const DicdataElement& data = d.payload->data;
    if (data.word.empty()) continue;
    auto& current = result.clauses.back();
    // The id comes from the adjacent link even when that link's word is empty and was skipped.
    const int previousRcid = chain[k - 1]->payload->data.rcid;
    if (!current.clause.text.empty() && DicdataStore::isClause(previousRcid, data.lcid)) {
      current.clause.mid = mid;
      current.clause.nextLcid = data.lcid;
      // Stored before the new clause is built, because that clause records size() - 1 as this
      // word's index: with two words already stored, the index is 2.
      result.data.push_back(data);
      mid = DicdataStore::includeMMValueCalculation(data) ? data.mid : 500;
      result.clauses.push_back({ClauseDataUnit{mid, 1316, data.word, {d.payload->range},
                                               static_cast<int>(result.data.size()) - 1},
                                d.totalValue});
    } else {
      current.clause.text += data.word;
      current.clause.ranges.push_back(d.payload->range);
      // 500 acts as a placeholder that the first different mid replaces. After that, only words
      // accepted by includeMMValueCalculation change the clause's mid.
      if ((mid == 500 && data.mid != 500) || DicdataStore::includeMMValueCalculation(data)) mid = data.mid;
      result.data.push_back(data);
      current.clause.mid = mid;
      current.clause.nextLcid = 1316;
      current.clause.dataEndIndex = static_cast<int>(result.data.size()) - 1;
      // This is the running total of the whole path up to this word, not the clause's share. Links
      // totalling -5 and -12 at the ends of two clauses give the clauses -5 and -12.
      current.value = d.totalValue;
    }
  }
  return result;
}

LatticeNode::LatticeNode(DicdataElement d, LatticeRange r) : data(std::move(d)), range(r) {
  // Reads the member, since the parameter d has already been moved from. A sum of -3 is kept,
  // while 2 is cut to 0.
  float v = data.baseValue + data.adjust;
  if (std::isnan(v)) v = 0;
  values.push_back(std::min(0.0f, v));
}

// The payload is built on first use and then shared, so a later change of range reaches new links
// only after clearRegisteredNodePayload. The index must be below prevs.size(); it is not checked.
RegisteredNodePtr LatticeNode::getRegisteredNode(size_t index, float value, int constraintMatchedCount,
                                                 std::optional<int> candidateCount) {
  if (!registeredNodePayload_) {
    registeredNodePayload_ = std::make_shared<const RegisteredNodePayload>(RegisteredNodePayload{data, range});
  }
  const RegisteredNodePtr& prev = prevs[index];
  uint16_t total;
  uint16_t matched;
  // A matched count is recorded only together with a candidate count; without one it is ignored
  // and stored as 0. A predecessor count of 6 plus the word "あい" gives 6 + 6 = 12.
  if (candidateCount) {
    total = saturate(*candidateCount);
    matched = saturate(constraintMatchedCount);
  } else {
    total = saturate(static_cast<long long>(prev->candidateUTF8Count) + static_cast<long long>(utf8Count(data.word)));
    matched = 0;
  }
  // allocate_shared puts the link and its reference counts into a single block, which is what lets
  // one free list serve every link made here.
  return std::allocate_shared<const RegisteredNode>(LinkAllocator<RegisteredNode>(),
                                                    RegisteredNode{registeredNodePayload_, prev, value, total, matched});
}

// Gives one result per predecessor, in the order of prevs. The paths end at the predecessors, so
// this node's own word is not included.
std::vector<CandidateData> LatticeNode::getCandidateData() const {
  std::vector<CandidateData> result;
  result.reserve(prevs.size());
  for (const auto& p : prevs) result.push_back(p->getCandidateData());
  return result;
}

namespace {
bool isIdentityText(const ComposingText& text) {
  const auto& input = text.input();
  if (input.size() != characterCount(text.convertTarget())) return false;
  return std::all_of(input.begin(), input.end(), [](const ComposingText::InputElement& e) {
    return e.piece.isCharacter() && e.inputStyle == InputStyle::direct();
  });
}
}  // namespace

LatticeDualIndexMap::LatticeDualIndexMap(const ComposingText& composingText) {
  // Returning here keeps the default state: the identity flag set and both maps empty. The map
  // accessors therefore return empty maps for such a text.
  if (isIdentityText(composingText)) return;
  *this = LatticeDualIndexMap(composingText.inputIndexToSurfaceIndexMap(), false);
}

LatticeDualIndexMap::LatticeDualIndexMap(std::map<int, int> inputToSurface, bool identity) : isIdentity_(identity) {
  if (identity) return;
  inputToSurface_ = std::move(inputToSurface);
  // The map is walked in ascending input order, so when several inputs share a surface position
  // the lowest one wins: {0→0, 1→0} sends surface 0 back to input 0.
  for (const auto& [i, s] : inputToSurface_) surfaceToInput_.emplace(s, i);  // the first pair met stays
}

std::optional<int> LatticeDualIndexMap::surfaceIndex(int inputIndex) const {
  // An identity map knows no text length, so any index comes back unchanged, even one past the
  // end.
  if (isIdentity_) return inputIndex;
  const auto it = inputToSurface_.find(inputIndex);
  if (it == inputToSurface_.end()) return std::nullopt;
  return it->second;
}

std::optional<int> LatticeDualIndexMap::inputIndex(int surfaceIndex) const {
  if (isIdentity_) return surfaceIndex;
  const auto it = surfaceToInput_.find(surfaceIndex);
  if (it == surfaceToInput_.end()) return std::nullopt;
  return it->second;
}

// Merges both index spaces into one sequence in which no surface position appears twice. With
// {0→0, 1→2}, two inputs and three surface positions, the result is both(0, 0), surface(1),
// both(1, 2).
std::vector<LatticeDualIndexMap::DualIndex> LatticeDualIndexMap::indices(int inputCount, int surfaceCount) const {
  std::vector<DualIndex> result;
  if (isIdentity_) {
    const int n = std::min(inputCount, surfaceCount);
    result.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) result.push_back(DualIndex::both(i, i));
    return result;
  }
  // The next surface position not yet listed; it never moves backwards.
  int s = 0;
  for (int j = 0; j < inputCount; ++j) {
    const auto it = inputToSurface_.find(j);
    if (it == inputToSurface_.end()) {
      result.push_back(DualIndex::input(j));
      continue;
    }
    const int t = it->second;
    // Surface positions before the paired one are listed first, so the search meets them in
    // ascending order.
    for (; s < t && s < surfaceCount; ++s) result.push_back(DualIndex::surface(s));
    if (s <= t && t < surfaceCount) {
      result.push_back(DualIndex::both(j, t));
    } else {
      // The paired surface position was already listed or lies beyond surfaceCount, so the input
      // position stands alone.
      result.push_back(DualIndex::input(j));
    }
    s = std::max(s, t + 1);
  }
  for (; s < surfaceCount; ++s) result.push_back(DualIndex::surface(s));
  return result;
}

// Negative counts give no slots. Each list's first node must start inside the slots of its own
// space, because the index is not checked.
Lattice::Lattice(int inputCount, int surfaceCount, std::vector<std::vector<LatticeNodePtr>> rawNodes)
    : inputIndexedNodes(static_cast<size_t>(std::max(inputCount, 0))),
      surfaceIndexedNodes(static_cast<size_t>(std::max(surfaceCount, 0))) {
  for (auto& list : rawNodes) {
    if (list.empty()) continue;
    const LatticeRange& r = list.front()->range;
    auto& slot = r.isInput() ? inputIndexedNodes[static_cast<size_t>(r.from)]
                             : surfaceIndexedNodes[static_cast<size_t>(r.from)];
    if (slot.empty()) {
      slot = std::move(list);
    } else {
      slot.insert(slot.end(), std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
    }
  }
}

// The slot vectors are copied but the nodes in them are shared, so changes to a node are seen by
// the lattice while changes to the returned lists are not. Indices must lie within the slots.
std::pair<bool, LatticeNodeArray> Lattice::nodeArray(const LatticeDualIndexMap::DualIndex& index) const {
  using Kind = LatticeDualIndexMap::DualIndex::Kind;
  switch (index.kind) {
    case Kind::inputIndex:
      return {false, {inputIndexedNodes[static_cast<size_t>(index.inputIndex)], {}}};
    case Kind::surfaceIndex:
      return {false, {{}, surfaceIndexedNodes[static_cast<size_t>(index.surfaceIndex)]}};
    case Kind::bothIndex:
      return {index.inputIndex == 0 && index.surfaceIndex == 0,
              {inputIndexedNodes[static_cast<size_t>(index.inputIndex)],
               surfaceIndexedNodes[static_cast<size_t>(index.surfaceIndex)]}};
  }
  return {false, {}};
}

void Lattice::resetForReuse() {
  auto reset = [](std::vector<std::vector<LatticeNodePtr>>& slots) {
    for (auto& slot : slots) {
      for (auto& node : slot) {
        node->prevs.clear();
        // Values stay empty even for nodes that start at 0, so they must be filled again before
        // being read alongside prevs.
        node->values.clear();
        node->searched = false;
        if (node->range.from == 0) node->prevs.push_back(RegisteredNode::makeBOSNode());
      }
    }
  };
  reset(inputIndexedNodes);
  reset(surfaceIndexedNodes);
}

// With two surface slots and three input slots, element 3 is input slot 1.
std::vector<LatticeNodeArray> Lattice::elements() const {
  std::vector<LatticeNodeArray> result;
  result.reserve(surfaceIndexedNodes.size() + inputIndexedNodes.size());
  for (const auto& slot : surfaceIndexedNodes) result.push_back({{}, slot});
  for (const auto& slot : inputIndexedNodes) result.push_back({slot, {}});
  return result;
}

}  // namespace kanakanji
