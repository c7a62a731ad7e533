/*
 * Turns kana or romaji input into candidates by alternating a lattice search with judgements of
 * one candidate at a time. convertWithModelConstraint first tries a memoized final answer, then
 * loops: an outer pass converts under the current constraint, and an inner pass judges candidates
 * of that conversion until one is accepted or a new search is needed. Paths and candidates travel
 * in pairs, because a candidate's index in its list is also the index of its path in the end node.
 * The paths shown to the user gather in one list, newest first, and every exit inside the loop
 * packs that list and the session cache the same way.
 */
#include "KanaKanjiEngine/Neural/TulmaiConversionLoop.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ConverterUtils/Character.h"
#include "ConverterUtils/CharacterUtils.h"
#include "ConverterUtils/TextEncoding.h"
#include "KanaKanjiEngine/CandidateSources/InputPrediction.h"
#include "KanaKanjiEngine/Neural/TulmaiLatticeReuse.h"
#include "KanaKanjiEngine/Neural/TulmaiNextAction.h"

namespace kanakanji {

namespace {

using LoopJudgedPath = std::pair<RegisteredNodePtr, Candidate>;

// An empty byte string with hasEOS set still constrains, since it fixes where the text ends.
bool loopConstrains(const PrefixConstraint& c) { return !c.constraint.empty() || c.hasEOS; }

// Romaji still being typed would be judged as letters; such input is answered without the model.
bool loopEndsInPendingRomaji(const ComposingText& text) {
  // The style of the last typed element decides how the tail is read, and empty input counts as
  // direct. For "aik" typed as romaji, the trailing k is pending.
  const InputStyle style = text.input().empty() ? InputStyle::direct() : text.input().back().inputStyle;
  return splitPendingRomaji(text.convertTarget(), style).suffixCount > 0;
}

// Keeps the order of getCandidateData(), because callers use the same index into eos.prevs to find
// a candidate's path. Dropping or sorting entries here would pair candidates with the wrong paths.
std::vector<Candidate> loopCandidatesOf(const Kana2Kanji& converter, const LatticeNode& eos) {
  std::vector<Candidate> out;
  for (const auto& data : eos.getCandidateData()) out.push_back(converter.makeCandidate(data));
  return out;
}

// Ties go to the earliest candidate. An empty list also gives 0, so callers must rule that out
// before indexing.
size_t loopBestIndex(const std::vector<Candidate>& candidates) {
  size_t best = 0;
  for (size_t i = 1; i < candidates.size(); ++i) {
    if (candidates[i].value > candidates[best].value) best = i;
  }
  return best;
}

// Compares UTF-8 bytes because constraints are byte strings, not characters. With `whole` the text
// must be equal; otherwise a prefix is enough, so empty bytes match every path. Among equal values
// the earliest path wins.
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
  // Walks backwards because each pick is inserted at position 1, pushing earlier picks down. For 藍
  // (0.6) then 相 (0.3), 相 goes in first and 藍 lands before it, giving 愛鵜, 藍鵜, 相鵜. `judged` must
  // already hold the accepted candidate at its front.
  for (auto it = alternatives.rbegin(); it != alternatives.rend(); ++it) {
    if (!(it->probabilityRatio > 0.25f)) continue;
    // A separator means the alternative covers the whole text: the bytes before it must then match
    // a path exactly, not just as a prefix.
    const std::optional<std::vector<uint8_t>> cut = textBeforeAlignmentSeparator(it->prefixConstraint);
    PrefixConstraint constraint;
    constraint.constraint = cut ? *cut : it->prefixConstraint;
    constraint.hasEOS = cut.has_value();
    std::optional<LoopJudgedPath> pick = loopBestMatch(seen, constraint.constraint, constraint.hasEOS);
    if (!pick && it->probabilityRatio > 0.5f) {
      // Rich requests never use the memo, so `working` holds looked-up words here and not just a
      // cached head.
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

// The words at the start of a lattice (input-indexed, then surface-indexed): what a cached answer
// keeps of its lattice so the candidates built from the start of the text can be made again.
std::shared_ptr<const TulmResolvedLatticeHead> loopLatticeHead(const Lattice& lattice) {
  std::vector<TulmResolvedLatticeNode> nodes;
  for (const auto* slots : {&lattice.inputIndexedNodes, &lattice.surfaceIndexedNodes}) {
    if (slots->empty()) continue;
    // Only the word and its range are copied; links to previous nodes and search values stay
    // behind, so the head can seed a fresh lattice.
    for (const auto& n : slots->front()) nodes.push_back({n->data, n->range});
  }
  return std::make_shared<const TulmResolvedLatticeHead>(std::move(nodes));
}

// A lattice holding only a cached head's words, unsearched.
Lattice loopLatticeFromHead(const TulmResolvedLatticeHead& head, const ComposingText& inputData) {
  std::vector<LatticeNodePtr> nodes;
  for (const auto& n : head.nodes()) nodes.push_back(std::make_shared<LatticeNode>(n.data, n.range));
  return Lattice(static_cast<int>(inputData.input().size()),
                 static_cast<int>(characters(toKatakana(inputData.convertTarget())).size()), {std::move(nodes)});
}

std::vector<RegisteredNodePtr> loopNodesOf(const std::vector<LoopJudgedPath>& paths) {
  std::vector<RegisteredNodePtr> nodes;
  nodes.reserve(paths.size());
  for (const auto& [node, candidate] : paths) nodes.push_back(node);
  return nodes;
}

// Builds a new end node over chosen paths. `prevs` and `values` are filled together and must stay
// the same length and order.
LatticeNodePtr loopEndNodeOf(const std::vector<RegisteredNodePtr>& paths) {
  LatticeNodePtr eos = Kana2Kanji::makeEOSNode();
  for (const auto& node : paths) {
    eos->prevs.push_back(node);
    eos->values.push_back(node->totalValue);
  }
  return eos;
}

// Learned and user words belong to one user's dictionaries; an answer holding them is not shared.
bool loopHoldsOwnWords(const Candidate& candidate) {
  return std::any_of(candidate.data.begin(), candidate.data.end(), [](const DicdataElement& e) {
    return e.metadata.contains(DicdataElementMetadata::isLearned) ||
           e.metadata.contains(DicdataElementMetadata::isFromUserDictionary);
  });
}

}  // namespace

TulmaiConversionResult convertWithModelConstraint(const Kana2Kanji& converter, const ComposingText& composingText,
                                                  TulmaiCandidateEvaluator& evaluator,
                                                  const std::optional<TulmaiCache>& sessionCache,
                                                  const TulmaiConversionRequest& request, DicdataStoreState& state) {
  const bool cursorAtEnd = composingText.convertTargetBeforeCursor().size() == composingText.convertTarget().size();
  // Only the text up to the cursor is converted, while the evaluator gets all of it. With あいう and
  // the cursor one step back, あい is converted, あいう is judged and the alignment is 2.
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

  // The question a cached answer must match. The model reads the whole text, also past the cursor,
  // so the whole text is part of it.
  TulmaiMemoizationCache* const memo =
      !request.requestRichCandidates && !request.hasPersonalization && state.isStaticConversionCacheEligible()
          ? request.memoization
          : nullptr;
  std::optional<TulmResolvedConversionCacheKey> resolvedKey;
  if (memo) {
    // Copies the starting constraint before the loop tightens it, so the key describes the
    // question and not the answer. The budget is part of it because fewer judgements can end in a
    // different result.
    resolvedKey = TulmResolvedConversionCacheKey{{composingText.input(), composingText.convertTarget(), alignment,
                                                  state.keyboardLanguage, request.versionDependentMode, constraint},
                                                 request.inferenceLimit};
    if (std::optional<TulmResolvedConversion> hit = memo->resolvedConversionCache.lookup(*resolvedKey);
        hit && hit->satisfyingCandidate && hit->resultLatticeHead) {
      TulmaiConversionResult out{loopEndNodeOf(hit->resultPrevs),
                                 loopLatticeFromHead(*hit->resultLatticeHead, inputData), {}};
      const TulmaiCache none;
      // The head-only lattice goes into the returned result alone; the session keeps the lattice
      // it already had.
      out.cache = (sessionCache ? *sessionCache : none)
                      .replacingResult(inputData, hit->prefixConstraint, *hit->satisfyingCandidate);
      return out;
    }
  }

  int budget = request.inferenceLimit;
  std::optional<Lattice> working;
  bool cacheable = true;  // a lattice made from a cached head alone is never kept for the session
  std::vector<LoopJudgedPath> judged;  // newest first
  std::vector<LoopJudgedPath> seen;    // every path of every conversion, in order

  // Reads `judged` and `working` at the moment of the call, so both must be complete before it
  // runs.
  auto finish = [&](PrefixConstraint kept, std::optional<Candidate> satisfying, std::optional<Candidate> evaluated) {
    TulmaiConversionResult out{loopEndNodeOf(loopNodesOf(judged)), working ? *working : Lattice{}, {}};
    out.cache.prefixConstraint = std::move(kept);
    out.cache.satisfyingCandidate = std::move(satisfying);
    out.cache.evaluatedSatisfyingCandidate = std::move(evaluated);
    out.cache.prefixCandidate = prefixCandidate;
    out.cache.inputData = inputData;
    if (working && cacheable) {
      out.cache.cachedLattice = *working;
      out.cache.cachedLatticeInputData = inputData;
    }
    return out;
  };

  for (int iteration = 0;; ++iteration) {
    Kana2Kanji::LatticeResult converted;
    std::optional<TulmDraftConversionCacheKey> draftKey;
    bool fromDraft = false;
    // Drafts apply to the first conversion only, as later ones run under a constraint that is not
    // in the key.
    if (iteration == 0 && memo) {
      draftKey = resolvedKey->question;
      if (std::optional<TulmDraftConversion> hit = memo->draftConversionCache.lookup(*draftKey);
          hit && hit->resultLatticeHead) {
        converted = {loopEndNodeOf(hit->resultPrevs), loopLatticeFromHead(*hit->resultLatticeHead, inputData)};
        fromDraft = true;
        cacheable = false;
      }
    }
    if (!fromDraft) {
      // Every conversion after the first searches the same words again under the new constraint.
      std::optional<Lattice> toSearch;
      if (working) {
        working->resetForReuse();
        toSearch = *working;
      } else if (sessionCache) {
        toSearch = reusableCachedLattice(inputData, *sessionCache, converter.dicdataStore, state);
      }
      converted = loopConstrains(constraint)
                      ? converter.buildLatticeWithPrefixConstraint(inputData, request.requestRichCandidates ? 3 : 1,
                                                                   constraint, state, std::move(toSearch))
                      : converter.buildLattice(inputData, 2, false, state, std::move(toSearch));
    }
    // Keeps the first looked-up lattice; later passes reset it and search a copy.
    if (!working) working = converted.lattice;

    const std::vector<Candidate> candidates = loopCandidatesOf(converter, *converted.result);
    // The eligibility test for `memo` looks at the present dictionary state, but a reused session
    // lattice can still bring in a learned word, so the words themselves are checked. A set
    // draftKey implies a non-null memo.
    if (draftKey && !fromDraft && std::none_of(candidates.begin(), candidates.end(), loopHoldsOwnWords)) {
      memo->draftConversionCache.insert(*draftKey, {converted.result->prevs, loopLatticeHead(converted.lattice)});
    }
    for (size_t k = 0; k < candidates.size(); ++k) seen.emplace_back(converted.result->prevs[k], candidates[k]);
    // No path meets the constraint, so it is dropped to leave the next conversion unbound.
    // Candidates judged earlier remain: after a fix to 犬 on あい, the result is still 愛.
    if (candidates.empty()) return finish(PrefixConstraint{}, std::nullopt, std::nullopt);

    int g = static_cast<int>(loopBestIndex(candidates));
    while (true) {
      // Added before the judgement, so a candidate returned unjudged also heads the list.
      judged.insert(judged.begin(), {converted.result->prevs[static_cast<size_t>(g)], candidates[static_cast<size_t>(g)]});
      const Candidate& current = candidates[static_cast<size_t>(g)];
      // With a limit of 1 and a fix to 藍, 愛 uses up the budget, then 藍 is returned as satisfying
      // but not as evaluated.
      if (budget == 0) return finish(constraint, current, std::nullopt);
      if (pending) {
        std::optional<Candidate> evaluated;
        // Nothing is judged on this path, so an earlier accepted candidate is carried over, and
        // only while a starting constraint still applies.
        if (loopConstrains(constraint) && sessionCache) evaluated = sessionCache->evaluatedSatisfyingCandidate;
        return finish(constraint, evaluated, evaluated);
      }
      --budget;
      const CandidateEvaluationResult verdict =
          evaluator.evaluate(composingText.convertTarget(), alignment, current, constraint);
      // Updates `constraint` in place; nothing else in the loop changes it, and the next judgement
      // or search reads the new value.
      const TulmaiNextAction action = decideNextAction(verdict, g, candidates, constraint);
      if (action.kind == TulmaiNextAction::Kind::retry) {
        // Stays within the same search, so a retry costs one judgement but no lattice work.
        g = action.candidateIndex;
        continue;
      }
      if (action.kind == TulmaiNextAction::Kind::returnResult) {
        if (request.requestRichCandidates) {
          // Must come before finish, which turns `judged` into the result.
          addLoopAlternatives(converter, inputData, action.alternativeConstraints, seen, *working, judged, state);
        }
        // The answer goes to the session either way, but is memoized only when satisfied and when
        // no judged path, even a rejected one, holds the user's own words.
        if (action.satisfied && resolvedKey &&
            std::none_of(judged.begin(), judged.end(), [](const auto& p) { return loopHoldsOwnWords(p.second); })) {
          memo->resolvedConversionCache.insert(
              *resolvedKey, {loopNodesOf(judged), loopLatticeHead(*working), action.constraint, current});
        }
        return finish(action.constraint, current, current);
      }
      break;  // convert again under the tightened constraint
    }
    // The head of a cached draft holds too few words to search again: the next conversion looks
    // the words up.
    if (fromDraft) {
      working.reset();
      // The next pass builds a lattice from looked-up words, which the session may keep again.
      cacheable = true;
    }
  }
}

}  // namespace kanakanji
