/*
 * Tests the kana conversions, the change cycle and the cluster functions they rest on. Expected
 * values are built through Character as well, so both sides of a comparison are in NFC however the
 * literal was typed. Besides fixed pairs, one test walks the whole kana range and checks the
 * tables against each other.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ConverterUtils/CharacterUtils.h"

namespace kanakanji {
namespace {

Character ch(std::u16string_view s) { return Character(s); }

// Several rows expect the input back: き has no small form, な takes no voicing mark, and mudakuten
// leaves the mark of ぱ alone.
TEST(CharacterUtilsTest, KanaTables) {
  struct Case {
    Character (*f)(const Character&);
    std::u16string_view in, out;
  } cases[] = {
      {CharacterUtils::kogaki, u"か", u"ゕ"},     {CharacterUtils::kogaki, u"カ", u"ヵ"},
      {CharacterUtils::kogaki, u"き", u"き"},     {CharacterUtils::kogaki, u"ワ", u"ヮ"},
      {CharacterUtils::ogaki, u"ゖ", u"け"},      {CharacterUtils::ogaki, u"ッ", u"ツ"},
      {CharacterUtils::dakuten, u"は", u"ば"},    {CharacterUtils::dakuten, u"ウ", u"ヴ"},
      {CharacterUtils::dakuten, u"な", u"な"},    {CharacterUtils::mudakuten, u"ぱ", u"ぱ"},
      {CharacterUtils::mudakuten, u"ゔ", u"う"},  {CharacterUtils::handakuten, u"は", u"ぱ"},
      {CharacterUtils::handakuten, u"か", u"か"}, {CharacterUtils::muhandakuten, u"ポ", u"ホ"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.f(ch(c.in)), ch(c.out)) << std::string(c.in.begin(), c.in.end()).size();
}

TEST(CharacterUtilsTest, TablesAreExactInverses) {
  for (char16_t u = 0x3041; u <= 0x30FF; ++u) {
    Character c(u);
    // A changed result means the character has an entry, so characters outside a table are passed
    // over and need no list of exceptions.
    if (CharacterUtils::kogaki(c) != c) {
      EXPECT_EQ(CharacterUtils::ogaki(CharacterUtils::kogaki(c)), c);
    }
    if (CharacterUtils::dakuten(c) != c) {
      EXPECT_EQ(CharacterUtils::mudakuten(CharacterUtils::dakuten(c)), c);
      EXPECT_TRUE(CharacterUtils::isDakuten(CharacterUtils::dakuten(c)));
    }
    if (CharacterUtils::handakuten(c) != c) {
      EXPECT_TRUE(CharacterUtils::isHandakuten(CharacterUtils::handakuten(c)));
    }
  }
  // The two marks must not be confused: ぱ and ば both come from は but belong to different tables.
  EXPECT_FALSE(CharacterUtils::isDakuten(ch(u"ぱ")));
  EXPECT_FALSE(CharacterUtils::isHandakuten(ch(u"ば")));
}

TEST(CharacterUtilsTest, RequestChangeCycles) {
  struct Case {
    std::u16string_view start;
    std::vector<std::u16string_view> steps;
  } cases[] = {
      {u"つ", {u"っ", u"づ", u"つ"}},
      {u"は", {u"ば", u"ぱ", u"は"}},
      {u"う", {u"ぅ", u"ゔ", u"う"}},
      {u"あ", {u"ぁ", u"あ"}},
      {u"か", {u"が", u"か"}},
      {u"a", {u"A", u"a"}},
      {u"ア", {u"ア"}},
      {u"ん", {u"ん"}},
  };
  for (const Case& c : cases) {
    std::u16string current(c.start);
    for (std::u16string_view expected : c.steps) {
      // Each step starts from the previous result, so a wrong form also upsets the steps after it.
      // A case that ends on its start has closed its cycle.
      current = CharacterUtils::requestChange(Character(current));
      EXPECT_EQ(current, expected);
    }
  }
  // A letter whose upper-case form has several characters yields them all.
  EXPECT_EQ(CharacterUtils::requestChange(ch(u"ß")), u"SS");
}

TEST(CharacterUtilsTest, ScriptConversion) {
  EXPECT_EQ(toKatakana(ch(u"ゔ")), ch(u"ヴ"));
  EXPECT_EQ(toHiragana(ch(u"ヷ")), ch(u"ヷ"));
  EXPECT_EQ(toKatakana(ch(u"ー")), ch(u"ー"));
  EXPECT_EQ(toHiragana(ch(u"ー")), ch(u"ー"));
  EXPECT_EQ(toKatakana(ch(u"a")), ch(u"a"));
  // A plain literal picks the string overload, because the constructor of Character from text is
  // explicit.
  EXPECT_EQ(toKatakana(u"ひらがなー漢字ゝ"), u"ヒラガナー漢字ゝ");
  // ヶ at 0x30F6 is the last unit converted and ヷ at 0x30F7 the first one left alone.
  EXPECT_EQ(toHiragana(u"カタカナヶヷ"), u"かたかなゖヷ");
  // A decomposed voiced kana is composed on entry, so it converts like its NFC form.
  EXPECT_EQ(toKatakana(Character(u"か\u3099")), Character(u"ガ"));
}

TEST(CharacterTest, ClustersAndNormalisation) {
  // U+0301 isn't a simple unit, so this text goes through the break iterator, while the kana and
  // kanji below take the short way.
  EXPECT_EQ(characterCount(u"e\u0301a"), 2u);
  EXPECT_EQ(Character(u"e\u0301"), Character(u"é"));
  EXPECT_EQ(characterCount(u"\r\n"), 1u);
  // Three emoji held together by two joiners: eight code units, one cluster.
  EXPECT_EQ(characterCount(u"👨‍👩‍👧"), 1u);
  EXPECT_EQ(characterCount(u"かな漢字"), 4u);
  EXPECT_EQ(characterOffset(u"e\u0301ab", 1), 2u);
  // A count past the end is clamped to the length.
  EXPECT_EQ(characterOffset(u"ab", 9), 2u);
  // Each cluster is composed on the way, so four units go in and three come out.
  EXPECT_EQ(joined(characters(u"a\u0301bc")), u"ábc");
}

}  // namespace
}  // namespace kanakanji
