/*
 * Checks the scoring on small hand-made inputs: how tokens are cut and classed, what the lenient
 * comparison forgives, and how the counts end up in the report. The report checks look for pieces
 * of formatted text, so a change to its column widths breaks them too.
 */
#include "CorpusScore.h"

#include <gtest/gtest.h>

#include "core/support/Utf.h"

namespace vastrel::judge {
namespace {

// Several tokens fit more than one class and so pin the order of the tests: "--output=FILE" also
// holds the "=" of an identifier, and "C-x" also has a hyphen.
TEST(CorpusScoreTest, TokenClasses) {
  const struct {
    const char16_t* Token;
    const char* Class;
  } cases[] = {
      {u"-v", "option"},          {u"--output=FILE", "option"}, {u"lsblk(8)", "manual-ref"},
      {u"example.org", "host"},   {u"ftp.example.net", "host"}, {u"/etc/fstab", "path"},
      {u"~/.bashrc", "path"},     {u".config", "path"},         {u"C-x", "key"},
      {u"M-x", "key"},            {u"\"kana\"", "quoted"},      {u"'tar'", "quoted"},
      {u"SO_KEEPALIVE", "identifier"}, {u"getName", "identifier"}, {u"stat()", "identifier"},
      {u"dpkg-query", "hyphenated"}, {u"ext4", "digits"},      {u"GPT", "upper-case"},
      {u"Minix", "capitalised"},  {u"tmpfs", "lower-case"},     {u"42", "other"},
  };
  for (const auto& c : cases) EXPECT_EQ(TokenClass(c.Token), c.Class) << ToUtf8(c.Token);
}

TEST(CorpusScoreTest, TokensAreRunsOfPrintableAsciiWithoutSpaces) {
  EXPECT_EQ(AsciiTokens(u"でぃすくを sfdisk ごかんの -D/--ifdef に"),
            (std::vector<std::u16string>{u"sfdisk", u"-D/--ifdef"}));
  // Kana inside a word cuts it in two, so a half-converted command name does not count as found.
  EXPECT_EQ(AsciiTokens(u"lsぶlk(8)"), (std::vector<std::u16string>{u"ls", u"lk(8)"}));
  EXPECT_TRUE(AsciiTokens(u"ー ぶい").empty());
}

TEST(CorpusScoreTest, LenientIgnoresSpacesNextToJapaneseAndWidth) {
  EXPECT_EQ(Lenient(u"ふぁいる foo.txt をひらく"), Lenient(u"ふぁいるfoo.txtをひらく"));
  EXPECT_EQ(Lenient(u"ＡＢＣ"), u"ABC");
  // A space between two ASCII tokens still matters, as it separates them.
  EXPECT_NE(Lenient(u"C-x C-s"), Lenient(u"C-xC-s"));
}

TEST(CorpusScoreTest, DetectionComparesTokensAsAMultiset) {
  const CorpusRow row{u"-v wo tsukau", u"-v をつかう", u"mixed"};
  const struct {
    const char16_t* Got;
    bool Differ;
  } cases[] = {
      {u"-v をつかう", false},    // exact
      {u"-v を つかう", false},   // spacing only: lenient and detection right, not exact
      {u"ーv をつかう", true},    // the option lost its hyphen
      {u"-v -v をつかう", true},  // one copy too many
  };
  CorpusScore score;
  for (const auto& c : cases) EXPECT_EQ(score.Add(row, c.Got, u""), c.Differ) << ToUtf8(c.Got);
  // The first two of the four renderings have the right tokens, hence 50 percent.
  EXPECT_DOUBLE_EQ(score.DetectionShare(), 50.0);
  const std::string report = score.Report();
  // One line in four is exact and two are right in the lenient comparison, the second differing
  // only by a space.
  EXPECT_NE(report.find("mixed         4   25.0%   50.0%   50.0%"), std::string::npos) << report;
  // Three of four, because the rendering with one "-v" too many still holds the expected copy.
  EXPECT_NE(report.find("option            4   75.0%"), std::string::npos) << report;
}

TEST(CorpusScoreTest, RowsNeedThreeFields) {
  // Has all three fields, so it is the leading "#" that rejects it.
  EXPECT_FALSE(ParseRow("# typed\texpected\tkind"));
  EXPECT_FALSE(ParseRow("typed\texpected"));
  auto row = ParseRow("kore\tこれ\tjapanese");
  ASSERT_TRUE(row);
  EXPECT_EQ(row->Kind, u"japanese");
  EXPECT_EQ(row->Expected, u"これ");
}

}  // namespace
}  // namespace vastrel::judge
