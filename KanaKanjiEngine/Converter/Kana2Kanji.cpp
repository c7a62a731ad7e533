#include "KanaKanjiEngine/Converter/Kana2Kanji.h"

#include <algorithm>
#include <string>

#include "ConverterUtils/CharacterUtils.h"

namespace kanakanji {

namespace {

float ownCost(const DicdataElement& data) {
  const float v = data.value();
  return v < 0 ? v : 0.0f;
}

void registerInto(LatticeNode& node, const std::vector<LatticeNodePtr>& successors, size_t n, DicdataStore& store) {
  for (const auto& next : successors) {
    LatticeNode& x = *next;
    if (store.shouldBeRemoved(x.data)) continue;
    const float c = store.getCCValue(node.data.rcid, x.data.lcid);
    for (size_t i = 0; i < node.values.size(); ++i) {
      const float v = node.values[i] + c;
      // Behind every kept path with an equal or higher value: among equals the earlier stays ahead.
      size_t k = x.prevs.size();
      while (k > 0 && x.prevs[k - 1]->totalValue < v) --k;
      if (k >= n) continue;
      auto link = node.getRegisteredNode(i, v);
      if (x.prevs.size() >= n) x.prevs.pop_back();
      x.prevs.insert(x.prevs.begin() + static_cast<std::ptrdiff_t>(k), std::move(link));
    }
  }
}

}  // namespace

void registerToNextNodes(LatticeNode& node, const LatticeNodeArray& nextNodes, int N_best, DicdataStore& store) {
  if (N_best <= 0) return;
  store.loadCCRow(node.data.rcid);
  const size_t n = static_cast<size_t>(N_best);
  registerInto(node, nextNodes.inputIndexedNodes, n, store);
  registerInto(node, nextNodes.surfaceIndexedNodes, n, store);
}

LatticeNodePtr Kana2Kanji::makeEOSNode() {
  return std::make_shared<LatticeNode>(DicdataElement(u"", u"", 1316, 1316, 500, 0, 0, DicdataElementMetadata::empty),
                                       LatticeRange::input(0, 0));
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

  Lattice lattice;
  if (preparedLattice) {
    lattice = std::move(*preparedLattice);
  } else {
    std::vector<std::vector<LatticeNodePtr>> raw;
    raw.reserve(positions.size());
    using Kind = LatticeDualIndexMap::DualIndex::Kind;
    for (const auto& p : positions) {
      std::optional<DicdataStore::LookupRange> input;
      std::optional<DicdataStore::LookupRange> surface;
      if (p.kind != Kind::surfaceIndex) input = DicdataStore::LookupRange{p.inputIndex, std::nullopt};
      if (p.kind != Kind::inputIndex) surface = DicdataStore::LookupRange{p.surfaceIndex, std::nullopt};
      raw.push_back(dicdataStore.lookupDicdata(composingText, input, surface, needTypoCorrection, state, &chars));
    }
    lattice = Lattice(inputCount, surfaceCount, std::move(raw));
  }

  for (const auto& p : positions) {
    const auto [isHead, nodes] = lattice.nodeArray(p);
    auto visit = [&](const LatticeNodePtr& nodePtr) {
      LatticeNode& w = *nodePtr;
      if (w.prevs.empty()) return;
      if (dicdataStore.shouldBeRemoved(w.data)) return;
      const float own = ownCost(w.data);
      w.values.resize(w.prevs.size());
      for (size_t i = 0; i < w.prevs.size(); ++i) {
        const RegisteredNode& prev = *w.prevs[i];
        float v = prev.totalValue + own;
        if (isHead) v = v + dicdataStore.getCCValue(prev.payload->data.rcid, w.data.lcid);
        w.values[i] = v;
      }
      const int e = w.range.to;
      std::optional<int> inputEnd;
      std::optional<int> surfaceEnd;
      if (map.isIdentity()) {
        inputEnd = e;
        surfaceEnd = e;
      } else if (w.range.isInput()) {
        inputEnd = e;
        surfaceEnd = map.surfaceIndex(e);
        if (!surfaceEnd) {
          if (e < inputCount) {
            registerToNextNodes(w, LatticeNodeArray{lattice.inputIndexedNodes[static_cast<size_t>(e)], {}}, N_best,
                                dicdataStore);
          }
          return;
        }
      } else {
        surfaceEnd = e;
        inputEnd = map.inputIndex(e);
      }
      if (*surfaceEnd == surfaceCount) {
        for (size_t i = 0; i < w.prevs.size(); ++i) eos->prevs.push_back(w.getRegisteredNode(i, w.values[i]));
        return;
      }
      LatticeNodeArray next;
      if (inputEnd && *inputEnd < inputCount) next.inputIndexedNodes = lattice.inputIndexedNodes[static_cast<size_t>(*inputEnd)];
      if (*surfaceEnd < surfaceCount) next.surfaceIndexedNodes = lattice.surfaceIndexedNodes[static_cast<size_t>(*surfaceEnd)];
      registerToNextNodes(w, next, N_best, dicdataStore);
    };
    nodes.forEach(visit);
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

}  // namespace kanakanji
