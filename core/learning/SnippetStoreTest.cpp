/*
 * Covers the path from JSON text to the store and back: what loading accepts, skips or refuses,
 * what Set and Import let in, and the exact bytes that are saved. Tests often open a second store
 * on the same file to see what really reached it. A missing file is the sign that a refused or
 * empty change did not save.
 */
#include "core/learning/SnippetStore.h"

#include <gtest/gtest.h>

#include "core/learning/LearningTestSupport.h"

namespace vastrel {
namespace {

using Pairs = std::vector<SnippetStore::Pair>;

class SnippetStoreTest : public testing::TempDirTest {
 protected:
  std::filesystem::path File() const { return dir_ / "snippets.json"; }
};

// The comment line and the trailing comma are accepted. Names with a space, a semicolon or a
// non-ASCII letter are dropped without a warning, as are the empty and null values.
TEST_F(SnippetStoreTest, LoadingDropsInvalidMembersAndNormalisesLineBreaks) {
  Write(File(),
        "\xEF\xBB\xBF// the user's snippets\n"
        "{\"addr\": \"Tokyo\\r\\nJapan\", \"my name\": \"x\", \"a;b\": \"x\", \"empty\": \"\", \"nothing\": null,"
        " \"u\\u3042\": \"x\", \"seps\": \"a\\rb\\u2028c\\fd\",}");
  SnippetStore s(File());
  EXPECT_EQ(s.Entries(), (Pairs{{u"addr", u"Tokyo\nJapan"}, {u"seps", u"a\nb\nc\nd"}}));
  EXPECT_TRUE(NewWarnings().empty());
}

TEST_F(SnippetStoreTest, OverlappingSavesLeaveTheNewestState) {
  SnippetStore s(File());
  testing::OverlapSaves([&] { s.Set(u"first", u"one"); }, [&] { s.Set(u"second", u"two"); });
  EXPECT_EQ(s.Count(), 2);
  // The file must match the final map, whichever save came last.
  EXPECT_EQ(Read(File()), "\xEF\xBB\xBF" + s.Export());
}

TEST_F(SnippetStoreTest, WrongValueTypeMakesTheFileUnreadable) {
  for (const char* bad : {R"({"a":"x","b":1})", R"({"a":["x"]})", R"(["a"])", "{", R"({"a":true})"}) {
    Write(File(), bad);
    // Warnings add up over the loop, so each pass compares with the count before it.
    const size_t warnings = NewWarnings().size();
    SnippetStore s(File());
    EXPECT_EQ(s.Count(), 0) << bad;
    ASSERT_EQ(NewWarnings().size(), warnings + 1) << bad;
    EXPECT_TRUE(NewWarnings().back().starts_with("定型文を読めませんでした: ")) << bad;
    // The unreadable file stays in place and its copy has the same content.
    EXPECT_EQ(Read(File()), bad);
    EXPECT_EQ(Read(WithSuffix(File(), ".broken")), bad);
  }
  Write(File(), "null");
  EXPECT_EQ(SnippetStore(File()).Count(), 0);
}

TEST_F(SnippetStoreTest, NamesAreCaseSensitiveAndSortedOrdinally) {
  SnippetStore s(std::nullopt);
  for (const char16_t* n : {u"b", u"B", u"a", u"_", u"Addr", u"addr"}) EXPECT_TRUE(s.Set(n, u"t"));
  EXPECT_FALSE(s.Get(u"ADDR"));
  Pairs expected;
  // Ordinal order puts capitals before the underscore and the underscore before small letters.
  for (const char16_t* n : {u"Addr", u"B", u"_", u"a", u"addr", u"b"}) expected.emplace_back(n, u"t");
  EXPECT_EQ(s.Entries(), expected);
}

TEST_F(SnippetStoreTest, SetRefusesBadNamesAndEmptyTexts) {
  SnippetStore s(File());
  for (const char16_t* n : {u"日本", u"a b", u"a;b", u""}) EXPECT_FALSE(s.Set(n, u"text"));
  EXPECT_FALSE(s.Set(u"ok", u""));
  EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(SnippetStoreTest, SaveWritesSortedIndentedAsciiWithAByteOrderMark) {
  SnippetStore empty(std::nullopt);
  EXPECT_EQ(empty.Export(), "{}");
  SnippetStore s(File());
  ASSERT_TRUE(s.Set(u"x", u"ABC"));
  EXPECT_EQ(s.Export(), "{\n  \"x\": \"ABC\"\n}");
  ASSERT_TRUE(s.Set(u"sig", u"A&B+C\r\n東京"));
  // CR LF has become one \n, non-ASCII letters and the signs & and + are escaped, and "sig"
  // precedes "x" although it was set later.
  EXPECT_EQ(Read(File()), "\xEF\xBB\xBF{\n  \"sig\": \"A\\u0026B\\u002BC\\n\\u6771\\u4EAC\",\n  \"x\": \"ABC\"\n}");
  SnippetStore again(File());
  EXPECT_EQ(again.Get(u"sig"), u"A&B+C\n東京");
  s.Remove(u"none");
  s.Remove(u"x");
  EXPECT_EQ(SnippetStore(File()).Count(), 1);
}

TEST_F(SnippetStoreTest, ImportIsAllOrNothing) {
  SnippetStore s(File());
  EXPECT_THROW(s.Import("{\"a\": \"x\", "), std::runtime_error);
  // "a" is valid and comes first, yet it is not kept once "b" fails.
  EXPECT_THROW(s.Import(R"({"a":"x","b":2})"), std::runtime_error);
  EXPECT_EQ(s.Count(), 0);
  EXPECT_EQ(s.Import("{}"), 0);
  EXPECT_FALSE(std::filesystem::exists(File()));
  // The repeated "a" counts once and the bad name is skipped, hence 2.
  EXPECT_EQ(s.Import(R"({"a":"1","a":"2","bad name":"x","b":"3"})"), 2);
  EXPECT_EQ(s.Get(u"a"), u"2");
  EXPECT_EQ(SnippetStore::Parse(R"({"b":"1","a":"2","b":"3"})"), (Pairs{{u"b", u"3"}, {u"a", u"2"}}));
}

}  // namespace
}  // namespace vastrel
