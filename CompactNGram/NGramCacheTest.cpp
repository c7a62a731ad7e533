/*
 * Checks the model cache against marker files in a temporary folder, then the scoring arithmetic
 * and the refusal to train. Since resolving looks only at whether the model files exist,
 * one-letter files are enough to stand for a model. Cases that expect a context also need the
 * packaged tokenizer to load, except where loadTokenizer is replaced. Builds are counted through
 * buildCount, and log lines are captured by swapping the sink and putting the earlier one back.
 */
#include "CompactNGram/NGramCache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "CompactNGram/NGramLog.h"
#include "ConverterUtils/TextEncoding.h"

namespace kanakanji {
namespace ngram_cache_test {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder and removes it afterwards, so files made by one test cannot
// satisfy the lookup of another.
class NGramCacheFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    root_ = fs::temp_directory_path() / ("ngram-cache-" + std::to_string(::getpid()));
    // Clears what an interrupted run with the same process id may have left behind.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  void makeModel(const std::string& prefix, int files = 4) {
    // Files appear in the order of fileSuffixes, so a count of 3 leaves out just the last suffix.
    for (int i = 0; i < files; ++i) std::ofstream(prefix + NGramCache::fileSuffixes[i]) << "x";
  }
  std::u16string path(const std::string& name) const { return toUtf16((root_ / name).string()); }
  fs::path root_;
};

TEST_F(NGramCacheFiles, ResolvesWhenAllFourFilesExistAndNamesTheModel) {
  makeModel((root_ / "lm").string());
  NGramCache cache;
  auto context = cache.resolveContext({path("lm"), 5, 0.75});
  ASSERT_TRUE(context);
  EXPECT_EQ(context->cacheNamespace, path("lm") + u"|n=5|d=4604930618986332160");
  // Order 5 predicts from the 4 tokens before the next one.
  EXPECT_EQ(context->historyTokenLimit, 4);
  EXPECT_EQ(cache.resolvedPrefix, path("lm"));
  EXPECT_TRUE(cache.loadAttempted);

  // The same model again builds nothing; another order does.
  ASSERT_TRUE(cache.resolveContext({path("lm"), 5, 0.75}));
  EXPECT_EQ(cache.buildCount, 1);
  ASSERT_TRUE(cache.resolveContext({path("lm"), 4, 0.75}));
  EXPECT_EQ(cache.buildCount, 2);
  EXPECT_EQ(cache.n, 4);
}

TEST_F(NGramCacheFiles, OrderAndDiscountRules) {
  makeModel((root_ / "lm").string());
  NGramCache cache;
  // Order 0 is raised to 1, so both passes ask for order 1 and a history limit of 0.
  for (int order : {0, 1}) {
    auto c = cache.resolveContext({path("lm"), order, 0.75});
    ASSERT_TRUE(c);
    EXPECT_EQ(c->historyTokenLimit, 0);
    EXPECT_EQ(cache.n, 1);
  }
  EXPECT_EQ(cache.buildCount, 1);  // 0 and 1 are the same model

  auto plus = cache.resolveContext({path("lm"), 3, 0.0});
  // The cache compares discounts by value but names them by bits: the two zeros share a model and
  // still get different namespaces.
  auto minus = cache.resolveContext({path("lm"), 3, -0.0});
  ASSERT_TRUE(plus && minus);
  EXPECT_EQ(cache.buildCount, 2);  // +0 and -0 compare equal
  EXPECT_EQ(plus->cacheNamespace, path("lm") + u"|n=3|d=0");
  // This is 2 to the power 63, the pattern of a double with only its sign bit set.
  EXPECT_EQ(minus->cacheNamespace, path("lm") + u"|n=3|d=9223372036854775808");

  const double nan = std::numeric_limits<double>::quiet_NaN();
  ASSERT_TRUE(cache.resolveContext({path("lm"), 3, nan}));
  ASSERT_TRUE(cache.resolveContext({path("lm"), 3, nan}));
  // Two builds came before, and each of the two NaN requests adds one.
  EXPECT_EQ(cache.buildCount, 4);  // NaN never equals itself
}

TEST_F(NGramCacheFiles, TrimsAndTriesThePrefixBeforeItsUnderscoreFreeForm) {
  NGramCache cache;
  // Only the underscore-free form has files: found on the second try.
  makeModel((root_ / "lm").string());
  // Trimming removes the spaces and the newline first, leaving "lm_", which has no files yet;
  // stripping then gives "lm", which has.
  auto c = cache.resolveContext({u"  " + path("lm_") + u"\n", 5, 0.75});
  ASSERT_TRUE(c);
  EXPECT_EQ(cache.resolvedPrefix, path("lm"));
  // With files for the form with its underscore too, that form wins.
  makeModel((root_ / "lm_").string());
  // Both forms now have files, so this shows the order of the candidates and not just which files
  // exist.
  ASSERT_TRUE(cache.resolveContext({path("lm_"), 5, 0.75}));
  EXPECT_EQ(cache.resolvedPrefix, path("lm_"));
}

TEST_F(NGramCacheFiles, MissingFilesOrABlankPrefixGiveNothingAndKeepTheEarlierModel) {
  NGramCache cache;
  EXPECT_FALSE(cache.resolveContext({u" \n", 5, 0.75}));
  // The blank prefix returns before the flag is set, unlike the underscores below, which do reach
  // the file check.
  EXPECT_FALSE(cache.loadAttempted);  // a blank prefix changes nothing
  EXPECT_FALSE(cache.resolveContext({u"___", 5, 0.75}));
  EXPECT_TRUE(cache.loadAttempted);

  makeModel((root_ / "good").string());
  makeModel((root_ / "three").string(), 3);
  ASSERT_TRUE(cache.resolveContext({path("good"), 5, 0.75}));
  // One missing file rules the prefix out, and the lookup ends before the held model is touched.
  EXPECT_FALSE(cache.resolveContext({path("three"), 5, 0.75}));
  EXPECT_TRUE(cache.model.has_value());
  EXPECT_EQ(cache.resolvedPrefix, path("good"));
}

TEST_F(NGramCacheFiles, AMissingTokenizerGivesNothingAndSaysWhyInsteadOfStopping) {
  makeModel((root_ / "lm").string());
  NGramCache cache;
  // The replacement fails as a missing bundle would, which makes the expected log line independent
  // of where the test runs.
  cache.loadTokenizer = [](std::string* why) {
    *why = "could not load resource bundle: from /a or /b";
    return std::optional<TulmTokenizer>();
  };
  std::vector<std::string> lines;
  auto previous = setNGramLogSink([&](std::string_view l) { lines.emplace_back(l); });
  EXPECT_FALSE(cache.resolveContext({path("lm"), 5, 0.75}));
  // The sink refers to the local lines, so the earlier sink must be back before this test returns.
  setNGramLogSink(previous);
  EXPECT_FALSE(cache.model.has_value());
  EXPECT_TRUE(cache.loadAttempted);
  EXPECT_EQ(lines, std::vector<std::string>{"n-gram model " + (root_ / "lm").string() +
                                            " unavailable: could not load resource bundle: from /a or /b"});
}

TEST(NGramContextScores, TheStubModelGivesUniformNormalisedLogProbabilities) {
  std::string why;
  auto tokenizer = TulmTokenizer::load(true, &why);
  ASSERT_TRUE(tokenizer) << why;
  const NGramContext context{CompactNGram(u"", 5, 0.75, *tokenizer), *tokenizer, u"", 4};
  EXPECT_EQ(context.model.bulkPredict({}).size(), 6000u);
  const std::vector<int> prefix{1, 2}, further{3};
  auto l = context.nextTokenLogProbabilities(prefix, further);
  ASSERT_TRUE(l);
  ASSERT_EQ(l->size(), 6000u);
  // A uniform probability of 1/6000 has the natural logarithm -8.6995; the first and last entries
  // are checked to cover both ends.
  EXPECT_NEAR((*l)[0], -8.6995f, 1e-3);
  EXPECT_NEAR((*l)[5999], -8.6995f, 1e-3);
  EXPECT_EQ(CompactNGram::generateText(u"x", 0.5, context.model, context.model, *tokenizer), u"[Error] Unsupported");
}

TEST(NGramContextScores, ZeroProbabilitiesAreFlooredAndOtherSizesGiveNothing) {
  std::vector<double> p(6000, 0.0);
  p[7] = 1.0;
  auto l = normalisedLogProbabilities(p);
  ASSERT_TRUE(l);
  // ln(1e-20) against ln(1), normalised over 6000 entries.
  const float floor = std::log(1e-20f);
  const float shift = std::log(1.0f + 5999 * std::exp(floor));
  EXPECT_NEAR((*l)[7], -shift, 1e-5);
  EXPECT_NEAR((*l)[0], floor - shift, 1e-3);
  // This distribution sums to 1, so only its length can be the reason for the refusal.
  EXPECT_FALSE(normalisedLogProbabilities(std::vector<double>(5999, 1.0 / 5999)));
}

TEST(CompactNGramStub, TrainingReportsItIsUnsupported) {
  std::vector<std::string> lines;
  auto previous = setNGramLogSink([&](std::string_view l) { lines.emplace_back(l); });
  CompactNGram::trainNGramFromFile(u"in.txt", 3, u"base", u"out", nullptr, 1);
  setNGramLogSink(previous);
  EXPECT_EQ(lines, std::vector<std::string>{"[Error] trainNGramFromFile is unsupported."});
}

}  // namespace
}  // namespace ngram_cache_test
}  // namespace kanakanji
