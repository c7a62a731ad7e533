#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/composition/PackagedListsTestSupport.h"
#include "core/composition/DictionarySource.h"
#include "core/composition/RomajiDetector.h"
#include "core/composition/RomajiTypoCorrector.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

std::u16string ReadFixture(const char* name) {
  std::ifstream in(std::string(NORVANTA_SOURCE_DIR) + "/core/composition/testdata/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return ToUtf16(s.str());
}

class RomajiTypoCorrectorTest : public ::testing::Test {
 protected:
  std::shared_ptr<const RomajiDetector> romaji = std::make_shared<RomajiDetector>();
  RomajiTypoCorrector corrector{romaji, ReadFixture("readings-sample.txt")};
};

TEST_F(RomajiTypoCorrectorTest, StaticTables) {
  EXPECT_EQ(RomajiTypoCorrector::FunctionWords().size(), 133u);
  EXPECT_EQ(RomajiTypoCorrector::Function().size(), 130u);
  EXPECT_EQ(RomajiTypoCorrector::Rows().size(), 9u);
  EXPECT_EQ(RomajiTypoCorrector::Neighbors().size(), 26u);
  for (const auto& [letter, keys] : RomajiTypoCorrector::Neighbors())
    for (char16_t k : keys) {
      // The keyboard is symmetric: a neighbour's neighbours include the letter.
      EXPECT_NE(RomajiTypoCorrector::Neighbors().at(k).find(letter), std::u16string::npos)
          << static_cast<char>(letter) << static_cast<char>(k);
    }
}

TEST_F(RomajiTypoCorrectorTest, WordSetFromReadingsAndConjugations) {
  for (const char16_t* w : {u"ありがとう", u"ねこ",   u"あいす",   u"あいさ",   u"あいし", u"あいせ",      u"あいそ",
                            u"あいし",     u"あいさ", u"あいすれ", u"あいしろ", u"まっ",   u"まち",        u"よん",
                            u"よま",       u"こ",     u"き",       u"くれ",     u"は",     u"ませんでした"})
    EXPECT_TRUE(corrector.IsWord(w)) << ToUtf8(w);
  EXPECT_FALSE(corrector.IsWord(u""));
  EXPECT_FALSE(corrector.IsWord(u"v1"));
  EXPECT_FALSE(corrector.IsWord(u"あい"));  // v5s has no euphonic stem
}

TEST_F(RomajiTypoCorrectorTest, AHyphenAfterASyllableReadsAsItsLongVowel) {
  // As the composition types it: "ki-" is きー, "sa-ba-" さーばー; a hyphen opening the
  // letters or doubled, and letters that do not read, make no word.
  const RomajiTypoCorrector words{romaji, u"きー\nさーばー\nきい\n"};
  for (const char16_t* letters : {u"ki-", u"sa-ba-", u"kii"}) EXPECT_TRUE(words.IsOneWord(letters)) << ToUtf8(letters);
  for (const char16_t* letters : {u"-ki", u"ki--", u"kk-", u"sa-ba", u"ki-x", u"ku-"})
    EXPECT_FALSE(words.IsOneWord(letters)) << ToUtf8(letters);
}

TEST_F(RomajiTypoCorrectorTest, AddConjugations) {
  struct Case {
    std::u16string word, kind;
    std::vector<std::u16string> added;
  } cases[] = {
      {u"かく", u"v5k", {u"かか", u"かき", u"かけ", u"かこ", u"かい"}},
      {u"いく", u"v5k-s", {u"いか", u"いき", u"いけ", u"いこ", u"いっ"}},
      {u"いい", u"i", {u"いく", u"いかっ", u"いけれ", u"いさ", u"いそう", u"よく", u"よかっ", u"よけれ"}},
      {u"たべる", u"v1", {u"たべ"}},
      {u"ある", u"v5aru", {u"あら", u"あり", u"あれ", u"あろ", u"あっ", u"あい"}},
      {u"く", u"v5k", {}},
      {u"たべる", u"v2", {}},
      {u"たべろ", u"v1", {}},
      {u"しぬ", u"v5x", {u"しな", u"しに", u"しね", u"しの"}},
      {u"あい", u"v5u", {}},  // no row for い
  };
  for (const auto& c : cases) {
    RomajiTypoCorrector fresh(romaji, u"");
    size_t before = fresh.Count();
    fresh.AddConjugations(c.word, c.kind);
    for (const auto& form : c.added) EXPECT_TRUE(fresh.IsWord(form)) << ToUtf8(c.word) << " " << ToUtf8(form);
    // Forms already among the function words do not add to the count.
    size_t newOnes = 0;
    for (const auto& form : c.added) newOnes += RomajiTypoCorrector::Function().count(form) ? 0 : 1;
    EXPECT_EQ(fresh.Count() - before, newOnes) << ToUtf8(c.word) << " " << ToUtf8(c.kind);
  }
}

TEST_F(RomajiTypoCorrectorTest, FirstUnreadable) {
  EXPECT_EQ(corrector.FirstUnreadable(u"arigatpu", false), 5);
  EXPECT_EQ(corrector.FirstUnreadable(u"arigatou", true), -1);
  EXPECT_EQ(corrector.FirstUnreadable(u"arigatouj", false), -1);
  EXPECT_EQ(corrector.FirstUnreadable(u"arigatouj", true), 8);
  EXPECT_EQ(corrector.FirstUnreadable(u"kaky", true), 2);
  EXPECT_EQ(corrector.FirstUnreadable(u"kan", true), -1);
}

TEST_F(RomajiTypoCorrectorTest, SegmentCostsAndFlag) {
  EXPECT_DOUBLE_EQ(corrector.Segment(u"わたしは", -1).Cost, 1.8);
  EXPECT_TRUE(corrector.Segment(u"わたしは", -1).Flag);
  EXPECT_DOUBLE_EQ(corrector.Segment(u"かxyz", -1).Cost, 9.8);
  EXPECT_DOUBLE_EQ(corrector.Segment(u"", -1).Cost, 0.0);
  EXPECT_FALSE(corrector.Segment(u"", 0).Flag);
  EXPECT_TRUE(corrector.Segment(u"わたしは", 1).Flag);   // inside わたし
  EXPECT_TRUE(corrector.Segment(u"わたしは", 3).Flag);   // は is a function word
  EXPECT_FALSE(corrector.Segment(u"わたしぷ", 3).Flag);  // ぷ is no word
  EXPECT_FALSE(corrector.Segment(u"わたしは", 4).Flag);  // past the end
  EXPECT_DOUBLE_EQ(corrector.Segment(u"ーっ", -1).Cost, 1.0);
  // A single-character reading that is no function word costs 1.5 and is no proper word.
  RomajiTypoCorrector single(romaji, u"ぷ\n");
  EXPECT_DOUBLE_EQ(single.Segment(u"ぷ", -1).Cost, 1.5);
  EXPECT_FALSE(single.Segment(u"ぷ", 0).Flag);
}

TEST_F(RomajiTypoCorrectorTest, IsCommonJapanese) {
  EXPECT_TRUE(corrector.IsCommonJapanese(u"watashi"));
  EXPECT_TRUE(corrector.IsCommonJapanese(u"Watashiha"));
  EXPECT_TRUE(corrector.IsCommonJapanese(u"gohan"));   // the final "n" counts as ん
  EXPECT_FALSE(corrector.IsCommonJapanese(u"gohak"));  // an unfinished tail
  EXPECT_FALSE(corrector.IsCommonJapanese(u"xyz1"));
  EXPECT_FALSE(corrector.IsCommonJapanese(u"ha"));  // one kana is never common
  EXPECT_FALSE(corrector.IsCommonJapanese(u"pupupu"));
}

TEST_F(RomajiTypoCorrectorTest, GoldenFixes) {
  struct Case {
    std::u16string letters;
    bool final;
    std::optional<RomajiFix> fix;
  } cases[] = {
      {u"arigatpu", true, RomajiFix{u"arigatpu", u"arigatou", u"ありがとう"}},
      {u"arigatpu", false, RomajiFix{u"arigatpu", u"arigatou", u"ありがとう"}},
      {u"sumimasne", true, RomajiFix{u"sumimasne", u"sumimasen", u"すみません"}},
      {u"watshi", true, RomajiFix{u"watshi", u"watashi", u"わたし"}},
      {u"watshi", false, RomajiFix{u"watshi", u"watashi", u"わたし"}},
      {u"arigatouj", true, RomajiFix{u"arigatouj", u"arigatou", u"ありがとう"}},
      {u"arigatouj", false, std::nullopt},  // still reads while typing
      {u"arigatouz", true, std::nullopt},   // z is no neighbour of u
      {u"wtashi", true, std::nullopt},      // the first letter is the unreadable one
      {u"watashi", true, std::nullopt},     // nothing to fix
      {u"watsh", false, std::nullopt},      // too little context yet
      {u"qqqqqq", true, std::nullopt},
      {u"", true, std::nullopt},
  };
  for (const auto& c : cases) {
    auto fix = corrector.Fix(c.letters, c.final);
    EXPECT_EQ(fix.has_value(), c.fix.has_value()) << ToUtf8(c.letters) << " final=" << c.final;
    if (fix && c.fix) {
      EXPECT_EQ(ToUtf8(fix->Right), ToUtf8(c.fix->Right)) << ToUtf8(c.letters);
      EXPECT_EQ(*fix, *c.fix) << ToUtf8(c.letters);
    }
  }
}

TEST_F(RomajiTypoCorrectorTest, AmbiguousPairIsRefused) {
  // "nepko": a missed vowel after "p" gives ねぱこ or ねぴこ at the same cost.
  RomajiTypoCorrector one(romaji, u"ねぱこ\n");
  EXPECT_EQ(one.Fix(u"nepko", true), (RomajiFix{u"nepko", u"nepako", u"ねぱこ"}));
  RomajiTypoCorrector two(romaji, u"ねぱこ\nねぴこ\n");
  EXPECT_FALSE(two.Fix(u"nepko", true));
  // The same word reached by two edits is no ambiguity.
  RomajiTypoCorrector same(romaji, u"ねぽ\n");
  EXPECT_EQ(same.Fix(u"nepko", true), (RomajiFix{u"nepko", u"nepo", u"ねぽ"}));
}

TEST(RomajiTypoCorrector, LoadsThePackagedReadings) {
  ASSERT_TRUE(testing::Packaged({"readings.txt"}));
  auto corrector = RomajiTypoCorrector::Load(std::make_shared<RomajiDetector>());
  EXPECT_TRUE(corrector.IsWord(u"ありがとう"));
  EXPECT_TRUE(corrector.IsWord(u"わたし"));
  EXPECT_EQ(corrector.Fix(u"arigatpu", true)->Right, u"arigatou");
  EXPECT_EQ(corrector.Fix(u"sumimasne", true)->Right, u"sumimasen");
  EXPECT_EQ(corrector.Fix(u"watshi", true)->Right, u"watashi");
}

}  // namespace
}  // namespace vastrel
