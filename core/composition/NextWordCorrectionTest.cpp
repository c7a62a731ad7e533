#include "core/composition/NextWordCorrection.h"

#include <gtest/gtest.h>

#include "core/composition/CompositionDetector.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

std::unique_ptr<CompositionDetector> NextWordFixture() {
  return CompositionDetector::FromLists({u"kore", u"sore", u"desu"}, {u"use", u"no", u"do", u"make", u"hello"},
                                        u"GitHub");
}

TEST(NextWordCorrection, WordsInPunctuationAndHyphenatedWordsShowAnEnglishLine) {
  auto d = NextWordFixture();
  const struct {
    const char16_t* Word;
    bool Shows;
  } cases[] = {
      {u"brief", true},          {u"brief,", true},      {u"(brief", true},     {u"brief);", true},
      {u"\"brief\"", false},      {u"GitHub.", true},     {u"well-grounded", true}, {u"re-scan", true},
      {u"kore", false},          {u"kore,", false},      {u"(desu)", false},    {u"ko-do", false},
      {u"su-pa-", false},        {u"make", false},       {u"(make", false},     {u"brief-2", false},
      {u"-brief", false},        {u",", false},          {u"", false},          {u"これ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ShowsEnglishLine(*d, c.Word), c.Shows) << ToUtf8(c.Word);
}

TEST(NextWordCorrection, AmbiguousWordsAlsoInPunctuationAreCorrectable) {
  auto d = NextWordFixture();
  const struct {
    const char16_t* Word;
    bool Correctable;
  } cases[] = {
      {u"use", true},   {u"a", true},      {u"(do", true},    {u"no,", true},   {u"\"make\"", false}, {u"kore", false},
      {u"Use", false},  {u"(kore", false}, {u"brief", false}, {u"(", false},       {u"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsCorrectableWord(*d, c.Word), c.Correctable) << ToUtf8(c.Word);
}

}  // namespace
}  // namespace vastrel
