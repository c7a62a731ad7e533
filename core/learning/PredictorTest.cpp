/*
 * Runs the predictor on small hand-made sources, so that each expected list can be worked out from
 * the data here. Counters in the word loader and in the fake user dictionary show when a source is
 * read, which the predictions alone would not reveal.
 */
#include "core/learning/Predictor.h"

#include <gtest/gtest.h>

namespace vastrel {
namespace {

using Strings = std::vector<std::u16string>;

// Counts its calls; the counter is mutable because OwnWords is const.
class FakeUserWords final : public IUserWordSource {
 public:
  std::vector<UserWordPair> OwnWords() const override {
    ++calls;
    return words;
  }
  std::vector<UserWordPair> words;
  mutable int calls = 0;
};

// Unsorted on purpose for the search to work only after filtering, with "prog" and "progress" in
// both lists.
Predictor::EnglishLists TestLists() {
  return {{u"program", u"progress", u"prog", u"project", u" proof ", u"Proper", u"pro-am"},
          {u"programmer", u"prognosis", u"progress", u"progeny", u"prog", u"programmatically", u"proge"}};
}

TEST(PredictorTest, EnglishPredictionsPreferCommonThenShortWords) {
  int loads = 0;
  Predictor p(nullptr, nullptr, nullptr, [&] {
    ++loads;
    return TestLists();
  });
  // "prog" itself adds nothing and is left out. The two common words lead, the rest follow by
  // length, and "programmer" falls outside the limit of five.
  EXPECT_EQ(p.PredictEnglish(u"prog"), (Strings{u"program", u"progress", u"proge", u"progeny", u"prognosis"}));
  EXPECT_EQ(p.PredictEnglish(u"PROG"), (Strings{u"PROGRAM", u"PROGRESS", u"PROGE", u"PROGENY", u"PROGNOSIS"}));
  EXPECT_EQ(p.PredictEnglish(u"Prog").front(), u"Program");
  EXPECT_EQ(p.PredictEnglish(u"proo"), (Strings{u"proof"}));
  EXPECT_TRUE(p.PredictEnglish(u"pr").empty());
  EXPECT_TRUE(p.PredictEnglish(u"ab1").empty());
  EXPECT_TRUE(p.PredictEnglish(u"prope").empty());  // "Proper" is not a lower-case word
  // All the calls above share one load.
  EXPECT_EQ(loads, 1);
}

TEST(PredictorTest, JapanesePredictionsJoinTheSourcesWithoutRepeats) {
  ManualClock clock;
  PhraseHistory phrases(std::nullopt, clock);
  ConversionHistory history(std::nullopt, clock);
  FakeUserWords user;
  user.words = {{u"かいぎしつ", u"会議室"}, {u"かいぎ", u"会議"}, {u"かいぎろく", u"議事録"}};
  phrases.Remember(u"かいぎちゅう", u"会議中");
  history.Remember(u"かいぎちゅう", u"会議中");
  clock.AdvanceSeconds(1);
  history.Remember(u"かいぎしょ", u"会議所");
  Predictor p(&phrases, &user, &history, [] { return Predictor::EnglishLists{}; });
  // かいぎ equals the typed kana, so 会議 is missing, and 会議中 from the history repeats a phrase.
  EXPECT_EQ(p.PredictJapanese(u"かいぎ"), (Strings{u"会議中", u"会議室", u"議事録", u"会議所"}));
  EXPECT_TRUE(p.PredictJapanese(u"か").empty());

  // Adds five readings of growing length, each with its own text, which makes six matching
  // phrases.
  for (int i = 0; i < 5; ++i) phrases.Remember(u"かいぎ" + std::u16string(static_cast<size_t>(i + 1), u'あ'), u"候補" + std::u16string(1, static_cast<char16_t>(u'A' + i)));
  user.calls = 0;
  EXPECT_EQ(p.PredictJapanese(u"かいぎ").size(), 5u);
  EXPECT_EQ(user.calls, 0);  // five phrases already: the other sources are not read
}

TEST(PredictorTest, MatchCase) {
  EXPECT_EQ(Predictor::MatchCase(u"program", u"PR"), u"PROGRAM");
  EXPECT_EQ(Predictor::MatchCase(u"program", u"P"), u"Program");
  // A capital after the first letter changes nothing.
  EXPECT_EQ(Predictor::MatchCase(u"program", u"pR"), u"program");
}

}  // namespace
}  // namespace vastrel
