/*
 * Tests the candidate lists against small sources held in memory. The fixture fixes the clock and
 * stands a map in for the engine; each test then sets the dictionaries it needs in the options,
 * which the lists read through a reference. Most tests compare whole lists, so a change in the
 * order of sources or a lost duplicate check shows at once.
 */
#include "core/session/CandidateLists.h"

#include <gtest/gtest.h>

#include <map>

#include "core/composition/ProperNouns.h"
#include "core/composition/RomajiDetector.h"
#include "core/dictionaries/CandidateDictionary.h"
#include "core/dictionaries/TranslationDictionary.h"

namespace vastrel {

// In a file of their own: the learning and word-list headers cannot meet in one file.
std::shared_ptr<TranslationHistory> MakeTranslationHistory();
void RememberTranslation(TranslationHistory& history, std::u16string_view reading, std::u16string_view word);

namespace {

using Texts = std::vector<std::u16string>;
using namespace std::chrono;

// The members are built in this order on purpose: `lists` binds a reference to `options`, so
// `options` must exist first and be destroyed last.
class CandidateListsTest : public ::testing::Test {
 protected:
  CandidateListsTest() {
    // 5 March 2026 is a Thursday, which is where 木 in the expected dates comes from.
    options.Now = [] { return LocalTime{local_days{2026y / 3 / 5} + hours{9} + minutes{5}}; };
  }
  std::map<std::u16string, std::u16string> whole;
  CompositionOptions options;
  CandidateLists lists{options, [this](std::u16string_view r) -> std::optional<std::u16string> {
                         auto it = whole.find(std::u16string(r));
                         // A reading missing from the map acts as an engine without a conversion,
                         // so only the other sources answer.
                         if (it == whole.end()) return std::nullopt;
                         return it->second;
                       }};
};

TEST_F(CandidateListsTest, AReadingWithoutSourcesListsItsKanaFormsOnce) {
  // The text in context equals the reading and must still appear once. The letters nunu hold
  // neither wi nor we, so AddOldKana adds nothing.
  Clause clause(u"ぬぬ", false, lists.JapaneseCandidates(u"ぬぬ", u"ぬぬ"));
  clause.Raw = u"nunu";
  CandidateLists::AddOldKana(clause);
  CandidateLists::AddRawCandidates(clause);
  lists.MoveEmojiLast(clause);
  EXPECT_EQ(clause.Candidates, (Texts{u"ぬぬ", u"ヌヌ", u"ﾇﾇ", u"nunu", u"ｎｕｎｕ"}));
}

TEST_F(CandidateListsTest, SourcesComeInOrderWithDatesAfterTheKana) {
  whole[u"きょう"] = u"今日";
  // 京 comes from the context and 今日 from the map, which shows that the context wins over the whole
  // conversion.
  const Texts list = lists.JapaneseCandidates(u"きょう", u"京");
  EXPECT_EQ(list, (Texts{u"京", u"今日", u"きょう", u"キョウ", u"ｷｮｳ", u"2026年3月5日", u"2026年3月5日(木)", u"3月5日",
                         u"3月5日(木)", u"2026/03/05", u"2026-03-05", u"木曜日"}));
  // Both typed-time forms are equal here and appear once.
  const Texts time = lists.JapaneseCandidates(u"10じ5ふん", std::nullopt);
  EXPECT_EQ(std::count(time.begin(), time.end(), u"10:05"), 1);
}

TEST_F(CandidateListsTest, OldKanaOnlyForTypedWiOrWe) {
  Clause typed(u"うぃすき", false, {u"ウィスキ"});
  typed.Raw = u"wisuki";
  CandidateLists::AddOldKana(typed);
  // ヰスキ comes from the listed candidate and ゐすき from the reading; the katakana of the reading
  // gives ヰスキ again and is dropped.
  EXPECT_EQ(typed.Candidates, (Texts{u"ウィスキ", u"ヰスキ", u"ゐすき"}));
  Clause other(u"うぃすき", false, {u"ウィスキ"});
  // The reading is the same, but the letters typed are not wi.
  other.Raw = u"uxisuki";
  CandidateLists::AddOldKana(other);
  EXPECT_EQ(other.Candidates, (Texts{u"ウィスキ"}));
}

TEST_F(CandidateListsTest, MathSymbols) {
  std::vector<Clause> clauses{Clause(u"3かける4", false, {u"3掛ける4"})};
  // The multiplication form is returned for the caller to prefer, not put in the list.
  EXPECT_EQ(lists.AddMathSymbol(clauses, 0, u""), u"3×4");

  // `before` is the text of an earlier clause and `preceding` the text ahead of the composition;
  // `second` is the candidate expected in second place, or nullopt when no digit stands on the
  // left.
  const struct {
    std::u16string before;
    std::u16string reading;
    std::u16string preceding;
    std::optional<std::u16string> second;
  } cases[] = {
      {u"2", u"たす", u"", u"+"},
      {u"２", u"たす", u"", u"＋"},
      {u"2", u"まいなす", u"", u"-"},
      {u"", u"たす5", u"x=2", u"+5"},
      {u"", u"いこーる", u"", std::nullopt},
      {u"a", u"ひく", u"", std::nullopt},
  };
  for (const auto& c : cases) {
    std::vector<Clause> list;
    // The reading x differs from the candidate, so the test passes only if the operand is taken
    // from the clause's text.
    if (!c.before.empty()) list.emplace_back(u"x", false, Texts{c.before});
    list.emplace_back(c.reading, false, Texts{u"足す", u"たす"});
    EXPECT_FALSE(lists.AddMathSymbol(list, list.size() - 1, c.preceding).has_value());
    const Clause& clause = list.back();
    if (c.second) {
      ASSERT_GE(clause.Candidates.size(), 2u);
      EXPECT_EQ(clause.Candidates[1], *c.second);
      // 足す was selected in front and the symbol went in behind it, so Index stays 0.
      EXPECT_EQ(clause.Index, 0);
    } else {
      EXPECT_EQ(clause.Candidates.size(), 2u);
    }
  }
  EXPECT_TRUE(CandidateLists::IsMathSymbol(u"たす", u"+"));
  EXPECT_FALSE(CandidateLists::IsMathSymbol(u"たす", u"足す"));
}

TEST_F(CandidateListsTest, EnglishForms) {
  EXPECT_EQ(CandidateLists::EnglishCandidates(u"ab"), (Texts{u"ab", u"Ab", u"AB", u"ａｂ"}));
  // The capitalised and upper forms equal the typed text and disappear.
  EXPECT_EQ(CandidateLists::EnglishCandidates(u"AB"), (Texts{u"AB", u"ＡＢ"}));
  EXPECT_EQ(CandidateLists::EnglishCandidates(u""), (Texts{}));
  ProperNouns nouns;
  // iPhone is found by its lowered form and comes straight after the typed letters.
  nouns.AddText(u"iPhone GitHub");
  EXPECT_EQ(CandidateLists::EnglishCandidates(u"iphone", &nouns),
            (Texts{u"iphone", u"iPhone", u"Iphone", u"IPHONE", u"ｉｐｈｏｎｅ"}));
}

TEST_F(CandidateListsTest, NotesMarkTwinsAndTranslations) {
  Clause twins(u"abc", true, {u"ABC", u"ＡＢＣ", u"abc"});
  // abc has no full-width twin in the list, so its note can come only from the translation set.
  twins.Translations.insert(u"abc");
  const auto notes = CandidateLists::CandidateNotes(twins);
  ASSERT_TRUE(notes.has_value());
  EXPECT_EQ(*notes, (std::vector<std::optional<std::u16string>>{u"半角", u"全角", u"英訳"}));
  EXPECT_FALSE(CandidateLists::CandidateNotes(Clause(u"かんじ", false, {u"漢字", u"感じ"})).has_value());
}

TEST_F(CandidateListsTest, TranslationsComeLastUnlessChosenRepeatedly) {
  options.Translations =
      std::make_shared<const TranslationDictionary>(TranslationDictionary::Parse(u"猫\tn\tcat,kitty,neko\n"));
  options.TranslationHistory = MakeTranslationHistory();
  // AddTranslations changes the clause in place, so each case starts from a new one.
  const auto fresh = [] { return Clause(u"ねこ", false, {u"猫", u"ねこ"}); };

  Clause plain = fresh();
  lists.AddTranslations(plain);
  EXPECT_EQ(plain.Candidates, (Texts{u"猫", u"ねこ", u"cat", u"kitty", u"neko"}));
  EXPECT_EQ(plain.Translations.size(), 3u);

  RememberTranslation(*options.TranslationHistory, u"ねこ", u"kitty");
  Clause once = fresh();
  lists.AddTranslations(once);
  // One choice puts kitty ahead of cat but still behind the Japanese candidates.
  EXPECT_EQ(once.Candidates, (Texts{u"猫", u"ねこ", u"kitty", u"cat", u"neko"}));

  RememberTranslation(*options.TranslationHistory, u"ねこ", u"kitty");
  Clause twice = fresh();
  lists.AddTranslations(twice);
  // The second choice brings the count to 2, which lifts kitty to second place; 猫 stays selected
  // at 0.
  EXPECT_EQ(twice.Candidates, (Texts{u"猫", u"kitty", u"ねこ", u"cat", u"neko"}));
  EXPECT_EQ(twice.Index, 0);

  // The switch is asked on each call, so turning it off works although the dictionary is still
  // set.
  options.TranslationCandidates = [] { return false; };
  Clause off = fresh();
  lists.AddTranslations(off);
  EXPECT_EQ(off.Candidates.size(), 2u);
}

TEST_F(CandidateListsTest, RomajiCandidatesOnlyForCompleteRomaji) {
  const RomajiDetector romaji;
  EXPECT_EQ(lists.RomajiCandidates(romaji, u"Neko"), (Texts{u"ねこ", u"ネコ", u"ﾈｺ"}));
  EXPECT_TRUE(lists.RomajiCandidates(romaji, u"nek").empty());
  EXPECT_TRUE(lists.RomajiCandidates(romaji, u"").empty());
}

TEST_F(CandidateListsTest, EmojiMoveLastInReverseDictionaryOrderUnlessFirst) {
  auto tables = std::make_shared<CandidateDictionary::Tables>();
  tables->Emoji[u"ねこ"] = {u"🐱", u"🐈"};
  tables->Words[u"ねこ"] = {u"ネコ科"};
  options.Candidates = std::make_shared<const CandidateDictionary>(tables);
  EXPECT_EQ(lists.EmojiBlock(u"ねこ"), (Texts{u"🐈", u"🐱"}));

  Clause clause(u"ねこ", false, lists.JapaneseCandidates(u"ねこ", u"猫"));
  EXPECT_EQ(clause.Candidates, (Texts{u"猫", u"ネコ科", u"ねこ", u"ネコ", u"ﾈｺ", u"🐈", u"🐱"}));
  // Placing the typed letters after the emoji gives the move something to pass; without it the
  // list would already be in its final order.
  clause.Candidates.push_back(u"neko");
  clause.Index = 2;
  lists.MoveEmojiLast(clause);
  EXPECT_EQ(clause.Candidates, (Texts{u"猫", u"ネコ科", u"ねこ", u"ネコ", u"ﾈｺ", u"neko", u"🐈", u"🐱"}));
  // ねこ was selected at 2 and the emoji leave from behind it, so the selection is kept.
  EXPECT_EQ(clause.Text(), u"ねこ");

  // 🐱 in front stays there; 🐈 is taken out and put back at the end, which leaves the list as it
  // was.
  Clause engineEmoji(u"ねこ", false, {u"🐱", u"猫", u"🐈"});
  lists.MoveEmojiLast(engineEmoji);
  EXPECT_EQ(engineEmoji.Candidates, (Texts{u"🐱", u"猫", u"🐈"}));
}

TEST(CandidateTextTest, HalfWidthAndJapaneseText) {
  // ～ is the last character of the shifted range and the wide space has its own case; あ is outside
  // both and stays.
  EXPECT_EQ(CandidateLists::ToHalfWidth(u"ＡＢ　１！～あ"), u"AB 1!~あ");
  EXPECT_TRUE(CandidateLists::IsJapaneseText(u"abcの"));
  EXPECT_TRUE(CandidateLists::IsJapaneseText(u"漢"));
  // The full-width ！ alone does not make a text Japanese.
  EXPECT_FALSE(CandidateLists::IsJapaneseText(u"abc！"));
}

}  // namespace
}  // namespace vastrel
