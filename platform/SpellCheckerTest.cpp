#include "platform/SpellChecker.h"

#include <gtest/gtest.h>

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
  EXPECT_FALSE(checker->isCorrectlySpelt("hello", "fr"));  // only English is known here
}

}  // namespace
}  // namespace platform
