#include "core/composition/NextWordCorrection.h"

#include <gtest/gtest.h>

#include "core/composition/BuiltInWordChecker.h"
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
      {u"brief's", true},        {u"hello's,", true},    {u"don't", true},      {u"kore's", false},
      {u"man'ichi", false},      {u"'s", false},         {u"kon'yt", false},    {u"a't", false},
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

TEST(NextWordCorrection, TheLineOpeningArticleStaysOpenAcrossACapitalisedEnglishWordOrAWordShownAsKana) {
  struct Case {
    const char16_t* Open;
    bool OpenEnglish;
    bool OpensLine;
    const char16_t* Word;
    bool English;
    bool Stays;
  };
  const Case cases[] = {
      {u"a", false, true, u"European", true, true},   {u"a", false, true, u"Wi-Fi", true, true},
      {u"a", false, true, u"GNU", true, true},        {u"a", false, false, u"European", true, false},
      {u"a", true, true, u"European", true, false},   {u"a", false, true, u"european", true, false},
      {u"a", false, true, u"European", false, false}, {u"a", false, true, u"Linux,", true, false},
      {u"a,", false, true, u"Linux", true, false},    {u"ko", false, true, u"Linux", true, false},
      {u"a", false, true, u"X", true, false},         {u"a", false, true, u"Ext4", true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ArticleOpenAcrossName(c.Open, c.OpenEnglish, c.OpensLine, c.Word, c.English), c.Stays)
        << ToUtf8(c.Open) << " " << ToUtf8(c.Word) << " " << c.OpensLine << c.OpenEnglish << c.English;
  // "a" shown as あ across a word of small letters shown as kana ("a firehose"), which only the
  // word after it can show was English.
  auto d = NextWordFixture();
  const Case kana[] = {
      {u"a", false, true, u"firehose", false, true},  {u"a", false, true, u"abi,", false, true},
      {u"a", false, false, u"firehose", false, false}, {u"a", true, true, u"firehose", false, false},
      {u"u", false, true, u"firehose", false, false},  {u"a", false, true, u"firehose", true, false},
      {u"a", false, true, u"no", false, false},        {u"a", false, true, u"ab", false, false},
      {u"a", false, true, u"Abi", false, false},       {u"a", false, true, u"fairumataha", false, false},
  };
  for (const auto& c : kana)
    EXPECT_EQ(ArticleOpenAcrossWord(*d, c.Open, c.OpenEnglish, c.OpensLine, c.Word, c.English), c.Stays)
        << ToUtf8(c.Open) << " " << ToUtf8(c.Word);
}

TEST(NextWordCorrection, TheArticleAndANameTurnEnglishOnlyWithOneLowerCaseEnglishWordAfterTheName) {
  auto d = NextWordFixture();
  const struct {
    const char16_t* Article;
    const char16_t* Name;
    const char16_t* After;
    size_t RunSize;
    bool OpenAcrossAfter;
    bool Kept;
  } cases[] = {
      {u"a", u"European", u"brief", 3, true, false}, {u"a", u"European", u"brief", 2, true, true},
      {u"a", u"European", u"brief", 4, true, true},  {u"a", u"European", u"brief,", 3, false, true},
      {u"a", u"European", u"kore", 3, false, true},  {u"a", u"European", u"no", 3, false, true},
      {u"a", u"European", u"Union", 3, false, true}, {u"a", u"European", u"", 2, false, true},
      {u"a", u"european", u"kore", 3, false, false}, {u"ko", u"European", u"kore", 3, false, false},
      {u"a", u"", u"brief", 3, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ArticleBeforeNameKeptForNow(*d, c.Article, c.Name, c.After, c.RunSize, false), c.Kept)
        << ToUtf8(c.Name) << " " << ToUtf8(c.After) << " " << c.RunSize;
    EXPECT_EQ(ArticleOpenAcrossWordAfterName(*d, c.Article, c.Name, c.After, true), c.OpenAcrossAfter)
        << ToUtf8(c.Name) << " " << ToUtf8(c.After);
  }
  EXPECT_FALSE(ArticleOpenAcrossWordAfterName(*d, u"a", u"European", u"brief", false));
}

TEST(NextWordCorrection, ALetterOrAShortEnglishWordOpeningALineStaysOpenAcrossANameAsTheArticleDoes) {
  // A table row's field letter ("u Deprecated") and a short English word ("on The") wait for
  // the words after the name as the article does; the pronoun, particles, other words and a
  // capital letter do not, nor any of them later in the line.
  const struct {
    const char16_t* Open;
    bool OpensLine;
    const char16_t* Word;
    bool Stays;
  } opening[] = {
      {u"u", true, u"Deprecated", true}, {u"n", true, u"File", true},    {u"on", true, u"The", true},
      {u"in", true, u"Python", true},    {u"do", true, u"GNU", true},    {u"i", true, u"Python", false},
      {u"to", true, u"Linux", false},    {u"no", true, u"Linux", false}, {u"ni", true, u"Linux", false},
      {u"U", true, u"Linux", false},     {u"on", false, u"The", false},  {u"u", false, u"Deprecated", false},
      {u"n", true, u"File's", true},     {u"a", true, u"John's", true},  {u"n", true, u"File'", false},
      {u"n", true, u"'s", false},        {u"an", true, u"IDE", true},    {u"an", false, u"IDE", false},
  };
  for (const auto& c : opening)
    EXPECT_EQ(ArticleOpenAcrossName(c.Open, false, c.OpensLine, c.Word, true), c.Stays)
        << ToUtf8(c.Open) << " " << ToUtf8(c.Word) << " " << c.OpensLine;

  // Such a word turns English with an English word after the name, also when a further word
  // is open ("in Python just to prove"); the article still waits there. Committed after
  // English, only the article keeps its kana.
  auto d = NextWordFixture();
  const struct {
    const char16_t* Open;
    const char16_t* After;
    size_t RunSize;
    bool AfterEnglish;
    bool Kept;
  } runs[] = {
      {u"on", u"brief", 3, false, false}, {u"on", u"brief", 4, false, false}, {u"on", u"brief", 2, false, true},
      {u"on", u"kore", 3, false, true},   {u"u", u"brief", 4, false, false},  {u"u", u"", 2, false, true},
      {u"on", u"", 2, true, false},       {u"a", u"brief", 4, false, true},   {u"a", u"", 2, true, true},
  };
  for (const auto& c : runs)
    EXPECT_EQ(ArticleBeforeNameKeptForNow(*d, c.Open, u"Python", c.After, c.RunSize, c.AfterEnglish), c.Kept)
        << ToUtf8(c.Open) << " " << ToUtf8(c.After) << " " << c.RunSize << c.AfterEnglish;
}

TEST(NextWordCorrection, TheLetterIOfAnEnglishRunIsThePronounUnlessACapitalOrASmallWordsPossessiveFollows) {
  const struct {
    const char16_t* Raw;
    const char16_t* Next;
    const char16_t* Written;
  } cases[] = {
      {u"i", u"think", u"I"},    {u"i", u"Tells", u"i"},     {u"i", u"file's", u"i"},  {u"i", u"File's", u"i"},
      {u"i", u"'s", u"I"},       {u"i", u"don't", u"I"},    {u"u", u"file's", u"u"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WrittenInEnglishRun(c.Raw, c.Next), std::u16string_view(c.Written)) << ToUtf8(c.Raw) << " " << ToUtf8(c.Next);
}

TEST(NextWordCorrection, PiecesOfADoubleQuotedLiteral) {
  const struct {
    const char16_t* Raw;
    const char16_t* Previous;
    bool Piece;
  } cases[] = {
      {u"\"foo\"", u"", true},        {u"\"git", u"", true},        {u"pull\"", u"\"git", true},
      {u"pull\",", u"\"git", true},   {u"pull", u"\"git", false},   {u"pull\"", u"", false},
      {u"pull\"", u"\"git\"", false}, {u"\"", u"", false},          {u"'foo'", u"", false},
      {u"foo", u"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsPieceOfQuotedLiteral(c.Raw, c.Previous), c.Piece) << ToUtf8(c.Raw) << " after " << ToUtf8(c.Previous);
}

TEST(NextWordCorrection, AKnownEnglishWordShownWhollyAsKanaWhoseReadingIsNoWordIsCorrectable) {
  auto d = NextWordFixture();
  d->SpellChecker = BuiltInWordChecker::SharedHandle();
  d->IsJapaneseWord = [](std::u16string_view s) { return s == u"kore" || s == u"mise" || s == u"sake"; };
  const struct {
    const char16_t* Raw;
    const char16_t* Shown;
    bool Correctable;
  } cases[] = {
      {u"minimise", u"みにみせ", true},    {u"itemise", u"いてみせ", true},     {u"organise", u"おrがにせ", false},
      {u"mise", u"みせ", false},           {u"sake", u"さけ", false},           {u"kore", u"これ", false},
      {u"minimise", u"minimise", false},   {u"manpage", u"まんpage", false},    {u"Minimise", u"みにみせ", false},
      {u"use", u"うせ", false},            {u"korewomiru", u"これをみる", false}, {u"minimise", u"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsEnglishWordReadAsKana(*d, c.Raw, c.Shown), c.Correctable) << ToUtf8(c.Raw);
  d->IsJapaneseWord = nullptr;
  EXPECT_FALSE(IsEnglishWordReadAsKana(*d, u"minimise", u"みにみせ"));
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

TEST(NextWordCorrection, ToBetweenTwoCapitalisedCommonWordsIsEnglish) {
  auto d = CompositionDetector::FromLists({u"kore", u"sore"}, {u"tabs", u"spaces", u"save", u"disk", u"fit", u"page"},
                                          u"Linux Windows Excel Word");
  const struct {
    const char16_t* Particle;
    const char16_t* Before;
    const char16_t* Next;
    bool English;
  } cases[] = {
      {u"to", u"Tabs ", u"Spaces", true},     {u"to", u"Save ", u"Disk", true},      {u"to", u"Fit ", u"Page", true},
      {u"to", u"kore wo Save ", u"Disk,", true}, {u"to", u"Save ", u"(Disk)", true},
      {u"to", u"Linux ", u"Windows", false},  {u"to", u"Word ", u"Excel", false},   {u"to", u"Save ", u"Windows", false},
      {u"to", u"save ", u"Disk", false},      {u"to", u"Save ", u"disk", false},     {u"to", u"SAVE ", u"Disk", false},
      {u"to", u"Save ", u"DiskImage", false}, {u"to", u"Kore ", u"Disk", false},     {u"to", u"これ ", u"Disk", false},
      {u"no", u"Tabs ", u"Spaces", false},    {u"to", u"", u"Spaces", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsToBetweenTitleWords(*d, c.Particle, c.Before, c.Next), c.English)
        << ToUtf8(c.Before) << ToUtf8(c.Particle) << " " << ToUtf8(c.Next);
}

TEST(NextWordCorrection, AWordCommittedAsKanaAfterTheArticleOfAnEnglishSentenceIsCorrectable) {
  const struct {
    const char16_t* Word;
    bool KanaInEnglishSentence;
    const char16_t* Before;
    bool Correctable;
  } cases[] = {
      {u"mono", true, u"a", true},    {u"mono,", true, u"a", true},  {u"(mono", true, u"a", true},
      {u"mono", false, u"a", false},  {u"mono", true, u"the", false}, {u"mono", true, nullptr, false},
      {u"Mono", true, u"a", false},   {u"no", true, u"a", false},     {u"mono2", true, u"a", false},
  };
  for (const auto& c : cases) {
    const std::optional<std::u16string> before = c.Before ? std::optional<std::u16string>(c.Before) : std::nullopt;
    EXPECT_EQ(IsWordAfterTheArticle(c.Word, c.KanaInEnglishSentence, before), c.Correctable)
        << ToUtf8(c.Word) << " after " << (c.Before ? ToUtf8(c.Before) : "nothing");
  }
}

TEST(NextWordCorrection, AKnownWordOrOneReadAsNoJapaneseCommittedAsKanaInsideAnEnglishSentenceIsCorrectable) {
  auto d = CompositionDetector::FromLists({u"kore", u"sake", u"mono", u"ame"}, {u"sake", u"mono", u"iso", u"format"}, u"Linux");
  struct Case {
    const char16_t* Word;
    bool KanaInEnglishSentence;
    bool Correctable;
  };
  const Case cases[] = {
      {u"iso", true, true},    {u"sake", true, true},   {u"mono,", true, true},  {u"(iso", true, true},
      {u"iso", false, false},  {u"kore", true, false},  {u"Iso", true, false},   {u"no", true, false},
      {u"to", true, false},    {u"iso2", true, false},  {u"", true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsKnownWordOfAnEnglishSentence(*d, c.Word, c.KanaInEnglishSentence), c.Correctable)
        << ToUtf8(c.Word) << (c.KanaInEnglishSentence ? " in an English sentence" : "");
  // Letters of no known word count once the word test says their reading is no Japanese, or, of
  // three letters, once they are no listed Japanese word ("oci", "ini", whose reading a
  // dictionary may hold): a listed word, a word with a particle or a pair of letters stays.
  EXPECT_FALSE(IsKnownWordOfAnEnglishSentence(*d, u"atime,", true)) << "unbound";
  EXPECT_FALSE(IsKnownWordOfAnEnglishSentence(*d, u"oci", true)) << "unbound";
  d->IsJapaneseWord = [](std::u16string_view s) {
    return s == u"kore" || s == u"sake" || s == u"mono" || s == u"ame" || s == u"ini";
  };
  const Case unknown[] = {
      {u"atime,", true, true},  {u"(atime", true, true}, {u"atime", false, false}, {u"korewo", true, false},
      {u"kore", true, false},   {u"ate", true, true},    {u"atimex", true, false}, {u"oci", true, true},
      {u"abi.", true, true},    {u"(oci,", true, true},  {u"oci", false, false},   {u"ame", true, false},
      {u"ini", true, true},     {u"eo", true, false},    {u"ini2", true, false},   {u"Oci", true, false},
  };
  for (const auto& c : unknown)
    EXPECT_EQ(IsKnownWordOfAnEnglishSentence(*d, c.Word, c.KanaInEnglishSentence), c.Correctable)
        << ToUtf8(c.Word) << (c.KanaInEnglishSentence ? " in an English sentence" : "");
}

TEST(NextWordCorrection, AWordCommittedAsKanaAmidEnglishProseIsCorrectableHoweverItReads) {
  auto d = NextWordFixture();
  d->SpellChecker = BuiltInWordChecker::SharedHandle();
  const struct {
    const char16_t* Word;
    bool KanaAfterEnglish;
    bool Sentence;
    bool AsciiLine;
    const char16_t* Before;
    bool Correctable;
  } cases[] = {
      // After a small-letter word of an English sentence, also in punctuation.
      {u"abi", true, true, true, u"We keep the ", true},
      {u"neato,", true, true, true, u"That is ", true},
      {u"(aka", true, true, true, u"the on-link ", true},
      {u"tun", true, true, true, u"rely on the legacy ", true},
      {u"abi", true, true, true, u"Some text\nWe keep the ", true},
      // After an article or a preposition the line need not be a sentence yet.
      {u"abi", true, false, true, u"the ", true},
      {u"oci", true, false, true, u"pull an ", true},
      {u"abi", true, false, true, u"kernel ", false},
      // A capitalised word before it: opening the line, or a common word; not a name or capitals.
      {u"abi", true, true, true, u"The ", true},
      {u"aka", true, true, true, u"changing the Sample ", true},
      {u"moshikuha", true, true, true, u"SELECT x FROM ", false},
      {u"settei", true, true, true, u"It runs on GitHub ", false},
      // Japanese in the line, no English before it, a particle before it, or a word before it
      // ending in a mark.
      {u"abi", true, true, false, u"sono the ", false},
      {u"abi", false, true, true, u"We keep the ", false},
      {u"settei", true, true, true, u"the kernel no ", false},
      {u"debi", true, true, true, u"Since it needs root, ", false},
      // The word itself: a particle, a pair of letters, capitals, digits, a long romaji run.
      {u"wo", true, true, true, u"We keep the ", false},
      {u"ha", true, true, true, u"the kernel ", false},
      {u"ab", true, true, true, u"We keep the ", false},
      {u"Abi", true, true, true, u"We keep the ", false},
      {u"abi2", true, true, true, u"We keep the ", false},
      {u"fairumataha", true, true, true, u"the rpm spec ", false},
      {u"kawaranai", true, true, true, u"the rpm spec ", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsWordAmidEnglishProse(*d, c.Word, {c.KanaAfterEnglish, c.Sentence, c.AsciiLine, c.Before}),
              c.Correctable)
        << ToUtf8(c.Before) << "[" << ToUtf8(c.Word) << "]";
}

TEST(NextWordCorrection, AWordSpelledAsRomajiNeverIsIsEnglishUnlessItReadsAsJapanese) {
  auto d = CompositionDetector::FromLists({u"kore", u"sitai"}, {u"use"}, u"Linux");
  d->IsJapaneseWord = [](std::u16string_view s) { return s == u"kore" || s == u"tikara" || s == u"sitai"; };
  const struct {
    const char16_t* Word;
    bool English;
  } cases[] = {
      // "ti", "si", "tu", "zi" and "c" before a vowel, where romaji writes chi, shi, tsu, ji, k or s.
      {u"sanitize", true},   {u"mitigation", true}, {u"website", true}, {u"gaussian", true},
      {u"saturate", true},   {u"zigzag", true},     {u"iface", true},   {u"dedicate", true},
      // Romaji's own spellings, a reading that is a word, a listed word, short or capitalised.
      {u"kochira", false},   {u"matcha", false},    {u"tsukau", false}, {u"shinsetsu", false},
      {u"tikara", false},    {u"sitai", false},     {u"sit", false},    {u"Sanitize", false},
      {u"timebase1", false}, {u"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(d->IsSpelledAsRomajiIsNot(c.Word), c.English) << ToUtf8(c.Word);
  // Amid the English of an ASCII line after any English word, and opening a line, it may be corrected.
  EXPECT_TRUE(IsWordAmidEnglishProse(*d, u"sanitize", {true, false, true, u"Kerberos "}));
  EXPECT_TRUE(IsWordAmidEnglishProse(*d, u"sanitize,", {true, false, true, u"Kerberos "}));
  EXPECT_FALSE(IsWordAmidEnglishProse(*d, u"sanitize", {true, false, false, u"Kerberos "}));
  EXPECT_FALSE(IsWordAmidEnglishProse(*d, u"tikara", {true, false, true, u"Kerberos "}));
  EXPECT_TRUE(IsEnglishWordReadAsKana(*d, u"gaussian", u"がうっしあん"));
  EXPECT_FALSE(IsEnglishWordReadAsKana(*d, u"tikara", u"ちから"));
}

TEST(NextWordCorrection, AnUnreadWordAfterACommonWordOpeningTheLineIsCorrectable) {
  auto d = CompositionDetector::FromLists({u"shita", u"kore", u"ha"}, {u"create", u"command", u"retrieve"}, u"Linux");
  d->IsJapaneseWord = [](std::u16string_view s) { return s == u"shita" || s == u"kore" || s == u"ha"; };
  const struct {
    const char16_t* Word;
    const char16_t* Before;
    bool Correctable;
  } cases[] = {
      // A capitalised or small-letter common word alone opening the line, a word of no Japanese after it.
      {u"qemu", u"Create ", true},
      {u"sanitize", u"Retrieve ", true},
      {u"foo", u"command ", true},
      {u"qemu", u"Some text\nCreate ", true},
      // A Japanese word or a particle after it, or a word in marks or capitals.
      {u"shita", u"Create ", false},
      {u"kore", u"command ", false},
      {u"ha", u"Create ", false},
      {u"heddaga", u"Retrieve ", false},
      {u"qemude", u"Create ", false},
      {u"qemu,", u"Create ", false},
      {u"Qemu", u"Create ", false},
      // Not a common word alone opening the line: a name, an unknown word, two words, a space first.
      {u"qemu", u"Linux ", false},
      {u"qemu", u"Zzqx ", false},
      {u"qemu", u"kore ", false},
      {u"qemu", u"Create big ", false},
      {u"qemu", u" Create ", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsWordAmidEnglishProse(*d, c.Word, {true, false, true, c.Before}), c.Correctable)
        << ToUtf8(c.Before) << "[" << ToUtf8(c.Word) << "]";
}

TEST(NextWordCorrection, AHyphenatedWordOfDictionaryWordsShownAsKanaAfterEnglishIsCorrectable) {
  auto d = NextWordFixture();
  d->SpellChecker = BuiltInWordChecker::SharedHandle();
  const struct {
    const char16_t* Word;
    bool KanaAfterEnglish;
    bool Correctable;
  } cases[] = {
      {u"use-case", true, true},  {u"one-time,", true, true}, {u"(add-on)", true, true},  {u"use-case", false, false},
      {u"no-to", true, false},    {u"so-to", true, false},    {u"ko-hi-", true, false},   {u"use-zzq", true, false},
      {u"usecase", true, false},  {u"-case", true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsHyphenatedWordAfterEnglish(*d, c.Word, c.KanaAfterEnglish), c.Correctable)
        << ToUtf8(c.Word) << (c.KanaAfterEnglish ? " after English" : "");
}

TEST(NextWordCorrection, APrefixedOrListedHyphenatedEnglishWordIsPlainEvidence) {
  auto d = CompositionDetector::FromLists({u"kore", u"wo"}, {u"scan", u"create", u"brief"}, u"");
  d->IsJapaneseWord = [](std::u16string_view s) { return s == u"kore" || s == u"wo"; };
  const struct {
    const char16_t* Particle;
    const char16_t* Word;
    bool Plain;
  } cases[] = {
      {u"to", u"brief", true},    {u"no", u"brief", true},     {u"to", u"Brief", true},    {u"to", u"re-scan", true},
      {u"to", u"re-create", true}, {u"to", u"pop-up", true},   {u"no", u"re-scan", false}, {u"to", u"apt-get", false},
      {u"to", u"re-kore", false}, {u"to", u"zz-scan", false},  {u"to", u"re-scan,", false}, {u"to", u"Re-scan", false},
      {u"to", u"kore", false},    {u"to", u"ko-do", false},    {u"to", u"-scan", false},   {u"to", u"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsPlainEnglishEvidence(*d, c.Particle, c.Word), c.Plain) << ToUtf8(c.Particle) << " " << ToUtf8(c.Word);
}

TEST(NextWordCorrection, AnEnglishWordInClosingMarksOrWithAPossessiveIsEvidenceOnlyAfterProse) {
  auto d = CompositionDetector::FromLists({u"kore", u"sore", u"settei"},
                                          {u"action", u"similarly", u"perform", u"limit", u"quilt", u"meaning", u"default", u"is",
                                           u"it", u"manual", u"will", u"the", u"server", u"uses", u"file", u"this", u"of", u"help"},
                                          u"Linux Debian");
  const struct {
    const char16_t* Before;
    const char16_t* Word;
    bool EnglishBetween;
    bool Evidence;
  } cases[] = {
      // After prose: one capitalised common word opening the line, or a sentence, numbers aside.
      {u"Action ", u"perform:", false, true},
      {u"Default is 0, meaning ", u"limit.", false, true},
      {u"Similarly ", u"quilt's", false, true},
      {u"help\nAction ", u"it's", false, true},
      {u"Action ", u"quilt's,", false, true},
      // A bare word or one in brackets is not this rule's; nor is a Japanese word or a name.
      {u"Action ", u"perform", false, false},
      {u"Action ", u"(perform", false, false},
      {u"Action ", u"kore.", false, false},
      {u"Action ", u"kore's", false, false},
      {u"Action ", u"man'ichi", false, false},
      // After a name, a lone lower-case word or Japanese it may end a Japanese line.
      {u"Linux ", u"manual.", false, false},
      {u"vim ", u"manual.", false, false},
      {u"kore ", u"manual.", false, false},
      {u"これ ", u"manual.", false, false},
      {u"", u"manual.", false, false},
      {u"Action 3 ", u"perform:", false, true},
      {u"3 ", u"perform:", false, false},
      // English words after the particle: only a verb that follows a subject shows English.
      {u"Action ", u"will", true, true},
      {u"Default is 0, meaning ", u"is", true, true},
      {u"Action ", u"perform.", true, false},
      {u"Linux ", u"will", true, false},
      {u"Action ", u"will", false, false},
      // After a sentence, marks aside, a small-letter English word does as well; after one
      // opening word ("Server no IP address wo") it does not.
      {u"It uses \", \" ", u"the", true, true},
      {u"It uses \", \" ", u"The", true, false},
      {u"It uses \", \" ", u"kore", true, false},
      {u"Server ", u"the", true, false},
      {u"Server ", u"will", true, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsEvidenceAfterProse(*d, c.Before, c.Word, c.EnglishBetween), c.Evidence)
        << ToUtf8(c.Before) << "| " << ToUtf8(c.Word) << (c.EnglishBetween ? " (English between)" : "");
}

TEST(NextWordCorrection, ToThenSmallLetterWordsWithAFunctionWordAfterAnOpeningWordIsAnInfinitive) {
  auto d = CompositionDetector::FromLists({u"kore", u"sore", u"settei"},
                                          {u"useful", u"time", u"path", u"server", u"the", u"before", u"with", u"file",
                                           u"is", u"it"},
                                          u"Linux Debian");
  const struct {
    const char16_t* Before;
    const char16_t* Particle;
    const char16_t* Between;
    const char16_t* Word;
    bool Evidence;
  } cases[] = {
      // One capitalised common word, "to", a small-letter word, then a function word, as the
      // word itself or among the words between.
      {u"Useful ", u"to", u"ensure ", u"the", true},
      {u"Time ", u"to", u"pause before ", u"accepting", true},
      {u"Path ", u"to", u"copy ", u"with", true},
      {u"help\nTime ", u"to", u"wait ", u"the", true},
      {u"Useful ", u"to", u"ensure ", u"the.", true},
      // The function word must follow a verb, not stand first after the particle.
      {u"Time ", u"to", u"before ", u"accepting", false},
      {u"Time ", u"to", u"", u"the", false},
      // A name or acronym after the particle may be a second term ("Server to IP address wo").
      {u"Server ", u"to", u"IP ", u"the", false},
      {u"Server ", u"to", u"copy IP ", u"the", false},
      {u"Server ", u"to", u"せってい ", u"the", false},
      // "no" before words is a Japanese line's as often ("Server no config file").
      {u"Server ", u"no", u"config ", u"the", false},
      // No function word: nouns after a term go on in Japanese too ("Path to config file wo").
      {u"Path ", u"to", u"config ", u"file", false},
      {u"Path ", u"to", u"config ", u"kore", false},
      // A name or Japanese before the particle joins two terms.
      {u"Linux ", u"to", u"copy ", u"the", false},
      {u"kore ", u"to", u"copy ", u"the", false},
      {u"これ ", u"to", u"copy ", u"the", false},
      {u"", u"to", u"copy ", u"the", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsEvidenceAfterProse(*d, c.Before, c.Word, true, c.Particle, c.Between), c.Evidence)
        << ToUtf8(c.Before) << "| " << ToUtf8(c.Particle) << " " << ToUtf8(c.Between) << ToUtf8(c.Word);
}

TEST(NextWordCorrection, ToAfterAnOpeningWordWithOnlyEnglishAfterItIsEnglishAtTheLinesEnd) {
  auto d = CompositionDetector::FromLists({u"kore", u"sore", u"settei"},
                                          {u"path", u"file", u"open", u"config", u"server", u"address", u"binary"},
                                          u"Linux Debian");
  const struct {
    const char16_t* Text;
    const char16_t* Last;
    bool English;
    std::optional<size_t> At;
  } cases[] = {
      // Names and words as typed after と, the last a small-letter English word, also before a
      // closing mark; the judge's spaced rendering and the session's glued one alike.
      {u"Path と OCI config ", u"file", true, 5},
      {u"Path とOCI config ", u"file", true, 5},
      {u"File と ", u"open:", true, 5},
      {u"kore\nPath と OCI ", u"binary.", true, 10},
      // The last word a name, Japanese, kana after と, or a word not committed as English.
      {u"Path と ", u"OCI", true, std::nullopt},
      {u"Path と OCI ", u"settei", false, std::nullopt},
      {u"Server と IP address を ", u"config", true, std::nullopt},
      {u"Path と OCI ", u"xq", true, std::nullopt},
      // A name, a lower-case word or Japanese opening the line, or more words before と.
      {u"Linux と Debian ", u"file", true, std::nullopt},
      {u"kore と OCI ", u"file", true, std::nullopt},
      {u"これ と OCI ", u"file", true, std::nullopt},
      {u"The path と OCI ", u"file", true, std::nullopt},
      {u"Path to OCI ", u"file", true, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ToOfAnEnglishLineAtItsEnd(*d, c.Text, c.Last, c.English), c.At) << ToUtf8(c.Text) << "| " << ToUtf8(c.Last);
}

TEST(NextWordCorrection, ParticlesOfALineThatTurnedOutEnglishAreEnglishAtTheLinesEnd) {
  auto d = CompositionDetector::FromLists(
      {u"kore", u"sore", u"settei", u"namae", u"kita", u"chigai"},
      {u"connect", u"nothing", u"run", u"use", u"editor", u"reads", u"arguments", u"talks", u"or", u"servers",
       u"command", u"config", u"server", u"address", u"file"},
      u"Linux Windows Tanaka Suzuki vim");
  const struct {
    const char16_t* Text;
    const char16_t* Last;
    bool English;
    std::vector<size_t> At;  // empty: the particles stay
    bool LastAsTyped;
  } cases[] = {
      // A closing full stop, a small-letter English word, or a verb read as romaji after "to".
      {u"Connect と ", u"PORT.", true, {8}, false},
      {u"reads の ", u"arguments.", true, {6}, false},
      {u"talks と SMTP or LMTP ", u"servers", true, {6}, false},
      {u"Nothing と ", u"do", false, {8}, true},
      {u"command と ", u"run", false, {8}, true},
      {u"Editor と ", u"use.", false, {7}, true},
      // The session's glued rendering, and a line after another.
      {u"talks とSMTP or LMTP ", u"servers", true, {6}, false},
      {u"kore\nConnect と ", u"PORT.", true, {13}, false},
      // Japanese anywhere on the line, a name before the particle, no word before it.
      {u"Server と IP address を ", u"settei", false, {}, false},
      {u"Tanaka と Suzuki が ", u"kita", false, {}, false},
      {u"これ と ", u"sore", false, {}, false},
      {u"Linux と Windows の ", u"chigai", false, {}, false},
      {u"file の ", u"namae", false, {}, false},
      {u"vim の ", u"config.", true, {}, false},
      {u"Linux と ", u"Windows.", true, {}, false},
      {u"と ", u"do", false, {}, false},
      // Names joined at the line's end, a verb after "no" or not right after "to".
      {u"Connect と ", u"PORT", true, {}, false},
      {u"Nothing の ", u"do", false, {}, false},
      {u"Nothing と PORT ", u"do", false, {}, false},
      {u"Nothing と ", u"settei", false, {}, false},
  };
  for (const auto& c : cases) {
    const auto found = ParticlesOfAnEnglishLineAtItsEnd(*d, c.Text, c.Last, c.English);
    EXPECT_EQ(found ? found->At : std::vector<size_t>{}, c.At) << ToUtf8(c.Text) << "| " << ToUtf8(c.Last);
    EXPECT_EQ(found && found->LastAsTyped, c.LastAsTyped) << ToUtf8(c.Text) << "| " << ToUtf8(c.Last);
  }
  EXPECT_EQ(WithParticlesAsTyped(u"talks とSMTP or と ", {6, 15}), u"talks to SMTP or to ");
  EXPECT_EQ(WithParticlesAsTyped(u"reads の x", {6}), u"reads no x");
  EXPECT_EQ(WithParticlesAsTyped(u"reads の", {6}), u"reads no ");
}

// Each line as `EnglishLineWithFunctionWordsAsTyped` writes it, the shown line where it
// writes nothing.
struct LineAsShown {
  const char16_t* Typed;
  const char16_t* Shown;
  const char16_t* Want;
};
void ExpectFunctionWordsAsTyped(const CompositionDetector& d, std::initializer_list<LineAsShown> cases) {
  for (const auto& c : cases)
    EXPECT_EQ(EnglishLineWithFunctionWordsAsTyped(d, c.Typed, c.Shown).value_or(c.Shown), c.Want) << ToUtf8(c.Typed);
}

TEST(NextWordCorrection, FunctionWordsShownAsKanaInALineOtherwiseEnglishGoBackToLetters) {
  auto d = CompositionDetector::FromLists(
      {u"kore", u"settei", u"namae", u"bangou"},
      {u"answer", u"question", u"warning", u"server", u"found", u"hostname", u"use", u"more", u"than", u"three",
       u"lines", u"mode", u"run", u"rebase", u"command", u"in", u"width", u"left", u"side", u"meanwhile", u"session",
       u"is", u"opened", u"kernel", u"config", u"file", u"value", u"setting", u"plane", u"render", u"reason"},
      u"Linux Windows vim");
  ExpectFunctionWordsAsTyped(*d, {
      // An English word before the function word, or a mark after it, or the line's start.
      {u"answer to a question", u"answer と あ question", u"answer to a question"},
      {u"Warning: no DNS server found", u"Warning: の DNS server found", u"Warning: no DNS server found"},
      {u"Meanwhile, no SMTP session is opened", u"Meanwhile, の SMTP session is opened",
       u"Meanwhile, no SMTP session is opened"},
      {u"(orthogonal to plane, value)", u"(orthogonal と plane, value)", u"(orthogonal to plane, value)"},
      {u"no more than three lines", u"の もれ than three lines", u"no more than three lines"},
      {u"Setting to a value", u"Setting と あ value", u"Setting to a value"},
      // English words shown as kana after it, and the term after an English "to".
      {u"Hostname to use.", u"Hostname と うせ。", u"Hostname to use."},
      {u"Mode to run rebase command in.", u"Mode と るん ればせ command in.", u"Mode to run rebase command in."},
      {u"Width to padd to left side", u"Width と padd と left side", u"Width to padd to left side"},
      // Japanese elsewhere on the line, a Japanese reading after the particle, names or
      // identifiers around it, and too little English after it keep the kana.
      {u"kernel no config wo settei", u"kernel の config を せってい", u"kernel の config を せってい"},
      {u"UDP to TCP no port bangou", u"UDP と TCP の port ばんごう", u"UDP と TCP の port ばんごう"},
      {u"file no namae", u"file の なまえ", u"file の なまえ"},
      {u"answer to a kore question", u"answer と あ これ question", u"answer と あ これ question"},
      {u"UID to GID", u"UID と GID", u"UID と GID"},
      {u"src to dst", u"src と dst", u"src と dst"},
      {u"Linux to Windows file", u"Linux と Windows file", u"Linux と Windows file"},
      {u"vim no config file", u"vim の config file", u"vim の config file"},
      {u"answer to TLS", u"answer と TLS", u"answer と TLS"},
      {u"answer to a question kore", u"answer と あ question これ", u"answer と あ question これ"},
      {u"answer to use run rebase file", u"answer と うせ るん ればせ file", u"answer と うせ るん ればせ file"},
      // Two terms joined by a particle, and "a" with a comma, an interjection, not the article.
      {u"render no reason", u"render の reason", u"render の reason"},
      {u"a, kernel no config file", u"あ、 kernel の config file", u"あ、 kernel の config file"},
  });
}

TEST(NextWordCorrection, WordsAroundAnEnglishFunctionWordMayBeEnglishByTheirShape) {
  auto d = CompositionDetector::FromLists(
      {u"kore", u"settei"},
      {u"click", u"select", u"range", u"entries", u"how", u"tool", u"run", u"step", u"connect", u"host", u"file",
       u"answer"},
      u"Linux vim");
  d->IsJapaneseWord = [](std::u16string_view s) { return s == u"kore" || s == u"settei"; };
  ExpectFunctionWordsAsTyped(*d, {
      // A key before the verb, a word cut into kana and English letters or one whose reading is
      // no Japanese after "to", and a word in capitals that stands for a value.
      {u"Shift-click to select a range", u"Shift-click と select あ range", u"Shift-click to select a range"},
      {u"how to depurate entries.", u"how と でpurate entries.", u"how to depurate entries."},
      {u"Tool to run zodu step.", u"Tool と るん ぞづ step.", u"Tool to run zodu step."},
      {u"connect to HOST", u"connect と HOST", u"connect to HOST"},
      // A name as the last piece, a Japanese reading after "to", three words after it, an
      // acronym or a capitalised term before it, and Japanese on the line keep the kana.
      {u"Linux-vim to select a range", u"Linux-vim と select あ range", u"Linux-vim と select あ range"},
      {u"Shift-click to kore", u"Shift-click と これ", u"Shift-click と これ"},
      {u"Tool to run kore step.", u"Tool と るん これ step.", u"Tool と るん これ step."},
      {u"answer to run zodu gepu file", u"answer と るん ぞづ げぷ file", u"answer と るん ぞづ げぷ file"},
      {u"connect to TLS", u"connect と TLS", u"connect と TLS"},
      {u"IMAP to HOST", u"IMAP と HOST", u"IMAP と HOST"},
      {u"connect to HOST wo settei", u"connect と HOST を せってい", u"connect と HOST を せってい"},
  });
}

TEST(NextWordCorrection, LoneLettersPairedInAJapaneseLineAreNames) {
  auto d = CompositionDetector::FromLists({u"settei", u"kore"}, {u"conversion", u"file"}, u"");
  const struct {
    const char16_t* Typed;
    const char16_t* Shown;
    const char16_t* Want;
  } cases[] = {
      // Joined to a letter by a particle or a comma, or parallel to one.
      {u"settei ha i to j no aida", u"せってい は い と j の あいだ", u"せってい は i と j の あいだ"},
      {u"u to v hadochiramo seisuu", u"う と v はどちらも せいすう", u"u と v はどちらも せいすう"},
      {u"irono e shuukito f shuuki", u"いろの え しゅうきと f しゅうき", u"いろの e しゅうきと f しゅうき"},
      {u"teisuu x , o wo tsukau", u"ていすう x 、 お を つかう", u"ていすう x 、 o を つかう"},
      {u"a, b no hikaku", u"あ、 b の ひかく", u"a, b の ひかく"},
      {u"kore ha a to e no wa", u"これ は あ と え の わ", u"これ は a と e の わ"},
      {u"(n to m) no seki", u"(ん と m) の せき", u"(n と m) の せき"},
      // A range between two names ends with its particle.
      {u"chouten b kara o made", u"ちょうてん b から お made", u"ちょうてん b から o まで"},
      {u"kikan ~x kara ~y made", u"きかん ~x から ~y made", u"きかん ~x から ~y まで"},
      // A letter with no peer, peers right beside or three words apart, or no other Japanese
      // on the line.
      {u"e, sou desu ka", u"え、 そう です か", u"え、 そう です か"},
      {u"kore ha e desu", u"これ は え です", u"これ は え です"},
      {u"zahyou a b wo kotei", u"ざひょう あ b を こてい", u"ざひょう あ b を こてい"},
      {u"o tanoshimi ni x", u"お たのしみ に x", u"お たのしみ に x"},
      {u"a to b", u"あ と b", u"あ と b"},
      {u"a to b conversion", u"a to b conversion", u"a to b conversion"},
      {u"kore a file b desu", u"これ あ file b です", u"これ あ file b です"},
      // "made" is the particle only where "kara" opened the range.
      {u"settei x made", u"せってい x made", u"せってい x made"},
      {u"x to y made", u"x と y made", u"x と y made"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LineWithLetterNamesAsTyped(*d, c.Typed, c.Shown).value_or(c.Shown), c.Want) << ToUtf8(c.Typed);
}

TEST(NextWordCorrection, ToBetweenTwoNumbersAfterEnglishIsARange) {
  auto d = CompositionDetector::FromLists({u"kore", u"ha", u"vim"}, {u"from", u"emacs", u"values", u"count", u"the"},
                                          u"Python Windows vim");
  const struct {
    const char16_t* Before;
    const char16_t* Particle;
    const char16_t* Next;
    bool Range;
  } cases[] = {
      {u"from 0 ", u"to", u"9", true},          {u"(emacs: 0 ", u"to", u"9)", true},
      {u"Values 1 ", u"to", u"10.", true},      {u"It is the count 1 ", u"to", u"5", true},
      {u"kore\nfrom 0 ", u"to", u"9", true},    {u"from (0 ", u"to", u"9", true},
      // A name's version, Japanese on the line, a line opened by the number, a word after.
      {u"Python 3 ", u"to", u"4", false},       {u"vim 8 ", u"to", u"9", false},
      {u"これ は 1 ", u"to", u"2", false},       {u"1 ", u"to", u"2", false},
      {u"kore ", u"to", u"2", false},           {u"from 0 ", u"to", u"nine", false},
      {u"from 0 ", u"no", u"9", false},         {u"from 0x ", u"to", u"9", false},
      {u"from 0 ", u"to", u"9a", false},        {u"from 0 ", u"to", u"", false},
      // Decimal bounds, also before a comma; a dotted version or a bare point is no bound.
      {u"Range of 4.0 ", u"to", u"32.0,", true}, {u"from 0.5 ", u"to", u"1.5", true},
      {u"from 1 ", u"to", u"2.5.", true},        {u"Python 3.11 ", u"to", u"3.12", false},
      {u"これ は 1.5 ", u"to", u"2.5", false},    {u"from 1.2.3 ", u"to", u"1.2.4", false},
      {u"from 1. ", u"to", u"2", false},         {u"from .5 ", u"to", u"2", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsToBetweenNumbersInEnglish(*d, c.Particle, c.Before, c.Next), c.Range)
        << ToUtf8(c.Before) << "| " << ToUtf8(c.Particle) << " " << ToUtf8(c.Next);
}

TEST(NextWordCorrection, AParticleEndingALineAfterEnglishProseIsEnglish) {
  auto d = CompositionDetector::FromLists({u"kore", u"watashi"}, {u"command", u"default", u"is", u"the", u"key"},
                                          u"Linux");
  const struct {
    const char16_t* Before;
    const char16_t* Word;
    bool English;
  } cases[] = {
      {u"Command ", u"no", true},     {u"Command ", u"to", true},     {u"The default is ", u"no", true},
      {u"Linux ", u"no", false},      {u"kore ", u"to", false},       {u"これ ", u"no", false},
      {u"", u"no", false},            {u"Command ", u"ga", false},    {u"Command ", u"no.", false},
      {u"command ", u"no", false},    {u"Key ", u"to:", true},       {u"Linux ", u"to:", false},
      {u"Command ", u"(no", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsParticleEndingAnEnglishLine(*d, c.Word, c.Before), c.English) << ToUtf8(c.Before) << "| " << ToUtf8(c.Word);
}

TEST(NextWordCorrection, AParticleCommittedAsKanaAfterEnglishStaysOpenAcrossAName) {
  const struct {
    const char16_t* Particle;
    bool ParticleEnglish;
    bool ParticleAfterEnglish;
    const char16_t* Word;
    bool English;
    bool Open;
  } cases[] = {
      {u"no", false, true, u"PID", true, true},      {u"to", false, true, u"Windows", true, true},
      {u"no", true, true, u"PID", true, false},      {u"no", false, false, u"PID", true, false},
      {u"ga", false, true, u"PID", true, false},     {u"no", false, true, u"pid", true, false},
      {u"no", false, true, u"PID", false, false},    {u"no", false, true, u"P", true, false},
      {u"no", false, true, u"PID-1", true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParticleOpenAcrossName(c.Particle, c.ParticleEnglish, c.ParticleAfterEnglish, c.Word, c.English), c.Open)
        << ToUtf8(c.Particle) << " " << ToUtf8(c.Word);
}

}  // namespace
}  // namespace vastrel
