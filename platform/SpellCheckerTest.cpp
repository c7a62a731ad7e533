/*
 * Runs the Hunspell checker against the English dictionary installed on the system, and each test
 * ends early with a hint when there is none. Completions are mostly checked by their properties,
 * such as prefix, length order and limit, since the exact list depends on the dictionary.
 */
#include "platform/SpellChecker.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace platform {
namespace {

TEST(HunspellSpellCheckerTest, KnowsEnglishWordsAndFindsMisspellings) {
  auto checker = HunspellSpellChecker::english();
  ASSERT_NE(checker, nullptr) << "hunspell-en-us is not installed";
  struct Case {
    const char* text;
    bool correct;
  };
  for (const Case& c : {Case{"hello", true}, Case{"keyboard", true}, Case{"Tokyo", true}, Case{"helol", false},
                        Case{"kyouha", false}, Case{"good morning", true}, Case{"good mroning", false}}) {
    EXPECT_EQ(checker->isCorrectlySpelt(c.text, "en"), c.correct) << c.text;
  }
  // The word is correct English, so the language alone causes the refusal.
  EXPECT_FALSE(checker->isCorrectlySpelt("hello", "fr"));  // only English is known here
}

TEST(HunspellSpellCheckerTest, CompletesAPartialEnglishWordFromItsDictionary) {
  auto checker = HunspellSpellChecker::english();
  ASSERT_NE(checker, nullptr) << "hunspell-en-us is not installed";
  const auto prog = checker->completions("prog", "en-US");
  // The list is cut at the limit, so "program" must also be among the shortest matches to be
  // found.
  EXPECT_NE(std::find(prog.begin(), prog.end(), "program"), prog.end());
  EXPECT_LE(prog.size(), HunspellSpellChecker::kCompletionLimit);
  for (const auto& word : prog) {
    EXPECT_TRUE(word.starts_with("prog") && word != "prog") << word;
  }
  // Compares lengths only, so words of equal length may stand in either order.
  EXPECT_TRUE(std::is_sorted(prog.begin(), prog.end(),
                             [](const std::string& a, const std::string& b) { return a.size() < b.size(); }));
  EXPECT_TRUE(checker->completions("qzxv", "en-US").empty());
  EXPECT_TRUE(checker->completions("prog", "el").empty());  // only English is known here
  EXPECT_TRUE(checker->completions("", "en-US").empty());
}

}  // namespace
}  // namespace platform
