#include "KanaKanjiEngine/Neural/TulmaiConversionLoop.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ConverterUtils/TextEncoding.h"
#include "KanaKanjiEngine/CandidateSources/InputPrediction.h"
#include "KanaKanjiEngine/Neural/TulmaiLatticeReuse.h"
#include "KanaKanjiEngine/Neural/TulmaiNextAction.h"

namespace kanakanji {

namespace {

using LoopJudgedPath = std::pair<RegisteredNodePtr, Candidate>;

bool loopConstrains(const PrefixConstraint& c) { return !c.constraint.empty() || c.hasEOS; }

// Romaji still being typed would be judged as letters; such input is answered without the model.
bool loopEndsInPendingRomaji(const ComposingText& text) {
  const InputStyle style = text.input().empty() ? InputStyle::direct() : text.input().back().inputStyle;
  return splitPendingRomaji(text.convertTarget(), style).suffixCount > 0;
}

std::vector<Candidate> loopCandidatesOf(const Kana2Kanji& converter, const LatticeNode& eos) {
  std::vector<Candidate> out;
  for (const auto& data : eos.getCandidateData()) out.push_back(converter.makeCandidate(data));
  return out;
}

size_t loopBestIndex(const std::vector<Candidate>& candidates) {
  size_t best = 0;
  for (size_t i = 1; i < candidates.size(); ++i) {
    if (candidates[i].value > candidates[best].value) best = i;
  }
  return best;
}

std::optional<LoopJudgedPath> loopBestMatch(const std::vector<LoopJudgedPath>& paths, const std::vector<uint8_t>& bytes,
                                    bool whole) {
  const std::string wanted(bytes.begin(), bytes.end());
  std::optional<LoopJudgedPath> best;
  for (const auto& path : paths) {
    const std::string text = toUtf8(path.second.text);
    const bool matches = whole ? text == wanted : text.starts_with(wanted);
    if (matches && (!best || path.second.value > best->second.value)) best = path;
  }
  return best;
}

// The model's other likely continuations, placed right after the accepted candidate in the model's
// order: a path already found when one fits, a search of its own when the model is confident enough.
void addLoopAlternatives(const Kana2Kanji& converter, const ComposingText& inputData,
                     const std::vector<CandidateEvaluationResult::AlternativeConstraint>& alternatives,
                     const std::vector<LoopJudgedPath>& seen, Lattice& working, std::vector<LoopJudgedPath>& judged,
                     DicdataStoreState& state) {
  for (auto it = alternatives.rbegin(); it != alternatives.rend(); ++it) {
    if (!(it->probabilityRatio > 0.25f)) continue;
    const std::optional<std::vector<uint8_t>> cut = textBeforeAlignmentSeparator(it->prefixConstraint);
    PrefixConstraint constraint;
    constraint.constraint = cut ? *cut : it->prefixConstraint;
    constraint.hasEOS = cut.has_value();
    std::optional<LoopJudgedPath> pick = loopBestMatch(seen, constraint.constraint, constraint.hasEOS);
    if (!pick && it->probabilityRatio > 0.5f) {
      working.resetForReuse();
      const auto searched = converter.buildLatticeWithPrefixConstraint(inputData, 3, constraint, state, working);
      const std::vector<Candidate> candidates = loopCandidatesOf(converter, *searched.result);
      if (!candidates.empty()) {
        const size_t b = loopBestIndex(candidates);
        pick = LoopJudgedPath{searched.result->prevs[b], candidates[b]};
      }
    }
    if (pick) judged.insert(judged.begin() + 1, *pick);
  }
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
      !request.requestRichCandidates && !request.hasPersonalization && loopEndsInPendingRomaji(composingText);

  PrefixConstraint constraint;
  std::optional<Candidate> prefixCandidate;
  if (sessionCache) {
    constraint = sessionCache->startingConstraint(inputData.convertTarget());
    prefixCandidate = sessionCache->validPrefixCandidate(inputData.convertTarget());
  }

  int budget = request.inferenceLimit;
  std::optional<Lattice> working;
  std::vector<LoopJudgedPath> judged;  // newest first
  std::vector<LoopJudgedPath> seen;    // every path of every conversion, in order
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
        loopConstrains(constraint)
            ? converter.buildLatticeWithPrefixConstraint(inputData, request.requestRichCandidates ? 3 : 1, constraint,
                                                         state, std::move(toSearch))
            : converter.buildLattice(inputData, 2, false, state, std::move(toSearch));
    if (!working) working = converted.lattice;

    const std::vector<Candidate> candidates = loopCandidatesOf(converter, *converted.result);
    for (size_t k = 0; k < candidates.size(); ++k) seen.emplace_back(converted.result->prevs[k], candidates[k]);
    if (candidates.empty()) return finish(PrefixConstraint{}, std::nullopt, std::nullopt);

    int g = static_cast<int>(loopBestIndex(candidates));
    while (true) {
      judged.insert(judged.begin(), {converted.result->prevs[static_cast<size_t>(g)], candidates[static_cast<size_t>(g)]});
      const Candidate& current = candidates[static_cast<size_t>(g)];
      if (budget == 0) return finish(constraint, current, std::nullopt);
      if (pending) {
        std::optional<Candidate> evaluated;
        if (loopConstrains(constraint) && sessionCache) evaluated = sessionCache->evaluatedSatisfyingCandidate;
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
      if (action.kind == TulmaiNextAction::Kind::returnResult) {
        if (request.requestRichCandidates) {
          addLoopAlternatives(converter, inputData, action.alternativeConstraints, seen, *working, judged, state);
        }
        return finish(action.constraint, current, current);
      }
      break;  // convert again under the tightened constraint
    }
  }
}

}  // namespace kanakanji
