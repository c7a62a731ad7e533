/*
 * Checks the generator through complete lists of readings, including their order, end index and
 * penalty, and checks its two static group comparisons directly. Most cases build input with
 * elements(), construct a generator over a range given as {left, lower, upper}, and drain it with
 * all(). Penalties are compared exactly, which works because the weights are multiples of one half
 * and their sums are exact in float.
 */
#include <gtest/gtest.h>

#include "KanaKanjiEngine/Composition/TypoCorrectionGenerator.h"

namespace kanakanji {
namespace {

using E = ComposingText::InputElement;
using Gen = TypoCorrectionGenerator;

// Gives each character of the text its own input element, as if typed key by key.
std::vector<E> elements(std::u16string_view text, const InputStyle& style) {
  std::vector<E> out;
  for (Character& c : characters(text)) out.emplace_back(std::move(c), style);
  return out;
}

struct Reading {
  std::u16string text;
  int end;
  float penalty;
  friend bool operator==(const Reading&, const Reading&) = default;
  // Prints the length instead of the text, since a narrow stream has no output operator for UTF-16
  // strings.
  friend std::ostream& operator<<(std::ostream& os, const Reading& r) {
    return os << r.text.size() << " units, end " << r.end << ", penalty " << r.penalty;
  }
};

// Takes the generator by value, so draining the copy leaves the caller's generator and its stack
// intact for later checks.
std::vector<Reading> all(Gen g) {
  std::vector<Reading> out;
  while (auto r = g.next()) out.push_back({joined(r->characters), r->endIndex, r->penalty});
  return out;
}

TEST(TypoCorrectionGeneratorTest, SingleDirectKana) {
  Gen ka(elements(u"カ", InputStyle::direct()), {0, 0, 1});
  ASSERT_EQ(ka.nodes().size(), 1u);
  // The node lists the replacement before the typed kana; the readings below come out the other
  // way round because the stack pops the last one pushed.
  EXPECT_EQ(ka.nodes()[0], (std::vector<Gen::TypoCandidate>{{elements(u"ガ", InputStyle::direct()), 7.0f},
                                                            {elements(u"カ", InputStyle::direct()), 0.0f}}));
  EXPECT_EQ(all(ka), (std::vector<Reading>{{u"カ", 0, 0}, {u"ガ", 0, 7.0f}}));
  // Hiragana input behaves like katakana, and readings are katakana.
  EXPECT_EQ(all(Gen(elements(u"か", InputStyle::direct()), {0, 0, 1})),
            (std::vector<Reading>{{u"カ", 0, 0}, {u"ガ", 0, 7.0f}}));
  EXPECT_EQ(all(Gen(elements(u"ハ", InputStyle::direct()), {0, 0, 1})),
            (std::vector<Reading>{{u"ハ", 0, 0}, {u"パ", 0, 6.0f}, {u"バ", 0, 4.5f}}));
  EXPECT_EQ(all(Gen(elements(u"ン", InputStyle::direct()), {0, 0, 1})), (std::vector<Reading>{{u"ン", 0, 0}}));
}

// The second kana varies fastest, as each popped first kana is expanded before its siblings. パパ at
// 12 is still returned although it exceeds the cap, because the cap restricts only the keys that
// follow.
TEST(TypoCorrectionGeneratorTest, TwoDirectKanaInTheGivenOrder) {
  EXPECT_EQ(all(Gen(elements(u"ハハ", InputStyle::direct()), {0, 1, 2})), (std::vector<Reading>{{u"ハハ", 1, 0},
                                                                                                {u"ハパ", 1, 6.0f},
                                                                                                {u"ハバ", 1, 4.5f},
                                                                                                {u"パハ", 1, 6.0f},
                                                                                                {u"パパ", 1, 12.0f},
                                                                                                {u"パバ", 1, 10.5f},
                                                                                                {u"バハ", 1, 4.5f},
                                                                                                {u"バパ", 1, 10.5f},
                                                                                                {u"ババ", 1, 9.0f}}));
}

// Three keys with two choices each would give eight readings. ガガ already costs 14, so the third
// key must stay カ, which removes ガガガ and leaves seven. カガガ survives because its total is only 7
// when the last key is chosen.
TEST(TypoCorrectionGeneratorTest, PenaltyCapFollowsTypedInput) {
  const auto readings = all(Gen(elements(u"カカカ", InputStyle::direct()), {0, 2, 3}));
  auto has = [&](std::u16string_view t) {
    return std::any_of(readings.begin(), readings.end(), [&](const Reading& r) { return r.text == t; });
  };
  EXPECT_TRUE(has(u"ガガカ"));
  EXPECT_FALSE(has(u"ガガガ"));
  EXPECT_TRUE(has(u"カガガ"));
  for (const Reading& r : readings) EXPECT_EQ(r.end, 2);
  EXPECT_EQ(readings.size(), 7u);
}

// The two-key replacement is pushed after the single b, so バ is returned before the letters as
// typed.
TEST(TypoCorrectionGeneratorTest, RomajiSlips) {
  EXPECT_EQ(all(Gen(elements(u"bs", InputStyle::roman2kana()), {0, 1, 2})),
            (std::vector<Reading>{{u"バ", 1, 3.5f}, {u"bs", 1, 0}}));
  // A pending letter that the next key turns into kana ends no reading.
  EXPECT_EQ(all(Gen(elements(u"ka", InputStyle::roman2kana()), {0, 0, 2})), (std::vector<Reading>{{u"カ", 1, 0}}));
  // mapped(defaultRomanToKana) counts as romaji too.
  EXPECT_EQ(all(Gen(elements(u"ts", InputStyle::mapped(InputTableID::defaultRomanToKana())), {0, 1, 2})),
            (std::vector<Reading>{{u"タ", 1, 3.5f}, {u"ts", 1, 0}}));
}

TEST(TypoCorrectionGeneratorTest, OtherStylesAreCarriedThrough) {
  // The separator takes up an input position but adds no text: the reading is カ alone, yet it ends
  // at index 1.
  std::vector<E> input = elements(u"t", InputStyle::mapped(InputTableID::defaultKanaJIS()));
  input.push_back(ComposingText::separatorElement());
  Gen g(input, {0, 1, 2});
  EXPECT_EQ(g.nodes()[0].size(), 1u);  // no two-element window across other styles
  EXPECT_EQ(all(g), (std::vector<Reading>{{u"カ", 1, 0}}));
}

TEST(TypoCorrectionGeneratorTest, FirstKeyMergingWithThePrefixIsNotStarted) {
  // "k" then the stretch "a": the stretch's a would rewrite the k before it.
  const auto input = elements(u"ka", InputStyle::roman2kana());
  // The stretch starts at index 1, leaving k as the input before it.
  EXPECT_TRUE(all(Gen(input, {1, 1, 2})).empty());
  // Direct input never merges.
  EXPECT_EQ(all(Gen(elements(u"カカ", InputStyle::direct()), {1, 1, 2})),
            (std::vector<Reading>{{u"カ", 1, 0}, {u"ガ", 1, 7.0f}}));
}

TEST(TypoCorrectionGeneratorTest, PruneStack) {
  Gen g(elements(u"ハハ", InputStyle::direct()), {0, 1, 2});
  // An empty prefix must leave the stack alone; the count of nine at the end confirms it.
  g.pruneStack({});
  Gen pruned = g;
  pruned.pruneStack(characters(u"ハ"));  // drops the ハ… subtree before it is expanded
  const auto readings = all(pruned);
  // Of the nine readings, the three that start with ハ are gone.
  ASSERT_EQ(readings.size(), 6u);
  EXPECT_EQ(readings.front().text, u"パハ");
  EXPECT_EQ(all(g).size(), 9u);

  // A group whose stable text is shorter than the target and ends in a pending tail stays.
  const InputTable roman = InputTable::defaultRomanToKana();
  Gen::Groups pending{{characters(u"かk"), InputStyle::roman2kana(), roman}};
  EXPECT_FALSE(Gen::convertTargetHasPrefix(pending, characters(u"かき")));
  EXPECT_TRUE(Gen::convertTargetHasPrefix(pending, characters(u"か")));
  // No groups means no settled text, so nothing can match.
  EXPECT_FALSE(Gen::convertTargetHasPrefix({}, characters(u"か")));
  Gen::Groups direct{{characters(u"カ"), InputStyle::direct(), std::nullopt},
                     {characters(u"キ"), InputStyle::direct(), std::nullopt}};
  EXPECT_TRUE(Gen::convertTargetHasPrefix(direct, characters(u"カキ")));
  // Matching continues across group borders, but the text ends before ク.
  EXPECT_FALSE(Gen::convertTargetHasPrefix(direct, characters(u"カキク")));
}

TEST(TypoCorrectionGeneratorTest, ExtensionTest) {
  using G = Gen::Groups;
  const G a{{characters(u"か"), InputStyle::roman2kana(), std::nullopt}};
  const G ab{{characters(u"かk"), InputStyle::roman2kana(), std::nullopt}};
  const G rewritten{{characters(u"き"), InputStyle::roman2kana(), std::nullopt}};
  // The second group is empty, so the pair differs in group count alone.
  const G two{{characters(u"か"), InputStyle::roman2kana(), std::nullopt}, {{}, InputStyle::direct(), std::nullopt}};
  EXPECT_TRUE(Gen::convertTargetExtends({}, {}));
  EXPECT_TRUE(Gen::convertTargetExtends(a, ab));
  EXPECT_FALSE(Gen::convertTargetExtends(ab, a));
  // Same group count and same length, but the character itself changed, as when a later key
  // rewrites a pending one.
  EXPECT_FALSE(Gen::convertTargetExtends(a, rewritten));
  EXPECT_TRUE(Gen::convertTargetExtends(a, two));
  EXPECT_FALSE(Gen::convertTargetExtends(two, a));
}

TEST(TypoCorrectionGeneratorTest, RangesOutsideThePreconditionAreClamped) {
  const auto input = elements(u"カ", InputStyle::direct());
  EXPECT_TRUE(all(Gen(input, {0, 0, 0})).empty());
  EXPECT_TRUE(all(Gen(input, {5, 5, 9})).empty());
  // Clamped to {0, 0, 1}, which leaves the typed kana and its one replacement.
  EXPECT_EQ(all(Gen(input, {-3, -1, 9})).size(), 2u);
  EXPECT_TRUE(all(Gen({}, {0, 0, 1})).empty());
}

}  // namespace
}  // namespace kanakanji
