/*
 * Supplies the hashes of the cache keys, the fingerprint of a lattice head and the prompt token
 * store. Each hash folds its fields one after another into a running value, and the keys' equality
 * settles collisions. The token store guards its map and its queue with one mutex and evicts in
 * order of insertion.
 */
#include "KanaKanjiEngine/Neural/TulmaiMemoizationCache.h"

#include <functional>

namespace kanakanji {

namespace {

size_t textHash(const std::u16string& s) { return std::hash<std::u16string>()(s); }

// Leaves the scores out, as node equality does. Including them would give equal nodes different
// fingerprints, and their heads would no longer be shared.
size_t nodeHash(const TulmResolvedLatticeNode& n) {
  size_t h = 0;
  tulmHashCombine(h, textHash(n.data.word));
  tulmHashCombine(h, textHash(n.data.ruby));
  tulmHashCombine(h, static_cast<size_t>(n.data.lcid));
  tulmHashCombine(h, static_cast<size_t>(n.data.rcid));
  tulmHashCombine(h, n.data.metadata.rawValue);
  tulmHashCombine(h, static_cast<size_t>(n.range.space));
  tulmHashCombine(h, static_cast<size_t>(n.range.from));
  tulmHashCombine(h, static_cast<size_t>(n.range.to));
  return h;
}

}  // namespace

size_t TulmEvaluationCacheKey::hash() const {
  size_t h = 0;
  tulmHashCombine(h, textHash(prompt));
  tulmHashCombine(h, textHash(candidateTextForEvaluation));
  tulmHashCombine(h, textHash(originalCandidateText));
  tulmHashCombine(h, prefixConstraint.hash());
  tulmHashCombine(h, requestRichCandidates);
  tulmHashCombine(h, reusesAddressedPrefix);
  tulmHashCombine(h, candidateSegments.size());
  for (const auto& s : candidateSegments) {
    tulmHashCombine(h, textHash(s.word));
    tulmHashCombine(h, textHash(s.ruby));
    tulmHashCombine(h, s.isLearned);
  }
  return h;
}

size_t TulmDraftConversionCacheKey::hash() const {
  size_t h = 0;
  tulmHashCombine(h, input.size());
  for (const auto& e : input) tulmHashCombine(h, e.hash());
  tulmHashCombine(h, textHash(convertTarget));
  // The presence flag keeps an absent cursor apart from position 0: the first folds in 0 alone,
  // the second 1 and then 0.
  tulmHashCombine(h, convertTargetCursorPosition ? 1 : 0);
  if (convertTargetCursorPosition) tulmHashCombine(h, static_cast<size_t>(*convertTargetCursorPosition));
  tulmHashCombine(h, textHash(rawValue(keyboardLanguage)));
  tulmHashCombine(h, versionDependentConfig.hash());
  tulmHashCombine(h, prefixConstraint.hash());
  return h;
}

size_t TulmResolvedConversionCacheKey::hash() const {
  size_t h = question.hash();
  tulmHashCombine(h, static_cast<size_t>(inferenceLimit));
  return h;
}

// The fingerprint is computed once, from the member, because the parameter has already been moved
// from.
TulmResolvedLatticeHead::TulmResolvedLatticeHead(std::vector<TulmResolvedLatticeNode> nodes)
    : nodes_(std::move(nodes)), fingerprint_(0) {
  tulmHashCombine(fingerprint_, nodes_.size());
  for (const auto& n : nodes_) tulmHashCombine(fingerprint_, nodeHash(n));
}

// Equal fingerprints do not prove equal nodes, so the contents are compared unless both are the
// same object.
bool TulmResolvedLatticeHead::sameNodes(const TulmResolvedLatticeHead& other) const {
  return &nodes_ == &other.nodes_ || nodes_ == other.nodes_;
}

// Returns a copy, usable after the lock is released. A hit does not touch the queue, so reading a
// prompt does not delay its eviction.
std::optional<std::vector<int32_t>> TulmPromptTokenCache::lookup(const std::u16string& prompt) const {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(prompt);
  if (it == entries_.end()) return std::nullopt;
  return *it->second;
}

void TulmPromptTokenCache::insert(const std::u16string& prompt, std::vector<int32_t> tokens) {
  std::lock_guard lock(mutex_);
  auto [it, inserted] = entries_.insert_or_assign(prompt, std::make_shared<const std::vector<int32_t>>(std::move(tokens)));
  // Queue only new prompts: the queue and the map then hold the same set, and each pop removes
  // exactly one entry. Replacing the tokens of a known prompt leaves its place unchanged.
  if (inserted) order_.push_back(prompt);
  while (entries_.size() > limit_) {
    entries_.erase(order_.front());
    order_.pop_front();
  }
}

size_t TulmPromptTokenCache::size() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

}  // namespace kanakanji
