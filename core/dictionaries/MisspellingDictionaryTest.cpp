/*
 * Checks the misspelling search against small dictionaries, built either from the fixture's
 * packaged list or by hand with Add and AddRight. The tests first pin down what Find reports:
 * listed wrong spellings, then windows whose Shape equals that of a correct word, with positions
 * counted in UTF-16 units. Later ones cover the loading of list lines and of a user's file. The
 * last long test drives Find with a Progress object through random edits and compares it with a
 * plain Find at each step, so a change to the reuse rules in Find shows up there.
 */
#include "core/dictionaries/MisspellingDictionary.h"

#include <gtest/gtest.h>

#include <random>

#include "core/dictionaries/DictionaryTestSupport.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

using vastrel::testing::FixturePackaged;
using vastrel::testing::LogCapture;
using vastrel::testing::TempDir;

struct FindCase {
  const char* name;
  std::u16string reading;
  std::optional<Misspelling> expected;
};

TEST(MisspellingDictionaryTest, Find) {
  const auto d = MisspellingDictionary::Load(std::nullopt, FixturePackaged());
  // Expected Wrong texts are in katakana even for hiragana input, since Find converts the reading
  // first; one kana stays one unit, so Start and Length fit the original reading too.
  const FindCase cases[] = {
      {"exact, hiragana input", u"ぶれすれっど", Misspelling{0, 6, u"ブレスレッド", u"ブレスレット"}},
      {"longer listed wrong spelling wins", u"コミニティーの", Misspelling{0, 6, u"コミニティー", u"コミュニティー"}},
      {"offset inside the reading", u"あのしゅみれーしょん", Misspelling{2, 8, u"シュミレーション", u"シミュレーション"}},
      {"a correct spelling alone", u"ブレスレット", std::nullopt},
      {"fuzzy through a missing ッ", u"ジャケト", Misspelling{0, 4, u"ジャケト", u"ジャケット"}},
      {"fuzzy with voicing and small kana", u"ねっくれず", Misspelling{0, 5, u"ネックレズ", u"ネックレス"}},
      {"fuzzy longest window at the leftmost start", u"でたべーすを", Misspelling{0, 5, u"デタベース", u"データベース"}},
      {"correct word stops the windows at its start", u"でーたべーすを", std::nullopt},
      {"shorter than four", u"じゃけ", std::nullopt},
      {"empty", u"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a Progress argument each call searches from nothing, so repeating Find for the
    // message gives the same result.
    EXPECT_EQ(d.Find(c.reading), c.expected) << (d.Find(c.reading) ? d.Find(c.reading)->ToString() : "none");
  }
}

TEST(MisspellingDictionaryTest, WrongSpellingInsideALongerCorrectWordIsNotReported) {
  MisspellingDictionary d;
  d.Add(u"スレッド", u"スレット");
  // The word is 8 units long and holds スレッド at units 2 to 5, so IsInsideRight drops that hit, and
  // the full window is itself a correct word.
  d.AddRight(u"ブレスレッドマン");  // contrived: a correct word that holds the wrong one
  EXPECT_EQ(d.Find(u"ブレスレッドマン"), std::nullopt);
  EXPECT_EQ(d.Find(u"スレッドの"), (Misspelling{0, 4, u"スレッド", u"スレット"}));
  // Only the first occurrence of a wrong spelling is considered.
  EXPECT_EQ(d.Find(u"ブレスレッドマンのスレッド"), std::nullopt);
}

// AddRight files a shape only for words of at least FuzzyMinimumLength, 5 units. Both words here
// have 3, so rightByShape_ stays empty and Find returns before it tries a window.
TEST(MisspellingDictionaryTest, ShortCorrectFormsNeverMatchByShape) {
  MisspellingDictionary d;
  d.AddRight(u"バッグ");  // 3 characters: below the fuzzy length
  d.AddRight(u"ケーキ");
  EXPECT_EQ(d.Find(u"ハックを"), std::nullopt);
  EXPECT_EQ(d.Find(u"ケキ"), std::nullopt);
}

TEST(MisspellingDictionaryTest, WindowsLongerThanTwentyAreNeverCompared) {
  MisspellingDictionary d;
  const std::u16string right = u"アイウエオカキクケコサシスセソタチツテトナ";  // 21 characters
  d.AddRight(right);
  // A window holds at most 20 units, so its shape cannot reach the 21 units of the correct word's
  // shape. With 20 units, below, ァ becomes ア and the shapes meet.
  EXPECT_EQ(d.Find(u"ァイウエオカキクケコサシスセソタチツテトナ"), std::nullopt);
  MisspellingDictionary twenty;
  twenty.AddRight(right.substr(0, 20));
  EXPECT_EQ(twenty.Find(u"ァイウエオカキクケコサシスセソタチツテト"),
            (Misspelling{0, 20, u"ァイウエオカキクケコサシスセソタチツテト", right.substr(0, 20)}));
}

TEST(MisspellingDictionaryTest, Shape) {
  EXPECT_EQ(MisspellingDictionary::Shape(u"ブレスレッド"), u"フレスレト");
  EXPECT_EQ(MisspellingDictionary::Shape(u"ブレスレット"), u"フレスレト");
  EXPECT_EQ(MisspellingDictionary::Shape(u"ジャケット"), u"シヤケト");
  // ヴ and パ lose their marks, ァ is enlarged and ー is dropped, but ヵ and ヶ have no case in Enlarge
  // and stay small.
  EXPECT_EQ(MisspellingDictionary::Shape(u"ヴァヵヶパー"), u"ウアヵヶハ");
}

// The kana's shapes are kept in a table: every unit, kana or not, shapes as alone.
TEST(MisspellingDictionaryTest, UnitShapeIsTheShapeOfTheUnitAlone) {
  // The counter is wider than char16_t because a 16-bit one would wrap from 0xFFFF to 0 and the
  // loop would not end.
  for (char32_t c = 0; c <= 0xFFFF; ++c) {
    const auto unit = static_cast<char16_t>(c);
    if (IsSurrogate(unit)) continue;
    ASSERT_EQ(MisspellingDictionary::UnitShape(unit), MisspellingDictionary::Shape(std::u16string_view(&unit, 1)))
        << "U+" << std::hex << static_cast<uint32_t>(c);
  }
  EXPECT_EQ(MisspellingDictionary::UnitShape(u'\xD800'), std::u16string(1, u'\xD800'));
}

TEST(MisspellingDictionaryTest, LineRulesAndUserFile) {
  TempDir user;
  // Covers a byte order mark before a comment, a third field that is ignored, a lone correct word
  // with a trailing comment, and a line of tabs that yields no pieces.
  user.Write("misspellings.txt", "\xEF\xBB\xBF# user\nブレスレッド\tブレスレット２\t余分\nびでお # comment\n\t\t\n");
  const auto d = MisspellingDictionary::Load(user.path(), FixturePackaged());
  // A repeated wrong spelling takes the later correct form.
  EXPECT_EQ(d.Find(u"ぶれすれっど"), (Misspelling{0, 6, u"ブレスレッド", u"ブレスレット２"}));
  // packaged: 4 wrong, 7 right; user: the new right form and ビデオ.
  EXPECT_EQ(d.Count(), 4 + 9);
}

TEST(MisspellingDictionaryTest, AddIgnoresEmptyAndEqualPairs) {
  MisspellingDictionary d;
  d.Add(u"", u"ア");
  d.Add(u"ア", u"");
  d.Add(u"アイ", u"アイ");
  // Count adds wrong and correct spellings, so zero also shows that Add returned before passing
  // the right side to AddRight.
  EXPECT_EQ(d.Count(), 0);
}

TEST(MisspellingDictionaryTest, UnreadableUserFileIsAWarning) {
  TempDir user;
  // A directory under the list's name makes the read fail; Load must then log and keep the
  // packaged entries.
  std::filesystem::create_directories(user / "misspellings.txt");
  LogCapture log;
  const auto d = MisspellingDictionary::Load(user.path(), FixturePackaged());
  EXPECT_TRUE(d.Find(u"ぶれすれっど"));
  auto warnings = log.Warnings();
  ASSERT_EQ(warnings.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so the exception text after
  // the prefix is left open.
  EXPECT_EQ(warnings[0].rfind("ユーザーの書き間違い辞書を読めませんでした: ", 0), 0u);
}

// A reading that grows, loses its last characters or changes its tail, as a composition's does
// key by key: the search that reuses what it learned answers as a fresh search does.
TEST(MisspellingDictionaryTest, SearchReusingItsProgressAnswersAsAFreshOne) {
  auto d = MisspellingDictionary::Load(std::nullopt, FixturePackaged());
  d.Add(u"スレッド", u"スレット");
  d.AddRight(u"ブレスレッドマン");  // a correct word that holds a wrong one and a fuzzy match
  // At 22 units this makes longestRight_ exceed MaxWindow, so it decides how far Find moves
  // FuzzyClear back after a change.
  d.AddRight(u"アイウエオカキクケコサシスセソタチツテトナニ");  // longer than any window
  const std::u16string_view pieces[] = {u"ぶれすれっど", u"スレッド", u"しゅみれーしょん", u"ジャケト", u"ジャケット",
                                        u"でーたべーす", u"デタベース", u"の", u"を", u"ん", u"ア",
                                        u"ブレスレッドマン", u"こみにてぃー", u"コミニティ", u"ァイウエオカキクケコサシスセソタチツテトナニ"};
  // The fixed seed makes a failing run and step repeatable with the same standard library.
  std::mt19937 random(7);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  for (int run = 0; run < 40; ++run) {
    MisspellingDictionary::Progress progress;
    std::u16string reading;
    for (int step = 0; step < 120; ++step) {
      // Half the rolls append a piece, three in ten cut one to three units, and the rest replace
      // the last unit. On an empty reading the last case changes nothing, so the same reading is
      // searched twice.
      const int roll = pick(10);
      if (roll < 5) {
        reading += pieces[pick(static_cast<int>(std::size(pieces)))];
      } else if (roll < 8) {
        reading.resize(reading.size() - std::min<size_t>(reading.size(), 1 + pick(3)));
      } else if (!reading.empty()) {
        reading.back() = u"アイシジャ"[pick(5)];
      }
      SCOPED_TRACE("run " + std::to_string(run) + ", step " + std::to_string(step));
      ASSERT_EQ(d.Find(reading, &progress), d.Find(reading));
    }
  }
}

TEST(MisspellingDictionaryTest, RecordText) {
  EXPECT_EQ((Misspelling{1, 2, u"ア", u"イ"}).ToString(), "Misspelling { Start = 1, Length = 2, Wrong = ア, Right = イ }");
}

}  // namespace
}  // namespace vastrel
