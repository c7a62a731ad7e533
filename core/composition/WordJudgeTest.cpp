/*
 * Checks WordJudge against a small detector with fixed word lists, so each expected string follows
 * from a few known words. The report tests cover three steps: writing word and result pairs split
 * by tabs, reading such text back into a map, and comparing two maps. The last test converts whole
 * typed lines instead.
 */
#include "core/composition/WordJudge.h"

#include <gtest/gtest.h>

#include "core/support/Utf.h"

namespace vastrel {
namespace {

std::unique_ptr<CompositionDetector> Fixture() {
  return CompositionDetector::FromLists({u"kore", u"desu", u"nihongo"}, {u"push", u"file", u"same", u"name"},
                                        u"GitHub");
}

TEST(WordJudge, JudgeAllSkipsNonWordsAndRepeats) {
  // The one-letter word, those with a digit or hyphen and the Japanese one leave no line, and the
  // second kore adds none.
  auto d = Fixture();
  std::u16string report = WordJudge::JudgeAll(*d, {u"kore", u"a", u"k8s", u"wi-fi", u"日本", u"push", u"kore"});
  EXPECT_EQ(report, u"kore\tこれ\npush\tpush\n");
}

TEST(WordJudge, ParseIgnoresBadLinesAndKeepsTheLast) {
  auto map = WordJudge::Parse(u"a\tx\r\nno tab\n\tleading\nb\ty\na\tz\n");
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map[u"a"], u"z");
  EXPECT_EQ(map[u"b"], u"y");
}

TEST(WordJudge, ChangesBetweenReports) {
  std::map<std::u16string, std::u16string> now = {{u"same", u"same"}, {u"kore", u"これ"}, {u"only", u"only"}};
  EXPECT_TRUE(WordJudge::Changes(now, now).empty());
  std::map<std::u16string, std::u16string> next = {{u"same", u"さめ"}, {u"kore", u"これ"}};
  // The word only is missing from next, and that yields no change; just same, whose result
  // differs, is reported.
  auto changes = WordJudge::Changes(now, next);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], (WordChange{u"same", u"same", u"さめ"}));
  EXPECT_TRUE(changes[0].NowEnglish());
  EXPECT_FALSE((WordChange{u"kore", u"これ", u"kore"}).NowEnglish());
}

TEST(WordJudge, LinesCarryTheLanguageOfThePreviousWord) {
  auto d = Fixture();
  JudgeContext context;
  context.TechnicalTokens = true;
  EXPECT_EQ(WordJudge::JudgeLine(*d, u"korewo push desu", context), u"これを push です");
  EXPECT_EQ(WordJudge::JudgeLine(*d, u"push https://x.io/a kore", context), u"push https://x.io/a これ");
  EXPECT_EQ(WordJudge::JudgeLine(*d, u"nihongonofile.txtwo", context), u"にほんごのfile.txtを");
}

}  // namespace
}  // namespace vastrel
