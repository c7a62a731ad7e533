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

TEST(NextWordCorrection, AWordCutIntoKanaAndLettersIsOneOfLettersShownAsBoth) {
  const struct {
    const char16_t* Raw;
    const char16_t* Shown;
    bool Cut;
  } cases[] = {
      {u"manpage", u"まんpage", true},   {u"gunzip:", u"ぐんzip:", true},  {u"(memu)", u"（めむ)", false},
      {u"manpage", u"manpage", false},   {u"kore", u"これ", false},         {u"ext4", u"えxt4", false},
      {u"man-page", u"まん-page", false}, {u"", u"", false},                 {u"page", u"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsCutIntoKanaAndLetters(c.Raw, c.Shown), c.Cut) << ToUtf8(c.Raw);
}

TEST(NextWordCorrection, AShortTokenAfterEnglishThatIsNoJapaneseWordIsCorrectable) {
  auto d = NextWordFixture();
  const struct {
    const char16_t* Word;
    bool AfterEnglish;
    bool Correctable;
  } cases[] = {
      {u"ri", true, true},   {u"di,", true, true},  {u"Ri", true, true},   {u"(ue)", true, true},
      {u"ri", false, false}, {u"no", true, false},  {u"ka", true, false},  {u"rii", true, false},
      {u"r2", true, false},  {u"", true, false},    {u",", true, false},
  };
  for (const auto& c : cases) EXPECT_FALSE(IsUnreadShortTokenAfterEnglish(*d, c.Word, c.AfterEnglish)) << "unbound";
  d->IsJapaneseWord = [](std::u16string_view s) { return s == u"no" || s == u"ka" || s == u"kore"; };
  for (const auto& c : cases)
    EXPECT_EQ(IsUnreadShortTokenAfterEnglish(*d, c.Word, c.AfterEnglish), c.Correctable)
        << ToUtf8(c.Word) << (c.AfterEnglish ? " after English" : "");
}

}  // namespace
}  // namespace vastrel
