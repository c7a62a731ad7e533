/*
 * Tests clause building against a table-driven converter, so each expected text follows from a
 * fixed engine reply and the builder's own rules. Most tests fill the tables, set the text before
 * the caret and compare the texts or readings of the resulting clauses. The recorded contexts show
 * what the builder asked and in which order. A second fixture adds a user dictionary to check how
 * its words fit the engine's clauses.
 */
#include "core/session/ClauseBuilder.h"

#include <gtest/gtest.h>

#include <map>

#include "core/dictionaries/ContextRules.h"
#include "core/dictionaries/UserDictionary.h"

namespace vastrel {
namespace {

using Texts = std::vector<std::u16string>;
using Pieces = std::vector<ConversionClause>;

// Answers from tables and records what it was asked.
class FakeConverter final : public IKanjiConverter {
 public:
  std::map<std::u16string, std::u16string> Whole;
  std::map<std::u16string, Pieces> Plain;
  std::map<std::pair<std::u16string, std::u16string>, Pieces> WithContext;
  // One entry for each ConvertClauses call, in order, with nullopt for a request without context.
  std::vector<std::optional<std::u16string>> Contexts;

  std::optional<std::u16string> Convert(std::u16string_view hiragana) override {
    auto it = Whole.find(std::u16string(hiragana));
    if (it == Whole.end()) return std::nullopt;
    return it->second;
  }
  std::optional<Pieces> ConvertClauses(std::u16string_view hiragana,
                                       const std::optional<std::u16string>& context) override {
    Contexts.push_back(context);
    // A request with context does not fall back to Plain, so an unlisted context acts as an engine
    // that gives no answer.
    if (context) {
      auto it = WithContext.find({std::u16string(hiragana), *context});
      if (it != WithContext.end()) return it->second;
      return std::nullopt;
    }
    auto it = Plain.find(std::u16string(hiragana));
    if (it == Plain.end()) return std::nullopt;
    return it->second;
  }
};

class ClauseBuilderTest : public ::testing::Test {
 protected:
  FakeConverter converter;
  CompositionOptions options;
  // Declared last because it keeps references to the two members above. Tests can still change
  // options and tables after it is built.
  ClauseBuilder builder{converter, options};

  static Texts TextsOf(const std::vector<Clause>& clauses) {
    Texts out;
    for (const auto& c : clauses) out.push_back(c.Text());
    return out;
  }
  static Texts ReadingsOf(const std::vector<Clause>& clauses) {
    Texts out;
    for (const auto& c : clauses) out.push_back(c.Reading);
    return out;
  }
};

TEST(ClauseTest, TextIsTheSelectedCandidate) {
  Clause clause(u"かんじ", false, {u"漢字", u"感じ"});
  EXPECT_EQ(clause.Text(), u"漢字");
  EXPECT_FALSE(clause.IsEnglish());
  EXPECT_FALSE(clause.Raw.has_value());
  clause.Index = 1;
  EXPECT_EQ(clause.Text(), u"感じ");
  // Index 0 is out of range for an empty list, and Text must answer with an empty string.
  EXPECT_EQ(Clause(u"x", true, {}).Text(), u"");
}

TEST(ClauseTest, PreferMovesOrAddsTheTextToTheFront) {
  Clause clause(u"かんじ", false, {u"漢字", u"感じ", u"幹事"});
  // A selection away from the front shows that Prefer resets Index as well as moving the text.
  clause.Index = 2;
  ClauseBuilder::Prefer(clause, u"感じ");
  EXPECT_EQ(clause.Candidates, (Texts{u"感じ", u"漢字", u"幹事"}));
  EXPECT_EQ(clause.Index, 0);
  ClauseBuilder::Prefer(clause, u"かんじ");
  EXPECT_EQ(clause.Candidates, (Texts{u"かんじ", u"感じ", u"漢字", u"幹事"}));
}

TEST(ClauseTest, DistinctDropsEmptyAbsentAndRepeatedEntries) {
  // A differs from a, so both stay; the second a and the empty entry go.
  EXPECT_EQ(ClauseBuilder::Distinct(Texts{u"a", u"", u"b", u"a", u"A"}), (Texts{u"a", u"b", u"A"}));
  EXPECT_EQ(ClauseBuilder::Distinct(std::vector<std::optional<std::u16string>>{std::nullopt, u"x", u"", u"x"}),
            (Texts{u"x"}));
}

TEST(ClauseTest, CharacterTests) {
  EXPECT_TRUE(ClauseBuilder::IsKana(u'あ'));
  EXPECT_TRUE(ClauseBuilder::IsKana(u'ー'));
  // ヺ is 0x30FA, the last letter before the gap, and ・ at 0x30FB must fail.
  EXPECT_TRUE(ClauseBuilder::IsKana(u'ヺ'));
  EXPECT_FALSE(ClauseBuilder::IsKana(u'漢'));
  EXPECT_FALSE(ClauseBuilder::IsKana(u'・'));
  EXPECT_TRUE(ClauseBuilder::IsSymbolOnly(u"〜！"));
  EXPECT_FALSE(ClauseBuilder::IsSymbolOnly(u""));
  EXPECT_FALSE(ClauseBuilder::IsSymbolOnly(u"-1"));
  // 𠀋 takes two UTF-16 units, so this fails if the text is read unit by unit.
  EXPECT_FALSE(ClauseBuilder::IsSymbolOnly(u"!𠀋"));
}

TEST_F(ClauseBuilderTest, ConversionContextIsTheJapaneseTextSinceTheLastSentenceEnd) {
  // Covers the cut after 。, the trimming of both kinds of space, and the limit: 13 kana lose あいう
  // and keep 10. Text that ends with 。, is English, empty or absent gives no context.
  const struct {
    std::optional<std::u16string> preceding, expected;
  } cases[] = {
      {u"今日は天気です。明日の", u"明日の"},
      {u"　明日の ", u"明日の"},
      {u"あいうえおかきくけこさしす", u"えおかきくけこさしす"},
      {u"今日は天気です。", std::nullopt},
      {u"I said ", std::nullopt},
      {u"", std::nullopt},
      {std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    builder.PrecedingText = c.preceding;
    EXPECT_EQ(builder.ConversionContext(), c.expected);
  }
}

TEST_F(ClauseBuilderTest, ContextResultIsUsedOnlyWithTheSameBoundaries) {
  converter.Plain[u"はしをわたる"] = {{u"はしを", u"箸を"}, {u"わたる", u"渡る"}};
  converter.WithContext[{u"はしをわたる", u"かわの"}] = {{u"はしを", u"橋を"}, {u"わたる", u"渡る"}};
  // The texts are plausible, but はし and をわたる cut the reading elsewhere than はしを and わたる, so the
  // plain result must win.
  converter.WithContext[{u"はしをわたる", u"ほかの"}] = {{u"はし", u"端"}, {u"をわたる", u"を渡る"}};
  EXPECT_EQ(builder.ConvertWithContext(u"はしをわたる", u"かわの")->front().Text, u"橋を");
  EXPECT_EQ(builder.ConvertWithContext(u"はしをわたる", u"ほかの")->front().Text, u"箸を");
  EXPECT_EQ(builder.ConvertWithContext(u"はしをわたる", u"なにも")->front().Text, u"箸を");
  // With no plain reply there are no boundaries to compare, and the result with context is taken
  // as it is.
  converter.Plain.clear();
  EXPECT_EQ(builder.ConvertWithContext(u"はしをわたる", u"かわの")->front().Text, u"橋を");
  EXPECT_FALSE(builder.ConvertWithContext(u"はしをわたる", u"なにも").has_value());
}

TEST_F(ClauseBuilderTest, ANiInitialReadingIsSentWithALeadIn) {
  builder.ConvertWithEngine(u"にほんご");
  builder.ConvertWithEngine(u"にわ");
  builder.PrecedingText = u"今日は";
  builder.ConvertWithEngine(u"にほんご");
  // Four requests from three calls: にほんご with the lead-in, にわ without one as it has only two kana,
  // then にほんご twice, with the real context and without any.
  ASSERT_EQ(converter.Contexts.size(), 4u);
  EXPECT_EQ(converter.Contexts[0], u"これ");
  EXPECT_EQ(converter.Contexts[1], std::nullopt);
  EXPECT_EQ(converter.Contexts[2], u"今日は");
  EXPECT_EQ(converter.Contexts[3], std::nullopt);
}

TEST_F(ClauseBuilderTest, WithoutAnEngineReplyTheWholeReadingIsOneClause) {
  // ConvertClauses has no entry here, so the text comes from the whole conversion and the reading
  // follows as second candidate. ぬぬ is in no table and stays kana.
  converter.Whole[u"かんじ"] = u"漢字";
  auto clauses = builder.ConvertWithEngine(u"かんじ");
  EXPECT_EQ(TextsOf(clauses), (Texts{u"漢字"}));
  EXPECT_EQ(clauses[0].Candidates, (Texts{u"漢字", u"かんじ"}));
  EXPECT_EQ(TextsOf(builder.ConvertWithEngine(u"ぬぬ")), (Texts{u"ぬぬ"}));
}

TEST_F(ClauseBuilderTest, SmallKanaStartingAClauseIsJoinedToTheOneBefore) {
  converter.Plain[u"ちゃんと"] = {{u"ち", u"血"}, {u"ゃんと", u"ゃんと"}};
  converter.Whole[u"ちゃんと"] = u"ちゃんと";
  EXPECT_EQ(TextsOf(builder.ConvertWithEngine(u"ちゃんと")), (Texts{u"ちゃんと"}));
  // Now ゃ comes right after the kanji 血, which marks a misreading, and the joined clause turns to
  // katakana. The earlier reply was all kana and was kept.
  converter.Whole[u"ちゃんと"] = u"血ゃんと";
  auto clauses = builder.ConvertWithEngine(u"ちゃんと");
  EXPECT_EQ(ReadingsOf(clauses), (Texts{u"ちゃんと"}));
  EXPECT_EQ(TextsOf(clauses), (Texts{u"チャント"}));
}

TEST_F(ClauseBuilderTest, DateClausesAreJoined) {
  // The engine splits month and day; the join must give one clause with both readings and both
  // texts put together.
  converter.Plain[u"3がつ5にち"] = {{u"3がつ", u"3月"}, {u"5にち", u"5日"}};
  auto clauses = builder.ConvertWithEngine(u"3がつ5にち");
  EXPECT_EQ(ReadingsOf(clauses), (Texts{u"3がつ5にち"}));
  EXPECT_EQ(TextsOf(clauses), (Texts{u"3月5日"}));
}

TEST_F(ClauseBuilderTest, PreferenceRules) {
  // The え rows differ in one thing each: 、 after it gives kana, これは before it or を after it keeps
  // 絵, and え！ brings its own punctuation.
  const struct {
    std::optional<std::u16string> preceding;
    Pieces engine;
    Texts expected;
  } cases[] = {
      // A particle keeps its kana.
      {std::nullopt, {{u"ねこ", u"猫"}, {u"は", u"葉"}}, {u"猫", u"は"}},
      // A symbol-only conversion of plain hiragana falls back to the reading.
      {std::nullopt, {{u"そら", u"空"}, {u"ほし", u"☆"}}, {u"空", u"ほし"}},
      // っ after katakana becomes ッ.
      {std::nullopt, {{u"げーむ", u"ゲーム"}, {u"っぽい", u"っぽい"}}, {u"ゲーム", u"ッぽい"}},
      {std::nullopt, {{u"がちで", u"勝ちで"}}, {u"ガチで"}},
      // The interjection え at a sentence start before a comma.
      {std::nullopt, {{u"え", u"絵"}, {u"、", u"、"}, {u"ほんと", u"本当"}}, {u"え", u"、", u"本当"}},
      {u"これは", {{u"え", u"絵"}, {u"、", u"、"}}, {u"絵", u"、"}},
      {std::nullopt, {{u"え", u"絵"}, {u"を", u"を"}}, {u"絵", u"を"}},
      {std::nullopt, {{u"え！", u"絵！"}, {u"ほんと", u"本当"}}, {u"え！", u"本当"}},
  };
  for (const auto& c : cases) {
    std::u16string kana;
    // The table key is the row's readings joined, so the engine returns exactly the row's clauses
    // for it.
    for (const auto& p : c.engine) kana += p.Reading;
    converter.Plain[kana] = c.engine;
    builder.PrecedingText = c.preceding;
    EXPECT_EQ(TextsOf(builder.ConvertWithEngine(kana)), c.expected);
  }
}

// A rule's word replaces only what the engine read as a word of the rule's reading: the rest of
// the reading stays in kana after it, and a verb's inflection ends both alike.
TEST_F(ClauseBuilderTest, AContextRuleKeepsToClausesWhereTheEngineReadItsWord) {
  auto rules = std::make_shared<ContextRules>();
  // Each line holds a reading, its word and, after the colon, a cue.
  rules->AddText(u"はな 花 : 桜\nつく 着く : 駅\nはし 橋 : 川\nかいほう 解放 : 人質\nいがい 意外 : 結果\n");
  options.ContextRules = rules;
  // Holds the cues of all five rules at once, so a row that keeps the engine's text does so
  // because the word does not fit, not because a cue is missing. 桜 is the first of 11 characters,
  // and the rules still see it, as they get this text without the cut to MaxContextLength.
  builder.PrecedingText = u"桜の川の駅に人質の結果";
  const struct {
    Pieces engine;
    Texts expected;
  } cases[] = {
      {{{u"はなが", u"鼻が"}}, {u"花が"}},
      {{{u"はな", u"鼻"}}, {u"花"}},
      {{{u"はながさく", u"はながさく"}}, {u"花がさく"}},
      // The engine read a longer word than the rule's: a set phrase, a compound.
      {{{u"はながさく", u"花が咲く"}}, {u"花が咲く"}},
      {{{u"はなび", u"花火"}}, {u"花火"}},
      {{{u"つく", u"付く"}}, {u"着く"}},
      {{{u"つくと", u"付くと"}}, {u"着くと"}},
      // 作り and 作 read つくり and つく too, but inflect otherwise than 着く.
      {{{u"つくります", u"作ります"}}, {u"作ります"}},
      {{{u"つくる", u"作る"}}, {u"作る"}},
      {{{u"はしを", u"箸を"}}, {u"橋を"}},
      // A noun is followed by a particle, not by the rest of a verb.
      {{{u"はしる", u"走る"}}, {u"走る"}},
      {{{u"はなれる", u"離れる"}}, {u"離れる"}},
      {{{u"はなしました", u"話しました"}}, {u"話しました"}},
      // A compound noun takes する, and a noun of quality な.
      {{{u"かいほうされた", u"開放された"}}, {u"解放された"}},
      {{{u"いがいな", u"以外な"}}, {u"意外な"}},
  };
  for (size_t k = 0; k < std::size(cases); ++k) {
    const auto& c = cases[k];
    // Names the row in a failure message, as all rows share the same expectations.
    SCOPED_TRACE(k);
    std::u16string kana;
    for (const auto& p : c.engine) kana += p.Reading;
    converter.Plain[kana] = c.engine;
    EXPECT_EQ(TextsOf(builder.ConvertWithEngine(kana)), c.expected);
    auto clauses = builder.ConvertWithEngine(kana);
    // A second pass over finished clauses must change nothing: 花が still fits the rule, and 花火 is
    // still refused.
    builder.PreferByContext(clauses);
    EXPECT_EQ(TextsOf(clauses), c.expected);
  }
}

TEST_F(ClauseBuilderTest, MathSymbolIsTheChoiceOnlyWhenNoRuleGivesOne) {
  converter.Plain[u"はかける"] = {{u"は", u"葉"}, {u"かける", u"掛ける"}};
  // Offers × for every clause. The particle rule has already claimed は, so only かける takes it.
  builder.AddMathSymbol = [](const std::vector<Clause>&, size_t) { return std::optional<std::u16string>(u"×"); };
  EXPECT_EQ(TextsOf(builder.ConvertWithEngine(u"はかける")), (Texts{u"は", u"×"}));
}

TEST_F(ClauseBuilderTest, AsciiRunsStayLiteralClauses) {
  converter.Plain[u"を"] = {{u"を", u"を"}};
  // The digits touch v and the point, so v2.0 is one literal run and only を reaches the engine.
  auto clauses = builder.ConvertJapanese(u"v2.0を");
  EXPECT_EQ(ReadingsOf(clauses), (Texts{u"v2.0", u"を"}));
  // No dictionary is set, which leaves the typed text and its full-width form.
  EXPECT_EQ(clauses[0].Candidates, (Texts{u"v2.0", u"ｖ２．０"}));
  EXPECT_FALSE(clauses[0].IsEnglish());
  // A digit run takes the mark of the text before it, else of the text after it.
  EXPECT_EQ(ReadingsOf(builder.ConvertJapanese(u"12abcを")), (Texts{u"12abc", u"を"}));
  // No literal text touches 12, so を12 goes to the engine as one reading; it is in no table and
  // comes back as one kana clause.
  EXPECT_EQ(ReadingsOf(builder.ConvertJapanese(u"を12")), (Texts{u"を12"}));
  EXPECT_EQ(ReadingsOf(builder.ConvertJapanese(u"x")), (Texts{u"x"}));
}

class UserWordsTest : public ClauseBuilderTest {
 protected:
  void SetUp() override {
    options.UserDictionary = std::make_shared<UserDictionary>(std::nullopt, false, std::nullopt);
    converter.Plain[u"ねこがすき"] = {{u"ねこが", u"猫が"}, {u"すき", u"好き"}};
    // The reading left once ねこ is cut out. The engine's 我 for が lets the test see the particle
    // rule work on that remainder too.
    converter.Plain[u"がすき"] = {{u"が", u"我"}, {u"すき", u"好き"}};
  }
};

TEST_F(UserWordsTest, AUserWordOnAClauseStartIsItsOwnClause) {
  ASSERT_FALSE(options.UserDictionary->Add(u"ねこ", u"ネコ様").has_value());
  auto clauses = builder.ConvertJapanese(u"ねこがすき");
  // ねこ starts at offset 0, an engine boundary, so it is kept although ねこが ends later. The
  // remainder is converted by itself, and が returns from 我 to kana.
  EXPECT_EQ(ReadingsOf(clauses), (Texts{u"ねこ", u"が", u"すき"}));
  EXPECT_EQ(clauses[0].Candidates, (Texts{u"ネコ様", u"ねこ"}));
  EXPECT_EQ(TextsOf(clauses), (Texts{u"ネコ様", u"が", u"好き"}));
}

TEST_F(UserWordsTest, AUserWordInsideAnEngineClauseIsDropped) {
  ASSERT_FALSE(options.UserDictionary->Add(u"こが", u"古河").has_value());
  // こが starts at offset 1, while the engine's clauses start at 0 and 3.
  const std::vector<ClauseBuilder::Piece> cut{{u"ね", std::nullopt}, {u"こが", u"古河"}, {u"すき", std::nullopt}};
  EXPECT_EQ(builder.AlignUserWords(u"ねこがすき", cut),
            (std::vector<ClauseBuilder::Piece>{{u"ねこがすき", std::nullopt}}));
  // With its only word dropped, the reading goes to the engine whole and gives the same clauses as
  // without the user's word.
  EXPECT_EQ(TextsOf(builder.ConvertJapanese(u"ねこがすき")), (Texts{u"猫が", u"好き"}));
  // Without an engine reply the user's cut stands.
  converter.Plain.clear();
  // Nothing shows that the cut is wrong, so the pieces come back unchanged and unmerged.
  EXPECT_EQ(builder.AlignUserWords(u"ねこがすき", cut), cut);
}

}  // namespace
}  // namespace vastrel
