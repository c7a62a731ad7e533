#include <gtest/gtest.h>

#include <random>

#include "core/composition/Contribution.h"
#include "core/composition/TypoDetector.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

class TypoDetectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char16_t* w : {u"sakura", u"sakuma", u"arigatou", u"konnichiha"}) words.Add(w);
  }
  std::vector<Contribution> Run(std::u16string_view letters) {
    std::vector<Contribution> out;
    TypoDetector(words).Evaluate(letters, out);
    return out;
  }
  WordList words;
};

TEST_F(TypoDetectorTest, NearMissesOfOneEdit) {
  struct Case {
    std::u16string letters;
    std::u16string word;  // empty: no finding
  } cases[] = {
      {u"sakira", u"sakura"},      // substitution; the first word in list order
      {u"sakuxa", u"sakura"},      // sakura comes before sakuma
      {u"sakuura", u"sakura"},     // insertion
      {u"skura", u"sakura"},       // deletion
      {u"arigatuo", u"arigatou"},  // one edit from the start "arigato"
      {u"konnichuha", u"konnichiha"},
      {u"konnichiiha", u"konnichiha"},  // one letter longer than the longest word
      {u"konnichiihaa", u""},           // two longer: no word is near
      {u"sekira", u""},  // two edits
      {u"zakura", u""},  // the first key is never questioned
      {u"sakr", u""},    // four letters are never judged
      {u"sakur", u""},   // the start of a word
      {u"sakura", u""},  // a word
      {u"", u""},
  };
  for (const auto& c : cases) {
    auto out = Run(c.letters);
    if (c.word.empty()) {
      EXPECT_TRUE(out.empty()) << std::string(c.letters.begin(), c.letters.end());
      continue;
    }
    ASSERT_EQ(out.size(), 1u) << std::string(c.letters.begin(), c.letters.end());
    EXPECT_EQ(out[0], Contribution(u"Typo", 3, 0, u"「" + c.word + u"」の打ち間違いに近い"));
  }
}

TEST(TypoDetector, Levenshtein) {
  EXPECT_EQ(TypoDetector::Levenshtein(u"sakura", u"sakura", 1), 0);
  EXPECT_EQ(TypoDetector::Levenshtein(u"ab", u"abcd", 1), 2);
  EXPECT_EQ(TypoDetector::Levenshtein(u"kitten", u"sitting", 5), 3);
  EXPECT_EQ(TypoDetector::Levenshtein(u"aaaa", u"bbbb", 1), 2);  // stops at the first row over the cap
  EXPECT_EQ(TypoDetector::Levenshtein(u"", u"a", 1), 1);
  EXPECT_EQ(TypoDetector::Levenshtein(u"", u"", 0), 0);
  std::u16string longA(100, u'a'), longB(100, u'a');
  longB[50] = u'b';
  EXPECT_EQ(TypoDetector::Levenshtein(longA, longB, 1), 1);
}

// The one-edit test, which stops where the words part, answers as the full table does (asked
// with a wider cap, then capped at two) for random words over a small alphabet.
TEST(TypoDetector, OneEditAnswersAsTheTableDoes) {
  std::mt19937 random(11);
  auto word = [&] {
    std::u16string w(std::uniform_int_distribution<int>(0, 7)(random), u'a');
    for (auto& c : w) c = static_cast<char16_t>(u'a' + std::uniform_int_distribution<int>(0, 2)(random));
    return w;
  };
  for (int k = 0; k < 20000; ++k) {
    std::u16string a = word();
    std::u16string b = k % 2 == 0 ? word() : a;
    if (k % 2 == 1 && !b.empty()) {
      // Near words: one or two random edits.
      for (int edits = 1 + k % 3; edits > 0 && !b.empty(); --edits) {
        const size_t at = std::uniform_int_distribution<size_t>(0, b.size() - 1)(random);
        switch (std::uniform_int_distribution<int>(0, 2)(random)) {
          case 0: b.erase(at, 1); break;
          case 1: b.insert(at, 1, u'c'); break;
          default: b[at] = b[at] == u'a' ? u'b' : u'a';
        }
      }
    }
    SCOPED_TRACE(ToUtf8(a) + " / " + ToUtf8(b));
    ASSERT_EQ(TypoDetector::Levenshtein(a, b, 1), std::min(TypoDetector::Levenshtein(a, b, 10), 2));
  }
}

// Letters of "a" and "b" alone, so that random words and typing lie close together.
std::u16string RandomAbLetters(std::mt19937& random, size_t size) {
  std::u16string w(size, u'a');
  for (auto& c : w) c = static_cast<char16_t>(u'a' + std::uniform_int_distribution<int>(0, 1)(random));
  return w;
}

// Letters as long as the long words are compared with those alone: the finding is the one a
// walk over every word of the first letter gives, for random lists with words on both sides
// of the long-word length and letters near their starts.
TEST(TypoDetector, LongLettersFindTheWordAWalkOverEveryWordFinds) {
  std::mt19937 random(7);
  auto letters = [&](size_t size) { return RandomAbLetters(random, size); };
  auto walkOverEvery = [](const WordList& list, std::u16string_view typed) -> std::u16string {
    const size_t n = typed.size();
    if (n < TypoDetector::MinLength || n > list.Longest() + 1 || list.HasPrefix(typed)) return u"";
    for (const auto& word : list.WordsStartingWith(typed[0]))
      for (size_t length : {n - 1, n, n + 1})
        if (length <= word.size() && TypoDetector::Levenshtein(typed, std::u16string_view(word).substr(0, length), 1) <= 1)
          return word;
    return u"";
  };
  for (int round = 0; round < 40; ++round) {
    WordList list;
    std::vector<std::u16string> added;
    for (int k = 0; k < 60; ++k) {
      const size_t size = WordList::kLongWord - 6 + std::uniform_int_distribution<size_t>(0, 12)(random);
      added.push_back(letters(size));
      list.Add(added.back());
    }
    const TypoDetector typo(list);
    for (int k = 0; k < 200; ++k) {
      // The start of a listed word with one edit, or random letters.
      std::u16string typed = added[std::uniform_int_distribution<size_t>(0, added.size() - 1)(random)];
      typed.resize(std::min(typed.size(), std::uniform_int_distribution<size_t>(5, 20)(random)));
      if (k % 3 == 0) typed = letters(typed.size());
      const size_t at = std::uniform_int_distribution<size_t>(1, typed.size() - 1)(random);
      if (k % 3 == 1) typed[at] = typed[at] == u'a' ? u'b' : u'a';
      if (k % 3 == 2) typed.insert(at, 1, u'b');
      std::vector<Contribution> out;
      typo.Evaluate(typed, out);
      const std::u16string expected = walkOverEvery(list, typed);
      SCOPED_TRACE(ToUtf8(typed));
      ASSERT_EQ(out.size(), expected.empty() ? 0u : 1u);
      if (!expected.empty()) {
        EXPECT_EQ(out[0], Contribution(u"Typo", 3, 0, u"「" + expected + u"」の打ち間違いに近い"));
      }
    }
  }
}

TEST_F(TypoDetectorTest, FindsNoneOnlyWhereTheWordsWereComparedAndNoneWasNear) {
  struct Case {
    std::u16string letters;
    bool findsNone;
  } cases[] = {
      {u"sakira", false},        // near sakura
      {u"zzzzzz", true},         // compared, none near
      {u"konnichiihaa", false},  // longer than every word: not compared
      {u"sakur", false},         // the start of a word: not compared
      {u"sakr", false},          // too short to judge
  };
  const TypoDetector typo(words);
  for (const auto& c : cases) {
    std::vector<Contribution> out;
    EXPECT_EQ(typo.EvaluateFindsNone(c.letters, out), c.findsNone) << ToUtf8(c.letters);
    if (c.findsNone) EXPECT_TRUE(out.empty());
  }
}

TEST(TypoDetector, LettersNearNoWordStayNearNoneAsTheyGrow) {
  // Two letters make words and typing dense, so many grown letters land near a word when the
  // implication would fail.
  std::mt19937 random(11);
  auto letters = [&](size_t size) { return RandomAbLetters(random, size); };
  size_t checked = 0;
  for (int round = 0; round < 30; ++round) {
    WordList list;
    for (int k = 0; k < 40; ++k) list.Add(letters(std::uniform_int_distribution<size_t>(4, 18)(random)));
    const TypoDetector typo(list);
    for (int k = 0; k < 100; ++k) {
      const std::u16string typed = letters(std::uniform_int_distribution<size_t>(5, 16)(random));
      std::vector<Contribution> out;
      if (!typo.EvaluateFindsNone(typed, out)) continue;
      std::u16string grown = typed;
      for (int more = 0; more < 6; ++more) {
        grown += letters(1);
        std::vector<Contribution> later;
        typo.Evaluate(grown, later);
        SCOPED_TRACE(ToUtf8(grown));
        ASSERT_TRUE(later.empty());
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 0u);
}

}  // namespace
}  // namespace vastrel
