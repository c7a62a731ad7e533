/*
 * Checks what equality of candidates looks at, how collected lists are de-duplicated and cut to k
 * entries, how template tags turn into text, and how the leading elements of a path become a
 * clause candidate. Two small builders supply the inputs, with value and reading length set
 * independently so that a rule can be tested against the other's pull. Most expansion checks pass
 * fixed expanders to get exact output; the defaults depend on clock and chance, so they are tested
 * with tags whose result is predictable.
 */
#include "KanaKanjiEngine/Converter/Candidate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kanakanji {
namespace {

// The single cid fills both connection sides, so this one argument decides how an element joins
// its neighbours on the left and on the right.
DicdataElement element(std::u16string word, std::u16string ruby, int cid = 1285, int mid = 501, float value = -5) {
  return DicdataElement(std::move(word), std::move(ruby), cid, cid, mid, value, 0, DicdataElementMetadata::empty);
}

// The reading is one kana repeated rubyLength times, so rubyCount() equals rubyLength whatever the
// text is; the data's word stays "x" throughout.
Candidate candidate(std::u16string text, float value, int rubyLength = 2) {
  return Candidate(std::move(text), value, ComposingCount::surfaceCount(rubyLength), 501,
                   {element(u"x", std::u16string(static_cast<size_t>(rubyLength), u'ア'))}, {}, true, true);
}

TEST(CandidateTest, EqualityAndRubyCount) {
  Candidate a = candidate(u"x", -1);
  Candidate b = a;
  b.data[0].baseValue = -100;  // score parts are not identity
  EXPECT_EQ(a, b);
  b.isLearningTarget = false;
  EXPECT_FALSE(a == b);
  // NaN differs from itself, so equality has to compare the values as floats, without a shortcut
  // for the same object.
  Candidate nan = candidate(u"x", std::numeric_limits<float>::quiet_NaN());
  EXPECT_FALSE(nan == nan);
  // The text has two characters and the reading three, which shows that the count comes from the
  // reading.
  const Candidate three(u"漢字", -1, ComposingCount::surfaceCount(3), 501, {element(u"漢字", u"カンジ")}, {}, true, true);
  EXPECT_EQ(three.rubyCount(), 3);
  ClauseDataUnit c1{501, 1316, u"a", {LatticeRange::input(0, 1)}, 3};
  ClauseDataUnit c2 = c1;
  c2.dataEndIndex = 7;
  EXPECT_EQ(c1, c2);
  c2.ranges = {LatticeRange::surface(0, 1)};
  EXPECT_FALSE(c1 == c2) << "an input range never equals a surface range";
}

TEST(CandidateTest, UniqueCandidates) {
  const auto texts = [](const std::vector<Candidate>& list) {
    std::vector<std::pair<std::u16string, float>> out;
    for (const auto& c : list) out.emplace_back(c.text, c.value);
    return out;
  };
  // Against a, c has a higher value at the same reading length, while d has a lower value but a
  // longer reading.
  const Candidate a = candidate(u"x", -10, 2), b = candidate(u"y", -1), c = candidate(u"x", -8, 2),
                  d = candidate(u"x", -20, 3), empty = candidate(u"", 0);
  using V = std::vector<std::pair<std::u16string, float>>;
  // The content of c replaces a, yet it stays at a's position: x at -8 precedes y at -1, so the
  // result is not sorted by value.
  EXPECT_EQ(texts(uniqueCandidates({a, b, c})), (V{{u"x", -8}, {u"y", -1}}));
  EXPECT_EQ(texts(uniqueCandidates({a, b, d})), (V{{u"x", -20}, {u"y", -1}})) << "a longer reading wins";
  // The empty text is dropped too, besides the x that was passed as already seen.
  EXPECT_EQ(texts(uniqueCandidates({empty, a, b, c}, {u"x"})), (V{{u"y", -1}}));
}

TEST(CandidateTest, TopKIsStable) {
  std::vector<Candidate> list{candidate(u"a", -5), candidate(u"b", -3), candidate(u"c", -3), candidate(u"d", -9)};
  const auto top = topK(list, 2, CandidateOrder::value);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].text, u"b");
  EXPECT_EQ(top[1].text, u"c");
  EXPECT_TRUE(topK(list, 0, CandidateOrder::value).empty());
  EXPECT_EQ(topK(list, 9, CandidateOrder::value).size(), 4u);
  // Reading length 4 beats 1 even though the value is -9 against -1.
  std::vector<Candidate> byReading{candidate(u"short", -1, 1), candidate(u"long", -9, 4)};
  EXPECT_EQ(topK(byReading, 1, CandidateOrder::reading)[0].text, u"long");
  // With equal values the text decides, so a overtakes b despite coming later in the list.
  std::vector<Candidate> tie{candidate(u"b", -1), candidate(u"a", -1)};
  EXPECT_EQ(topK(tie, 1, CandidateOrder::valueThenText)[0].text, u"a");
}

TemplateExpanders fakeExpanders() {
  // A tag from dateTag ends in the marker, a quote and a bracket, so size() - 3 is the marker's
  // index.
  return {[](std::u16string_view tag) { return u"D" + std::u16string(1, tag[tag.size() - 3]); },
          [](std::u16string_view) { return std::u16string(u"R"); }};
}

std::u16string dateTag(char16_t marker) {
  return u"<date format=\"yyyy\" type=\"western\" language=\"en_US\" delta=\"0\" deltaunit=\"" +
         std::u16string(1, marker) + u"\">";
}

TEST(CandidateTest, TemplateExpansion) {
  const auto ex = fakeExpanders();
  // Leftmost first; dates before randoms.
  EXPECT_EQ(Candidate::parseTemplate(u"a" + dateTag(u'1') + u"b" + dateTag(u'2'), ex), u"aD1bD2");
  EXPECT_EQ(Candidate::parseTemplate(u"<random type=\"int\" value=\"1,2\">" + dateTag(u'1'), ex), u"RD1");
  // "<" without a whole tag, or attributes in another order, stay as they are.
  for (std::u16string_view t : {u"a < b", u"<date format=\"x\">", u"<random value=\"1\" type=\"int\">"}) {
    EXPECT_EQ(Candidate::parseTemplate(t, ex), t);
  }
  Candidate c = candidate(u"x" + dateTag(u'1'), -1);
  c.parseTemplate(ex);
  EXPECT_EQ(c.text, u"xD1");
  EXPECT_FALSE(c.isLearningTarget);
  // Fixed at creation from the reading, the count stays 2 although the text is now xD1.
  EXPECT_EQ(c.rubyCount(), 2);
  Candidate plain = candidate(u"a < b", -1);
  plain.parseTemplate(ex);
  EXPECT_TRUE(plain.isLearningTarget);
}

TEST(CandidateTest, TemplateExpansionIsBounded) {
  // A preview that produces another tag every time (or its own tag) ends instead of looping.
  int calls = 0;
  // Every preview adds one plus and a fresh tag, so only the limit ends the expansion. The empty
  // random function would throw if called, so no preview here may contain a random tag.
  const TemplateExpanders growing{[&](std::u16string_view) {
                                    ++calls;
                                    return u"+" + dateTag(u'1');
                                  },
                                  nullptr};
  const auto out = Candidate::parseTemplate(dateTag(u'1'), growing);
  EXPECT_EQ(calls, Candidate::maxTemplateExpansions);
  EXPECT_EQ(out.substr(0, 3), u"+++");
  const TemplateExpanders same{[](std::u16string_view tag) { return std::u16string(tag); },
                               [](std::u16string_view tag) { return std::u16string(tag); }};
  // Replacing a tag with itself leaves the text unchanged, so the result equals the input wherever
  // the expansion stops.
  const std::u16string twice = dateTag(u'1') + dateTag(u'2');
  EXPECT_EQ(Candidate::parseTemplate(twice, same), twice);
}

TEST(CandidateTest, DefaultTemplateExpanders) {
  const auto year = Candidate::parseTemplate(
      u"<date format=\"yyyy\" type=\"western\" language=\"en_US\" delta=\"0\" deltaunit=\"1\">");
  ASSERT_EQ(year.size(), 4u);
  EXPECT_TRUE(year[0] == u'2');
  // Equal bounds, like the equal list items below, leave one possible outcome for any draw.
  const auto r = Candidate::parseTemplate(u"<random type=\"int\" value=\"3,3\">");
  EXPECT_EQ(r, u"3");
  const auto s = Candidate::parseTemplate(u"<random type=\"string\" value=\"a,a\">");
  EXPECT_EQ(s, u"a");
}

TEST(CandidateTest, PrefixClauseCandidate) {
  // Noun + particle form one clause; the next noun starts another.
  const std::vector<DicdataElement> data{element(u"東京", u"トウキョウ", 1285, 7), element(u"は", u"ハ", 261, 500),
                                         element(u"駅", u"エキ", 1285, 8)};
  const Candidate c = Candidate::makePrefixClauseCandidate(data);
  EXPECT_EQ(c.text, u"東京は");
  // The value is that of one element, not the -10 that adding both would give.
  EXPECT_EQ(c.value, -5);
  // The particle's mid 500 does not displace the noun's 7.
  EXPECT_EQ(c.lastMid, 7);
  // Five characters of トウキョウ plus one of ハ.
  EXPECT_EQ(c.composingCount, ComposingCount::surfaceCount(6));
  EXPECT_EQ(c.data.size(), 2u);
  const Candidate neutral = Candidate::makePrefixClauseCandidate({element(u"は", u"ハ", 261, 500)});
  // With nothing but mid 500 in the clause, the result falls back to 501.
  EXPECT_EQ(neutral.lastMid, 501);
  const Candidate none = Candidate::makePrefixClauseCandidate({});
  EXPECT_TRUE(none.text.empty());
  EXPECT_EQ(none.composingCount, ComposingCount::surfaceCount(0));
}

}  // namespace
}  // namespace kanakanji
