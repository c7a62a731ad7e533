#include "core/session/LanguageContext.h"

#include <gtest/gtest.h>

#include "core/support/Utf.h"

namespace vastrel {
namespace {

namespace L = LanguageContext;
constexpr std::optional<bool> English = true;
constexpr std::optional<bool> Japanese = false;
constexpr std::optional<bool> Neither = std::nullopt;

TEST(LanguageContextTest, ClassifyCharacters) {
  const struct {
    char16_t c;
    std::optional<bool> language;
  } cases[] = {
      {u'a', English},  {u'Z', English},     {u'7', English},    {u'.', Neither},   {u'\u00E9', Neither},
      {u' ', Neither},  {u'\u3000', Neither}, {u'\u2003', Neither}, {u'あ', Japanese}, {u'。', Japanese},
      {u'\u2019', Japanese},
  };
  for (const auto& c : cases) EXPECT_EQ(L::Classify(c.c), c.language) << static_cast<int>(c.c);
}

TEST(LanguageContextTest, LanguageAtTheEndAndTheStart) {
  const struct {
    std::optional<std::u16string_view> text;
    std::optional<bool> end, start;
  } cases[] = {
      {u"abc\u3002 ", Japanese, English},  // the full stop decides at the end
      {u"(ok) ", English, English},
      {u"caf\u00E9 ", Neither, English},
      {u"\u00E9t\u00E9", Neither, Neither},
      {u"日本語\u3000 ", Japanese, Japanese},
      {u"", Neither, Neither},
      {std::nullopt, Neither, Neither},
      {u"  ... ", Neither, Neither},
      {u"\nabc", English, Neither},  // the start stops at the line break
      {u"  \u3000abc\n日本", Japanese, English},
  };
  for (const auto& c : cases) {
    const std::string shown = c.text ? ToUtf8(*c.text) : "(absent)";
    EXPECT_EQ(L::LanguageOf(c.text), c.end) << shown;
    EXPECT_EQ(L::LanguageOfStart(c.text), c.start) << shown;
  }
}

TEST(LanguageContextTest, EnglishSentenceBeforeTheCaret) {
  const struct {
    std::u16string_view text;
    bool sentence;
  } cases[] = {
      {u"Hello ", true},          // an opener at the line start
      {u"Hello, ", true},
      {u"今日はoh ", true},       // an interjection anywhere
      {u"今日はhello ", false},   // an opener only at the line start
      {u"日本\nhello ", true},
      {u"today ", false},
      {u"I am ", true},
      {u"I'm ", true},            // a short contraction at the line start
      {u"x I'm ", true},          // two words
      {u"日本I'm ", false},
      {u"don't ", true},
      {u"rock'n'roll ", false},   // not a short contraction
      {u"Hello", false},          // no trailing space
      {u"I am", false},
      {u"a_b c ", false},         // "_" is not a sentence character
      {u"version 2 ", false},     // every word needs a letter
      {u"Python 3 ", false},      // a name and its version is no sentence
      {u"GNU Emacs 27 ", false},
      {u"must be 256 bytes ", true},  // numbers among three words of prose
      {u"runs from 0 ", false},
      {u"it runs from 0 ", true},
      {u"see the section (1). It ", true},
      {u"Ubuntu 12.04 'Precise Pangolin' ", false},
      {u"Debian GNU/Linux 12 bookworm ", false},
      {u"it is 1.5, not 2: ", true},
      {u"entering \"3 INV log\" should result ", true},
      {u"it runs 0 - ", false},   // a lone dash is no word
      {u"or pass \"\" for ", true},  // quoted literals and lone commas among words of prose
      {u"it is \"?1\" if it's the first, \"?2\" for the ", true},
      {u"in a typedef , so it ", true},
      {u"it runs to 0 - ", false},
      {u"\"\" , ", false},
      {u"10 20 30 ", false},
      {u"With ", true},           // a capitalised function word or instruction opens a line
      {u"Try ", true},
      {u"try ", false},
      {u"TRY ", false},
      {u"Linux ", false},         // a name does not
      {u"日本With ", false},
      {u"see mount(8) or ", true},  // brackets, quotes and slashes of technical prose
      {u"(as \"root\" and/or ", true},
      {u"it works! ", true},
      {u"日本 GNU troff ", false},   // a term or two inside Japanese
      {u"日本 see the file ", true},
      {u"ABCD, EFGH ", false},       // a list of acronyms
      {u"ABCD or EFGH ", true},
      {u"-q --quiet SSH ", false},   // options are no words of prose
      {u"non-Latin text ", true},
      {u" ", false},
      {u"", false},
      // A message code at the line start labels the message: what follows decides alone.
      {u"E1042: export ", false},
      {u"W16: ASCII ", false},
      {u"E12: ", false},
      {u"E492: Not an ", true},
      {u"E37: The ", true},
      {u"E1042: it runs ", true},
  };
  for (const auto& c : cases) EXPECT_EQ(L::IsEnglishSentence(c.text), c.sentence) << ToUtf8(c.text);
}

TEST(LanguageContextTest, ALiteralAmongThreeWordsOfProseKeepsTheSentence) {
  const struct {
    const char16_t* text;
    bool sentence;
  } cases[] = {
      {u"send it to user@example.com ", true},  {u"keep the value in max_size ", true},
      {u"it is in ~/.config/tool_rc ", true},   {u"it is set as a=b ", true},
      {u"write to user@example.com ", false},   {u"user@example.com ", false},
      {u"a_b c ", false},                       {u"it runs with -v ", false},
      {u"it runs with --verbose ", false},       {u"これは user@example.com ", false},
      // A lone dot names a directory or an input amid the words, as a lone comma sits there.
      {u"it copies the files to . ", true},     {u"the paths in . to ", true},
      {u"in . ", false},                         {u"これ を . ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(L::IsEnglishSentence(c.text), c.sentence) << ToUtf8(c.text);
}

TEST(LanguageContextTest, WordBeforeSpaceAndNameContext) {
  EXPECT_EQ(L::WordBeforeSpace(u"Tokyo "), u"tokyo");
  EXPECT_EQ(L::WordBeforeSpace(u"日本Osaka "), u"osaka");
  EXPECT_EQ(L::WordBeforeSpace(u"2 "), std::nullopt);
  EXPECT_EQ(L::WordBeforeSpace(u"a"), std::nullopt);
  EXPECT_EQ(L::WordBeforeSpace(u" "), std::nullopt);

  EXPECT_TRUE(L::IsEnglishNameContext(u"My name is "));
  EXPECT_TRUE(L::IsEnglishNameContext(u"Her nickname is "));
  EXPECT_TRUE(L::IsEnglishNameContext(u"a dog called "));
  EXPECT_TRUE(L::IsEnglishNameContext(u"a cat Named "));
  EXPECT_FALSE(L::IsEnglishNameContext(u"It is "));
  EXPECT_FALSE(L::IsEnglishNameContext(u"My name is"));
}

TEST(LanguageContextTest, AsciiLineSoFar) {
  // Only the last line counts; it needs a letter and the space that ends the word before.
  const struct {
    std::u16string_view text;
    bool ascii, noJapanese;
  } cases[] = {
      {u"As of version 2 (May ", true, true},
      {u"pkcon ", true, true},
      {u"\u3053\u308c \u306f ls ", false, false},
      {u"\u3053\u308c\nls (1), cp ", true, true},
      {u"ls\n\u3053\u308c ", false, false},
      {u"pkcon", false, true},
      {u"2002 ", false, true},
      {u"", false, true},
      {u"caf\u00E9 ", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(L::IsAsciiLineSoFar(c.text), c.ascii) << ToUtf8(c.text);
    EXPECT_EQ(L::LineHasNoJapanese(c.text), c.noJapanese) << ToUtf8(c.text);
  }
}

TEST(LanguageContextTest, RomajiText) {
  EXPECT_TRUE(L::IsRomajiText(u"watashi ha"));
  EXPECT_TRUE(L::IsRomajiText(u" a1 "));
  EXPECT_FALSE(L::IsRomajiText(u"123"));
  EXPECT_FALSE(L::IsRomajiText(u"   "));
  EXPECT_FALSE(L::IsRomajiText(u"abc\n"));
  EXPECT_FALSE(L::IsRomajiText(u"日本"));
}

}  // namespace
}  // namespace vastrel
