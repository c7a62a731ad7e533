#include "core/session/EnglishSpacing.h"

#include <gtest/gtest.h>

namespace vastrel {
namespace {

TEST(EnglishSpacingTest, SuccessiveCommitsGetSpacesBetweenTheLanguages) {
  std::u16string line;
  for (std::u16string_view commit : {u"日本", u"iPhone", u"買った"})
    line += AddSpacesAroundEnglish(commit, line, std::nullopt);
  EXPECT_EQ(line, u"日本 iPhone 買った");
}

TEST(EnglishSpacingTest, SpacesInsideAndAtTheEdges) {
  const struct {
    std::u16string text;
    std::optional<std::u16string> before, after;
    std::u16string expected;
  } cases[] = {
      {u"日本iPhone買った", std::nullopt, std::nullopt, u"日本 iPhone 買った"},
      {u"iPhone", u"日本", u"買った", u" iPhone "},
      {u"買った", u"iPhone", u"Mac", u" 買った "},
      // Digits alone and words already spaced are left alone.
      {u"3個", std::nullopt, std::nullopt, u"3個"},
      {u"日本 iPhone 買った", std::nullopt, std::nullopt, u"日本 iPhone 買った"},
      // Trailing marks stay with the sentence; C# and C++ keep their signs.
      {u"iPhone.買った", std::nullopt, std::nullopt, u"iPhone.買った"},
      {u"C#で書く", std::nullopt, std::nullopt, u"C# で書く"},
      {u"C++とRust", std::nullopt, std::nullopt, u"C++ と Rust"},
      // Punctuation between them needs no space; a digit before is no English.
      {u"日本、iPhone。", std::nullopt, std::nullopt, u"日本、iPhone。"},
      {u"今日", u"9", u"x", u"今日 "},
      {u"", u"日本", u"x", u""},
      {u"hello world", u"。", u"。", u"hello world"},
  };
  for (const auto& c : cases) {
    std::optional<std::u16string_view> before, after;
    if (c.before) before = *c.before;
    if (c.after) after = *c.after;
    EXPECT_EQ(AddSpacesAroundEnglish(c.text, before, after), c.expected);
  }
}

}  // namespace
}  // namespace vastrel
