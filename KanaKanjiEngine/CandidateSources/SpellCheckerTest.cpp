// The completion cache's key, costs, limits and eviction, and the spell checker over a counting checker.
#include "KanaKanjiEngine/CandidateSources/SpellChecker.h"

#include <gtest/gtest.h>

namespace kanakanji {
namespace {

// Knows words by prefix and counts the questions it is asked.
struct CountingChecker : SystemSpellChecker {
  // Each question as partial word and language, in order. Its size shows whether an answer came
  // from the cache, since a hit adds nothing.
  std::vector<std::pair<std::u16string, std::u16string>> asked;
  std::vector<std::u16string> completions(std::u16string_view partialWord, std::u16string_view language) override {
    asked.emplace_back(partialWord, language);
    if (partialWord == u"prog") return {u"program", u"progress"};
    // One such answer costs 32 + 100000 + 16 = 100,048, which lets a handful of entries reach the
    // cost limit.
    if (partialWord.starts_with(u"long")) return {std::u16string(100000, u'x')};
    return {};
  }
};

TEST(CompletionCacheTest, KeyAndCost) {
  // The length is given because the literal contains NULs, at which a plain conversion would stop:
  // 5 + 1 + 3 + 1 + 4 = 14. The literal is broken after the first \0 so that the digit 0 behind it
  // is not read as part of the escape.
  EXPECT_EQ(CompletionCache::key({0, 4}, u"prog", u"en-US"), std::u16string(u"en-US\0" u"0:4\0" u"prog", 14));
  struct Case {
    Completions completions;
    size_t cost;
  };
  const Case cases[] = {
      {std::nullopt, 16},
      {std::vector<std::u16string>{}, 32},
      {std::vector<std::u16string>{u"program"}, 32 + 7 + 16},
      {std::vector<std::u16string>{u"café", u"ab"}, 32 + 5 + 16 + 2 + 16},  // UTF-8 bytes
  };
  for (const auto& c : cases) EXPECT_EQ(CompletionCache::cost(c.completions), c.cost);
}

TEST(CompletionCacheTest, CountAndCostLimitsEvictTheLeastRecentlyUsed) {
  struct Case {
    const char* name;
    size_t countLimit, costLimit;
    std::vector<std::pair<std::u16string, Completions>> stores;
    std::vector<std::u16string> touched;  // looked up after the first two stores
    std::vector<std::u16string> kept, evicted;
  };
  const std::vector<std::u16string> word{u"abcdefghijklmnop"};  // cost 32 + 16 + 16 = 64
  // In the row with the dear entry, three absent answers cost 48 and the word adds 64, making 112.
  // Dropping a leaves 96 and dropping b leaves 80, which equals the limit and may stay. In the
  // looked-up row, touching a makes b the oldest, so c pushes out b.
  const Case cases[] = {
      {"the 129th key evicts the oldest", CompletionCache::kCountLimit, CompletionCache::kTotalCostLimit, {}, {}, {}, {}},
      {"a looked-up entry is kept", 2, 1000, {{u"a", word}, {u"b", word}, {u"c", word}}, {u"a"}, {u"a", u"c"}, {u"b"}},
      {"negative answers count too", 2, 1000, {{u"a", std::nullopt}, {u"b", std::nullopt}, {u"c", std::nullopt}}, {}, {u"b", u"c"}, {u"a"}},
      {"one dear entry evicts several", 10, 80, {{u"a", std::nullopt}, {u"b", std::nullopt}, {u"c", std::nullopt}, {u"d", word}}, {}, {u"c", u"d"}, {u"a", u"b"}},
      {"an entry over the whole limit is not kept", 10, 60, {{u"a", std::nullopt}, {u"b", word}}, {}, {u"a"}, {u"b"}},
      {"storing a key again replaces its cost", 10, 100, {{u"a", word}, {u"a", std::nullopt}, {u"b", std::nullopt}}, {}, {u"a", u"b"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CompletionCache cache(c.countLimit, c.costLimit);
    auto stores = c.stores;
    std::vector<std::u16string> kept = c.kept, evicted = c.evicted;
    if (stores.empty()) {  // the real limits: 129 negative answers
      // Makes 129 distinct keys, one more than the count limit. Together they cost only 129 * 16 =
      // 2,064, so the count and not the cost causes the eviction.
      for (int i = 0; i <= 128; ++i) {
        const auto k = CompletionCache::key({0, 1}, u"w" + std::u16string(1, static_cast<char16_t>(u'A' + i)), u"en-US");
        stores.emplace_back(k, std::nullopt);
      }
      evicted = {stores.front().first};
      // The second-oldest key must survive, which shows that just one entry was dropped.
      kept = {stores[1].first, stores.back().first};
    }
    for (size_t i = 0; i < stores.size(); ++i) {
      // Runs between the second and third store, so the lookups change the order before anything
      // has to go.
      if (i == 2) {
        for (const auto& t : c.touched) EXPECT_TRUE(cache.find(t));
      }
      cache.store(stores[i].first, stores[i].second);
    }
    // Tests the outer optional, so a remembered absent answer counts as held. These lookups
    // reorder entries but evict none.
    for (const auto& k : kept) EXPECT_TRUE(cache.find(k));
    for (const auto& k : evicted) EXPECT_FALSE(cache.find(k));
    EXPECT_LE(cache.count(), c.countLimit);
    EXPECT_LE(cache.totalCost(), c.costLimit);
  }
}

TEST(SpellCheckerTest, AsksTheSystemOncePerKey) {
  auto checker = std::make_shared<CountingChecker>();
  // A cache of its own keeps answers from other tests out of the question counts.
  CompletionCache cache;
  const SpellChecker speller(checker, cache);
  EXPECT_EQ(speller.completions({0, 4}, u"prog", u"en-US"), (Completions{{u"program", u"progress"}}));
  EXPECT_EQ(speller.completions({0, 4}, u"prog", u"en-US"), (Completions{{u"program", u"progress"}}));
  EXPECT_EQ(checker->asked.size(), 1u);
  // Another language or another range is another question; the range picks the partial word.
  EXPECT_EQ(speller.completions({0, 4}, u"prog", u"en-GB"), (Completions{{u"program", u"progress"}}));
  // Cuts the same word "prog" out of a longer text, yet the key differs because it holds the whole
  // text and the range, so the system is asked again.
  EXPECT_EQ(speller.completions({2, 4}, u"a prog", u"en-US"), (Completions{{u"program", u"progress"}}));
  EXPECT_EQ(checker->asked.size(), 3u);
  // The checker receives the cut-out word, not the full text.
  EXPECT_EQ(checker->asked.back(), (std::pair<std::u16string, std::u16string>{u"prog", u"en-US"}));
  // No completions: remembered as absent, not asked again.
  EXPECT_EQ(speller.completions({0, 3}, u"zzq", u"en-US"), std::nullopt);
  EXPECT_EQ(speller.completions({0, 3}, u"zzq", u"en-US"), std::nullopt);
  // One more than the three before, although the question was put twice.
  EXPECT_EQ(checker->asked.size(), 4u);
  // A range past the text asks nothing and is absent.
  EXPECT_EQ(speller.completions({9, 1}, u"ab", u"en-US"), std::nullopt);
  // Location 9 lies beyond the two units of "ab", so the count stays at four.
  EXPECT_EQ(checker->asked.size(), 4u);
  // Every checker of the process shares one cache.
  const SpellChecker other(std::make_shared<CountingChecker>(), cache);
  // The new checker has a different system behind it, but the key does not depend on that, so the
  // answer is found.
  EXPECT_EQ(other.completions({0, 4}, u"prog", u"en-US"), (Completions{{u"program", u"progress"}}));
  EXPECT_EQ(&CompletionCache::shared(), &CompletionCache::shared());
}

TEST(SpellCheckerTest, LongAnswersEvictSeveralEntries) {
  auto checker = std::make_shared<CountingChecker>();
  CompletionCache cache;
  const SpellChecker speller(checker, cache);
  // The last character differs each time, giving ten keys that end in long0 to long9.
  for (int i = 0; i < 10; ++i) speller.completions({0, 5}, u"long" + std::u16string(1, u'0' + i), u"en-US");
  // Each answer costs 100,048: ten fit in 1 MiB, an eleventh makes the oldest go.
  EXPECT_EQ(cache.count(), 10u);
  // Eleven answers would cost 1,100,528, above the limit of 1,048,576; dropping one brings the
  // total back to 1,000,480.
  speller.completions({0, 5}, u"longA", u"en-US");
  EXPECT_EQ(cache.count(), 10u);
  EXPECT_LE(cache.totalCost(), CompletionCache::kTotalCostLimit);
  // long0 was stored first and has not been looked up since, so it is the one to go.
  EXPECT_FALSE(cache.find(CompletionCache::key({0, 5}, u"long0", u"en-US")));
}

}  // namespace
}  // namespace kanakanji
