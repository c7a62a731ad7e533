// The console session over the dictionary the build put into the bundle.
#include <gtest/gtest.h>

#include <algorithm>

#include "ConverterUtils/TextEncoding.h"
#include "KanaKanjiDefaultDictionary/DefaultDictionary.h"
#include "KanaKanjiEngine/Console/BrindoSession.h"
#include "KanaKanjiEngine/DictionaryStore/testdata/DictionaryTestSupport.h"

namespace kanakanji {
namespace {

using ConsoleRequest = BrindoSessionRequest;

// Skips its tests, rather than failing them, when the packaged dictionary's folder cannot be
// found.
class BrindoSessionDefaultDictionary : public ::testing::Test {
 protected:
  void SetUp() override {
    try {
      // Only the exception matters here, so the returned folder is dropped. A skip raised in SetUp
      // also keeps the test body from running.
      defaultResourceFolder();
    } catch (const ResourceBundleError& e) {
      GTEST_SKIP() << e.what();
    }
  }
  ConvertRequestOptions options() const { return ConvertRequestOptions::application(dir.path(), std::nullopt); }
  // GoogleTest makes a new fixture for each test, so tests do not share this folder, though two
  // sessions within one test do.
  testing::TempDir dir;
};

TEST_F(BrindoSessionDefaultDictionary, StartsWithTheDefaultsAndConvertsASentence) {
  auto s = BrindoSession::withDefaultDictionary(options());
  EXPECT_EQ(s.settings().inputStyle, InputStyle::direct());
  EXPECT_EQ(s.settings().displayTopN, 1);
  EXPECT_EQ(s.settings().view, BrindoCandidateView::main);
  EXPECT_TRUE(s.histories().empty() && s.leftSideContext().empty());
  const auto r = s.execute(ConsoleRequest::Input{"きょうはいいてんき"});
  ASSERT_EQ(r.displayedCandidates.size(), 1U);
  // rfind from position 0 tests for a prefix. Any candidate may match, so the test does not depend
  // on how the dictionary ranks them.
  const bool today = std::any_of(r.candidates.begin(), r.candidates.end(),
                                 [](const Candidate& c) { return toUtf8(c.text).rfind("今日は", 0) == 0; });
  EXPECT_TRUE(today) << toUtf8(r.candidates.front().text);
}

TEST_F(BrindoSessionDefaultDictionary, SessionsShareNeitherConverterNorComposition) {
  auto a = BrindoSession::withDefaultDictionary(options(), false, InputStyle::roman2kana(), 3);
  auto b = BrindoSession::withDefaultDictionary(options());
  EXPECT_NE(&a.converter(), &b.converter());
  EXPECT_NE(&a.converter().dicdataStore(), &b.converter().dicdataStore());
  b.execute(ConsoleRequest::Input{"かな"});
  // This is a copy taken before a runs; a reference would compare the list with itself below.
  const auto bCandidates = b.lastCandidates();
  a.execute(ConsoleRequest::Input{"kyou"});
  // The same kind of input is read by each session's own style: a turns roman letters into kana,
  // while b, left at the default direct style, keeps かな as typed.
  EXPECT_EQ(toUtf8(a.composingText().convertTarget()), "きょう");
  EXPECT_EQ(toUtf8(b.composingText().convertTarget()), "かな");
  EXPECT_EQ(b.lastCandidates().size(), bCandidates.size());
  EXPECT_EQ(a.settings().displayTopN, 3);
}

}  // namespace
}  // namespace kanakanji
