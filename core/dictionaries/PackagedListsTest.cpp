// The real packaged lists load through the default path; a list missing from the build fails.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>

#include "core/composition/DictionarySource.h"
#include "core/composition/PackagedListsTestSupport.h"
#include "core/dictionaries/CandidateDictionary.h"
#include "core/dictionaries/ContextRules.h"
#include "core/dictionaries/EnglishPhraseSpacing.h"
#include "core/dictionaries/MeaningDictionary.h"
#include "core/dictionaries/MisspellingDictionary.h"
#include "core/dictionaries/TranslationDictionary.h"
#include "core/dictionaries/UserDictionary.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

using testing::Packaged;

// ASSERT_TRUE returns from the function it stands in, so the macro must be used directly in a test
// body; the rest of the test is then skipped when the check fails. The variadic form passes
// several names on as one braced list.
#define REQUIRE_PACKAGED(...) ASSERT_TRUE(Packaged({__VA_ARGS__}))

TEST(PackagedListsTest, Candidates) {
  REQUIRE_PACKAGED("candidates.txt", "emoji.txt", "emoji-cldr.txt", "loanwords.txt", "brands.txt");
  auto d = CandidateDictionary::Load(std::nullopt);
  EXPECT_GT(d.Count(), 0);
  EXPECT_EQ(CandidateDictionary::SharedPackaged(), CandidateDictionary::SharedPackaged());
  // Asks only that some word is found, so the order and choice of entries for はし can change
  // without touching this test.
  EXPECT_FALSE(d.LookupWords(u"はし").empty());
}

TEST(PackagedListsTest, Contexts) {
  REQUIRE_PACKAGED("contexts.txt");
  // The expectations below depend on the text of the real contexts.txt, so an edit to that list
  // can change them with no change in code.
  const auto rules = ContextRules::Load(std::nullopt);
  EXPECT_GT(rules.Count(), 0);
  // Everyday verbs whose homophones the word statistics alone get wrong, in their inflected forms,
  // and the longer words that share those forms' first kana, which the rules must leave alone.
  struct Case {
    // The surrounding text may also hold words that follow the reading: えを with 描きました gives 絵を.
    std::u16string reading, surrounding;
    // No value means that Choose must make no choice for the reading.
    std::optional<std::u16string> expected;
  };
  // Many rows work as pairs. たちました becomes 建ちました with 新しい家が but 経ちました with あれから一年が, so the
  // surroundings must decide. たちまち with 家が shares the first kana たち yet must give nothing, which
  // guards against rules that match too short a beginning. When adding a rule, add both kinds of
  // row.
  const Case cases[] = {
      {u"ふりそうです", u"明日は雨が", u"降りそうです"},
      {u"ふって", u"手を", u"振って"},
      {u"ふりかえる", u"雨の日に", std::nullopt},
      {u"ふりょうひん", u"雪の", std::nullopt},
      {u"かいました", u"新しいパソコンを", u"買いました"},
      {u"かっています", u"犬を", u"飼っています"},
      {u"かった", u"試合に", u"勝った"},
      {u"かってに", u"犬が", std::nullopt},
      {u"はなしました", u"友達と", u"話しました"},
      {u"はなします", u"マウスのボタンを", u"放します"},
      {u"よんでください", u"タクシーを", u"呼んでください"},
      {u"すんでいます", u"東京に", u"住んでいます"},
      {u"なおしました", u"バグを", u"直しました"},
      {u"とまった", u"ホテルに", u"泊まった"},
      {u"きのうの", u"晩ご飯はカレーでした", u"昨日の"},
      {u"きのうは", u"雨が降った", u"昨日は"},
      {u"きのうを", u"この使った", u"機能を"},
      {u"きのうえに", u"昨日は", std::nullopt},
      {u"かいぎ", u"パソコンを", std::nullopt},
      // Everyday homophones told apart by the other words of the sentence; a tie goes to the earlier rule.
      {u"あいませんでした", u"この服は色が", u"合いませんでした"},
      {u"あいました", u"久しぶりに友達と", u"会いました"},
      {u"あわない", u"彼女とは気が", u"合わない"},
      {u"あいにいきます", u"先生に", u"会いにいきます"},
      {u"あいにくの", u"友達と", std::nullopt},
      {u"あいにくる", u"友達が", u"会いに来る"},
      {u"ききます", u"この薬はよく", u"効きます"},
      {u"ききました", u"先生に薬の話を", u"聞きました"},
      {u"きいてきた", u"風邪薬が", u"効いてきた"},
      {u"みてもらいました", u"医者に", u"診てもらいました"},
      {u"えを", u"描きました", u"絵を"},
      {u"かきました", u"絵を", u"描きました"},
      {u"かいてください", u"ここに名前を", u"書いてください"},
      {u"かいている", u"子供が絵を", u"描いている"},
      {u"かいていばん", u"手紙の", std::nullopt},
      {u"かいてきな", u"絵を", std::nullopt},
      {u"かいてきた", u"手紙を", u"書いてきた"},
      {u"かいてんする", u"地図を", std::nullopt},
      {u"たちました", u"新しい家が", u"建ちました"},
      {u"たちました", u"あれから一年が", u"経ちました"},
      {u"たちまち", u"家が", std::nullopt},
      {u"たっていた", u"駅の前に少年が", u"立っていた"},
      {u"たっても", u"時間が", u"経っても"},
      {u"たったいま", u"時間が", std::nullopt},
      {u"かえりたい", u"早くうちに", u"帰りたい"},
      {u"かえてください", u"設定を", u"変えてください"},
      {u"かえました", u"チケットが", std::nullopt},
      {u"みちに", u"まよいました", u"道に"},
      {u"みちの", u"世界へ", u"未知の"},
      {u"みちのりは", u"宇宙への", std::nullopt},
      {u"みちがえるほど", u"車が", std::nullopt},
      {u"えきまで", u"歩きました", u"駅まで"},
      {u"えきでんの", u"選手を待つ", std::nullopt},
      {u"せんとうで", u"敵を倒した", u"戦闘で"},
      {u"せんとうに", u"列の", u"先頭に"},
      {u"とまりました", u"ホテルに", u"泊まりました"},
      {u"おきました", u"朝早く", u"起きました"},
      {u"おきました", u"帰った時にテーブルに", u"置きました"},
      {u"せきを", u"電車で譲りました", u"席を"},
      {u"せきにんを", u"座って", std::nullopt},
      {u"せきがいっぱいです", u"予約で", u"席がいっぱいです"},
      {u"いたいです", u"足が", u"痛いです"},
      {u"いたいけど", u"頭が", u"痛いけど"},
      {u"かいました", u"切符を", u"買いました"},
      {u"のりました", u"新聞に", u"載りました"},
      {u"はきます", u"靴を", u"履きます"},
      {u"はれました", u"空が", u"晴れました"},
      {u"はれました", u"虫に刺されて足が", u"腫れました"},
  };
  for (const auto& c : cases) {
    // The rows have no names, so the reading and its surroundings identify a failing one. The
    // check below does not stop the loop, and one run reports all failing rows.
    SCOPED_TRACE(ToUtf8(c.reading + u" after " + c.surrounding));
    EXPECT_EQ(rules.Choose(c.reading, c.surrounding), c.expected);
  }
}

TEST(PackagedListsTest, Misspellings) {
  REQUIRE_PACKAGED("misspellings.txt");
  // With no user directory Load reads just the packaged list, here through its default reader, so
  // the count cannot come from a user's file.
  auto d = MisspellingDictionary::Load(std::nullopt);
  EXPECT_GT(d.Count(), 0);
}

TEST(PackagedListsTest, MeaningsAndTranslationsAreShared) {
  REQUIRE_PACKAGED("meanings.txt", "translations.txt");
  // Both Shared calls come after the check of the packaged lists, because a successful load is
  // kept: TranslationDictionary holds its instance in a static for the rest of the process.
  auto m = MeaningDictionary::Shared();
  auto t = TranslationDictionary::Shared();
  EXPECT_GT(m->Count(), 0);
  EXPECT_GT(t->Count(), 0);
  EXPECT_EQ(MeaningDictionary::Shared(), m);
  // Comparing shared pointers compares addresses, so the second call must return the same object;
  // an equal copy would fail.
  EXPECT_EQ(TranslationDictionary::Shared(), t);
}

TEST(PackagedListsTest, EnglishPhrases) {
  REQUIRE_PACKAGED("english-phrases.txt");
  // Format is called without an instance or a reader, so the list it needs is checked by name
  // beforehand.
  EXPECT_EQ(EnglishPhraseSpacing::Format(u"thankyou"), u"thank you");
}

TEST(PackagedListsTest, BuiltInPhrases) {
  REQUIRE_PACKAGED("phrases.txt");
  UserDictionary d(std::nullopt, true, std::nullopt);
  auto words = d.Lookup(u"おうじさま");
  // Must stop the test on an empty result, since reading words[0] from an empty vector is
  // undefined.
  ASSERT_FALSE(words.empty());
  // The position matters too: 王子様 has to be the first word returned for おうじさま.
  EXPECT_EQ(words[0], u"王子様");
}

}  // namespace
}  // namespace vastrel
