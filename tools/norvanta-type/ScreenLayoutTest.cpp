#include "ScreenLayout.h"

#include <gtest/gtest.h>

#include <clocale>

namespace norvanta_type {
namespace {

class ScreenLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { std::setlocale(LC_ALL, "C.UTF-8"); }
};

TEST_F(ScreenLayoutTest, Widths) {
  EXPECT_EQ(displayWidth(u"abc"), 3);
  EXPECT_EQ(displayWidth(u"今日は"), 6);
  EXPECT_EQ(displayWidth(u"😊"), 2);
  EXPECT_EQ(displayWidth(u"e\u0301"), 1);
}

TEST_F(ScreenLayoutTest, WrapsAtWordBoundaries) {
  struct Case {
    std::u16string text;
    int width;
    std::vector<std::u16string> lines;
  };
  const std::vector<Case> cases = {
      {u"the weather; the elements", 12, {u"the weather;", u"the elements"}},
      {u"one two three", 7, {u"one two", u"three"}},
      {u"short", 20, {u"short"}},
      {u"", 10, {u""}},
      // A word longer than the line is cut where the line is full.
      {u"abcdefghij xy", 4, {u"abcd", u"efgh", u"ij", u"xy"}},
      // Japanese has no spaces: broken by width, never inside a character.
      {u"今日はいい天気", 5, {u"今日", u"はい", u"い天", u"気"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(wrapText(c.text, c.width), c.lines) << testing::PrintToString(c.width);
    for (const auto& line : wrapText(c.text, c.width)) EXPECT_LE(displayWidth(line), c.width);
  }
}

TEST_F(ScreenLayoutTest, CandidatesWrapByWholeItemsAndPage) {
  // " N text " items: "1 今日" is 2+1+1+4 = 8 columns.
  const std::vector<std::u16string> candidates = {u"今日", u"京", u"強", u"凶", u"教", u"経", u"卿"};
  EXPECT_EQ(candidateItemWidth(0, u"今日"), 8);
  // 8 + 1 + 6 + 1 + 6 = 22 columns fit in 22; the fourth item starts a new row.
  CandidatePage page = layoutCandidates(candidates, 0, 22, 2);
  const std::vector<std::vector<size_t>> first = {{0, 1, 2}, {3, 4, 5}};
  EXPECT_EQ(page.rows, first);
  EXPECT_EQ(page.page, 0u);
  EXPECT_EQ(page.pageCount, 2u);
  // The highlight on the last candidate shows the page that holds it.
  page = layoutCandidates(candidates, 6, 22, 2);
  const std::vector<std::vector<size_t>> second = {{6}};
  EXPECT_EQ(page.rows, second);
  EXPECT_EQ(page.page, 1u);
  // Every row fits, and an item too wide for any row gets one of its own.
  page = layoutCandidates({u"a", u"とても長い候補の文字列です", u"b"}, 0, 12, 5);
  const std::vector<std::vector<size_t>> alone = {{0}, {1}, {2}};
  EXPECT_EQ(page.rows, alone);
  EXPECT_EQ(layoutCandidates({}, 0, 80, 3).rows.size(), 0u);
}

}  // namespace
}  // namespace norvanta_type
