/*
 * Pins down the behaviour of the conversion caches: which entry leaves when one is full, what
 * moves the access counter, how equal lattice heads come to share one object, and which
 * differences keep keys apart. The tests work with small made-up keys and values, so no dictionary
 * or model is needed. Shared heads are checked by address, since equality of contents could not
 * show that an object was reused.
 */
#include "KanaKanjiEngine/Neural/TulmaiMemoizationCache.h"

#include <gtest/gtest.h>

namespace kanakanji {
namespace tulm_memoization_test {
namespace {

// Distinct for each non-negative i: the last digit is written out and the tens become a run of x,
// so 7 gives キー7 and 23 gives キー3xx.
TulmDraftConversionCacheKey draftKey(int i) {
  TulmDraftConversionCacheKey k;
  k.convertTarget = u"キー" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + std::u16string(i / 10, u'x');
  return k;
}

TulmResolvedConversionCacheKey resolvedKey(int i) { return {draftKey(i), 10}; }

// Each call builds a new object, so two heads for the same word are equal in content but differ in
// address.
std::shared_ptr<const TulmResolvedLatticeHead> head(std::u16string word) {
  return std::make_shared<TulmResolvedLatticeHead>(std::vector<TulmResolvedLatticeNode>{
      {DicdataElement(word, u"ヨミ", 10, 501, -3, 0, DicdataElementMetadata::empty), LatticeRange::input(0, 2)}});
}

TEST(TulmMemoizationLRU, EvictsTheLeastRecentlyUsedOnePerInsertion) {
  TulmaiMemoizationCache caches;
  auto& cache = caches.resolvedConversionCache;
  EXPECT_EQ(cache.capacity(), 64u);
  // These insertions take access values 1 to 64. The look-up then raises key 0 to 65, which leaves
  // key 1 with the smallest value, 2, when the next insertion exceeds the capacity.
  for (int i = 0; i < 64; ++i) cache.insert(resolvedKey(i), {});
  cache.lookup(resolvedKey(0));  // read just before the 65th insertion: survives
  cache.insert(resolvedKey(64), {});
  EXPECT_EQ(cache.size(), 64u);
  EXPECT_TRUE(cache.contains(resolvedKey(0)));
  EXPECT_FALSE(cache.contains(resolvedKey(1)));  // neither read nor written for the longest time
  EXPECT_TRUE(cache.contains(resolvedKey(64)));
}

TEST(TulmMemoizationLRU, ReplacingAKeyRefreshesItWithoutEvictionAndAMissChangesNothing) {
  TulmLRUCache<TulmEvaluationCacheKey, CandidateEvaluationResult> cache(2);
  TulmEvaluationCacheKey a{u"p", u"c", u"c", {}, false, false, {}};
  // Differs from a only in its segments, so the two would collapse into one entry if segments were
  // left out of equality.
  TulmEvaluationCacheKey b = a;
  b.candidateSegments.push_back({u"京", u"キョウ", true});
  cache.insert(a, CandidateEvaluationResult::error());
  cache.insert(b, CandidateEvaluationResult::error());
  // The counter runs 1 for a, 2 for b and 3 for this replacement. The size stays at 2, so nothing
  // is evicted.
  cache.insert(a, CandidateEvaluationResult::pass(-1.5f, {}));  // a is now the newest
  EXPECT_EQ(cache.size(), 2u);
  EXPECT_EQ(cache.accessIndex(), 3u);
  EXPECT_EQ(cache.lookup(a), CandidateEvaluationResult::pass(-1.5f, {}));
  EXPECT_EQ(cache.accessIndex(), 4u);
  TulmEvaluationCacheKey missing = a;
  missing.reusesAddressedPrefix = true;
  // A miss returns before the counter is advanced, so it stays at 4.
  EXPECT_FALSE(cache.lookup(missing));
  EXPECT_EQ(cache.accessIndex(), 4u);

  TulmEvaluationCacheKey c = a;
  c.prompt = u"q";
  // Takes value 5 and makes three entries; a holds 4 from its look-up and b still holds 2, so b
  // goes.
  cache.insert(c, CandidateEvaluationResult::error());  // evicts b, the least recent
  EXPECT_TRUE(cache.contains(a));
  EXPECT_FALSE(cache.contains(b));
}

TEST(TulmMemoizationLRU, CapacitiesOfTheFourCaches) {
  TulmaiMemoizationCache caches;
  EXPECT_EQ(caches.evaluationCache.capacity(), 256u);
  EXPECT_EQ(caches.resolvedConversionCache.capacity(), 64u);
  EXPECT_EQ(caches.draftConversionCache.capacity(), 128u);
  EXPECT_EQ(caches.evaluationPromptTokenCache.countLimit(), 128u);
  // Of 200 different one-character prompts the first 72 are dropped, leaving those for i from 72
  // to 199.
  for (int i = 0; i < 200; ++i) caches.evaluationPromptTokenCache.insert(std::u16string(1, static_cast<char16_t>(u'a' + i)), {i});
  EXPECT_EQ(caches.evaluationPromptTokenCache.size(), 128u);
  EXPECT_FALSE(caches.evaluationPromptTokenCache.lookup(u"a"));
  EXPECT_EQ(caches.evaluationPromptTokenCache.lookup(std::u16string(1, static_cast<char16_t>(u'a' + 199))),
            std::vector<int32_t>{199});
}

TEST(TulmMemoizationHeads, EqualHeadsBuiltApartAreStoredOnce) {
  TulmLRUCache<TulmDraftConversionCacheKey, TulmDraftConversion> cache(128);
  const auto first = head(u"京");
  const auto second = head(u"京");  // equal nodes, another object
  const auto other = head(u"強");
  ASSERT_NE(first.get(), second.get());
  EXPECT_EQ(first->fingerprint(), second->fingerprint());
  cache.insert(draftKey(1), {{}, first});
  // On insertion the cache finds the stored head with the same nodes and puts it in place of the
  // new one, so key 2 ends up with the object given for key 1.
  cache.insert(draftKey(2), {{}, second});
  cache.insert(draftKey(3), {{}, other});
  EXPECT_EQ(cache.lookup(draftKey(2))->resultLatticeHead.get(), first.get());
  EXPECT_EQ(cache.lookup(draftKey(3))->resultLatticeHead.get(), other.get());

  // Node equality leaves the scores out but not the range.
  auto rescored = std::make_shared<TulmResolvedLatticeHead>(std::vector<TulmResolvedLatticeNode>{
      {DicdataElement(u"京", u"ヨミ", 10, 501, -9, 1, DicdataElementMetadata::empty), LatticeRange::input(0, 2)}});
  auto moved = std::make_shared<TulmResolvedLatticeHead>(std::vector<TulmResolvedLatticeNode>{
      {DicdataElement(u"京", u"ヨミ", 10, 501, -3, 0, DicdataElementMetadata::empty), LatticeRange::input(0, 3)}});
  // The rescored head has the same fingerprint and equal nodes, so it is replaced by the first
  // one. The moved head ends at 3 instead of 2 and keeps its own object.
  cache.insert(draftKey(4), {{}, rescored});
  cache.insert(draftKey(5), {{}, moved});
  EXPECT_EQ(cache.lookup(draftKey(4))->resultLatticeHead.get(), first.get());
  EXPECT_EQ(cache.lookup(draftKey(5))->resultLatticeHead.get(), moved.get());
}

TEST(TulmMemoizationKeys, EveryFieldTakesPartInEquality) {
  TulmDraftConversionCacheKey base = draftKey(1);
  auto cursor = base;
  cursor.convertTargetCursorPosition = 1;
  auto language = base;
  language.keyboardLanguage = KeyboardLanguage::en_US;
  auto mode = base;
  mode.versionDependentConfig = ConvertRequestOptions::TulmaiVersionDependentMode::makeV2({});
  auto constraint = base;
  constraint.prefixConstraint.hasEOS = true;
  // Each copy differs from the base in one field. Unequal hashes are more than a hash map needs
  // for correct results, but they show that the field is folded into the hash.
  for (const auto& k : {cursor, language, mode, constraint}) {
    EXPECT_FALSE(k == base);
    EXPECT_NE(k.hash(), base.hash());
  }
  // The question is the same on both sides, so the inference limit alone must separate the keys.
  EXPECT_FALSE((TulmResolvedConversionCacheKey{base, 1} == TulmResolvedConversionCacheKey{base, 2}));
}

}  // namespace
}  // namespace tulm_memoization_test
}  // namespace kanakanji
