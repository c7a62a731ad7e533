/*
 * Checks looking up, choosing and formatting meanings, the line and stem rules of Parse, and the
 * sharing of the process-wide instance. Lookup runs against the fixture list, whose number of
 * surfaces is checked as well; the parsing tests use inline text, so their expectations can be
 * read off directly.
 */
#include "core/dictionaries/MeaningDictionary.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/dictionaries/DictionaryTestSupport.h"

namespace vastrel {
namespace {

using vastrel::testing::FixturePackaged;

struct LookupCase {
  const char* name;
  std::u16string text;
  std::optional<std::u16string> reading;
  std::optional<std::u16string> expected;
};

TEST(MeaningDictionaryTest, Lookup) {
  const auto d = MeaningDictionary::Load(FixturePackaged());
  const LookupCase cases[] = {
      {"stem of a verb, numbered first two", u"食べた", u"たべた",
       u"① 口に入れて噛み、飲み込む。\n② 生活する。"},
      {"reading-specific sense only", u"橋", u"はし", u"川などの上に架け渡した通路。"},
      {"reading prefix matches", u"橋を", u"きょうを", u"脳の一部。"},
      {"no matching reading: all senses", u"橋", u"ばし", u"① 川などの上に架け渡した通路。\n② 脳の一部。"},
      {"English clause: no reading", u"橋", std::nullopt, u"① 川などの上に架け渡した通路。\n② 脳の一部。"},
      {"one sense, no digit", u"箸", u"はし", u"食べ物を挟む二本の棒。"},
      {"okurigana and punctuation after the surface", u"猫だよ!", u"ねこだよ", u"ネコ科の小動物。"},
      {"rest with a kanji", u"橋を渡る", u"はしをわたる", std::nullopt},
      {"kana only", u"はし", u"はし", std::nullopt},
      {"Latin only", u"cat", std::nullopt, std::nullopt},
      {"unlisted kanji", u"犬", u"いぬ", std::nullopt},
      {"empty", u"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(d.Lookup(c.text, c.reading), c.expected);
  }
  // Counts distinct surfaces, not lines: 橋 has two senses but is one entry.
  EXPECT_EQ(d.Count(), 4);
}

TEST(MeaningDictionaryTest, ChoosePutsReadingSensesBeforeGeneralOnes) {
  std::vector<MeaningDictionary::Sense> senses = {{u"", u"一般"}, {u"か", u"読みか"}, {u"き", u"読みき"}};
  // かな begins with か, so that sense leads and the general one follows; the sense for き is left
  // out.
  EXPECT_EQ(MeaningDictionary::Choose(senses, std::u16string_view(u"かな")),
            (std::vector<std::u16string_view>{u"読みか", u"一般"}));
  EXPECT_EQ(MeaningDictionary::Choose(senses, std::nullopt), (std::vector<std::u16string_view>{u"一般"}));
}

TEST(MeaningDictionaryTest, ParseRulesAndStems) {
  const auto d = MeaningDictionary::Parse(
      u"# comment\n"
      u"\n"
      u"語\t二つだけ\n"              // two fields: ignored
      u"書く\t\t文字を記す。\r\n"      // empty reading field: a general sense; CR removed
      u"書\tしょ\t書物。\textra\n"     // fields after the third ignored
      u"スる\t\tかなだけの語幹。\n");  // a stem without kanji is not indexed
  EXPECT_EQ(d.Lookup(u"語", std::nullopt), std::nullopt);
  EXPECT_EQ(d.Lookup(u"書く", u"かく"), u"文字を記す。");
  // The third field ends at the next tab, so "extra" does not reach the meaning.
  EXPECT_EQ(d.Lookup(u"書", u"しょ"), u"書物。");
  // 書く gives the stem 書, but the surface 書 is an entry of its own and comes first.
  EXPECT_EQ(d.Lookup(u"書いた", u"かいた"), u"書物。");
  // The katakana ス lets the text past the first check of Lookup, so the result depends on the stem
  // being absent.
  EXPECT_EQ(d.Lookup(u"スった", u"すった"), std::nullopt);
  EXPECT_EQ(d.Count(), 3);
}

TEST(MeaningDictionaryTest, SharedStemPointsToTheFirstVerb) {
  const auto d = MeaningDictionary::Parse(u"切る\t\t刃物で分ける。\n切れ\t\t布の一片。\n着る\t\t服を身につける。\n切す\t\t後の語。\n");
  // 切れ yields no stem because れ is not among the endings, and 切す comes after 切る has taken 切.
  EXPECT_EQ(d.Lookup(u"切った", u"きった"), u"刃物で分ける。");
}

TEST(MeaningDictionaryTest, FormatKeepsAtMostTwo) {
  std::vector<std::u16string_view> three = {u"a", u"b", u"c"};
  EXPECT_EQ(MeaningDictionary::Format(three), u"① a\n② b");
  std::vector<std::u16string_view> one = {u"a"};
  EXPECT_EQ(MeaningDictionary::Format(one), u"a");
}

TEST(MeaningDictionaryTest, KanjiAndKatakanaRanges) {
  // The characters sit on or just outside the range limits: 々 is U+3005 and 〆 U+3006, ァ and ヶ are
  // the first and last accepted katakana, and ー lies beyond them.
  EXPECT_TRUE(MeaningDictionary::IsKanji(u'々'));
  EXPECT_TRUE(MeaningDictionary::IsKanji(u'\u3400'));
  EXPECT_FALSE(MeaningDictionary::IsKanji(u'〆'));
  EXPECT_TRUE(MeaningDictionary::IsKatakana(u'ァ'));
  EXPECT_TRUE(MeaningDictionary::IsKatakana(u'ヶ'));
  EXPECT_FALSE(MeaningDictionary::IsKatakana(u'ー'));
}

}  // namespace
}  // namespace vastrel

namespace vastrel {
namespace {

// The packaged tables are built once per process: every thread gets the same instance
// (or, while the packaged list is missing, the same failure).
template <typename Get>
void ExpectOneSharedInstance(Get get) {
  std::vector<const void*> seen(8, nullptr);
  // Each thread writes only its own element, so no lock is needed. int matters here: vector<bool>
  // packs its elements into shared words, and neighbouring writes would race.
  std::vector<int> failed(8, 0);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < seen.size(); ++i)
    threads.emplace_back([&, i] {
      // An exception leaving a thread's function would end the process, so the failure is recorded
      // and compared later.
      try {
        seen[i] = get().get();
      } catch (const std::logic_error&) {
        failed[i] = 1;
      }
    });
  // All threads must have finished before their results are read.
  for (auto& t : threads) t.join();
  // If every call failed, all pointers are null and all flags are 1, which still counts as
  // agreement.
  for (size_t i = 1; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i], seen[0]);
    EXPECT_EQ(failed[i], failed[0]);
  }
}

TEST(MeaningDictionaryTest, SharedIsOneInstancePerProcess) {
  ExpectOneSharedInstance([] { return MeaningDictionary::Shared(); });
}

}  // namespace
}  // namespace vastrel
