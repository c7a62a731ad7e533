/*
 * Feeds literal JSON replies to decodeSessionResult and compares the records or the error text
 * that come back, then runs edits through applyTextEdit on plain strings. The decoding tests start
 * with replies that fit, go on to variants of a good reply that must fail, and end with repeated
 * keys and the wording of the reasons. Whole records are compared with their defaulted operator==,
 * so a field left out of an expected value is still checked, against its default. The tests share
 * nothing but constants, so they can run in any order.
 */
#include "NorvantaIME/Runtime/SessionResult.h"

#include <gtest/gtest.h>

#include "NorvantaIME/Runtime/TextEditing.h"

namespace norvanta {
namespace {

// Replies byte for byte as the core writes them.
constexpr const char* kConsumedNoView = R"({"consumed":true,"commits":[],"view":null})";
// "expect" and "notes" have no field in the records, so this reply also shows that unknown keys do
// no harm inside a commit or a view.
constexpr const char* kFullView =
    R"({"consumed":true,"commits":[{"deleteBefore":2,"text":"今日は","expect":"ky"}],"view":{"text":"きょうは",)"
    R"("converting":true,"selectedIndex":1,"selectedClause":0,"hint":"Space: 次",)"
    R"("candidates":["今日は","京は"],"clauses":["今日は"],"suggestion":null,"meaning":"today",)"
    R"("notes":[null,"capital"]}})";

TEST(SessionResultTest, DecodesTheCoresReplies) {
  auto empty = decodeSessionResult(kConsumedNoView);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, (SessionResult{true, {}, std::nullopt}));
  EXPECT_EQ(decodeSessionResult(R"({"consumed":true,"commits":[]})"), empty);  // no "view" key = null

  auto full = decodeSessionResult(kFullView);
  ASSERT_TRUE(full.has_value());
  // Stops the test here on a wrong count, since indexing an empty vector below would be undefined.
  ASSERT_EQ(full->commits.size(), 1u);
  EXPECT_EQ(full->commits[0], (TextEdit{2, u"今日は"}));
  ASSERT_TRUE(full->view.has_value());
  const CompositionView& v = *full->view;
  EXPECT_EQ(v.text, u"きょうは");
  EXPECT_TRUE(v.converting);
  EXPECT_EQ(v.selectedIndex, 1);
  EXPECT_EQ(v.hint, u"Space: 次");
  EXPECT_EQ(v.candidates, (std::vector<std::u16string>{u"今日は", u"京は"}));
  EXPECT_EQ(v.clauses, (std::vector<std::u16string>{u"今日は"}));
  EXPECT_EQ(v.meaning, u"today");
  // A JSON null becomes an empty optional, which is distinct from a suggestion holding an empty
  // string.
  EXPECT_FALSE(v.suggestion.has_value());
}

TEST(SessionResultTest, OptionalKeysMayBeAbsentOrNullAndEditsMayBeEmpty) {
  const char* withoutOptional =
      R"({"consumed":false,"commits":[{"deleteBefore":0,"text":""}],"view":{"text":"a","converting":false,)"
      R"("selectedIndex":0,"selectedClause":0,"hint":"","candidates":[],"clauses":[],"extra":{"x":1}}})";
  auto r = decodeSessionResult(withoutOptional);
  ASSERT_TRUE(r.has_value());
  // An edit that deletes and inserts nothing still comes back as an entry of its own.
  EXPECT_EQ(r->commits[0], (TextEdit{0, u""}));
  EXPECT_FALSE(r->view->meaning.has_value());
  EXPECT_FALSE(r->view->suggestion.has_value());
  EXPECT_EQ(r->view->text, u"\u0061");
  // Escapes, a supplementary character as a surrogate pair escape, and a negative count.
  auto escaped = decodeSessionResult(R"({"consumed":true,"commits":[{"deleteBefore":-1,"text":"a\tb\n\"\ud83d\ude00"}]})");
  ASSERT_TRUE(escaped.has_value());
  EXPECT_EQ(escaped->commits[0].text, u"a\tb\n\"😀");
  // The decoder passes a negative count through unchanged; it is unitsToDelete that later turns it
  // into no deletion.
  EXPECT_EQ(escaped->commits[0].deleteBefore, -1);
}

TEST(SessionResultTest, AnyMisfitMakesTheWholeReplyUnreadable) {
  const char* view = R"("view":{"text":"a","converting":false,"selectedIndex":0,"selectedClause":0,"hint":"",)"
                     R"("candidates":[],"clauses":[]})";
  const std::string good = std::string(R"({"consumed":true,"commits":[],)") + view + "}";
  // If the unchanged reply did not decode, every case below would pass without testing its own
  // change.
  ASSERT_TRUE(decodeSessionResult(good).has_value());
  struct Case {
    std::string from, to;
  };
  // Each case swaps one fragment of the good reply. Most leave valid JSON with a missing key or a
  // wrong type: 1 is not taken for true, nor "1" for a number. The last opens an array that is not
  // closed, so there the syntax itself breaks.
  for (const Case& c : {Case{R"("hint":"")", R"("hint":null)"}, Case{R"(,"clauses":[])", ""},
                        Case{R"("consumed":true)", R"("consumed":1)"}, Case{R"("consumed":true,)", ""},
                        Case{R"("commits":[])", R"("commits":null)"}, Case{R"("commits":[])", R"("commits":{})"},
                        Case{R"("commits":[])", R"("commits":[{"text":"x"}])"},
                        Case{R"("commits":[])", R"("commits":[{"deleteBefore":1.5,"text":"x"}])"},
                        Case{R"("commits":[])", R"("commits":[{"deleteBefore":"1","text":"x"}])"},
                        Case{R"("selectedIndex":0)", R"("selectedIndex":true)"},
                        Case{R"("candidates":[])", R"("candidates":[1])"},
                        Case{R"("candidates":[])", R"("candidates":[null])"},
                        Case{R"("text":"a")", R"("text":["a"])"}, Case{R"("view":{)", R"("view":[{)"}}) {
    std::string text = good;
    const size_t at = text.find(c.from);
    // A fragment that is not found would leave the reply unchanged, so a mistyped case stops here
    // and is named.
    ASSERT_NE(at, std::string::npos) << c.from;
    text.replace(at, c.from.size(), c.to);
    std::string error;
    EXPECT_FALSE(decodeSessionResult(text, &error).has_value()) << text;
    EXPECT_FALSE(error.empty());
  }
  // Besides wrong top-level values, these cover an unclosed object, a number too large for
  // int64_t, and a byte that is not valid UTF-8 under a key the reader would otherwise skip.
  for (const char* text : {"", "null", "[]", "true", "{\"consumed\":true,\"commits\":[]", "garbage",
                           "{\"consumed\":true,\"commits\":[{\"deleteBefore\":99999999999999999999,\"text\":\"\"}]}",
                           "{\"consumed\":true,\"commits\":[],\"view\":null,\"text\":\"\xFF\"}"}) {
    // No error string is passed, so failing must also work with nowhere to write the reason.
    EXPECT_FALSE(decodeSessionResult(text).has_value()) << text;
  }
}

// Keys the reader does not know, at any depth and of any kind, are passed over; a key given
// twice counts with its last value, as in a parsed document.
TEST(SessionResultTest, UnknownKeysAreSkippedAndTheLastOfTwiceGivenKeysCounts) {
  struct Case {
    const char* text;
    SessionResult expected;
  };
  CompositionView a;
  a.text = u"a";
  // Both views leave the other fields at their defaults, which is what the values in kView decode
  // to.
  CompositionView b = a;
  b.text = u"b";
  b.candidates = {u"x"};
  b.meaning = u"m";
  // Has no braces and no "text", so it can be spliced into the middle of a view object.
  const char* kView = R"("converting":false,"selectedIndex":0,"selectedClause":0,"hint":"","candidates":[],"clauses":[])";
  const std::string viewA = std::string(R"({"text":"a",)") + kView + "}";
  // "candidates" comes twice, [] and then ["x"], and "meaning" three times, "m", null, "m"; the
  // last of each gives the values set in b.
  const std::string viewB =
      std::string(R"({"text":"b","meaning":"m",)") + kView + R"(,"candidates":["x"],"meaning":null,"meaning":"m"})";
  // A value replaced by a later one does not have to fit: the third reply's first "commits" holds
  // a number out of range, yet the reply decodes because the second "commits" is an empty array.
  // In the fourth, -4 and "u" replace 3 and "t", and the huge "n" is skipped as unknown.
  const std::string texts[] = {
      R"({"x":{"consumed":false,"commits":[{"a":[1,{"b":null}]}]},"consumed":true,"commits":[],"y":[[],{}],"z":1.5})",
      R"({"consumed":false,"commits":[{"deleteBefore":1,"text":"q"}],"consumed":true,"commits":[]})",
      R"({"consumed":true,"commits":[{"deleteBefore":99999999999999999999,"text":"x"}],"commits":[]})",
      R"({"consumed":true,"commits":[{"n":99999999999999999999,"deleteBefore":3,"deleteBefore":-4,"text":"t","text":"u"}]})",
      R"({"consumed":true,"commits":[],"view":)" + viewA + R"(,"view":null})",
      R"({"consumed":true,"commits":[],"view":null,"view":)" + viewA + "}",
      R"({"consumed":true,"commits":[],"view":)" + viewA + R"(,"view":)" + viewB + "}",
      R"({"consumed":true,"commits":[],"view":{"notes":[null,{"text":1}],"text":"a",)" + std::string(kView) + "}}",
  };
  // Row n is the answer to texts[n], so the two lists must keep the same length and order; the
  // loop takes its bound from texts alone.
  const SessionResult expected[] = {
      {true, {}, std::nullopt},
      {true, {}, std::nullopt},
      {true, {}, std::nullopt},
      {true, {TextEdit{-4, u"u"}}, std::nullopt},
      {true, {}, std::nullopt},
      {true, {}, a},
      {true, {}, b},
      {true, {}, a},
  };
  for (size_t n = 0; n < std::size(texts); ++n) {
    std::string error;
    const auto decoded = decodeSessionResult(texts[n], &error);
    ASSERT_TRUE(decoded.has_value()) << texts[n] << ": " << error;
    EXPECT_EQ(*decoded, expected[n]) << texts[n];
  }
}

// A reply that does not fit says where, whichever way it failed to fit.
TEST(SessionResultTest, UnreadableRepliesSayWhy) {
  // Reasons are compared word for word. 9223372036854775808 is one more than int64_t holds, so it
  // is out of range, while 1.5 is not an integer at all. A second "consumed" that is a string
  // fails although the first one fits. The last view lacks several keys, and only "converting" is
  // named.
  const std::pair<const char*, const char*> cases[] = {
      {"garbage", "the reply is not JSON"},
      {"{\"consumed\":true,\"commits\":[],\"text\":\"\xFF\"}", "the reply is not JSON"},
      {"[]", "the reply is not an object"},
      {"null", "the reply is not an object"},
      {R"({"commits":[]})", "missing key \"consumed\""},
      {R"({"consumed":null,"commits":[]})", "null value for \"consumed\""},
      {R"({"consumed":true,"commits":{}})", "\"commits\" is not an array"},
      {R"({"consumed":true,"commits":[1]})", "a commit is not an object"},
      {R"({"consumed":true,"commits":[{"deleteBefore":1.5,"text":""}]})", "\"deleteBefore\" is not an integer"},
      {R"({"consumed":true,"commits":[{"deleteBefore":9223372036854775808,"text":""}]})",
       "\"deleteBefore\" is out of range"},
      {R"({"consumed":true,"commits":[],"consumed":"yes"})", "\"consumed\" is not a boolean"},
      {R"({"consumed":true,"commits":[],"view":1})", "\"view\" is not an object"},
      {R"({"consumed":true,"commits":[],"view":{"text":"a"}})", "missing key \"converting\""},
  };
  for (const auto& [text, reason] : cases) {
    std::string error;
    EXPECT_FALSE(decodeSessionResult(text, &error).has_value()) << text;
    EXPECT_EQ(error, reason) << text;
  }
}

TEST(TextEditingTest, DeletionsNeverCutASurrogatePair) {
  struct Case {
    std::u16string before;
    int64_t deleteBefore;
    std::u16string text;
    std::u16string after;
    bool widened;
  };
  // "ab😀" is four units. Deleting one puts the cut at 3, between the halves, so two units go and
  // the edit counts as widened; deleting two cuts at 2, before the pair, and nothing is widened.
  // Clipping to the length does not count as widening.
  const Case cases[] = {
      {u"abc", 1, u"X", u"abX", false},
      {u"ab😀", 1, u"", u"ab", true},      // half an emoji asked for: the whole emoji goes
      {u"ab😀", 2, u"", u"ab", false},
      {u"a😀b", 2, u"!", u"a!", true},     // the cut lands inside the pair before "b"
      {u"😀", 5, u"x", u"x", false},       // more than exists: clipped
      {u"abc", 0, u"d", u"abcd", false},
      {u"abc", -3, u"d", u"abcd", false},  // a negative count deletes nothing
  };
  for (const Case& c : cases) {
    std::u16string text = c.before;
    EXPECT_EQ(applyTextEdit(text, TextEdit{c.deleteBefore, c.text}), c.widened);
    EXPECT_EQ(text, c.after);
  }
}

}  // namespace
}  // namespace norvanta
