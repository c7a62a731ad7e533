/*
 * Checks how Japanese clauses are turned into English candidates and glosses. The tests feed a
 * table either through Load with the fixture reader or inline through Parse, then compare Lookup
 * and Meaning with exact word lists, so order counts as much as content. Lookup may attach the
 * rest of the clause to each word, while Meaning returns one joined string. The last test works on
 * the process-wide instance instead of a table of its own.
 */
#include "core/dictionaries/TranslationDictionary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/composition/PackagedListsTestSupport.h"
#include "core/dictionaries/DictionaryTestSupport.h"

namespace vastrel {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using vastrel::testing::FixturePackaged;
using Strings = std::vector<std::u16string>;

struct LookupCase {
  const char* name;
  std::u16string text;
  std::u16string reading;
  Strings expected;
};

// The rest of the clause decides the result: 猫を gives "catを" because を is carried over onto a
// noun's words, while な and に after a na-adjective are dropped. 猫たち finds no ending in たち, so its
// reading is tried as a second key.
TEST(TranslationDictionaryTest, Lookup) {
  const auto d = TranslationDictionary::Load(FixturePackaged());
  const LookupCase cases[] = {
      {"na-adjective before な: no suffix", u"静かな", u"しずかな", {u"quiet", u"silent", u"slow", u"unhurried"}},
      {"na-adjective before に: no suffix", u"静かに", u"しずかに", {u"quiet", u"silent", u"slow", u"unhurried"}},
      {"noun with を", u"猫を", u"ねこを", {u"catを", u"felineを", u"shamisenを", u"geishaを"}},
      {"adverb before に keeps no suffix", u"とてもに", u"とてもに", {u"very", u"awfully", u"exceedingly", u"at all"}},
      {"rest no ending: reading key used", u"猫たち", u"とても", {u"very", u"awfully", u"exceedingly", u"at all"}},
      {"rest no ending and reading unlisted", u"猫たち", u"ねこたち", {}},
      {"verb", u"走る", u"はしる", {u"run", u"dash"}},
      {"nothing listed", u"犬", u"いぬ", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(d.Lookup(c.text, c.reading), c.expected);
  }
}

// For 元気な the "na" line leads with lively, healthy, vigor; the noun line then adds health and pep,
// its own vigor being a repeat. That makes exactly five.
TEST(TranslationDictionaryTest, PreferredPartOfSpeechFirstAtMostFiveWithoutRepeats) {
  const auto d = TranslationDictionary::Parse(
      u"元気\tn\thealth,vigor,pep\n"
      u"元気\tna\tlively,healthy,vigor\n"
      u"元気\texp\thello\n");  // unknown tags are never offered
  EXPECT_THAT(d.Lookup(u"元気な", u"げんきな"), ElementsAre(u"lively", u"healthy", u"vigor", u"health", u"pep"));
  EXPECT_THAT(d.Lookup(u"元気", u"げんき"), ElementsAre(u"health", u"vigor", u"pep", u"lively", u"healthy"));
  EXPECT_THAT(d.Lookup(u"元気を", u"げんきを"),
              ElementsAre(u"healthを", u"vigorを", u"pepを", u"livelyを", u"healthyを"));
}

// 三 fills its four words from the first line, so five, six and seven are not reached.
TEST(TranslationDictionaryTest, Meaning) {
  const auto d = TranslationDictionary::Parse(
      u"猫\tn\tcat,feline,shamisen,geisha\n"
      u"走る\tv\trun,dash\n"
      u"三\tn\tone,two,three,four\n三\tn\tfive,six\n三\tna\tone,seven\n"
      u"空\tn\t, sky,void\n");
  EXPECT_EQ(d.Meaning(u"猫"), u"cat, feline, shamisen, geisha");
  EXPECT_EQ(d.Meaning(u"猫だ"), u"cat, feline, shamisen, geisha");  // rest need not be an ending
  EXPECT_EQ(d.Meaning(u"走った"), std::nullopt);
  EXPECT_EQ(d.Meaning(u"ねこ"), std::nullopt);
  EXPECT_EQ(d.Meaning(u"猫犬"), std::nullopt);
  EXPECT_EQ(d.Meaning(u"三"), u"one, two, three, four");
  // Pieces are not trimmed: the blank after a comma stays in the word.
  EXPECT_EQ(d.Meaning(u"空"), u" sky, void");
}

// The 猫 line has two fields and is dropped; the 犬 line keeps its word although a fourth field and
// a CR follow.
TEST(TranslationDictionaryTest, ParseSkipsMalformedLines) {
  const auto d = TranslationDictionary::Parse(u"# c\n\n猫\tn\n犬\tn\tdog\textra\r\n");
  EXPECT_EQ(d.Count(), 1);
  EXPECT_THAT(d.Lookup(u"犬", u"いぬ"), ElementsAre(u"dog"));
  EXPECT_THAT(d.Lookup(u"猫", u"ねこ"), IsEmpty());
}

TEST(TranslationDictionaryTest, EndingsLackNeAndYo) {
  const auto d = TranslationDictionary::Parse(u"猫\tn\tcat\n");
  EXPECT_THAT(d.Lookup(u"猫ね", u"ねこね"), IsEmpty());
  EXPECT_THAT(d.Lookup(u"猫って", u"ねこって"), ElementsAre(u"catって"));
}

}  // namespace
}  // namespace vastrel

namespace vastrel {
namespace {

// Holding `first` keeps that instance alive, so equal addresses cannot come from reused memory.
TEST(TranslationDictionaryTest, SharedIsOneInstancePerProcess) {
  ASSERT_TRUE(testing::Packaged({"translations.txt"}));
  const auto first = TranslationDictionary::Shared();
  EXPECT_EQ(TranslationDictionary::Shared().get(), first.get());
  EXPECT_GT(first->Count(), 0);
}

}  // namespace
}  // namespace vastrel
