#include "core/session/SessionResult.h"

#include <gtest/gtest.h>

#include "core/session/HostCallbacks.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

std::string Json(const SessionResult& r) { return ToUtf8(r.ToJson()); }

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
  EXPECT_EQ(Json({}), R"({"consumed":false,"commits":[],"view":null})");
}

TEST(SessionResultTest, CommitsAndExpect) {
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
  v.Predictions = std::vector<std::u16string>{u"never written"};
  v.Typed = u"kyouha";
  EXPECT_EQ(Json({true, {}, View(v)}),
            R"({"consumed":true,"commits":[],"view":{"text":"今日は","converting":true,"selectedIndex":2,)"
            R"("selectedClause":-1,"hint":"Space 変換","candidates":["今日は","京は","強は"],"clauses":["今日","は"],)"
            R"("suggestion":"kyou","meaning":"today","notes":["全角",null,null]}})");

  // Notes beyond the candidates are not written.
  v.Candidates = {u"a"};
  v.Notes = std::vector<std::optional<std::u16string>>{u"n1", u"n2"};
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
    std::u16string b;
    AppendString(b, c.text);
    EXPECT_EQ(ToUtf8(b), c.written);
  }
  std::u16string b;
  AppendArray(b, {u"x", u"", u"\""});
  EXPECT_EQ(ToUtf8(b), R"(["x","","\""])");
}

TEST(SessionResultTest, LoneSurrogateStaysInTheTextAndBecomesReplacementInUtf8) {
  std::u16string b;
  AppendString(b, std::u16string{u'a', char16_t(0xD800), u'b', char16_t(0xDC00)});
  EXPECT_EQ(b, (std::u16string{u'"', u'a', char16_t(0xD800), u'b', char16_t(0xDC00), u'"'}));
  char* out = HostCallbacks::ToUtf8(b);
  EXPECT_STREQ(out, "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\"");
  std::free(out);
}

}  // namespace
}  // namespace vastrel
