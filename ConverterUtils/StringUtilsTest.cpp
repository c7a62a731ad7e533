/*
 * Checks the character-set tests and the template escaping of StringUtils. One table runs each
 * sample through all seven predicates, so a row also shows where they differ on the same text. The
 * escaping test compares exact output for short inputs, then checks that escaping followed by
 * unescaping returns the input.
 */
#include <gtest/gtest.h>

#include "ConverterUtils/StringUtils.h"

namespace kanakanji {
namespace {

TEST(StringUtilsTest, TextTests) {
  struct Case {
    std::u16string_view text;
    // The flags stand in the order of the checks in the loop below; a new predicate needs a column
    // here, a value in each row and a check there.
    bool alnum, alpha, containsAlpha, dictPrefix, dictWord, sentence, kana;
  } cases[] = {
      {u"", false, false, false, false, false, false, false},
      {u"abc", true, true, true, true, true, true, false},
      {u"abc1", true, false, true, true, true, true, false},
      {u"123", true, false, false, true, false, true, false},
      {u"don't stop-it", false, false, true, true, true, true, false},
      {u"don\u2019t", false, false, true, true, true, true, false},
      {u"snake_case", false, false, true, false, false, true, false},
      {u"a\tb", false, false, true, false, false, false, false},
      {u"かなカナ", false, false, false, false, false, false, true},
      {u"カー", false, false, false, false, false, false, false},
      {u"ゝ", false, false, false, false, false, false, false},
      {u"ｋａｎａ", false, false, false, false, false, false, false},
      {u"x = {a[1]} | ~`^@#$%&*()+\\/\"<>?", false, false, true, false, false, true, false},
  };
  for (const Case& c : cases) {
    // The pointer difference is the row's index, counted from 0, so a failure names the row that
    // caused it.
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(onlyRomanAlphabetOrNumber(c.text), c.alnum);
    EXPECT_EQ(onlyRomanAlphabet(c.text), c.alpha);
    EXPECT_EQ(containsRomanAlphabet(c.text), c.containsAlpha);
    EXPECT_EQ(isEnglishDictionaryPrefix(c.text), c.dictPrefix);
    EXPECT_EQ(isEnglishDictionaryWord(c.text), c.dictWord);
    EXPECT_EQ(isEnglishSentence(c.text), c.sentence);
    EXPECT_EQ(isKana(c.text), c.kana);
  }
}

TEST(StringUtilsTest, TemplateEscaping) {
  EXPECT_EQ(templateDataSpecificEscaped(u"a,b"), u"a\\cb");
  EXPECT_EQ(templateDataSpecificEscaped(u"\\s"), u"\\bs");  // the backslash goes first
  // The NUL is appended on its own because a literal converted from a pointer would end there. The
  // tail holds a real backslash followed by n, which must not come back as a line feed.
  const std::u16string awkward = std::u16string(u"x \"y\",\n\t") + char16_t(0) + u"\\n z";
  const std::u16string escaped = templateDataSpecificEscaped(awkward);
  // The backslash is not in this list, since the escaped text uses it to open each escape.
  for (char16_t bad : std::u16string(u" ,\"\n\t") + char16_t(0)) EXPECT_EQ(escaped.find(bad), std::u16string::npos);
  EXPECT_EQ(templateDataSpecificUnescaped(escaped), awkward);
  EXPECT_EQ(templateDataSpecificUnescaped(templateDataSpecificEscaped(u"普通 のtext, ok")), u"普通 のtext, ok");
}

}  // namespace
}  // namespace kanakanji
