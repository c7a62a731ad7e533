#include "KanaKanjiEngine/Converter/Kana2Kanji.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <unordered_map>
#include <string>

#include "ConverterUtils/CharacterUtils.h"
#include "ConverterUtils/TextEncoding.h"

namespace kanakanji {

namespace {

float ownCost(const DicdataElement& data) {
  const float v = data.value();
  return v < 0 ? v : 0.0f;
}

// The connection costs out of one right id; -25 for every left id when it has no row.
struct CostRow {
  const std::vector<float>* row;
  float at(int lcid) const {
    if (row->empty() || lcid < 0 || lcid >= static_cast<int>(row->size())) return DicdataStore::defaultCCValue;
    return (*row)[static_cast<size_t>(lcid)];
  }
};

CostRow costRow(DicdataStore& store, int rcid) {
  static const std::vector<float> none;
  if (rcid < 0 || rcid >= DicdataStore::cidCount) return {&none};
  store.loadCCRow(rcid);
  return {&store.ccLines()[static_cast<size_t>(rcid)]};
}

// Where a word ends in both index spaces, where the map knows the other one.
std::pair<std::optional<int>, std::optional<int>> wordEnd(const LatticeDualIndexMap& map, const LatticeRange& range) {
  const int e = range.to;
  if (map.isIdentity()) return {e, e};
  if (range.isInput()) return {e, map.surfaceIndex(e)};
  return {map.inputIndex(e), e};
}

// The value of each path through the word: its predecessor's plus its own cost, and at the very
// start the connection from the sentence start too.
void setPathValues(LatticeNode& w, bool isHead, DicdataStore& store) {
  const float own = ownCost(w.data);
  w.values.resize(w.prevs.size());
  for (size_t i = 0; i < w.prevs.size(); ++i) {
    const RegisteredNode& prev = *w.prevs[i];
    float v = prev.totalValue + own;
    if (isHead) v = v + costRow(store, prev.payload->data.rcid).at(w.data.lcid);
    w.values[i] = v;
  }
}

// `live`: the successors that the removal rule keeps (null: test each one here).
void registerInto(LatticeNode& node, const std::vector<LatticeNodePtr>& successors, const std::vector<char>* live,
                  size_t n, const CostRow& costs, DicdataStore& store) {
  // Values in descending order (the usual case: they follow the sorted predecessors) let the loop
  // stop at the first value that no longer fits.
  const bool descending = std::is_sorted(node.values.begin(), node.values.end(), std::greater<>());
  for (size_t j = 0; j < successors.size(); ++j) {
    LatticeNode& x = *successors[j];
    if (live ? !(*live)[j] : store.shouldBeRemoved(x.data)) continue;
    const float c = costs.at(x.data.lcid);
    for (size_t i = 0; i < node.values.size(); ++i) {
      const float v = node.values[i] + c;
      // Behind every kept path with an equal or higher value: among equals the earlier stays ahead.
      size_t k = x.prevs.size();
      while (k > 0 && x.prevs[k - 1]->totalValue < v) --k;
      if (k >= n) {
        if (descending) break;
        continue;
      }
      auto link = node.getRegisteredNode(i, v);
      if (x.prevs.size() >= n) {
        x.prevs.pop_back();
      } else if (x.prevs.capacity() == 0) {
        x.prevs.reserve(std::min<size_t>(n, 16));
      }
      x.prevs.insert(x.prevs.begin() + static_cast<std::ptrdiff_t>(k), std::move(link));
    }
  }
}

void registerAll(LatticeNode& node, const std::vector<LatticeNodePtr>* inputNodes, const std::vector<char>* inputLive,
                 const std::vector<LatticeNodePtr>* surfaceNodes, const std::vector<char>* surfaceLive, int N_best,
                 DicdataStore& store) {
  if (N_best <= 0) return;
  const CostRow costs = costRow(store, node.data.rcid);
  const size_t n = static_cast<size_t>(N_best);
  if (inputNodes) registerInto(node, *inputNodes, inputLive, n, costs, store);
  if (surfaceNodes) registerInto(node, *surfaceNodes, surfaceLive, n, costs, store);
}

// A processed word waiting to register into the words of its end slot.
struct PendingWord {
  LatticeNode* node;
  CostRow costs;
  bool descending;
  // Copied out of the node and its cost row so that skipping a word touches no other memory.
  float head;               // its best value (the first one), or -infinity without values
  const float* row;         // its cost row, null when it has none
  int rowSize;
  float cost(int lcid) const {
    return row && lcid >= 0 && lcid < rowSize ? row[lcid] : DicdataStore::defaultCCValue;
  }
};

// Registers one pending word into a list of at most n links, as registerToNextNodes does.
void insertLinks(std::vector<RegisteredNodePtr>& prevs, const PendingWord& p, float c, size_t n) {
  LatticeNode& w = *p.node;
  for (size_t i = 0; i < w.values.size(); ++i) {
    const float v = w.values[i] + c;
    size_t k = prevs.size();
    while (k > 0 && prevs[k - 1]->totalValue < v) --k;
    if (k >= n) {
      if (p.descending) break;
      continue;
    }
    auto link = w.getRegisteredNode(i, v);
    if (prevs.size() >= n) prevs.pop_back();
    prevs.insert(prevs.begin() + static_cast<std::ptrdiff_t>(k), std::move(link));
  }
}

// Gives the words of one slot the links that the pending words, registered one after the other in
// their order, would have given them. The result depends only on a word's left id (and on the
// links it already holds), so words of one left id without links of their own share one list and
// the pending words are walked once per left id instead of once per word.
void registerPending(const std::vector<LatticeNodePtr>& slot, const std::vector<char>& live,
                     const std::vector<PendingWord>& pending, size_t n) {
  if (pending.empty() || n == 0) return;
  struct Choice {
    float value;
    LatticeNode* node;
    size_t index;
  };
  // Few distinct left ids meet in one slot: a short list beats a hash map here.
  thread_local std::vector<std::pair<int, std::vector<RegisteredNodePtr>>> byLcid;
  thread_local std::vector<Choice> best;
  thread_local std::vector<float> costs;
  thread_local std::vector<float> heads;
  byLcid.clear();
  for (size_t j = 0; j < slot.size(); ++j) {
    if (!live[j]) continue;
    LatticeNode& x = *slot[j];
    const int lcid = x.data.lcid;
    if (!x.prevs.empty()) {
      for (const auto& p : pending) insertLinks(x.prevs, p, p.costs.at(lcid), n);
      continue;
    }
    const auto known = std::find_if(byLcid.begin(), byLcid.end(), [&](const auto& e) { return e.first == lcid; });
    if (known != byLcid.end()) {
      x.prevs = known->second;
      continue;
    }
    // Choose the n best first and make links only for them. Every word's first value is a real
    // candidate, so the n-th largest of them bounds the result from below: a value under it can
    // never be among the n best, and leaving such values out does not change the order of the rest.
    costs.clear();
    heads.clear();
    for (const auto& p : pending) {
      const float c = p.cost(lcid);
      costs.push_back(c);
      heads.push_back(p.head + c);
    }
    float floor = -std::numeric_limits<float>::infinity();
    if (heads.size() >= n) {
      std::nth_element(heads.begin(), heads.begin() + static_cast<std::ptrdiff_t>(n - 1), heads.end(), std::greater<>());
      floor = heads[n - 1];
    }
    best.clear();
    for (size_t q = 0; q < pending.size(); ++q) {
      const auto& p = pending[q];
      const float c = costs[q];
      if (p.descending && p.head + c < floor) continue;
      const LatticeNode& w = *p.node;
      for (size_t i = 0; i < w.values.size(); ++i) {
        const float v = w.values[i] + c;
        if (v < floor) {
          if (p.descending) break;
          continue;
        }
        size_t k = best.size();
        while (k > 0 && best[k - 1].value < v) --k;
        if (k >= n) {
          if (p.descending) break;
          continue;
        }
        if (best.size() >= n) best.pop_back();
        best.insert(best.begin() + static_cast<std::ptrdiff_t>(k), Choice{v, p.node, i});
      }
    }
    x.prevs.reserve(best.size());
    for (const auto& b : best) x.prevs.push_back(b.node->getRegisteredNode(b.index, b.value));
    byLcid.emplace_back(lcid, x.prevs);
  }
  byLcid.clear();
}

}  // namespace

void registerToNextNodes(LatticeNode& node, const LatticeNodeArray& nextNodes, int N_best, DicdataStore& store) {
  registerAll(node, &nextNodes.inputIndexedNodes, nullptr, &nextNodes.surfaceIndexedNodes, nullptr, N_best, store);
}

void LatticeNode::registerToNextNodes(const LatticeNodeArray& nextNodes, int N_best, DicdataStore& dicdataStore) {
  kanakanji::registerToNextNodes(*this, nextNodes, N_best, dicdataStore);
}

LatticeNodePtr Kana2Kanji::makeEOSNode() {
  return std::make_shared<LatticeNode>(DicdataElement(u"", u"", 1316, 1316, 500, 0, 0, DicdataElementMetadata::empty),
                                       LatticeRange::input(0, 0));
}

Lattice Kana2Kanji::lookupLattice(const ComposingText& composingText, bool needTypoCorrection,
                                  DicdataStoreState& state) const {
  using Kind = LatticeDualIndexMap::DualIndex::Kind;
  const int inputCount = static_cast<int>(composingText.input().size());
  const std::vector<Character> chars = characters(toKatakana(composingText.convertTarget()));
  const int surfaceCount = static_cast<int>(chars.size());
  const auto positions = LatticeDualIndexMap(composingText).indices(inputCount, surfaceCount);
  std::vector<std::vector<LatticeNodePtr>> raw;
  raw.reserve(positions.size());
  for (const auto& p : positions) {
    std::optional<DicdataStore::LookupRange> input;
    std::optional<DicdataStore::LookupRange> surface;
    if (p.kind != Kind::surfaceIndex) input = DicdataStore::LookupRange{p.inputIndex, std::nullopt};
    if (p.kind != Kind::inputIndex) surface = DicdataStore::LookupRange{p.surfaceIndex, std::nullopt};
    raw.push_back(dicdataStore.lookupDicdata(composingText, input, surface, needTypoCorrection, state, &chars));
  }
  return Lattice(inputCount, surfaceCount, std::move(raw));
}

Kana2Kanji::LatticeResult Kana2Kanji::buildLattice(const ComposingText& composingText, int N_best,
                                                   bool needTypoCorrection, DicdataStoreState& state,
                                                   std::optional<Lattice> preparedLattice) const {
  LatticeNodePtr eos = makeEOSNode();
  const int inputCount = static_cast<int>(composingText.input().size());
  const std::vector<Character> chars = characters(toKatakana(composingText.convertTarget()));
  const int surfaceCount = static_cast<int>(chars.size());
  const LatticeDualIndexMap map(composingText);
  const auto positions = map.indices(inputCount, surfaceCount);

  using Kind = LatticeDualIndexMap::DualIndex::Kind;
  Lattice lattice = preparedLattice ? std::move(*preparedLattice) : lookupLattice(composingText, needTypoCorrection, state);

  // The removal rule per node, decided once: every node is tested as often as it has predecessors.
  auto liveFlags = [&](const std::vector<std::vector<LatticeNodePtr>>& slots) {
    std::vector<std::vector<char>> flags(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
      flags[i].reserve(slots[i].size());
      for (const auto& node : slots[i]) flags[i].push_back(dicdataStore.shouldBeRemoved(node->data) ? 0 : 1);
    }
    return flags;
  };
  const auto inputLive = liveFlags(lattice.inputIndexedNodes);
  const auto surfaceLive = liveFlags(lattice.surfaceIndexedNodes);
  // The words that still take links: live and not yet searched. A slot without any needs no
  // pending words at all.
  auto targetFlags = [](const std::vector<std::vector<LatticeNodePtr>>& slots, const std::vector<std::vector<char>>& live,
                        std::vector<char>& anyTarget) {
    std::vector<std::vector<char>> flags(slots.size());
    anyTarget.assign(slots.size(), 0);
    for (size_t i = 0; i < slots.size(); ++i) {
      flags[i].reserve(slots[i].size());
      for (size_t j = 0; j < slots[i].size(); ++j) {
        const char t = live[i][j] && !slots[i][j]->searched ? 1 : 0;
        flags[i].push_back(t);
        anyTarget[i] = static_cast<char>(anyTarget[i] | t);
      }
    }
    return flags;
  };
  std::vector<char> inputHasTarget;
  std::vector<char> surfaceHasTarget;
  const auto inputTarget = targetFlags(lattice.inputIndexedNodes, inputLive, inputHasTarget);
  const auto surfaceTarget = targetFlags(lattice.surfaceIndexedNodes, surfaceLive, surfaceHasTarget);
  // Words register into their end slot when that slot is reached: every word ending there has been
  // processed by then, and the slot's words take the same links, in the same order, as if each word
  // had registered itself when it was processed.
  std::vector<std::vector<PendingWord>> inputPending(lattice.inputIndexedNodes.size());
  std::vector<std::vector<PendingWord>> surfacePending(lattice.surfaceIndexedNodes.size());
  const size_t n = N_best > 0 ? static_cast<size_t>(N_best) : 0;
  // A slot whose words have taken their links already (its position is being or has been visited);
  // a word that ends there only now registers itself at once, as it would have without the deferral.
  std::vector<char> inputDone(lattice.inputIndexedNodes.size(), 0);
  std::vector<char> surfaceDone(lattice.surfaceIndexedNodes.size(), 0);
  auto pend = [&](LatticeNode& w, std::optional<int> inputSlot, std::optional<int> surfaceSlot) {
    if (n == 0) return;
    if (inputSlot && !inputHasTarget[static_cast<size_t>(*inputSlot)]) inputSlot.reset();
    if (surfaceSlot && !surfaceHasTarget[static_cast<size_t>(*surfaceSlot)]) surfaceSlot.reset();
    if (!inputSlot && !surfaceSlot) return;
    const CostRow costs = costRow(dicdataStore, w.data.rcid);
    const PendingWord p{&w, costs, std::is_sorted(w.values.begin(), w.values.end(), std::greater<>()),
                        w.values.empty() ? -std::numeric_limits<float>::infinity() : w.values.front(),
                        costs.row->empty() ? nullptr : costs.row->data(), static_cast<int>(costs.row->size())};
    if (inputSlot) {
      const auto i = static_cast<size_t>(*inputSlot);
      if (inputDone[i]) {
        registerInto(w, lattice.inputIndexedNodes[i], &inputTarget[i], n, p.costs, dicdataStore);
      } else {
        inputPending[i].push_back(p);
      }
    }
    if (surfaceSlot) {
      const auto s = static_cast<size_t>(*surfaceSlot);
      if (surfaceDone[s]) {
        registerInto(w, lattice.surfaceIndexedNodes[s], &surfaceTarget[s], n, p.costs, dicdataStore);
      } else {
        surfacePending[s].push_back(p);
      }
    }
  };

  for (const auto& p : positions) {
    const bool isHead = p.kind == Kind::bothIndex && p.inputIndex == 0 && p.surfaceIndex == 0;
    auto visit = [&](const LatticeNodePtr& nodePtr, bool live) {
      LatticeNode& w = *nodePtr;
      if (w.prevs.empty()) return;
      if (!live) return;
      if (!w.searched) setPathValues(w, isHead, dicdataStore);
      const auto [inputEnd, surfaceEnd] = wordEnd(map, w.range);
      if (!surfaceEnd) {
        if (*inputEnd < inputCount) pend(w, *inputEnd, std::nullopt);
        return;
      }
      if (*surfaceEnd == surfaceCount) {
        for (size_t i = 0; i < w.prevs.size(); ++i) eos->prevs.push_back(w.getRegisteredNode(i, w.values[i]));
        return;
      }
      const bool hasInput = inputEnd && *inputEnd < inputCount;
      const bool hasSurface = *surfaceEnd < surfaceCount;
      pend(w, hasInput ? inputEnd : std::nullopt, hasSurface ? surfaceEnd : std::nullopt);
    };
    if (p.kind != Kind::surfaceIndex) {
      const auto i = static_cast<size_t>(p.inputIndex);
      registerPending(lattice.inputIndexedNodes[i], inputTarget[i], inputPending[i], n);
      inputDone[i] = 1;
      inputPending[i].clear();
      inputPending[i].shrink_to_fit();
    }
    if (p.kind != Kind::inputIndex) {
      const auto s = static_cast<size_t>(p.surfaceIndex);
      registerPending(lattice.surfaceIndexedNodes[s], surfaceTarget[s], surfacePending[s], n);
      surfaceDone[s] = 1;
      surfacePending[s].clear();
      surfacePending[s].shrink_to_fit();
    }
    // The input-indexed nodes of the position first, then the surface-indexed ones.
    if (p.kind != Kind::surfaceIndex) {
      const auto& slot = lattice.inputIndexedNodes[static_cast<size_t>(p.inputIndex)];
      for (size_t j = 0; j < slot.size(); ++j) visit(slot[j], inputLive[static_cast<size_t>(p.inputIndex)][j] != 0);
    }
    if (p.kind != Kind::inputIndex) {
      const auto& slot = lattice.surfaceIndexedNodes[static_cast<size_t>(p.surfaceIndex)];
      for (size_t j = 0; j < slot.size(); ++j) visit(slot[j], surfaceLive[static_cast<size_t>(p.surfaceIndex)][j] != 0);
    }
  }
  return {std::move(eos), std::move(lattice)};
}

Candidate Kana2Kanji::makeCandidate(const CandidateData& data) const {
  float mm = 0;
  int previousMid = 500;
  for (const auto& c : data.clauses) {
    mm += dicdataStore.getMMValue(previousMid, c.clause.mid);
    previousMid = c.clause.mid;
  }
  std::u16string text;
  for (const auto& c : data.clauses) text += c.clause.text;
  const float value = mm + data.clauses.back().value;

  std::optional<ComposingCount> count = ComposingCount::inputCount(0);
  bool composite = false;
  for (const auto& c : data.clauses) {
    for (const auto& r : c.clause.ranges) {
      const int len = r.count();
      const auto piece = r.isInput() ? ComposingCount::inputCount(len) : ComposingCount::surfaceCount(len);
      if (!composite && r.isInput() && count->kind() == ComposingCount::Kind::inputCount) {
        count = ComposingCount::inputCount(count->value() + len);
      } else if (!composite && !r.isInput() && count->kind() == ComposingCount::Kind::surfaceCount) {
        count = ComposingCount::surfaceCount(count->value() + len);
      } else {
        count = ComposingCount::composite(*count, piece);
        composite = true;
      }
    }
  }
  return Candidate(std::move(text), value, *count, data.clauses.back().clause.mid, data.data, {}, true, true);
}

float Kana2Kanji::candidateValue(const RegisteredNode& link) const {
  thread_local std::vector<const RegisteredNode*> chain;
  chain.clear();
  for (const RegisteredNode* l = &link; l; l = l->prev.get()) chain.push_back(l);
  std::reverse(chain.begin(), chain.end());
  // The same clause cut as RegisteredNode::getCandidateData, keeping only the mids and the value.
  float mm = 0;
  int previousMid = 500;
  int mid = chain.front()->payload->data.mid;
  bool textEmpty = true;
  float lastValue = 0;
  for (size_t k = 1; k < chain.size(); ++k) {
    const RegisteredNode& d = *chain[k];
    const DicdataElement& data = d.payload->data;
    if (data.word.empty()) continue;
    if (!textEmpty && DicdataStore::isClause(chain[k - 1]->payload->data.rcid, data.lcid)) {
      mm += dicdataStore.getMMValue(previousMid, mid);
      previousMid = mid;
      mid = DicdataStore::includeMMValueCalculation(data) ? data.mid : 500;
    } else if ((mid == 500 && data.mid != 500) || DicdataStore::includeMMValueCalculation(data)) {
      mid = data.mid;
    }
    textEmpty = false;
    lastValue = d.totalValue;
  }
  mm += dicdataStore.getMMValue(previousMid, mid);
  return mm + lastValue;
}

std::optional<Candidate> Kana2Kanji::bestCandidate(const LatticeNode& eos) const {
  const RegisteredNode* best = nullptr;
  float bestValue = 0;
  for (const auto& p : eos.prevs) {
    const float v = candidateValue(*p);
    if (!best || v > bestValue) {
      best = p.get();
      bestValue = v;
    }
  }
  if (!best) return std::nullopt;
  return makeCandidate(best->getCandidateData());
}

}  // namespace kanakanji

namespace kanakanji {

namespace {

struct ConstraintCounters {
  int total = 0;    // UTF-8 bytes of the path's text
  int matched = 0;  // leading bytes of it that agree with the constraint
};

// The bytes of the word from `from` on that agree with the constraint: where the agreement ends, and
// whether it ended on a differing byte (not by reaching the constraint's end).
std::pair<int, bool> matchConstraint(int from, std::string_view word, const std::vector<uint8_t>& c) {
  int p = from;
  for (const char ch : word) {
    if (p >= static_cast<int>(c.size())) return {p, false};
    if (static_cast<uint8_t>(ch) != c[static_cast<size_t>(p)]) return {p, true};
    ++p;
  }
  return {p, false};
}

ConstraintCounters advanceConstraintCounters(const RegisteredNode& prev, std::string_view word,
                                             const std::vector<uint8_t>& c) {
  const int t = prev.candidateUTF8Count;
  const int m = prev.constraintMatchedUTF8Count;
  ConstraintCounters out{t + static_cast<int>(word.size()), m};
  // Only a path that agrees over its whole length (or all of the constraint) can go on agreeing.
  if (m == std::min(static_cast<int>(c.size()), t)) out.matched = matchConstraint(m, word, c).first;
  return out;
}

bool isOwnWord(const DicdataElement& data) {
  return data.metadata.contains(DicdataElementMetadata::isLearned) ||
         data.metadata.contains(DicdataElementMetadata::isFromUserDictionary);
}

// Learned and user words (or every word, once the model asked for it) only have to keep the part
// the user already accepted; all others must agree with the constraint byte for byte.
bool usesRelaxedRule(const PrefixConstraint& constraint, const DicdataElement& data) {
  return constraint.ignoreMemoryAndUserDictionary || isOwnWord(data);
}

int fixedPrefixBytes(const PrefixConstraint& constraint) {
  return constraint.fixedPrefix ? constraint.fixedPrefix->byteCount : 0;
}

bool admitsEnd(const PrefixConstraint& constraint, const DicdataElement& data, ConstraintCounters k) {
  const int size = static_cast<int>(constraint.constraint.size());
  if (usesRelaxedRule(constraint, data)) return k.matched >= std::min(fixedPrefixBytes(constraint), k.total);
  return k.matched == size && (!constraint.hasEOS || k.total == size);
}

bool admitsSuccessor(const PrefixConstraint& constraint, const DicdataElement& next, std::string_view word,
                     ConstraintCounters k) {
  const std::vector<uint8_t>& c = constraint.constraint;
  const int size = static_cast<int>(c.size());
  const int total = k.total + static_cast<int>(word.size());
  if (usesRelaxedRule(constraint, next)) {
    return matchConstraint(k.matched, word, c).first >= std::min(fixedPrefixBytes(constraint), total);
  }
  if (k.matched != std::min(size, k.total)) return false;
  const auto [matched, mismatch] = matchConstraint(k.matched, word, c);
  if (mismatch) return false;
  if (constraint.hasEOS) return matched == total && total <= size;
  return matched == size || (total <= size && matched == total);
}

}  // namespace

Kana2Kanji::LatticeResult Kana2Kanji::buildLatticeWithPrefixConstraint(const ComposingText& composingText,
                                                                       int N_best,
                                                                       const PrefixConstraint& constraint,
                                                                       DicdataStoreState& state,
                                                                       std::optional<Lattice> reused) const {
  using Kind = LatticeDualIndexMap::DualIndex::Kind;
  LatticeNodePtr eos = makeEOSNode();
  const int inputCount = static_cast<int>(composingText.input().size());
  const int surfaceCount = static_cast<int>(characters(toKatakana(composingText.convertTarget())).size());
  const LatticeDualIndexMap map(composingText);
  const auto positions = map.indices(inputCount, surfaceCount);
  Lattice lattice = reused ? std::move(*reused) : lookupLattice(composingText, false, state);
  const size_t n = static_cast<size_t>(std::max(N_best, 1));

  std::unordered_map<const LatticeNode*, std::string> words;
  auto utf8Of = [&](const LatticeNode& node) -> const std::string& {
    auto [it, added] = words.try_emplace(&node);
    if (added) it->second = toUtf8(node.data.word);
    return it->second;
  };

  auto visit = [&](LatticeNode& w, bool isHead) {
    if (w.prevs.empty() || dicdataStore.shouldBeRemoved(w.data)) return;
    const std::string& word = utf8Of(w);
    setPathValues(w, isHead, dicdataStore);
    std::vector<ConstraintCounters> counters(w.prevs.size());
    for (size_t i = 0; i < w.prevs.size(); ++i) {
      counters[i] = advanceConstraintCounters(*w.prevs[i], word, constraint.constraint);
    }
    const auto [inputEnd, surfaceEnd] = wordEnd(map, w.range);
    if (surfaceEnd && *surfaceEnd == surfaceCount) {
      for (size_t i = 0; i < w.prevs.size(); ++i) {
        if (!admitsEnd(constraint, w.data, counters[i])) continue;
        if (n == 1 && !eos->prevs.empty() && !(w.values[i] > eos->prevs.front()->totalValue)) continue;
        auto link = w.getRegisteredNode(i, w.values[i], counters[i].matched, counters[i].total);
        if (n == 1) eos->prevs.clear();
        eos->prevs.push_back(std::move(link));
      }
      return;
    }
    const CostRow costs = costRow(dicdataStore, w.data.rcid);
    auto registerInto = [&](const std::vector<LatticeNodePtr>& successors) {
      for (const auto& next : successors) {
        LatticeNode& x = *next;
        if (dicdataStore.shouldBeRemoved(x.data)) continue;
        const float c = costs.at(x.data.lcid);
        const std::string& nextWord = utf8Of(x);
        for (size_t i = 0; i < w.values.size(); ++i) {
          const float v = w.values[i] + c;
          size_t k = x.prevs.size();
          while (k > 0 && x.prevs[k - 1]->totalValue < v) --k;
          if (k >= n) continue;
          if (!admitsSuccessor(constraint, x.data, nextWord, counters[i])) continue;
          if (x.prevs.size() >= n) x.prevs.pop_back();
          x.prevs.insert(x.prevs.begin() + static_cast<std::ptrdiff_t>(k),
                         w.getRegisteredNode(i, v, counters[i].matched, counters[i].total));
        }
      }
    };
    if (inputEnd && *inputEnd < inputCount) registerInto(lattice.inputIndexedNodes[static_cast<size_t>(*inputEnd)]);
    if (surfaceEnd && *surfaceEnd < surfaceCount) {
      registerInto(lattice.surfaceIndexedNodes[static_cast<size_t>(*surfaceEnd)]);
    }
  };

  for (const auto& p : positions) {
    const bool isHead = p.kind == Kind::bothIndex && p.inputIndex == 0 && p.surfaceIndex == 0;
    if (p.kind != Kind::surfaceIndex) {
      for (const auto& node : lattice.inputIndexedNodes[static_cast<size_t>(p.inputIndex)]) visit(*node, isHead);
    }
    if (p.kind != Kind::inputIndex) {
      for (const auto& node : lattice.surfaceIndexedNodes[static_cast<size_t>(p.surfaceIndex)]) visit(*node, isHead);
    }
  }
  return {std::move(eos), std::move(lattice)};
}

}  // namespace kanakanji
