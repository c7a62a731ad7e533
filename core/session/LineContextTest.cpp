/*
 * Runs the line classifier over tables of short texts and compares each result with the kind
 * written beside it. One-line rows go through Classify and rows with line breaks through
 * ClassifyText, while OpenBlock is checked directly for what carries over a break. The checks use
 * EXPECT, so a failing row prints its text and the later rows still run. The functions are pure,
 * so the tests share no state.
 */
#include "core/session/LineContext.h"

#include <gtest/gtest.h>

#include <string>

#include "core/support/Utf.h"

namespace vastrel {
namespace {

using K = LineKind;

struct Case {
  std::u16string_view text;
  LineKind kind;
};

// Narrow streams do not print UTF-16, so failure messages carry the row as UTF-8.
std::string Show(std::u16string_view t) { return ToUtf8(t); }

TEST(LineContextTest, SingleLines) {
  // Near pairs of rows fix where a rule stops: a double dash opens a comment when a space or the
  // end of the line follows it, so "x = 1 --" is Comment but "x --verbose" is Code. A hash works
  // alike, which keeps "#include" and "#fff" as code.
  const Case cases[] = {
      {u"int x = 1; // note", K::Comment},
      {u"print(\"hello", K::String},
      {u"print(\"hello\")", K::Code},
      {u"print(`tmpl", K::String},
      {u"don't stop", K::Code},           // apostrophe after a letter
      {u"x = 'abc", K::String},           // a quote at the start of a word
      {u"x = 'abc' + y", K::Code},
      {u"s = \"a\\\"b", K::String},       // the escaped quote does not close
      {u"s = \"a\\\\\" + b", K::Code},    // an escaped backslash does
      {u"#include <stdio.h>", K::Code},
      {u"# heading", K::Comment},
      {u"## two", K::Comment},
      {u"#", K::Comment},
      {u"x = 1 #", K::Comment},
      {u"color: #fff", K::Code},
      {u"-- select", K::Comment},
      {u"  -- indented", K::Comment},
      {u"x = 1 -- note", K::Comment},
      {u"x = 1 --", K::Comment},
      {u"a--b", K::Code},
      {u"--verbose", K::Code},
      {u"x --verbose", K::Code},
      {u"* item", K::Comment},
      {u"   *", K::Comment},
      {u"a * b", K::Code},
      {u"REM note", K::Comment},
      {u"rem note", K::Comment},
      {u"remove()", K::Code},
      {u"x rem y", K::Code},
      {u"a /* b */ c", K::Code},
      {u"a /* b", K::Comment},
      {u"/* a */ * b", K::Code},          // not the line's first text any more
      {u"<!-- x --> y", K::Code},
      {u"<!-- x", K::Comment},
      {u"\"//\" + x", K::Code},           // markers inside strings mean nothing
      {u"", K::Code},
      {u"> ", K::Prompt},
      {u">", K::Prompt},
  };
  for (const auto& c : cases) EXPECT_EQ(LineContext::Classify(c.text), c.kind) << Show(c.text);
}

TEST(LineContextTest, ChatPrompts) {
  // The rows vary what stands around the prompt mark: spaces, bars and box-drawing characters may
  // lead, and a space, a no-break space or the end of the line must follow. So ">" passes while
  // ">x" and ">> quote" fail.
  const struct {
    std::u16string_view line;
    bool prompt;
  } cases[] = {
      {u"\u2502 > ask", true},  {u">", true},          {u"> hello", true}, {u"\u203A go", true},
      {u"  |  > x", true},      {u">\u00A0x", true},   {u"\u2551\u2503\u2506\u254E>", true},
      {u">> quote", false},     {u"text > more", false}, {u">x", false},   {u"", false},
      {u"   ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(LineContext::IsChatPrompt(c.line), c.prompt) << Show(c.line);
  // The open quote alone would make this a String; the prompt mark takes precedence.
  EXPECT_EQ(LineContext::Classify(u"\u2502 > \"unclosed"), K::Prompt);
}

TEST(LineContextTest, MultiLineTexts) {
  const Case cases[] = {
      {u"/* open\nplain words", K::Comment},
      {u"/* open */\nplain words", K::Code},
      {u"x = \"\"\"doc\nstill inside", K::String},
      {u"x = '''doc\nstill inside", K::String},
      {u"x = \"\"\"doc\nend\"\"\"\nafter", K::Code},
      {u"a\nx = \"\"\"doc", K::String},  // opened on the last line: left to Classify
      {u"<!-- a\nb", K::Comment},
      {u"// /* not a block\nplain", K::Code},
      {u"# /* not a block\nplain", K::Code},
      {u"REM /* not a block\r\nplain", K::Code},
      {u"s = \"/* in a string\"\nplain", K::Code},
      {u"s = \"unclosed /*\nplain", K::Code},  // a one-line string ends at the break
      {u"it's /* open\nplain", K::Comment},     // the apostrophe opens no string
      {u"code\n// note", K::Comment},
      {u"code\r\nx = \"abc", K::String},
      {u"code\r> prompt", K::Prompt},
      {u"/* a\n*/ b\nc", K::Code},
  };
  for (const auto& c : cases) EXPECT_EQ(LineContext::ClassifyText(c.text), c.kind) << Show(c.text);
}

TEST(LineContextTest, OpenBlockOnlyForBlocksFromEarlierLines) {
  EXPECT_EQ(LineContext::OpenBlock(u"/* a\nb"), K::Comment);
  // The comment is open, but it began on the last line, so nothing carries over.
  EXPECT_EQ(LineContext::OpenBlock(u"a\n/* b"), std::nullopt);
  EXPECT_EQ(LineContext::OpenBlock(u"\"one line\nb"), std::nullopt);
  // With no break, the first line is also the last.
  EXPECT_EQ(LineContext::OpenBlock(u"/* a"), std::nullopt);
}

TEST(LineContextTest, StringHelpers) {
  EXPECT_TRUE(LineContext::StartsWith(u"abc", 1, u"bc"));
  EXPECT_FALSE(LineContext::StartsWith(u"abc", 2, u"cd"));
  // Index 4 is past the three units, so even an empty value does not match.
  EXPECT_FALSE(LineContext::StartsWith(u"abc", 4, u""));
  EXPECT_TRUE(LineContext::StartsWithIgnoreCase(u"xREM y", 1, u"rem "));
  EXPECT_FALSE(LineContext::StartsWithIgnoreCase(u"re", 0, u"rem "));
  constexpr std::u16string_view words[] = {u"chat", u"端末"};
  // The word is lower case and the text is not, so the match has to ignore case.
  EXPECT_TRUE(LineContext::ContainsAny(u"Team CHAT window", words));
  EXPECT_TRUE(LineContext::ContainsAny(u"端末 1", words));
  EXPECT_FALSE(LineContext::ContainsAny(u"editor", words));
}

TEST(LineContextTest, FocusAndDocumentTitles) {
  using F = CodeFocus;
  // A chat window gives None, although the same process counts as a terminal below when its name
  // says so.
  EXPECT_EQ(LineContext::ClassifyFocus(u"Code.exe", u"Copilot Chat", u""), F::None);
  EXPECT_EQ(LineContext::ClassifyFocus(u"pwsh.EXE", u"x", u""), F::Terminal);
  EXPECT_EQ(LineContext::ClassifyFocus(u"Code.exe", u"Terminal 1", u""), F::Terminal);
  EXPECT_EQ(LineContext::ClassifyFocus(u"Code.exe", u"x", u"TermControl"), F::Terminal);
  EXPECT_EQ(LineContext::ClassifyFocus(u"notepad.exe", u"x", u""), F::Editor);
  EXPECT_EQ(LineContext::ClassifyFocus(u"cursor.exe", u"Go to File", u""), F::Editor);
  // For this process the name decides: "Go to File" counts as Editor, a plain file name does not.
  EXPECT_EQ(LineContext::ClassifyFocus(u"Cursor.exe", u"main.cpp", u""), F::None);

  EXPECT_TRUE(LineContext::IsDocumentTitle(u"notes.md - Editor"));
  EXPECT_TRUE(LineContext::IsDocumentTitle(u"README.MD"));
  // An extension needs a name before it.
  EXPECT_FALSE(LineContext::IsDocumentTitle(u".md files"));
  EXPECT_FALSE(LineContext::IsDocumentTitle(u"x.mdx"));
  EXPECT_TRUE(LineContext::IsDocumentTitle(u"x.mdx and y.txt"));  // each extension on its own
}

}  // namespace
}  // namespace vastrel
