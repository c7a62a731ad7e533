#include "KanaKanjiEngine/Neural/TulmaiConversionLoop.h"

#include <utility>
#include <vector>

#include "KanaKanjiEngine/CandidateSources/InputPrediction.h"
#include "KanaKanjiEngine/Neural/TulmaiLatticeReuse.h"
#include "KanaKanjiEngine/Neural/TulmaiNextAction.h"

namespace kanakanji {

namespace {

using JudgedPath = std::pair<RegisteredNodePtr, Candidate>;

bool constrains(const PrefixConstraint& c) { return !c.constraint.empty() || c.hasEOS; }

// Romaji still being typed would be judged as letters; such input is answered without the model.
bool endsInPendingRomaji(const ComposingText& text) {
  const InputStyle style = text.input().empty() ? InputStyle::direct() : text.input().back().inputStyle;
  return splitPendingRomaji(text.convertTarget(), style).suffixCount > 0;
}

size_t bestIndex(const std::vector<Candidate>& candidates) {
  size_t best = 0;
  for (size_t i = 1; i < candidates.size(); ++i) {
    if (candidates[i].value > candidates[best].value) best = i;
  }
  return best;
}

}  // namespace

TulmaiConversionResult convertWithModelConstraint(const Kana2Kanji& converter, const ComposingText& composingText,
                                                  TulmaiCandidateEvaluator& evaluator,
                                                  const std::optional<TulmaiCache>& sessionCache,
                                                  const TulmaiConversionRequest& request, DicdataStoreState& state) {
  const bool cursorAtEnd = composingText.convertTargetBeforeCursor().size() == composingText.convertTarget().size();
  const ComposingText inputData = cursorAtEnd ? composingText : composingText.prefixToCursorPosition();
  const std::optional<int> alignment =
      cursorAtEnd ? std::nullopt : std::optional<int>(composingText.convertTargetCursorPosition());
  const bool pending =
      !request.requestRichCandidates && !request.hasPersonalization && endsInPendingRomaji(composingText);

  PrefixConstraint constraint;
  std::optional<Candidate> prefixCandidate;
  if (sessionCache) {
    constraint = sessionCache->startingConstraint(inputData.convertTarget());
    prefixCandidate = sessionCache->validPrefixCandidate(inputData.convertTarget());
  }

  int budget = request.inferenceLimit;
  std::optional<Lattice> working;
  std::vector<JudgedPath> judged;  // newest first
  const LatticeNodePtr eos = Kana2Kanji::makeEOSNode();

  auto finish = [&](PrefixConstraint kept, std::optional<Candidate> satisfying, std::optional<Candidate> evaluated) {
    for (const auto& [node, candidate] : judged) {
      eos->prevs.push_back(node);
      eos->values.push_back(node->totalValue);
    }
    TulmaiConversionResult out{eos, working ? *working : Lattice{}, {}};
    out.cache.prefixConstraint = std::move(kept);
    out.cache.satisfyingCandidate = std::move(satisfying);
    out.cache.evaluatedSatisfyingCandidate = std::move(evaluated);
    out.cache.prefixCandidate = prefixCandidate;
    out.cache.inputData = inputData;
    if (working) {
      out.cache.cachedLattice = *working;
      out.cache.cachedLatticeInputData = inputData;
    }
    return out;
  };

  while (true) {
    // Every conversion after the first searches the same words again under the new constraint.
    std::optional<Lattice> toSearch;
    if (working) {
      working->resetForReuse();
      toSearch = *working;
    } else if (sessionCache) {
      toSearch = reusableCachedLattice(inputData, *sessionCache, converter.dicdataStore, state);
    }
    Kana2Kanji::LatticeResult converted =
        constrains(constraint)
            ? converter.buildLatticeWithPrefixConstraint(inputData, request.requestRichCandidates ? 3 : 1, constraint,
                                                         state, std::move(toSearch))
            : converter.buildLattice(inputData, 2, false, state, std::move(toSearch));
    if (!working) working = converted.lattice;

    std::vector<Candidate> candidates;
    for (const auto& data : converted.result->getCandidateData()) candidates.push_back(converter.makeCandidate(data));
    if (candidates.empty()) return finish(PrefixConstraint{}, std::nullopt, std::nullopt);

    int g = static_cast<int>(bestIndex(candidates));
    while (true) {
      judged.insert(judged.begin(), {converted.result->prevs[static_cast<size_t>(g)], candidates[static_cast<size_t>(g)]});
      const Candidate& current = candidates[static_cast<size_t>(g)];
      if (budget == 0) return finish(constraint, current, std::nullopt);
      if (pending) {
        std::optional<Candidate> evaluated;
        if (constrains(constraint) && sessionCache) evaluated = sessionCache->evaluatedSatisfyingCandidate;
        return finish(constraint, evaluated, evaluated);
      }
      --budget;
      const CandidateEvaluationResult verdict =
          evaluator.evaluate(composingText.convertTarget(), alignment, current, constraint);
      const TulmaiNextAction action = decideNextAction(verdict, g, candidates, constraint);
      if (action.kind == TulmaiNextAction::Kind::retry) {
        g = action.candidateIndex;
        continue;
      }
      if (action.kind == TulmaiNextAction::Kind::returnResult) return finish(action.constraint, current, current);
      break;  // convert again under the tightened constraint
    }
  }
}

}  // namespace kanakanji
