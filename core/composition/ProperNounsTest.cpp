/*
 * Checks how AddText splits, filters and merges list text, using strings in memory instead of the
 * packaged list or a user file.
 */
#include <gtest/gtest.h>

#include "core/composition/ProperNouns.h"

namespace vastrel {
namespace {

TEST(ProperNouns, AddTextKeepsTheFirstCapitalisation) {
  ProperNouns nouns;
  // Commas, spaces and the CR all separate entries. "Wi-Fi" and "Node.js" fall out for their
  // punctuation, and "tools" stands only in comments, which leaves four nouns.
  nouns.AddText(u"# tools\nGitHub, gitlab  # tools\r\nWi-Fi Node.js iPhone 7eleven\n");
  EXPECT_EQ(nouns.Canonical(u"github"), u"GitHub");
  EXPECT_EQ(nouns.Canonical(u"gitlab"), u"gitlab");
  EXPECT_EQ(nouns.Canonical(u"iphone"), u"iPhone");
  EXPECT_EQ(nouns.Canonical(u"7eleven"), u"7eleven");
  EXPECT_FALSE(nouns.Contains(u"wi-fi"));
  EXPECT_FALSE(nouns.Contains(u"node.js"));
  EXPECT_FALSE(nouns.Contains(u"tools"));
  // A later capitalisation of a known noun, as a user's file would give it, changes nothing.
  nouns.AddText(u"GITHUB Github");
  EXPECT_EQ(nouns.Canonical(u"github"), u"GitHub");
  EXPECT_EQ(nouns.LowercaseWords(), (std::vector<std::u16string>{u"github", u"gitlab", u"iphone", u"7eleven"}));
  EXPECT_TRUE(nouns.HasPrefix(u"git"));
  EXPECT_TRUE(nouns.HasPrefix(u"github"));
  EXPECT_FALSE(nouns.HasPrefix(u"Git"));
  EXPECT_FALSE(nouns.Canonical(u"gitea"));
}

TEST(ProperNouns, EmptyTextAddsNothing) {
  ProperNouns nouns;
  nouns.AddText(u"");
  // Separators alone, then a comment, must not yield an empty entry.
  nouns.AddText(u"   ,,, # only a comment");
  EXPECT_TRUE(nouns.LowercaseWords().empty());
}

}  // namespace
}  // namespace vastrel
