/*
 * Turns text into model scores by walking a trie of emitted tokens that is built on demand.
 * advance() encodes the text, asks distribution() for each state it leaves and moves on through
 * child(); topCharacters() and proxyLogProbability() read the same distributions and memoise their
 * answers inside them. All lasting data sits in the shared generation cache. preparePrompt() has
 * to run before scoring, because the queries use its prompt tokens and its root state.
 */
#include "KanaKanjiEngine/Neural/TypoLMScorer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "KanaKanjiEngine/Neural/TulmPrompts.h"

namespace kanakanji {

void TypoLMScorer::preparePrompt(std::u16string_view leftSideContext) {
  const int size = context_.vocabularySize();
  // A size of 0 marks a cache not yet tied to a vocabulary, so its contents stay. Any other
  // mismatch makes the stored token ids and distributions meaningless. The reset comes before the
  // prompt comparison because it also empties the prompt, which forces the encoding below.
  if (cache_.vocabSize != 0 && cache_.vocabSize != size) cache_.reset();
  cache_.vocabSize = size;
  std::u16string prompt = makeTulmTypoCorrectionPrompt(leftSideContext);
  if (prompt == cache_.prompt && !cache_.promptTokenIDs.empty()) return;
  cache_.promptTokenIDs = context_.encodePrompt(prompt);
  cache_.prompt = std::move(prompt);
  // States hold distributions that depend on the prompt, so the trie starts afresh.
  // finiteHistoryDistributions may stay: its keys contain the very tokens that decide the answer.
  cache_.lmRootState = std::make_shared<TulmaiTypoLMState>();
  cache_.lmCachedDistributionCount = 0;
  // Its hypotheses point into the trie just replaced.
  cache_.incrementalCheckpoint.reset();
}

void TypoLMScorer::updateInputStyle(const InputStyle& inputStyle) {
  // The cached style is empty at first, so the first call always goes on and stores one.
  if (cache_.cachedInputStyle == inputStyle) return;
  cache_.cachedInputStyle = inputStyle;
  cache_.inputTransitionCache.clear();
  cache_.pendingFirstTokenIDsCache.clear();
  cache_.incrementalCheckpoint.reset();
}

// Returns a reference into encodeCache; do not hold it across a cache reset.
const std::vector<int>& TypoLMScorer::encode(std::u16string_view text) {
  std::u16string key(text);
  auto it = cache_.encodeCache.find(key);
  if (it == cache_.encodeCache.end()) it = cache_.encodeCache.emplace(key, context_.encode(text)).first;
  return it->second;
}

// Looks in three places, cheapest first: the state itself, the distributions filed by recent
// history, then the model. Whatever is found is attached to the state, so the returned pointer
// lives as long as that distribution does.
const std::vector<float>* TypoLMScorer::distribution(TulmaiTypoLMState& state) {
  count(&TulmaiTypoGenerationMetrics::lmRequestCount);
  if (state.distribution) {
    count(&TulmaiTypoGenerationMetrics::lmCacheHitCount);
    return &state.distribution->nextLogProbs;
  }
  const bool finite = context_.hasFiniteHistory();
  std::vector<int> history;
  if (const int h = context_.historyTokenLimit(); finite && h > 0) {
    history = cache_.promptTokenIDs;
    history.insert(history.end(), state.emittedTokenIDs.begin(), state.emittedTokenIDs.end());
    // Keeps the last h tokens of prompt plus emitted text: prompt {1, 2}, emitted {3} and h = 2
    // give {2, 3}. With h = 0 the history stays empty and every state shares one entry.
    if (history.size() > static_cast<size_t>(h)) history.erase(history.begin(), history.end() - h);
  }
  if (finite) {
    if (const auto hit = cache_.finiteHistoryDistributions.find(history);
        hit != cache_.finiteHistoryDistributions.end()) {
      // The object is shared, not copied, so top characters and proxies memoised for one state
      // also serve the others with this history.
      state.distribution = hit->second;
      count(&TulmaiTypoGenerationMetrics::lmCacheHitCount);
      return &state.distribution->nextLogProbs;
    }
  }
  count(&TulmaiTypoGenerationMetrics::lmEvaluationCount);
  auto answer = context_.nextTokenLogProbabilities(cache_.promptTokenIDs, state.emittedTokenIDs);
  if (!answer) return nullptr;  // nothing cached: the next call asks again
  state.distribution = std::make_shared<TulmaiTypoLMDistribution>(std::move(*answer));
  if (finite) cache_.finiteHistoryDistributions[std::move(history)] = state.distribution;
  if (cache_.lmCachedDistributionCount < std::numeric_limits<int>::max()) ++cache_.lmCachedDistributionCount;
  return &state.distribution->nextLogProbs;
}

std::shared_ptr<TulmaiTypoLMState> TypoLMScorer::child(TulmaiTypoLMState& state, int token) {
  // Creates an empty slot for a new token, so each emitted path has exactly one node and callers
  // can compare states by pointer.
  auto& slot = state.children[token];
  if (!slot) {
    std::vector<int> ids = state.emittedTokenIDs;
    ids.push_back(token);
    slot = std::make_shared<TulmaiTypoLMState>(std::move(ids));
  }
  return slot;
}

std::optional<std::pair<std::shared_ptr<TulmaiTypoLMState>, float>> TypoLMScorer::advance(
    std::shared_ptr<TulmaiTypoLMState> state, std::u16string_view text) {
  const std::vector<int> tokens = encode(text);  // a copy: the cache may grow while we walk
  float sum = 0;
  for (int token : tokens) {
    const auto* logProbs = distribution(*state);
    // One unanswerable state or out-of-range token fails the whole text; nodes created on the way
    // remain in the trie.
    if (!logProbs || token < 0 || static_cast<size_t>(token) >= logProbs->size()) return std::nullopt;
    sum += (*logProbs)[token];
    state = child(*state, token);
  }
  return std::make_pair(std::move(state), sum);
}

// Picks the 4k likeliest tokens, then keeps the first k that decode to one new character. Fewer
// than k can come back: for k = 2 only eight tokens are considered, however many of them are
// unusable.
std::vector<Character> TypoLMScorer::topCharacters(TulmaiTypoLMState& state, int k) {
  // A memoised answer returns without passing through distribution(), so the request counters do
  // not move.
  if (state.distribution) {
    if (const auto it = state.distribution->topCharacters.find(k); it != state.distribution->topCharacters.end()) {
      return it->second;
    }
  }
  const auto* logProbs = distribution(state);
  if (!logProbs) return {};
  // 4k saturates instead of overflowing; the selection can never exceed the vocabulary anyway.
  const long long wanted = std::max<long long>(1, std::min<long long>(4LL * std::max(k, 0), static_cast<long long>(logProbs->size())));
  // At least one token is wanted even for k <= 0, which guarantees that held.front() below never
  // reads an empty vector; the result still ends up empty.
  std::vector<TulmaiTypoTokenLogProb> held;
  held.reserve(static_cast<size_t>(wanted));
  // Reversed on purpose: the standard heap puts its greatest element in front, which under this
  // order is the least likely token.
  const auto moreLikely = [](const TulmaiTypoTokenLogProb& a, const TulmaiTypoTokenLogProb& b) { return b < a; };
  // A min-heap of the held tokens: a later token displaces the least likely only when strictly more likely.
  for (int token = 0; token < static_cast<int>(logProbs->size()); ++token) {
    const TulmaiTypoTokenLogProb candidate{token, (*logProbs)[token]};
    if (static_cast<long long>(held.size()) < wanted) {
      held.push_back(candidate);
      std::push_heap(held.begin(), held.end(), moreLikely);
    } else if (held.front() < candidate) {
      std::pop_heap(held.begin(), held.end(), moreLikely);
      held.back() = candidate;
      std::push_heap(held.begin(), held.end(), moreLikely);
    }
  }
  std::stable_sort(held.begin(), held.end(), moreLikely);
  std::vector<Character> result;
  for (const auto& entry : held) {
    if (static_cast<long long>(result.size()) >= k) break;
    auto it = cache_.tokenCharCache.find(entry.token);
    if (it == cache_.tokenCharCache.end()) {
      const auto decoded = characters(context_.decode({entry.token}));
      it = cache_.tokenCharCache
               .emplace(entry.token, decoded.size() == 1 ? std::optional<Character>(decoded[0]) : std::nullopt)
               .first;
    }
    // Different tokens may decode to the same character; the likelier one came first and wins.
    if (!it->second || std::find(result.begin(), result.end(), *it->second) != result.end()) continue;
    result.push_back(*it->second);
  }
  state.distribution->topCharacters[k] = result;
  return result;
}

const std::vector<int>& TypoLMScorer::pendingFirstTokenIDs(std::u16string_view pending) {
  std::u16string key(pending);
  if (const auto it = cache_.pendingFirstTokenIDsCache.find(key); it != cache_.pendingFirstTokenIDsCache.end()) {
    return it->second;
  }
  // The set matters when a character is split into bytes: many kana share a first token, whose
  // probability must be summed once only.
  std::set<int> ids;
  for (const auto& output : typoPendingOutputs(pending, generation_)) {
    const auto first = characters(output);
    if (first.empty()) continue;
    const auto& tokens = encode(first[0].text());
    if (tokens.size() == 1 || (!tokens.empty() && context_.splitsCharactersIntoTokens())) ids.insert(tokens[0]);
  }
  return cache_.pendingFirstTokenIDsCache.emplace(std::move(key), std::vector<int>(ids.begin(), ids.end())).first->second;
}

float TypoLMScorer::proxyLogProbability(std::u16string_view pending, TulmaiTypoLMState& state) {
  constexpr float minusInfinity = -std::numeric_limits<float>::infinity();
  // Log of 1: with no keys pending there is nothing to pay for.
  if (pending.empty()) return 0;
  const std::u16string key(pending);
  if (state.distribution) {
    if (const auto it = state.distribution->pendingProxyLogProbs.find(key);
        it != state.distribution->pendingProxyLogProbs.end()) {
      return it->second;
    }
  }
  const std::vector<int> ids = pendingFirstTokenIDs(pending);
  if (ids.empty()) return minusInfinity;
  const auto* logProbs = distribution(state);
  if (!logProbs) return minusInfinity;
  float m = minusInfinity;
  bool any = false;
  for (int id : ids) {
    if (id < 0 || static_cast<size_t>(id) >= logProbs->size()) continue;
    m = any ? std::max(m, (*logProbs)[id]) : (*logProbs)[id];
    any = true;
  }
  // Every reachable token may be impossible; subtracting an infinite m below would give NaN.
  if (!any || !std::isfinite(m)) return minusInfinity;
  float s = 0;
  for (int id : ids) {
    // Factoring out the largest term keeps the sum from underflowing. For probabilities 0.2 and
    // 0.1, m = log 0.2 and s = 1 + 0.5, so the result is log 0.3.
    if (id >= 0 && static_cast<size_t>(id) < logProbs->size()) s += std::exp((*logProbs)[id] - m);
  }
  if (!(s > 0)) return minusInfinity;
  const float result = m + std::log(s);
  state.distribution->pendingProxyLogProbs[key] = result;
  return result;
}

}  // namespace kanakanji
