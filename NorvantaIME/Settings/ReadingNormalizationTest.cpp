/*
 * Exercises the functions that turn typed or imported readings into hiragana and decide which
 * words an import may keep. The tests go from the romaji table, through romaji conversion and full
 * normalization, to the character checks and the import step built on them. Inputs are literals
 * compared with exact UTF-16 results, where std::nullopt means the input is refused rather than
 * converted to nothing.
 */
#include "NorvantaIME/Settings/ReadingNormalization.h"

#include <gtest/gtest.h>

#include "platform/Utf.h"

namespace norvanta {
namespace {

std::string show(const std::optional<std::u16string>& s) { return s ? platform::utf16ToUtf8(*s) : "(nothing)"; }

TEST(ReadingNormalizationTest, TheRomajiTableHasItsKeysAndTheirLaterWrites) {
  const auto& table = romajiTable();
  // The exact count makes a lost or added key fail even when it is not among the samples below.
  EXPECT_EQ(table.size(), 217u);
  for (const auto& [key, kana] : table) {
    EXPECT_GE(key.size(), 1u);
    EXPECT_LE(key.size(), 4u) << key;
  }
  // The samples favour spellings that no simple pattern predicts: "ci" gives し while "ca" gives か,
  // and "wu" and "whu" both give う.
  const std::pair<const char*, std::u16string_view> samples[] = {
      {"a", u"あ"}, {"kya", u"きゃ"}, {"kyi", u"きぃ"}, {"shi", u"し"}, {"sha", u"しゃ"}, {"chi", u"ち"},
      {"cha", u"ちゃ"}, {"ji", u"じ"}, {"ja", u"じゃ"}, {"fa", u"ふぁ"}, {"fu", u"ふ"}, {"tsu", u"つ"},
      {"tsa", u"つぁ"}, {"whu", u"う"}, {"va", u"ゔぁ"}, {"vu", u"ゔ"}, {"qa", u"くぁ"}, {"xya", u"ゃ"},
      {"ltsu", u"っ"}, {"xtsu", u"っ"}, {"lwa", u"ゎ"}, {"xtu", u"っ"}, {"ye", u"いぇ"}, {"wi", u"うぃ"},
      {"wu", u"う"}, {"wo", u"を"}, {"thi", u"てぃ"}, {"dwu", u"どぅ"}, {"ci", u"し"}, {"ca", u"か"}, {"la", u"ぁ"}};
  for (const auto& [key, kana] : samples) {
    // ASSERT ends the test with the key's name; otherwise at() would throw on a missing key.
    ASSERT_TRUE(table.count(key)) << key;
    EXPECT_EQ(table.at(key), kana) << key;
  }
  // "n", "nn" and "kk" are no entries, yet the next test converts "n", "nn" and "kitte", so ん and
  // the small っ come from rules outside the table.
  for (const char* absent : {"yi", "n", "nn", "kk", "tch", "xq"}) EXPECT_EQ(table.count(absent), 0u) << absent;
}

TEST(ReadingNormalizationTest, RomajiToHiragana) {
  // An apostrophe or a second n closes ん: "kon'ya" gives こんや, "nn" a single ん and "nna" んな.
  // Leftover consonants refuse the whole input ("kk", "ab1"), while digits and kana pass through.
  // Empty input succeeds with an empty string.
  const std::pair<std::u16string_view, std::optional<std::u16string>> cases[] = {
      {u"konnichiha", u"こんにちは"}, {u"konnnichiha", u"こんにちは"}, {u"kon'ya", u"こんや"},
      {u"shinbun", u"しんぶん"},      {u"kitte", u"きって"},            {u"matcha", u"まっちゃ"},
      {u"tokyo-to", u"ときょーと"},   {u"2ban", u"2ばん"},              {u"xq", std::nullopt},
      {u"nn", u"ん"},                 {u"n", u"ん"},                    {u"nna", u"んな"},
      {u"kk", std::nullopt},          {u"", u""},                       {u"shi", u"し"},
      {u"si", u"し"},                 {u"ci", u"し"},                   {u"fu", u"ふ"},
      {u"hu", u"ふ"},                 {u"ji", u"じ"},                   {u"zi", u"じ"},
      {u"wu", u"う"},                 {u"wi", u"うぃ"},                 {u"ye", u"いぇ"},
      {u"xtsu", u"っ"},               {u"kannya", u"かんにゃ"},         {u"ab1", std::nullopt},
      {u"ずa", u"ずあ"},
  };
  for (const auto& [in, out] : cases) {
    // The message converts the input a second time, which happens only when the comparison fails.
    EXPECT_EQ(romajiToHiragana(in), out) << platform::utf16ToUtf8(in) << " gave " << show(romajiToHiragana(in));
  }
}

TEST(ReadingNormalizationTest, NormalizeReading) {
  // Stricter than the converter: a single kana is refused, whether typed as "a" or "あ", and so is
  // empty input. Blanks are trimmed at the ends, but a line break inside refuses the reading.
  const std::pair<std::u16string_view, std::optional<std::u16string>> cases[] = {
      {u"  カタカナ\t", u"かたかな"},
      {u"\u3000カタカナ\u3000", u"かたかな"},
      {u"ｶﾀｶﾅ", u"かたかな"},
      {u"ｶﾞｯｺｳ", u"がっこう"},  // the voiced mark composes with its kana
      {u"ﾊﾟﾝ", u"ぱん"},
      {u"Tokyo", u"ときょ"},
      {u"a", std::nullopt},
      {u"あ", std::nullopt},
      {u"けーき", u"けーき"},
      {u"ab1", std::nullopt},
      {u"ヴァイオリン", u"ゔぁいおりん"},
      {u"2ばんめ", u"2ばんめ"},
      {u"ばんA", u"ばんあ"},  // lowered first, so the A is romaji
      {u"東京", std::nullopt},
      {u"とう\nきょう", std::nullopt},
      {u"", std::nullopt},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(normalizeReading(in), out) << platform::utf16ToUtf8(in) << " gave " << show(normalizeReading(in));
  }
}

TEST(ReadingNormalizationTest, KatakanaAndCharacterClasses) {
  // The half-width ｶ stays as it is, as do ー and ・; only full-width katakana and the iteration
  // marks move.
  EXPECT_EQ(katakanaToHiragana(u"ァヶヽヾー・ヴｶ"), u"ぁゖゝゞー・ゔｶ");
  EXPECT_EQ(katakanaToHiragana(u"ヷ"), u"ヷ");  // outside the moved range
  EXPECT_TRUE(isHiraganaReading(u"2ばんめ"));
  EXPECT_FALSE(isHiraganaReading(u"ばんA"));
  // Empty text holds no offending character and passes, so a caller that needs some text must
  // check for it separately.
  EXPECT_TRUE(isHiraganaReading(u""));
  EXPECT_TRUE(containsASCII(u"あa"));
  EXPECT_FALSE(containsASCII(u""));
  EXPECT_FALSE(containsASCII(u"ａ"));
  EXPECT_TRUE(containsHalfwidthKatakana(u"abｱ"));
  EXPECT_FALSE(containsHalfwidthKatakana(u"ア"));
  EXPECT_TRUE(containsASCIILetter(u"1x"));
  EXPECT_FALSE(containsASCIILetter(u"12-"));
}

TEST(ReadingNormalizationTest, ImportedWordsAreTrimmedCheckedAndDeduplicated) {
  EXPECT_EQ(makeImportedWord(u"とうきょう", u" \t東京\u3000"), (ImportedWord{u"とうきょう", u"東京"}));
  EXPECT_EQ(makeImportedWord(u"toukyou", u"東京"), (ImportedWord{u"とうきょう", u"東京"}));
  // A line break, tab or other control character inside the word refuses it, and a word of blanks
  // alone is empty once trimmed.
  for (std::u16string_view bad : {u"東\n京", u"東\r京", u"東\t京", u"東\u2028京", u"東\u2029京", u"東\u0085京",
                                   u"東\u000B京", u"   ", u""}) {
    EXPECT_EQ(makeImportedWord(u"とうきょう", bad), std::nullopt) << platform::utf16ToUtf8(bad);
  }
  EXPECT_EQ(makeImportedWord(u"x", u"東京"), std::nullopt);

  const ImportedWord a{u"あい", u"愛"};
  const ImportedWord b{u"かき", u"柿"};
  // The first a is kept. The second repeats it within the batch and b repeats an existing word, so
  // both count as duplicates: 2.
  const auto result = newImportedWords({a, a, b}, {{u"かき", u"柿"}});
  EXPECT_EQ(result.words, std::vector<ImportedWord>{a});
  EXPECT_EQ(result.duplicates, 2);
}

TEST(ReadingNormalizationTest, ImportErrorsCompareByCaseAndMessage) {
  EXPECT_EQ(ImportError::invalidFormat(u"x"), ImportError::invalidFormat(u"x"));
  EXPECT_FALSE(ImportError::invalidFormat(u"x") == ImportError::invalidFormat(u"y"));
  EXPECT_EQ(ImportError::notFound(), ImportError::notFound());
  EXPECT_FALSE(ImportError::notFound() == ImportError::permissionDenied());
  // what() yields the UTF-16 message as UTF-8; STREQ compares the characters, not the pointers.
  EXPECT_STREQ(ImportError::invalidFormat(u"読めません").what(), "読めません");
}

}  // namespace
}  // namespace norvanta
