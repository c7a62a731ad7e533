/*
 * Pins the exact bytes of the JSON answer: key order, null against empty, escapes and surrogates.
 * The first tests compare answers with literal texts; the later ones call the string writers
 * directly, first with tables and then with random text checked against a second, simpler encoder.
 * A change to one byte of the format shows up here.
 */
#include "core/session/SessionResult.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>

#include "core/support/Utf.h"

namespace vastrel {
namespace {

std::string Json(const SessionResult& r) { return r.ToJson(); }

// Takes the view by value, so a test can go on changing its own view and build another answer from
// it.
std::shared_ptr<const CompositionView> View(CompositionView v) {
  return std::make_shared<const CompositionView>(std::move(v));
}

TEST(SessionResultTest, GoldenTexts) {
  EXPECT_EQ(Json({true, {{1, u"done", u"x"}}, nullptr}),
            R"({"consumed":true,"commits":[{"deleteBefore":1,"text":"done","expect":"x"}],"view":null})");
  CompositionView ab;
  ab.Text = u"ab";
  EXPECT_EQ(Json({true, {}, View(ab)}),
            R"({"consumed":true,"commits":[],"view":{"text":"ab","converting":false,"selectedIndex":0,)"
            R"("selectedClause":0,"hint":"","candidates":[],"clauses":[],"suggestion":null,"meaning":null,"notes":[]}})");
  // A default result still writes all three top-level keys, with the view as null.
  EXPECT_EQ(Json({}), R"({"consumed":false,"commits":[],"view":null})");
}

TEST(SessionResultTest, CommitsAndExpect) {
  // The first edit has no expected text and loses the key; the second has an empty one and keeps
  // it. The negative count shows that the number is written as given, without a range check.
  const SessionResult r{false, {{0, u"a", std::nullopt}, {-2, u"", u""}}, nullptr};
  EXPECT_EQ(Json(r),
            R"({"consumed":false,"commits":[{"deleteBefore":0,"text":"a"},{"deleteBefore":-2,"text":"","expect":""}],"view":null})");
}

TEST(SessionResultTest, FullViewKeepsKeyOrderAndLeavesInternalFieldsOut) {
  CompositionView v;
  v.Text = u"今日は";
  v.Candidates = {u"今日は", u"京は", u"強は"};
  v.SelectedIndex = 2;
  v.Converting = true;
  v.Hint = u"Space 変換";
  v.Clauses = std::vector<std::u16string>{u"今日", u"は"};
  v.SelectedClause = -1;
  v.Notes = std::vector<std::optional<std::u16string>>{u"全角", std::nullopt};  // shorter than the list
  v.Meaning = u"today";
  v.Suggestion = u"kyou";
  // Predictions and Typed are filled only to show that neither reaches the JSON.
  v.Predictions = std::vector<std::u16string>{u"never written"};
  v.Typed = u"kyouha";
  EXPECT_EQ(Json({true, {}, View(v)}),
            R"({"consumed":true,"commits":[],"view":{"text":"今日は","converting":true,"selectedIndex":2,)"
            R"("selectedClause":-1,"hint":"Space 変換","candidates":["今日は","京は","強は"],"clauses":["今日","は"],)"
            R"("suggestion":"kyou","meaning":"today","notes":["全角",null,null]}})");

  // Notes beyond the candidates are not written.
  v.Candidates = {u"a"};
  v.Notes = std::vector<std::optional<std::u16string>>{u"n1", u"n2"};
  // The closing bracket and brace are part of the searched text, so a second note after "n1" would
  // make the search fail.
  EXPECT_NE(Json({true, {}, View(v)}).find(R"("notes":["n1"]})"), std::string::npos);
}

TEST(SessionResultTest, EscapingTable) {
  struct Case {
    std::u16string text;
    std::string written;
  };
  const Case cases[] = {
      {u"a\tb\nc\"d", R"("a\tb\nc\"d")"},
      {u"\r\\", R"("\r\\")"},
      {std::u16string(1, 0x1F), R"("\u001f")"},
      {std::u16string{0x08, 0x0B, 0x0C, 0x00}, R"("\u0008\u000b\u000c\u0000")"},
      {u"/\x7F", "\"/\x7F\""},
      {u"é😀", "\"é😀\""},
  };
  for (const auto& c : cases) {
    std::string b;
    AppendString(b, c.text);
    EXPECT_EQ(b, c.written);
  }
  std::string b;
  AppendArray(b, {u"x", u"", u"\""});
  EXPECT_EQ(b, R"(["x","","\""])");
}

TEST(SessionResultTest, LoneSurrogatesBecomeReplacementsAndPairsStayWhole) {
  struct Case {
    std::u16string text;
    std::string written;
  };
  // A lone half becomes the three bytes EF BF BD, a whole pair its four-byte form. The first
  // expected literal is split before "b" because b is a hex digit and would otherwise be read as
  // part of the \xBD escape.
  const Case cases[] = {
      {{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)}, "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\""},
      // A high half cut from its low half by an escape, or by the end of the text.
      {{char16_t(0xD83D), u'\n', char16_t(0xDE00)}, "\"\xEF\xBF\xBD\\n\xEF\xBF\xBD\""},
      {{u'x', char16_t(0xD83D)}, "\"x\xEF\xBF\xBD\""},
      {{char16_t(0xDE00), char16_t(0xD83D)}, "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {{char16_t(0xD83D), char16_t(0xDE00), u'"'}, "\"\xF0\x9F\x98\x80\\\"\""},
  };
  for (const auto& c : cases) {
    std::string b;
    AppendString(b, c.text);
    EXPECT_EQ(b, c.written);
  }
}

// The answer used to be written as UTF-16 and encoded at the interface; the UTF-8 writer
// must give those bytes for any text, whatever mix of escapes, halves and wide characters.
TEST(SessionResultTest, WritesTheBytesOfTheTextEscapedThenEncoded) {
  // The reference works in two passes: it escapes in UTF-16, then encodes the whole text at once.
  // An escape placed between two surrogate halves parts them here too, so both ways must give two
  // replacements.
  auto escapedThenEncoded = [](std::u16string_view text) {
    std::u16string b = u"\"";
    for (const char16_t c : text) {
      if (c == u'"' || c == u'\\') {
        b += u'\\';
        b += c;
      } else if (c == u'\r' || c == u'\n' || c == u'\t') {
        b += c == u'\r' ? u"\\r" : c == u'\n' ? u"\\n" : u"\\t";
      } else if (c < 0x20) {
        static constexpr char16_t kHex[] = u"0123456789abcdef";
        b += u"\\u00";
        b += kHex[c >> 4];
        b += kHex[c & 0xF];
      } else {
        b += c;
      }
    }
    return ToUtf8(b + u"\"");
  };
  // The units sit on the edges where the writer changes its behaviour: the escapes, the steps from
  // one to two and two to three UTF-8 bytes (0x7F to 0x80, 0x7FF to 0x800), and both ends of the
  // surrogate ranges with their neighbours.
  constexpr char16_t kUnits[] = {u'a', u'Z', u' ', u'"', u'\\', u'\n', u'\r', u'\t', 0x00, 0x01, 0x1F,
                                 0x7F, 0x80, 0x7FF, 0x800, u'あ', u'漢', 0xD7FF, 0xD800, 0xDBFF, 0xDC00,
                                 0xDFFF, 0xE000, 0xFFFD, 0xFFFF};
  // The fixed seed repeats the same texts on each run with the same standard library, so the
  // number in a failure message leads back to its text. Length 0 is in range, so empty text can
  // come up.
  std::mt19937 random(7);
  std::uniform_int_distribution<size_t> unit(0, std::size(kUnits) - 1), length(0, 24);
  for (int n = 0; n < 2000; ++n) {
    std::u16string text(length(random), u' ');
    for (char16_t& c : text) c = kUnits[unit(random)];
    std::string b;
    AppendString(b, text);
    ASSERT_EQ(b, escapedThenEncoded(text)) << "text " << n;
  }
}

}  // namespace
}  // namespace vastrel
