// The answers of the model-assisted conversion kept for the questions it repeats while the user types:
// candidate evaluations, resolved and draft conversions (least recently used first out), and prompt
// tokenisations. One per converter, replaced whenever the converter takes another model.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "KanaKanjiEngine/Composition/ComposingText.h"
#include "KanaKanjiEngine/Converter/Candidate.h"
#include "KanaKanjiEngine/Converter/ConvertRequestOptions.h"
#include "KanaKanjiEngine/Converter/Lattice.h"
#include "KanaKanjiEngine/Neural/CandidateEvaluationResult.h"
#include "KanaKanjiEngine/Neural/PrefixConstraint.h"

namespace kanakanji {

struct TulmCandidateSegment {
  std::u16string word;
  std::u16string ruby;
  bool isLearned = false;
  friend bool operator==(const TulmCandidateSegment&, const TulmCandidateSegment&) = default;
};

struct TulmEvaluationCacheKey {
  std::u16string prompt;
  std::u16string candidateTextForEvaluation;
  std::u16string originalCandidateText;
  PrefixConstraint prefixConstraint;
  bool requestRichCandidates = false;
  bool reusesAddressedPrefix = false;
  std::vector<TulmCandidateSegment> candidateSegments;
  friend bool operator==(const TulmEvaluationCacheKey&, const TulmEvaluationCacheKey&) = default;
  size_t hash() const;
};

// The conversion's question without (draft) or with (resolved) its inference limit.
struct TulmDraftConversionCacheKey {
  std::vector<ComposingText::InputElement> input;
  std::u16string convertTarget;
  std::optional<int> convertTargetCursorPosition;
  KeyboardLanguage keyboardLanguage = KeyboardLanguage::none;
  ConvertRequestOptions::TulmaiVersionDependentMode versionDependentConfig;
  PrefixConstraint prefixConstraint;
  friend bool operator==(const TulmDraftConversionCacheKey&, const TulmDraftConversionCacheKey&) = default;
  size_t hash() const;
};
struct TulmResolvedConversionCacheKey {
  TulmDraftConversionCacheKey question;
  int inferenceLimit = 0;
  friend bool operator==(const TulmResolvedConversionCacheKey&, const TulmResolvedConversionCacheKey&) = default;
  size_t hash() const;
};

struct TulmResolvedLatticeNode {
  DicdataElement data;
  LatticeRange range;
  friend bool operator==(const TulmResolvedLatticeNode&, const TulmResolvedLatticeNode&) = default;
};

// The end of a cached conversion's lattice; equal heads of several entries are held once.
class TulmResolvedLatticeHead {
 public:
  explicit TulmResolvedLatticeHead(std::vector<TulmResolvedLatticeNode> nodes);
  const std::vector<TulmResolvedLatticeNode>& nodes() const { return nodes_; }
  size_t fingerprint() const { return fingerprint_; }
  bool sameNodes(const TulmResolvedLatticeHead& other) const;

 private:
  std::vector<TulmResolvedLatticeNode> nodes_;
  size_t fingerprint_;
};

struct TulmDraftConversion {
  std::vector<RegisteredNodePtr> resultPrevs;
  std::shared_ptr<const TulmResolvedLatticeHead> resultLatticeHead;
};
struct TulmResolvedConversion {
  std::vector<RegisteredNodePtr> resultPrevs;
  std::shared_ptr<const TulmResolvedLatticeHead> resultLatticeHead;
  PrefixConstraint prefixConstraint;
  std::optional<Candidate> satisfyingCandidate;
};

// A least-recently-used cache: every hit and insertion takes the next value of one counter, and an
// insertion beyond the capacity removes the entry with the smallest.
template <class Key, class Value>
class TulmLRUCache {
 public:
  explicit TulmLRUCache(size_t capacity) : capacity_(capacity) {}

  std::optional<Value> lookup(const Key& key) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    it->second.accessIndex = ++accessIndex_;
    return it->second.value;
  }
  void insert(const Key& key, Value value) {
    std::lock_guard lock(mutex_);
    if constexpr (requires { value.resultLatticeHead; }) shareHead(value);
    auto& entry = entries_[key];
    entry.value = std::move(value);
    entry.accessIndex = ++accessIndex_;
    if (entries_.size() > capacity_) {
      auto oldest = entries_.begin();
      for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->second.accessIndex < oldest->second.accessIndex) oldest = it;
      }
      entries_.erase(oldest);
    }
  }
  size_t capacity() const { return capacity_; }
  size_t size() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }
  uint64_t accessIndex() const {
    std::lock_guard lock(mutex_);
    return accessIndex_;
  }
  bool contains(const Key& key) const {
    std::lock_guard lock(mutex_);
    return entries_.count(key) > 0;
  }

 private:
  struct Entry {
    Value value{};
    uint64_t accessIndex = 0;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const { return k.hash(); }
  };
  // Hands the new value the head object of the first entry whose head has the same nodes.
  void shareHead(Value& value) {
    if (!value.resultLatticeHead) return;
    for (const auto& [key, entry] : entries_) {
      const auto& head = entry.value.resultLatticeHead;
      if (!head) continue;
      if (head == value.resultLatticeHead) return;
      if (head->fingerprint() == value.resultLatticeHead->fingerprint() && head->sameNodes(*value.resultLatticeHead)) {
        value.resultLatticeHead = head;
        return;
      }
    }
  }

  const size_t capacity_;
  std::unordered_map<Key, Entry, KeyHash> entries_;
  uint64_t accessIndex_ = 0;
  mutable std::mutex mutex_;
};

// Prompt text -> its tokens (with the sequence-start token); at most `limit` prompts, the oldest
// dropped first.
class TulmPromptTokenCache {
 public:
  explicit TulmPromptTokenCache(size_t limit) : limit_(limit) {}
  std::optional<std::vector<int32_t>> lookup(const std::u16string& prompt) const;
  void insert(const std::u16string& prompt, std::vector<int32_t> tokens);
  size_t countLimit() const { return limit_; }
  size_t size() const;

 private:
  const size_t limit_;
  std::unordered_map<std::u16string, std::shared_ptr<const std::vector<int32_t>>> entries_;
  std::deque<std::u16string> order_;
  mutable std::mutex mutex_;
};

class TulmaiMemoizationCache {
 public:
  TulmLRUCache<TulmEvaluationCacheKey, CandidateEvaluationResult> evaluationCache{256};
  TulmLRUCache<TulmResolvedConversionCacheKey, TulmResolvedConversion> resolvedConversionCache{64};
  TulmLRUCache<TulmDraftConversionCacheKey, TulmDraftConversion> draftConversionCache{128};
  TulmPromptTokenCache evaluationPromptTokenCache{128};
};

}  // namespace kanakanji
