/*
 * Beam search for likely corrections of mistyped input. A hypothesis reads the observed elements
 * from left to right and scores the language model's opinion of its converted text minus the cost
 * of the edits it assumed. In each step advanceTypoBeam expands the unfinished hypotheses, scores
 * some extensions at once and defers others behind an upper bound, so that model calls are spent
 * only where the beam could still change. generateTypoCandidates prepares the shared cache and
 * scorer, runs the steps, finishes hypotheses that fell short and returns distinct readings, best
 * first. The cache carries transitions, model answers and a checkpoint from one call to the next,
 * so it must be claimed for the current context before the scorer is used.
 */
#include "KanaKanjiEngine/Neural/TypoBeamSearch.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "ConverterUtils/TextEncoding.h"
#include "KanaKanjiEngine/Neural/TulmTypoContext.h"

namespace kanakanji {

namespace {

// A null recorder means metrics are off. The sum is formed in long long and clamped, so a counter
// stops at the int maximum instead of overflowing.
void typoCount(TulmaiTypoMetricsRecorder* m, int TulmaiTypoGenerationMetrics::*counter, long long add = 1) {
  if (!m || add <= 0) return;
  const long long next = static_cast<long long>(m->value.*counter) + add;
  m->value.*counter = static_cast<int>(std::min<long long>(next, std::numeric_limits<int>::max()));
}

// Stable, so hypotheses with equal scores keep the order in which they were found and results are
// repeatable.
void typoSortByDescendingScore(std::vector<TulmaiTypoHypothesis>& hs) {
  std::stable_sort(hs.begin(), hs.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
}

std::optional<Character> typoLastCharacter(std::u16string_view text) {
  auto cs = characters(text);
  if (cs.empty()) return std::nullopt;
  return cs.back();
}

// One assumed edit: path is what the user is taken to have meant, consumed is how many observed
// elements it accounts for. A replaced key has one character and consumes 1; a swap has two and
// consumes 2.
struct TypoExtension {
  std::u16string path;
  int consumed;
  InputPiece lastPiece;
  float cost;
};

// Applies one edit to h and adds at most one entry to out: a finished hypothesis, or a deferred
// request when the bound can be read from a distribution the scorer can supply. An edit that
// cannot be scored adds nothing. index is the parent's place in the beam, which a request needs to
// find it again.
void extendTypoHypothesis(const TypoExtension& x, const TulmaiTypoHypothesis& h, int index,
                          const std::vector<TypoObservedElement>& observed, const TypoGenerationConfig& generation,
                          TypoLMScorer& scorer, TulmaiTypoGenerationCache& cache, TypoExpansion& out) {
  std::u16string pending = h.generatorState->pending;
  std::u16string emitted;
  const auto pathCharacters = characters(x.path);
  for (const auto& c : pathCharacters) {
    auto t = typoTransition(pending, c, generation, cache);
    emitted += t.emitted;
    pending = std::move(t.pending);
  }
  const int next = h.j + x.consumed;
  // A reading may end on unconverted keys only when they are exactly what was typed last.
  if (next == static_cast<int>(observed.size()) && !pending.empty() &&
      (!(pathCharacters.back() == observed.back().character) || x.cost > 0)) {
    // Keys left pending earlier in the input are no problem, since a later key may still complete
    // them.
    return;
  }
  // lmScore already contains this provisional score for the pending keys. It has to be taken out
  // again below, and subtracting an infinity would ruin the sum.
  const float parentProxy = h.generatorState->proxyLogp;
  if (!std::isfinite(parentProxy)) return;
  float logp = 0;
  auto state = h.emittedLMState;
  auto prevEmitted = h.prevEmittedChar;
  // With nothing emitted the model state stays the parent's, and only the score of the pending
  // keys changes.
  if (!emitted.empty()) {
    const auto first = characters(emitted)[0];
    const auto& tokens = scorer.encode(first.text());
    if (tokens.size() == 1) {
      if (const auto* logProbs = scorer.distribution(*h.emittedLMState)) {
        const int t = tokens[0];
        if (t < 0 || static_cast<size_t>(t) >= logProbs->size()) return;
        // The bound counts just the first emitted character and leaves out the rest of the
        // emission and the new pending score. It holds as long as those omitted terms are at most
        // zero, as log probabilities are.
        out.requests.push_back({index, x.path, x.consumed, x.cost, emitted, pending, x.lastPiece,
                                (h.lmScore - parentProxy + (*logProbs)[t]) - (h.channelCost + x.cost)});
        return;
      }
    }
    auto advanced = scorer.advance(state, emitted);
    if (!advanced) return;
    state = std::move(advanced->first);
    logp = advanced->second;
    prevEmitted = typoLastCharacter(emitted);
  }
  // Must use the state after the emission, because the pending keys follow the newly emitted text.
  const float proxy = scorer.proxyLogProbability(pending, *state);
  if (!std::isfinite(proxy)) return;
  TulmaiTypoHypothesis n;
  n.correctedInput = h.correctedInput + x.path;
  n.emittedText = h.emittedText + emitted;
  n.emittedLMState = std::move(state);
  n.j = next;
  n.prevEmittedChar = std::move(prevEmitted);
  // Swaps the parent's provisional score for the new one. With a parent score of -5 that includes
  // a proxy of -2, an emission of -1 and a new proxy of -0.5, the result is -5 + 2 - 1 - 0.5 =
  // -4.5.
  n.lmScore = h.lmScore - parentProxy + logp + proxy;
  n.channelCost = h.channelCost + x.cost;
  n.score = n.lmScore - n.channelCost;
  n.generatorState = TulmaiTypoGeneratorState{std::move(pending), x.lastPiece, proxy};
  out.hypotheses.push_back(std::move(n));
}

// Does the model call that extendTypoHypothesis put off. The scoring formula has to stay the same
// in both, or deferred and direct hypotheses would not compete fairly in the beam. parent must be
// the hypothesis the request was made from, because the request stores only what is added to it.
std::optional<TulmaiTypoHypothesis> resolveTypoRequest(const TulmaiTypoDeferredRequest& r,
                                                       const TulmaiTypoHypothesis& parent, TypoLMScorer& scorer) {
  if (!parent.generatorState || !std::isfinite(parent.generatorState->proxyLogp)) return std::nullopt;
  auto advanced = scorer.advance(parent.emittedLMState, r.emitted);
  if (!advanced) return std::nullopt;
  const float proxy = scorer.proxyLogProbability(r.pending, *advanced->first);
  if (!std::isfinite(proxy)) return std::nullopt;
  TulmaiTypoHypothesis n;
  n.correctedInput = parent.correctedInput + r.correctedAppend;
  n.emittedText = parent.emittedText + r.emitted;
  n.emittedLMState = std::move(advanced->first);
  n.j = parent.j + r.observedCount;
  // A request is made only for a non-empty emission, so the previous character always comes from
  // the new text.
  n.prevEmittedChar = typoLastCharacter(r.emitted);
  n.lmScore = parent.lmScore - parent.generatorState->proxyLogp + advanced->second + proxy;
  n.channelCost = parent.channelCost + r.channelAdd;
  n.score = n.lmScore - n.channelCost;
  n.generatorState = TulmaiTypoGeneratorState{r.pending, r.lastInputPiece, proxy};
  return n;
}

// Holds the K best offered hypotheses. K is the small beam size, so a linear scan for the lowest
// score is cheaper than keeping a double-ended heap.
class TypoBeamSelection {
 public:
  // At least one place, so a full selection is never empty.
  explicit TypoBeamSelection(int k) : k_(static_cast<size_t>(std::max(k, 1))) {}
  void offer(TulmaiTypoHypothesis h) {
    ++offers_;
    if (held_.size() < k_) {
      held_.push_back(std::move(h));
      return;
    }
    auto lowest = lowestIt();
    // Strictly greater: on a tie the hypothesis offered earlier stays.
    if (h.score > lowest->score) *lowest = std::move(h);
  }
  bool full() const { return held_.size() >= k_; }
  // Needs at least one held hypothesis; checking full() first guarantees that.
  float lowestScore() { return lowestIt()->score; }
  long long offers() const { return offers_; }
  // Hands over the held hypotheses and leaves the selection empty, while the offer count stays
  // readable.
  std::vector<TulmaiTypoHypothesis> take() {
    typoSortByDescendingScore(held_);
    return std::move(held_);
  }

 private:
  std::vector<TulmaiTypoHypothesis>::iterator lowestIt() {
    return std::min_element(held_.begin(), held_.end(), [](const auto& a, const auto& b) { return a.score < b.score; });
  }
  size_t k_;
  std::vector<TulmaiTypoHypothesis> held_;
  long long offers_ = 0;
};

struct TypoStepResult {
  std::vector<TulmaiTypoHypothesis> beam;
  // Stays true only if the step found nothing left to expand.
  bool allFinished = true;
};

// Runs one step for the whole beam. Directly scored hypotheses are offered before any request is
// resolved, which raises the lowest held score early and lets more requests be dropped without a
// model call. beam must not change meanwhile, since requests refer to their parents by index.
TypoStepResult advanceTypoBeam(const std::vector<TulmaiTypoHypothesis>& beam,
                               const std::vector<TypoObservedElement>& observed, const TypoGenerationConfig& generation,
                               bool restricts, TypoLMScorer& scorer, TulmaiTypoGenerationCache& cache,
                               const ExperimentalTypoCorrectionConfig& config, TulmaiTypoMetricsRecorder* metrics) {
  TypoBeamSelection selection(config.beamSize);
  std::vector<TulmaiTypoDeferredRequest> requests;
  TypoStepResult result;
  const int n = static_cast<int>(observed.size());
  for (size_t i = 0; i < beam.size(); ++i) {
    if (beam[i].j >= n) {
      // A finished hypothesis is offered again unchanged, so it keeps its place only while it
      // outscores the longer-running ones.
      selection.offer(beam[i]);
      continue;
    }
    auto e = expandTypoHypothesis(beam[i], static_cast<int>(i), observed, generation, restricts, scorer, cache, config);
    typoCount(metrics, &TulmaiTypoGenerationMetrics::expandedHypothesisCount,
              static_cast<long long>(e.hypotheses.size() + e.requests.size()));
    for (auto& h : e.hypotheses) selection.offer(std::move(h));
    requests.insert(requests.end(), std::make_move_iterator(e.requests.begin()), std::make_move_iterator(e.requests.end()));
    result.allFinished = false;
  }
  // Descending bounds are what allow the loop below to stop at the first hopeless request instead
  // of testing the rest.
  std::stable_sort(requests.begin(), requests.end(),
                   [](const auto& a, const auto& b) { return a.upperBoundScore > b.upperBoundScore; });
  for (size_t r = 0; r < requests.size(); ++r) {
    // With a full beam whose lowest score is -5, a bound of -5.5 ends the loop, as the requests
    // after it have bounds no higher. A bound of exactly -5 is still resolved.
    if (selection.full() && selection.lowestScore() > requests[r].upperBoundScore) {
      typoCount(metrics, &TulmaiTypoGenerationMetrics::upperBoundPrunedHypothesisCount,
                static_cast<long long>(requests.size() - r));
      break;
    }
    if (auto h = resolveTypoRequest(requests[r], beam[static_cast<size_t>(requests[r].parentIndex)], scorer)) {
      selection.offer(std::move(*h));
    }
  }
  const long long offers = selection.offers();
  result.beam = selection.take();
  // Counts what was offered but not kept: 12 offers with 4 survivors add 8. Requests dropped by
  // their bound were never offered and are counted separately above.
  typoCount(metrics, &TulmaiTypoGenerationMetrics::beamPrunedHypothesisCount,
            offers - static_cast<long long>(result.beam.size()));
  return result;
}

}  // namespace

// Feeds one character to the keys still waiting for conversion and splits the outcome into
// finished text and keys that go on waiting. If the table turns "nk" into "んk" and the pending
// suffix is "k", the last character is cut off and "ん" is emitted.
TulmaiTypoInputTransitionValue typoTransition(std::u16string_view pending, const Character& newCharacter,
                                              const TypoGenerationConfig& generation, TulmaiTypoGenerationCache& cache) {
  // The key does not include the input table, so cached entries hold only for the generation
  // settings they were computed with.
  TulmaiTypoInputTransitionKey key{std::u16string(pending), newCharacter};
  if (const auto it = cache.inputTransitionCache.find(key); it != cache.inputTransitionCache.end()) return it->second;
  const std::u16string keys = key.pending + newCharacter.text();
  const std::u16string converted = typoApplyInputTable(keys, generation);
  std::u16string newPending = typoPendingSuffix(keys, converted, generation);
  std::u16string emitted;
  if (newPending.empty()) {
    emitted = converted;
  } else {
    const auto convertedChars = characters(converted);
    const size_t drop = characters(newPending).size();
    // Adding drop to i, rather than subtracting it from the size, avoids unsigned wraparound when
    // the suffix is longer than the converted text; nothing is emitted then.
    for (size_t i = 0; i + drop < convertedChars.size(); ++i) emitted += convertedChars[i].text();
  }
  TulmaiTypoInputTransitionValue value{std::move(emitted), std::move(newPending)};
  cache.inputTransitionCache.emplace(std::move(key), value);
  return value;
}

// Lists the ways to explain the next observed element: typed as meant, typed instead of another
// key, an extra press, or the first half of a swap. Each moves h.j forward by one or two. A
// hypothesis that is finished or has no generator state comes back unchanged.
TypoExpansion expandTypoHypothesis(const TulmaiTypoHypothesis& h, int index,
                                   const std::vector<TypoObservedElement>& observed,
                                   const TypoGenerationConfig& generation, bool restricts, TypoLMScorer& scorer,
                                   TulmaiTypoGenerationCache& cache, const ExperimentalTypoCorrectionConfig& config) {
  TypoExpansion out;
  const int n = static_cast<int>(observed.size());
  if (h.j < 0 || h.j >= n || !h.generatorState) {
    out.hypotheses.push_back(h);
    return out;
  }
  out.hypotheses.reserve(20);
  out.requests.reserve(8);
  const auto& e = observed[static_cast<size_t>(h.j)];
  std::vector<Character> candidates;
  if (!restricts) {
    candidates = e.targetCharacters;
  } else {
    // Keeps the replacements among the model's topK characters for this state. The typed character
    // stays whatever its rank, so the model cannot rule out the input as given.
    const auto top = scorer.topCharacters(*h.emittedLMState, config.topK);
    for (const auto& t : e.targetCharacters) {
      if (t == e.character || std::find(top.begin(), top.end(), t) != top.end()) candidates.push_back(t);
    }
    if (candidates.empty()) candidates.push_back(e.character);
  }
  for (const auto& x : candidates) {
    if (x == e.character) {
      // Keeping the typed key costs nothing and preserves its original input piece; a replacement
      // gets a piece made from the new character.
      extendTypoHypothesis({x.text(), 1, e.inputPiece, 0.0f}, h, index, observed, generation, scorer, cache, out);
      continue;
    }
    // Used when no distance is known, including for characters longer than one UTF-16 unit. With
    // alpha 2, a distance of 0.5 costs 1 and an unknown one costs 2.
    float distance = 1.0f;
    if (x.text().size() == 1) {
      if (const auto it = e.neighborDistances.find(x.text()[0]); it != e.neighborDistances.end()) distance = it->second;
    }
    extendTypoHypothesis({x.text(), 1, InputPiece::character(x), config.alpha * distance}, h, index, observed,
                         generation, scorer, cache, out);
  }
  // An extra press of a key next to the previous one.
  if (h.j != n - 1 && h.generatorState->prevInputPiece) {
    const auto previous = h.generatorState->prevInputPiece->textCharacter();
    if (previous && !previous->text().empty()) {
      char16_t first = previous->text()[0];
      // Maps A-Z to a-z ('A' is 65, 'a' is 97), so a capital letter is looked up under its
      // lower-case key.
      if (first >= u'A' && first <= u'Z') first = static_cast<char16_t>(first + 32);
      const auto& neighbours = generation.keyTopology->neighborDistances(first);
      const auto& typed = e.character.text();
      const auto it = typed.size() == 1 ? neighbours.find(typed[0]) : neighbours.end();
      if (it != neighbours.end()) {
        const float proxy = scorer.proxyLogProbability(h.generatorState->pending, *h.emittedLMState);
        if (std::isfinite(proxy)) {
          // The element is skipped, so the corrected input, emitted text and pending keys stay the
          // parent's. The previous input piece stays too, so a second stray press in a row is
          // measured from the last accepted key.
          TulmaiTypoHypothesis d = h;
          d.j += 1;
          d.channelCost += config.beta * it->second;
          // Nothing was emitted, so just the provisional score of the unchanged pending keys is
          // replaced.
          d.lmScore = h.lmScore - h.generatorState->proxyLogp + proxy;
          d.score = d.lmScore - d.channelCost;
          d.generatorState->proxyLogp = proxy;
          out.hypotheses.push_back(std::move(d));
        }
      }
    }
  }
  // Two keys typed in swapped order.
  if (h.j + 1 < n && !(observed[static_cast<size_t>(h.j + 1)].character == e.character)) {
    // Typed "ak" is read as "ka" for a cost of gamma. The current element's piece goes in as the
    // last one because its key comes second after the swap. Equal neighbours are left out, since
    // swapping them would give the same reading at a higher cost.
    extendTypoHypothesis({observed[static_cast<size_t>(h.j + 1)].character.text() + e.character.text(), 2, e.inputPiece,
                          config.gamma},
                         h, index, observed, generation, scorer, cache, out);
  }
  return out;
}

// Appends the remaining elements exactly as typed, at no further channel cost, and scores their
// emission in one go. Unlike an extension in the beam, it accepts whatever keys are pending at the
// end. A finished hypothesis is returned as it is; nullopt means the model could not score the
// rest.
std::optional<TulmaiTypoHypothesis> completeTypoHypothesisWithObservedInput(
    const TulmaiTypoHypothesis& h, const std::vector<TypoObservedElement>& observed,
    const TypoGenerationConfig& generation, TypoLMScorer& scorer, TulmaiTypoGenerationCache& cache) {
  const int n = static_cast<int>(observed.size());
  if (h.j >= n) return h;
  if (!h.generatorState || !std::isfinite(h.generatorState->proxyLogp)) return std::nullopt;
  TulmaiTypoHypothesis c = h;
  std::u16string pending = h.generatorState->pending;
  std::u16string emitted;
  std::optional<InputPiece> lastPiece = h.generatorState->prevInputPiece;
  for (int j = std::max(h.j, 0); j < n; ++j) {
    const auto& e = observed[static_cast<size_t>(j)];
    auto t = typoTransition(pending, e.character, generation, cache);
    c.correctedInput += e.character.text();
    emitted += t.emitted;
    pending = std::move(t.pending);
    lastPiece = e.inputPiece;
  }
  c.j = n;
  float logp = 0;
  if (!emitted.empty()) {
    auto advanced = scorer.advance(c.emittedLMState, emitted);
    if (!advanced) return std::nullopt;
    c.emittedLMState = std::move(advanced->first);
    logp = advanced->second;
    c.emittedText += emitted;
    c.prevEmittedChar = typoLastCharacter(emitted);
  }
  const float proxy = scorer.proxyLogProbability(pending, *c.emittedLMState);
  if (!std::isfinite(proxy)) return std::nullopt;
  // Starts from h's score, not a partly updated one, and follows the same replace-the-proxy rule
  // as the beam steps.
  c.lmScore = h.lmScore - h.generatorState->proxyLogp + logp + proxy;
  c.score = c.lmScore - c.channelCost;
  c.generatorState = TulmaiTypoGeneratorState{std::move(pending), std::move(lastPiece), proxy};
  return c;
}

namespace {

// The cache's language-model side belongs to the context from here on. Over a finite history its
// answers are shared under the context's namespace; what an n-gram request left was computed by
// another model than one that reads the whole text.
void claimTypoLanguageModelCaches(const TypoLanguageModelContext& context, TulmaiTypoGenerationCache& cache) {
  if (context.hasFiniteHistory()) {
    const auto ns = context.cacheNamespace();
    // A matching namespace keeps the answers of earlier calls. Another one, or none, clears them
    // before the new namespace is recorded.
    if (cache.finiteHistoryCacheNamespace != ns) {
      cache.resetLanguageModelCaches();
      cache.finiteHistoryCacheNamespace = ns;
    }
  } else if (cache.finiteHistoryCacheNamespace) {
    cache.resetLanguageModelCaches();
    cache.finiteHistoryCacheNamespace.reset();
  }
}

}  // namespace

// For 5 elements the default is 18 steps. An expansion moves at least one element forward, so that
// is ample; the limit still ends the search when a hypothesis without generator state makes no
// progress. An explicit maxSteps is taken as given, and zero or less means no step runs.
int typoStepLimit(int observedCount, std::optional<int> maxSteps) {
  if (maxSteps) return *maxSteps;
  const long long limit = 2LL * std::max(observedCount, 0) + 8;
  return static_cast<int>(std::min<long long>(limit, std::numeric_limits<int>::max()));
}

// Three times nBest distinct readings: 5 gives 15, and anything below 1 counts as 1 and gives 3.
size_t typoCandidateWalkLimit(int nBest) {
  return static_cast<size_t>(std::min<long long>(3LL * std::max(nBest, 1), std::numeric_limits<int>::max()));
}

// Returns at most nBest readings with distinct corrected input, best first, or an empty list when
// nothing was observed or nothing could be scored. The setup order matters: the caches are claimed
// before the scorer is built, and the prompt is prepared before the cache's prompt and root state
// are read.
std::vector<TulmaiTypoCandidate> generateTypoCandidates(const TypoLanguageModelContext& context,
                                                        std::u16string_view leftSideContext,
                                                        const ComposingText& composingText,
                                                        const InputStyle& inputStyle,
                                                        const ExperimentalTypoCorrectionConfig& requested,
                                                        TulmaiTypoGenerationCache& cache) {
  std::optional<TulmaiTypoMetricsRecorder> recorder;
  if (requested.collectsPerformanceMetrics) recorder.emplace();
  TulmaiTypoMetricsRecorder* metrics = recorder ? &*recorder : nullptr;
  // Cleared before the first early return, so a call that produces nothing does not leave the
  // previous call's numbers.
  cache.lastMetrics = {};
  const auto generation = makeTypoGenerationConfig(inputStyle);
  const auto observed = makeTypoObservedElements(composingText, generation);
  if (observed.empty()) return {};
  claimTypoLanguageModelCaches(context, cache);
  // Sizes a caller may have set below one after construction count as one.
  ExperimentalTypoCorrectionConfig config = requested;
  config.beamSize = std::max(config.beamSize, 1);
  config.topK = std::max(config.topK, 1);
  config.nBest = std::max(config.nBest, 1);
  const int n = static_cast<int>(observed.size());
  if (metrics) metrics->value.inputElementCount = n;
  const int stepLimit = typoStepLimit(n, config.maxSteps);

  TypoLMScorer scorer(context, cache, metrics, generation);
  scorer.updateInputStyle(inputStyle);
  scorer.preparePrompt(leftSideContext);

  std::vector<InputPiece> pieces;
  std::vector<Character> chars;
  for (const auto& e : observed) {
    pieces.push_back(e.inputPiece);
    chars.push_back(e.character);
  }
  std::vector<TulmaiTypoHypothesis> beam;
  int s = 0;
  // Resumes an earlier search only when the input is the old one plus exactly one element at the
  // end, with the same prompt, input style and settings. The settings are compared as requested,
  // before clamping, because that is the form in which the checkpoint stores them.
  if (const auto& cp = cache.incrementalCheckpoint;
      cp && config.usesIncrementalCheckpoint && cp->prompt == cache.prompt && cp->inputStyle == inputStyle &&
      cp->config == requested && cp->observedInputPieces.size() + 1 == pieces.size() &&
      std::equal(cp->observedInputPieces.begin(), cp->observedInputPieces.end(), pieces.begin()) &&
      cp->observedCharacters.size() + 1 == chars.size() &&
      std::equal(cp->observedCharacters.begin(), cp->observedCharacters.end(), chars.begin())) {
    beam = cp->beam;
    s = cp->completedStepCount;
  } else {
    beam = {TulmaiTypoHypothesis::initial(cache.lmRootState)};
  }
  if (metrics) metrics->value.peakBeamSize = static_cast<int>(beam.size());

  // Limiting replacements to the model's top characters applies only to convert-target input, and
  // only when the context does not split characters into tokens.
  const bool restricts =
      generation.observedSource == TypoObservedSource::convertTarget && !context.splitsCharactersIntoTokens();
  std::optional<TulmaiTypoIncrementalCheckpoint> checkpoint;
  while (s < stepLimit) {
    if (config.usesIncrementalCheckpoint && n >= 3 &&
        std::all_of(beam.begin(), beam.end(), [&](const auto& h) { return h.j <= n - 3; })) {
      // Replaced on each qualifying step, so the latest one remains. With 6 elements the beam
      // qualifies while no hypothesis is past 3. The steps behind it all stopped short of the end,
      // so none met the special rules for the last element, and the beam stays valid when another
      // element is typed.
      checkpoint = TulmaiTypoIncrementalCheckpoint{cache.prompt, inputStyle, requested, pieces, chars, beam, s};
    }
    typoCount(metrics, &TulmaiTypoGenerationMetrics::stepCount);
    auto step = advanceTypoBeam(beam, observed, generation, restricts, scorer, cache, config, metrics);
    // Leaves the previous beam in place, so its hypotheses can still be completed below.
    if (step.beam.empty()) break;
    if (step.beam.size() > static_cast<size_t>(config.beamSize)) step.beam.resize(static_cast<size_t>(config.beamSize));
    beam = std::move(step.beam);
    if (metrics) metrics->value.peakBeamSize = std::max(metrics->value.peakBeamSize, static_cast<int>(beam.size()));
    if (step.allFinished || s == stepLimit - 1) break;
    ++s;
  }
  // Assigned even when empty, so a checkpoint from an older input does not outlive this call.
  cache.incrementalCheckpoint = std::move(checkpoint);

  std::vector<TulmaiTypoHypothesis> finals;
  for (const auto& h : beam) {
    if (h.j == n) finals.push_back(h);
  }
  if (finals.empty()) {
    for (const auto& h : beam) {
      // Reached only if no hypothesis got to the end, for example under a small maxSteps. The
      // unread remainder is then taken as typed.
      if (auto c = completeTypoHypothesisWithObservedInput(h, observed, generation, scorer, cache)) finals.push_back(*c);
    }
  }
  // The reading exactly as typed is always considered, even when the beam lost it.
  if (auto asTyped = completeTypoHypothesisWithObservedInput(TulmaiTypoHypothesis::initial(cache.lmRootState), observed,
                                                             generation, scorer, cache)) {
    // This may repeat a reading the beam also found; the merge by corrected input below removes
    // the double.
    finals.push_back(std::move(*asTyped));
  }
  if (finals.empty()) {
    cache.recordMetrics(metrics);
    return {};
  }
  typoSortByDescendingScore(finals);
  // The reference for the relative weight exp(score - best): the top reading gets 1, one scoring 2
  // lower about 0.135. The weights do not add up to 1.
  const float best = finals.front().score;
  std::vector<TulmaiTypoCandidate> kept;
  // Maps a corrected input to its index in kept, so a duplicate can replace its entry in place
  // without disturbing the other indices.
  std::unordered_map<std::u16string, size_t> byInput;
  const size_t walkLimit = typoCandidateWalkLimit(config.nBest);
  for (const auto& h : finals) {
    // The converted text includes the keys still pending, so unconverted letters at the end show
    // up in the result.
    TulmaiTypoCandidate c{h.correctedInput, h.emittedText + (h.generatorState ? h.generatorState->pending : u""),
                          h.score,           h.lmScore,
                          h.channelCost,     std::exp(h.score - best)};
    if (const auto it = byInput.find(c.correctedInput); it != byInput.end()) {
      if (!(kept[it->second].score < c.score)) continue;
      kept[it->second] = std::move(c);
    } else {
      byInput.emplace(c.correctedInput, kept.size());
      kept.push_back(std::move(c));
    }
    // Duplicates do not add to kept, so the limit counts distinct readings.
    if (kept.size() >= walkLimit) break;
  }
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.score > b.score; });
  if (kept.size() > static_cast<size_t>(config.nBest)) kept.resize(static_cast<size_t>(config.nBest));
  cache.recordMetrics(metrics);
  return kept;
}

// Runs the search on the given model; one without a context yields no candidates. The string
// passed with the context contains the model's resource URL, so it differs between models loaded
// from different places.
std::vector<TulmaiTypoCandidate> LanguageModelTypoCorrectionSearches::modelTypoCandidates(
    Tulm& model, std::u16string_view leftSideContext, const ComposingText& composingText, const InputStyle& inputStyle,
    const ExperimentalTypoCorrectionConfig& config, TulmaiTypoGenerationCache& cache) {
  TulmContext* context = model.tulmContext();
  if (!context) return {};
  const TulmTypoLanguageModelContext lm(*context, u"tulm|" + toUtf16(tulmURLAbsoluteString(model.resourceURL())));
  return generateTypoCandidates(lm, leftSideContext, composingText, inputStyle, config, cache);
}

}  // namespace kanakanji
