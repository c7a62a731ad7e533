/*
 * Checks the input tables mainly by typing: pieces go one by one through apply() into an empty
 * buffer, and the final text and the last replacement count are compared with a list of cases.
 * Further tests cover rule counts and positions, the sets derived from unfinished keys, merging,
 * equality of the value types and the shared registry of tables.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_set>

#include "KanaKanjiEngine/Composition/InputStyle.h"
#include "KanaKanjiEngine/Composition/InputStyleManager.h"
#include "KanaKanjiEngine/Composition/InputTable.h"

namespace kanakanji {
namespace {

using P = InputPiece;
const auto kShift = P::Modifiers::of({P::Modifier::shift});

P c(std::u16string_view s) { return P::character(s); }
P sep() { return P::compositionSeparator(); }

// Feeds the pieces to an empty buffer; returns the text and the last step's result.
std::pair<std::u16string, int> run(const InputTable& table, const std::vector<P>& pieces) {
  std::vector<Character> buffer;
  int last = 0;
  // Overwritten by each step, so only the last count is returned: nna gives 0, 1 and 0, and the
  // result is んあ with 0.
  for (const P& p : pieces) last = table.apply(buffer, p);
  return {joined(buffer), last};
}

// Makes one character piece for each Character in the text; separators and key presses have to be
// added by hand.
std::vector<P> chars(std::u16string_view s) {
  std::vector<P> out;
  for (const Character& ch : characters(s)) out.push_back(P::character(ch));
  return out;
}

TEST(BuiltInInputTablesTest, Counts) {
  struct Case {
    const char* name;
    const InputTable& table;
    size_t rules;
    int maxKeyCount, maxUnstable;
  } cases[] = {
      {"empty", InputTable::empty(), 0, 0, 0},        {"romaji", InputTable::defaultRomanToKana(), 295, 4, 3},
      {"azik", InputTable::defaultAZIK(), 570, 3, 2}, {"jis", InputTable::defaultKanaJIS(), 123, 2, 1},
      {"us", InputTable::defaultKanaUS(), 119, 2, 1},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    EXPECT_EQ(t.table.baseMapping().size(), t.rules);
    // The longest unstable suffix is one short of the longest key: romaji xtsu has 4 elements and
    // leaves xts. The empty table has no rule, so both values are 0.
    EXPECT_EQ(t.table.maxKeyCount(), t.maxKeyCount);
    EXPECT_EQ(t.table.maxUnstableSuffixLength(), t.maxUnstable);
  }
  // Rows keep their listed order, and the special rules follow them.
  struct Row {
    const InputTable& table;
    size_t index;
    std::u16string_view key, value;
  } rows[] = {
      {InputTable::defaultRomanToKana(), 0, u"a", u"あ"},     {InputTable::defaultRomanToKana(), 291, u"zl", u"→"},
      {InputTable::defaultAZIK(), 170, u"lyo", u"ょ"},        {InputTable::defaultAZIK(), 179, u"z」", u"』"},
      {InputTable::defaultAZIK(), 180, u"kz", u"かん"},       {InputTable::defaultAZIK(), 379, u"kq", u"かい"},
      {InputTable::defaultAZIK(), 526, u"kf", u"き"},         {InputTable::defaultAZIK(), 568, u"gt", u"ごと"},
      {InputTable::defaultKanaJIS(), 120, u"ほ「", u"ぽ"},    {InputTable::defaultKanaUS(), 117, u"ほ＝", u"ぽ"},
  };
  // Checks position as well as content, because rule order decides the order of the possibleNexts
  // lists.
  for (const Row& r : rows) {
    const auto [key, value] = InputTable::ruleElements(r.key, r.value);
    EXPECT_EQ(r.table.baseMapping().at(r.index).first, key) << r.index;
    EXPECT_EQ(r.table.baseMapping().at(r.index).second, value) << r.index;
  }
  // A key of just the separator. The indexes below pin its place: in romaji right after zl at 291,
  // with two rules to follow, and in AZIK as the last of 570.
  const InputTable::Key separatorKey{InputTable::KeyElement::of(InputPiece::compositionSeparator())};
  EXPECT_EQ(InputTable::defaultRomanToKana().baseMapping().at(292).first, separatorKey);
  EXPECT_EQ(InputTable::defaultAZIK().baseMapping().at(569).first, separatorKey);
  EXPECT_EQ(InputTable::defaultKanaJIS().baseMapping().at(121).first, separatorKey);
  EXPECT_EQ(InputTable::defaultKanaUS().baseMapping().at(118).first, separatorKey);
  EXPECT_TRUE(InputTable::empty().possibleNexts().empty());
  EXPECT_TRUE(InputTable::empty().unstableSuffixes().empty());
}

struct MatchCase {
  std::vector<P> pieces;
  std::u16string_view text;
  int lastRemoved;
};

void expectCases(const InputTable& table, const std::vector<MatchCase>& cases) {
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "case " << i);
    auto [text, removed] = run(table, cases[i].pieces);
    EXPECT_EQ(text, cases[i].text);
    EXPECT_EQ(removed, cases[i].lastRemoved);
  }
}

TEST(BuiltInInputTablesTest, Romaji) {
  // A separator turns a waiting n into ん but leaves a waiting k as it is, with 0 replaced.
  std::vector<P> nThenSep = chars(u"n");
  nThenSep.push_back(sep());
  std::vector<P> kThenSep = chars(u"k");
  kThenSep.push_back(sep());
  // The count tells a rewrite from an append: ny stays ny but with 1 replaced, so a rule matched,
  // while the last n of nyn is merely appended. kka reports 1 and not 2, because the second k has
  // already turned the first into っ. A k typed as a key press gives the same result as the
  // character k.
  expectCases(InputTable::defaultRomanToKana(),
              {
                  {chars(u"ka"), u"か", 1},    {chars(u"kka"), u"っか", 1},
                  {chars(u"tte"), u"って", 1}, {chars(u"shi"), u"し", 2},
                  {chars(u"kyo"), u"きょ", 2}, {chars(u"xtsu"), u"っ", 3},
                  {chars(u"ltu"), u"っ", 2},   {chars(u"wyi"), u"ゐ", 2},
                  {chars(u"vu"), u"ゔ", 1},    {chars(u"nn"), u"ん", 1},
                  {chars(u"nna"), u"んあ", 0}, {chars(u"nk"), u"んk", 1},
                  {chars(u"nka"), u"んか", 1}, {chars(u"na"), u"な", 1},
                  {chars(u"ny"), u"ny", 1},    {chars(u"nya"), u"にゃ", 2},
                  {chars(u"n"), u"n", 0},      {nThenSep, u"ん", 1},
                  {{sep()}, u"", 0},           {kThenSep, u"k", 0},
                  {chars(u"zh"), u"←", 1},     {{c(u"n"), P::key(std::nullopt, Character(u"k"), {})}, u"んk", 1},
                  {chars(u"qwa"), u"くぁ", 2}, {chars(u"nyn"), u"nyn", 0},
              });
}

TEST(BuiltInInputTablesTest, RomajiDerivedSets) {
  const InputTable& t = InputTable::defaultRomanToKana();
  // 62 is the 61 unfinished key texts counted below plus the empty suffix.
  EXPECT_EQ(t.unstableSuffixes().size(), 62u);
  for (std::u16string_view s : {u"", u"n", u"ky", u"xts"})
    EXPECT_EQ(t.unstableSuffixes().count(characters(s)), 1u) << std::string(s.begin(), s.end()).size();
  EXPECT_EQ(t.possibleNexts().size(), 61u);
  auto sorted = [&](std::u16string_view key) {
    const auto* list = t.possibleNexts().find(std::u16string(key));
    // A text with no entry gives an empty list, so the comparison fails without a null pointer
    // being read.
    std::vector<std::u16string> v = list ? *list : std::vector<std::u16string>{};
    std::sort(v.begin(), v.end());
    return v;
  };
  auto sortedOf = [](std::vector<std::u16string> v) {
    std::sort(v.begin(), v.end());
    return v;
  };
  EXPECT_EQ(sorted(u"ky"), sortedOf({u"キャ", u"キュ", u"キェ", u"キョ"}));
  EXPECT_EQ(sorted(u"sh"), sortedOf({u"シ", u"シャ", u"シュ", u"シェ", u"ショ"}));
  // Outputs are not merged: クァ is listed twice because two keys starting with q lead to it, one of
  // them qwa. Turning っq into katakana leaves its q alone.
  EXPECT_EQ(sorted(u"q"), sortedOf({u"クァ", u"クァ", u"クィ", u"クィ", u"クゥ", u"クゥ", u"クェ", u"クェ", u"クォ",
                                    u"クォ", u"ッq"}));
  const auto n = sorted(u"n");
  // Only rules made of characters enter these lists, so completing n with a separator adds no
  // second ン.
  EXPECT_EQ(std::count(n.begin(), n.end(), u"ン"), 1);
  EXPECT_EQ(std::count(n.begin(), n.end(), u"ny"), 1);
  // Lists follow rule order, so they are the same on every run.
  EXPECT_EQ(*t.possibleNexts().find(u"ky"), (std::vector<std::u16string>{u"キャ", u"キュ", u"キェ", u"キョ"}));
}

TEST(BuiltInInputTablesTest, AZIK) {
  // Rules see the produced text, not the keys typed: in kka the second k has already made きん, so a
  // finds no k and is appended with 0 replaced. A rule of three elements such as kyz removes 2
  // characters, one of a single element such as q removes none.
  expectCases(InputTable::defaultAZIK(), {
                                             {chars(u"kz"), u"かん", 1},    {chars(u"kn"), u"かん", 1},
                                             {chars(u"kk"), u"きん", 1},    {chars(u"kq"), u"かい", 1},
                                             {chars(u"ss"), u"せい", 1},    {chars(u"xa"), u"しゃ", 1},
                                             {chars(u"kyz"), u"きゃん", 2}, {chars(u"tgi"), u"てぃ", 2},
                                             {chars(u"mn"), u"もの", 1},    {chars(u"vu"), u"ヴ", 1},
                                             {chars(u"vj"), u"ゔん", 1},    {chars(u"vq"), u"ゔぁい", 1},
                                             {chars(u"wl"), u"うぉん", 1},  {chars(u"tgh"), u"とぅー", 2},
                                             {chars(u"kyw"), u"きぇい", 2}, {chars(u"q"), u"ん", 0},
                                             {chars(u"；"), u"っ", 0},      {chars(u"z。"), u"…", 1},
                                             {chars(u"kka"), u"きんあ", 0}, {{sep()}, u"", 0},
                                         });
}

TEST(BuiltInInputTablesTest, KanaJIS) {
  const Character zero(u"0");
  // A mark combines with kana already produced: t gives か, then ＠ replaces it with が. After く the
  // 「 finds no such rule and stands alone as ゜ with 0 replaced. For shift with 0, the character
  // rule giving わ matches at the same length, and the exact key rule giving を wins. The key with
  // intention t and input x counts as t.
  expectCases(InputTable::defaultKanaJIS(), {
                                                {chars(u"t"), u"か", 0},
                                                {chars(u"t＠"), u"が", 1},
                                                {chars(u"f「"), u"ぱ", 1},
                                                {chars(u"h「"), u"く゜", 0},
                                                {chars(u"「"), u"゜", 0},
                                                {{P::key(std::nullopt, zero, kShift)}, u"を", 0},
                                                {{P::key(zero, zero, kShift)}, u"を", 0},
                                                {chars(u"0"), u"わ", 0},
                                                {chars(u"E"), u"ぃ", 0},
                                                {chars(u"e"), u"い", 0},
                                                {{P::key(Character(u"t"), Character(u"x"), {})}, u"か", 0},
                                                {{sep()}, u"", 0},
                                            });
}

TEST(BuiltInInputTablesTest, KanaUS) {
  // Shift with 0 gives わ here, unlike in the JIS table; を is reached through the character ）
  // instead. The marks again replace the kana before them, with 1 replaced.
  expectCases(InputTable::defaultKanaUS(), {
                                               {chars(u"）"), u"を", 0},
                                               {chars(u"h「"), u"ぐ", 1},
                                               {chars(u"f＝"), u"ぱ", 1},
                                               {chars(u"「"), u"゛", 0},
                                               {{P::key(std::nullopt, Character(u"0"), kShift)}, u"わ", 0},
                                               {{sep()}, u"", 0},
                                           });
}

TEST(InputTableTest, AnyTable) {
  using K = InputTable::KeyElement;
  using V = InputTable::ValueElement;
  // The empty table passes every piece through.
  expectCases(
      InputTable::empty(),
      {{chars(u"ka"), u"ka", 0}, {{P::key(Character(u"x"), Character(u"y"), kShift)}, u"x", 0}, {{sep()}, u"", 0}});

  // Small rules that isolate single behaviours: a value wildcard with nothing bound, a rule that
  // only deletes, and a pair of wildcards.
  InputTable::Mapping m;
  m.set({K::of(c(u"a"))}, {V::any1(), V::of(Character(u"A"))});  // any1 output without a key wildcard
  m.set({K::of(c(u"x")), K::of(c(u"y"))}, {});                   // empty output
  m.set({K::any1(), K::any1()}, {V::of(Character(u"<")), V::any1(), V::of(Character(u">"))});
  const InputTable t(m);
  // In qxy the y completes xy, whose empty output removes the x and leaves q. For bb the new b is
  // bound first and the b in the buffer equals it; for bc the two differ, so no rule matches and c
  // is appended.
  expectCases(t, {{chars(u"a"), u"A", 0},
                  {chars(u"qxy"), u"q", 1},
                  {chars(u"bb"), u"<b>", 1},  // both wildcards must match equal pieces
                  {chars(u"bc"), u"bc", 0}});
}

TEST(InputTableTest, MergeLastInputWins) {
  auto table = [](std::vector<std::pair<std::u16string_view, std::u16string_view>> rows) {
    InputTable::Mapping m;
    for (auto [k, v] : rows) {
      auto [key, value] = InputTable::ruleElements(k, v);
      m.set(key, value);
    }
    return InputTable(m);
  };
  const InputTable a = table({{u"ka", u"か"}, {u"ki", u"き"}});
  const InputTable b = table({{u"ku", u"く"}, {u"ka", u"カ"}});
  const InputTable merged({a, b}, InputTable::Ordering::lastInputWins);
  // ka occurs in both tables and counts once: it keeps index 0 from a but takes the output カ from
  // b, and ku follows ki at index 2.
  ASSERT_EQ(merged.baseMapping().size(), 3u);
  EXPECT_EQ(merged.baseMapping().at(0).first, InputTable::ruleElements(u"ka", u"").first);
  EXPECT_EQ(run(merged, chars(u"ka")).first, u"カ");
  EXPECT_EQ(merged.baseMapping().at(2).first, InputTable::ruleElements(u"ku", u"").first);

  // The unordered initializer builds the same rules.
  InputTable::UnorderedMapping unordered;
  // Hash order may shuffle the rules, but their keys are distinct, so the outputs stay the same:
  // ka gives カ, then ku gives く.
  for (const auto& [k, v] : merged.baseMapping()) unordered.emplace(k, v);
  EXPECT_EQ(run(InputTable(unordered), chars(u"kaku")).first, u"カく");
}

TEST(InputPieceTest, EqualityAndHashing) {
  const Character zero(u"0");
  // Both have the same text and modifiers, but one intention is absent, so the set must keep two
  // pieces.
  std::unordered_set<P> pieces{P::key(std::nullopt, zero, kShift), P::key(zero, zero, kShift)};
  EXPECT_EQ(pieces.size(), 2u);
  EXPECT_NE(c(u"a"), P::key(std::nullopt, Character(u"a"), {}));
  EXPECT_NE(P::key(std::nullopt, Character(u"a"), {}), P::key(Character(u"a"), Character(u"a"), {}));
  EXPECT_EQ(c(u"e\u0301"), c(u"é"));  // canonical equivalence
  EXPECT_EQ(InputStyle::mapped(InputTableID::tableName(u"x")), InputStyle::mapped(InputTableID::tableName(u"x")));
  EXPECT_NE(InputStyle::mapped(InputTableID::tableName(u"x")), InputStyle::mapped(InputTableID::tableName(u"X")));
  // Both styles hold the empty table id, so only their kind separates them. The next check does
  // the same for ids, with a name that spells a built-in kind.
  EXPECT_NE(InputStyle::mapped(InputTableID::empty()), InputStyle::direct());
  EXPECT_NE(InputTableID::tableName(u"empty"), InputTableID::empty());
}

TEST(InputStyleManagerTest, UnregisteredNameWarnsOnEveryCallUntilRegistered) {
  // The shared manager keeps registrations for the life of the process, so this name must not be
  // registered before the loop below.
  const InputTableID id = InputTableID::tableName(u"never-registered-テスト");
  // Two rounds show that a failed lookup stores nothing: the second warns again and again returns
  // the shared empty table.
  for (int i = 0; i < 2; ++i) {
    testing::internal::CaptureStdout();
    const InputTable t = InputStyleManager::shared().table(id);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Warning: Input table never-registered-テスト not found. Register the table with "
              "`InputStyleManager.registerInputStyle` first.\n");
    EXPECT_TRUE(t.sharesContentsWith(InputTable::empty()));
  }
  InputStyleManager::registerInputStyle(InputTable::defaultAZIK(), u"never-registered-テスト");
  // The capture spans both lookups and the replacement between them, so the empty output shows
  // that a registered name gives no warning.
  testing::internal::CaptureStdout();
  EXPECT_TRUE(InputStyleManager::shared().table(id).sharesContentsWith(InputTable::defaultAZIK()));
  InputStyleManager::registerInputStyle(InputTable::defaultKanaUS(), u"never-registered-テスト");
  EXPECT_TRUE(InputStyleManager::shared().table(id).sharesContentsWith(InputTable::defaultKanaUS()));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // Built-in ids always stand for the built-in tables.
  EXPECT_TRUE(InputStyleManager::shared()
                  .table(InputTableID::defaultKanaJIS())
                  .sharesContentsWith(InputTable::defaultKanaJIS()));
}

}  // namespace
}  // namespace kanakanji
