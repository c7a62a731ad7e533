/*
 * Checks the vocabulary in two ways: the packaged list through Shared, by its exact counts and
 * some known entries, and a small hand-written text through Parse, which exercises the section and
 * token rules. The counts are tied to the packaged text, so an edit to "ai-dev.txt" that adds or
 * removes entries has to be matched here. The last test asks for the shared instance from several
 * threads.
 */
#include "core/composition/AiDevVocabulary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

namespace vastrel {
namespace {

TEST(AiDevVocabulary, PackagedListParsesToItsCounts) {
  const auto& v = AiDevVocabulary::Shared();
  EXPECT_EQ(v.Words().size(), 378u);
  // 378 entries with 357 distinct ones: Words() keeps 21 repeats, which the set removes.
  EXPECT_EQ(std::set<std::u16string>(v.Words().begin(), v.Words().end()).size(), 357u);
  EXPECT_EQ(v.StrongWords().size(), 21u);
  EXPECT_EQ(v.CommandCount(), 48u);
  EXPECT_EQ(v.PhraseCount(), 96u);
  EXPECT_EQ(v.HyphenatedCount(), 19u);
}

TEST(AiDevVocabulary, PackagedListAnswersTheTests) {
  const auto& v = AiDevVocabulary::Shared();
  EXPECT_TRUE(v.IsCommand(u"terminal-setup"));
  EXPECT_TRUE(v.IsCommand(u"model"));
  // Parsing strips the slash, so a caller must strip it before asking.
  EXPECT_FALSE(v.IsCommand(u"/model"));
  EXPECT_TRUE(v.IsPhrase(u"plan", u"mode"));
  EXPECT_FALSE(v.IsPhrase(u"mode", u"plan"));
  EXPECT_TRUE(v.IsPhrase(u"failed", u"to"));
  EXPECT_TRUE(v.IsHyphenated(u"fine-tune"));
  const auto& words = v.Words();
  // A hyphenated word is kept in its own set and must not turn up among the plain words.
  EXPECT_EQ(std::find(words.begin(), words.end(), u"fine-tune"), words.end());
  EXPECT_TRUE(v.StrongWords().contains(u"rebase"));
  EXPECT_NE(std::find(words.begin(), words.end(), u"rebase"), words.end());
}

TEST(AiDevVocabulary, SectionsAndTokenRules) {
  auto v = AiDevVocabulary::Parse(
      u"GitHub, vim # tools\n"
      u"[Strong]\n"
      u"abc rebase x9yz\n"
      u"[ Commands ]\n"
      u"/Model //double-slash plain /bad_name / \n"
      u"[Phrases]\n"
      u"Plan   Mode\n"
      u"three word name\n"
      u"plan-b mode\n"
      u"[misc]\n"
      u"e-mail a--b -x co-op2 café\n");
  // "GitHub" and "vim" stand before any header, where the section starts as "words". "x9yz" is
  // refused for its digit, and "rebase" arrives by way of the strong section.
  EXPECT_EQ(v.Words(), (std::vector<std::u16string>{u"github", u"vim", u"rebase"}));
  EXPECT_EQ(v.StrongWords().size(), 1u);  // "abc" is too short
  EXPECT_TRUE(v.IsCommand(u"model"));
  EXPECT_TRUE(v.IsCommand(u"double-slash"));
  EXPECT_FALSE(v.IsCommand(u"plain"));
  EXPECT_FALSE(v.IsCommand(u"bad_name"));
  // The two are "model" and "double-slash": "plain" has no slash, "/bad_name" holds an underscore
  // and "/" has no name.
  EXPECT_EQ(v.CommandCount(), 2u);
  EXPECT_TRUE(v.IsPhrase(u"plan", u"mode"));
  EXPECT_EQ(v.PhraseCount(), 1u);
  // An unknown section reads like "words".
  EXPECT_TRUE(v.IsHyphenated(u"e-mail"));
  EXPECT_FALSE(v.IsHyphenated(u"a--b"));
  EXPECT_FALSE(v.IsHyphenated(u"-x"));
  EXPECT_FALSE(v.IsHyphenated(u"co-op2"));
  // Of the last line only "e-mail" remains; "café" fails too, since its last letter is outside
  // a-z.
  EXPECT_EQ(v.HyphenatedCount(), 1u);
}

TEST(AiDevVocabulary, EmptyTextGivesEmptyVocabulary) {
  auto v = AiDevVocabulary::Parse(u"");
  EXPECT_TRUE(v.Words().empty());
  EXPECT_EQ(v.CommandCount() + v.PhraseCount() + v.HyphenatedCount() + v.StrongWords().size(), 0u);
}

TEST(AiDevVocabulary, SharedIsOneInstanceAcrossThreads) {
  std::vector<const AiDevVocabulary*> seen(8);
  std::vector<std::thread> threads;
  // Each thread writes its own slot of a vector that is already at full size, so the writes need
  // no lock. The slots are read after every thread has been joined.
  for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = &AiDevVocabulary::Shared(); });
  for (auto& t : threads) t.join();
  for (auto* p : seen) EXPECT_EQ(p, seen[0]);
}

}  // namespace
}  // namespace vastrel
