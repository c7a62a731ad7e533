/*
 * Checks phrase splitting against the fixture list, the line rules of Parse on inline text, the
 * token character set, and the process-wide table. Passing a table explicitly keeps the first two
 * tests independent of the packaged list.
 */
#include "core/dictionaries/EnglishPhraseSpacing.h"

#include <gtest/gtest.h>

#include "core/composition/PackagedListsTestSupport.h"
#include "core/dictionaries/DictionaryTestSupport.h"

namespace vastrel {
namespace {

using vastrel::testing::FixturePackaged;

TEST(EnglishPhraseSpacingTest, Format) {
  const auto table = EnglishPhraseSpacing::Load(FixturePackaged());
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"thankyou", u"thank you"},
      {u"THANKYOU", u"THANK YOU"},
      {u"Thankyouverymuch", u"Thank you very much"},
      {u"seeyou!", u"see you!"},
      {u"seeyou2", u"seeyou2"},
      {u"seeyouu", u"seeyouu"},
      {u"seeyou.txt", u"seeyou.txt"},
      {u"またseeyou", u"またsee you"},
      {u"goodnight、howareyou？", u"good night、how are you？"},
      {u"", u""},
      {u"nothing listed here", u"nothing listed here"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(EnglishPhraseSpacing::Format(in, table), out) << ToUtf8(in);
  // Capitals are lowered before the lookup, so ImFine matches; "im" fails because part of a phrase
  // is not enough.
  EXPECT_TRUE(EnglishPhraseSpacing::IsPhrase(u"ImFine", table));
  EXPECT_FALSE(EnglishPhraseSpacing::IsPhrase(u"im", table));
}

TEST(EnglishPhraseSpacingTest, ParseSkipsLinesWhoseWordsDoNotJoinToTheKey) {
  // Two keys survive, byebye and okthen. "mis match es" joins to a longer word than its key, the
  // "three" line has three fields, and Caps differs from caps in case.
  const auto table = EnglishPhraseSpacing::Parse(
      u"# c\nbyebye\tbye bye\r\nokthen\tok  then\nmismatch\tmis match es\nthree\tth\tree\nCaps\tcaps\n"
      u"byebye\tbyeb ye\n");
  EXPECT_EQ(table.size(), 2u);
  EXPECT_EQ(EnglishPhraseSpacing::Format(u"okthen byebye", table), u"ok then byeb ye");  // later line wins
}

TEST(EnglishPhraseSpacingTest, TokenCharacters) {
  for (char16_t c : std::u16string(u"aZ09'@#+-./:_")) EXPECT_TRUE(EnglishPhraseSpacing::IsTokenCharacter(c)) << char(c);
  // The last character is a full-width letter, which does not count as an ASCII one.
  for (char16_t c : std::u16string(u" !?,あａ")) EXPECT_FALSE(EnglishPhraseSpacing::IsTokenCharacter(c));
}

TEST(EnglishPhraseSpacingTest, ProcessTableIsBuiltOnceFromThePackagedList) {
  ASSERT_TRUE(testing::Packaged({"english-phrases.txt"}));
  const auto& a = EnglishPhraseSpacing::Boundaries();
  // Equal addresses show that the second call returned the same table instead of building another.
  EXPECT_EQ(&a, &EnglishPhraseSpacing::Boundaries());
  EXPECT_EQ(EnglishPhraseSpacing::Format(u"thankyou"), u"thank you");
}

}  // namespace
}  // namespace vastrel
