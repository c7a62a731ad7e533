/*
 * Checks how a prediction list chooses between the English and Japanese predictors, when it asks
 * them again, and how its selection moves. Tests that update a list build their requests through a
 * fake whose two predictors return fixed words and count their calls, so a kept list can be told
 * from a rebuilt one.
 */
#include "core/session/PredictionList.h"

#include <gtest/gtest.h>

namespace vastrel {
namespace {

struct Fakes {
  int englishCalls = 0;
  int japaneseCalls = 0;
  std::vector<std::u16string> english = {u"hello", u"help", u"helmet"};
  std::vector<std::u16string> japanese = {u"へるぷ", u"help", u"へるめっと"};

  // The predictors capture this, so the Fakes must outlive the calls made through its requests.
  // They return the lists as they stand at the time of the call, so a test may replace the words
  // before Update.
  PredictionList::Request Request(std::u16string_view raw, std::u16string_view kana, bool alphanumeric) {
    PredictionList::Request r;
    r.Raw = raw;
    r.ModeName = u"Auto";
    r.Kana = kana;
    r.AlphanumericAtEnd = alphanumeric;
    r.Available = true;
    r.PredictEnglish = [this](std::u16string_view) {
      ++englishCalls;
      return english;
    };
    r.PredictJapanese = [this](std::u16string_view) {
      ++japaneseCalls;
      return japanese;
    };
    return r;
  }
};

TEST(PredictionListTest, StepWrapsThroughNoSelection) {
  // Index -1 means no selection and is one stop on the ring: with 3 entries, stepping forward goes
  // 2, -1, 0 and stepping back goes 0, -1, 2. With a single entry the steps alternate between 0
  // and -1.
  const struct {
    int index, step, count, next;
  } cases[] = {
      {-1, 1, 3, 0}, {0, 1, 3, 1}, {2, 1, 3, -1}, {-1, -1, 3, 2}, {0, -1, 3, -1}, {-1, 1, 1, 0}, {0, 1, 1, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PredictionList::Step(c.index, c.step, c.count), c.next) << c.index << " " << c.step << " " << c.count;
}

TEST(PredictionListTest, KeyJoinsRawAndMode) {
  EXPECT_EQ(PredictionList::KeyOf(u"abc", u"Auto"), std::u16string(u"abc\u0001Auto"));
}

TEST(PredictionListTest, EnglishAtTheEndPredictsEnglishForLettersOnly) {
  Fakes f;
  PredictionList list;
  list.Update(f.Request(u"hel", u"", true), false);
  EXPECT_EQ(list.Predictions(), f.english);
  EXPECT_EQ(f.japaneseCalls, 0);

  // The digit in "he1" is enough to leave the list empty, although the fake would have returned
  // three words.
  PredictionList digits;
  digits.Update(f.Request(u"he1", u"", true), false);
  EXPECT_TRUE(digits.Predictions().empty());
}

TEST(PredictionListTest, JapaneseListTopsUpWithEnglishForFourLetters) {
  Fakes f;
  f.english = {u"help", u"helper", u"helpful", u"helping", u"helps"};
  PredictionList list;
  list.Update(f.Request(u"herup", u"へるp", false), false);  // kana not only hiragana: no Japanese
  EXPECT_EQ(f.japaneseCalls, 0);
  EXPECT_EQ(list.Predictions(), f.english);

  PredictionList mixed;
  // The three Japanese words come first and English fills up to five. "help" is in both lists and
  // stays once, at its Japanese place, so "helper" and "helpful" are added and the last two words
  // are left out.
  mixed.Update(f.Request(u"herupu", u"へるぷ", false), false);
  EXPECT_EQ(mixed.Predictions(),
            (std::vector<std::u16string>{u"へるぷ", u"help", u"へるめっと", u"helper", u"helpful"}));

  // Three letters are too few for the English top-up, so the Japanese words stand alone.
  PredictionList shortRaw;
  shortRaw.Update(f.Request(u"her", u"へー", false), false);
  EXPECT_EQ(shortRaw.Predictions(), f.japanese);
}

TEST(PredictionListTest, SameKeyKeepsTheListAndSelection) {
  Fakes f;
  PredictionList list;
  list.Update(f.Request(u"hel", u"", true), false);
  list.Select(1);
  list.Update(f.Request(u"hel", u"", true), false);
  EXPECT_EQ(list.Index(), 1);
  EXPECT_EQ(f.englishCalls, 1);
  ASSERT_TRUE(list.SelectedFor(PredictionList::KeyOf(u"hel", u"Auto")));
  EXPECT_EQ(*list.SelectedFor(PredictionList::KeyOf(u"hel", u"Auto")), u"help");
  // A selection answers only for the key its list was built for, so text typed since then cannot
  // pick up an old word.
  EXPECT_FALSE(list.SelectedFor(PredictionList::KeyOf(u"help", u"Auto")));

  list.Update(f.Request(u"help", u"", true), false);
  EXPECT_EQ(list.Index(), -1);
  EXPECT_EQ(f.englishCalls, 2);
}

TEST(PredictionListTest, BlockedOrUnavailableGivesNothing) {
  Fakes f;
  PredictionList list;
  list.Update(f.Request(u"hel", u"", true), false);
  // Blocking clears the key along with the words. If the key stayed, the next update with the same
  // text would match it and leave the list empty.
  list.Update(f.Request(u"hel", u"", true), true);
  EXPECT_TRUE(list.Predictions().empty());
  EXPECT_EQ(list.Key(), u"");
  list.Update(f.Request(u"hel", u"", true), false);  // unblocked again: rebuilt
  EXPECT_EQ(list.Predictions().size(), 3u);

  auto r = f.Request(u"hello", u"", true);
  r.Available = false;  // no predictor, the option off, or not the automatic mode
  PredictionList off;
  off.Update(r, false);
  EXPECT_TRUE(off.Predictions().empty());
}

}  // namespace
}  // namespace vastrel
