#include "core/composition/CompositionText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "core/composition/RomajiTypoCorrector.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

std::unique_ptr<CompositionDetector> MakeDetector() {
  return CompositionDetector::FromLists(
      {u"kana", u"watashi", u"desu", u"nihongo", u"kore", u"sushi", u"taberu", u"arigatou"},
      {u"hello", u"world", u"push", u"file", u"ball", u"show", u"know", u"email", u"code", u"review", u"test", u"clean", u"motel"},
      u"iPhone GitHub Tokyo Kyoto");
}

// Units as "kana/raw" joined by spaces, then "|" and the pending letters.
std::string Describe(const CompositionText& t) {
  std::u16string out;
  for (const auto& u : t.Units()) {
    if (!out.empty()) out += u' ';
    out += u.Kana + u"/" + u.Raw;
  }
  out += u"|";
  out += t.Pending();
  return ToUtf8(out);
}

class CompositionTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    detector = MakeDetector();
    text = std::make_unique<CompositionText>(*detector);
  }
  void Type(std::u16string_view s) {
    for (char16_t c : s) text->Append(c);
  }
  std::unique_ptr<CompositionDetector> detector;
  std::unique_ptr<CompositionText> text;
};

struct TypingCase {
  const char16_t* typed;
  const char* units;
};

TEST_F(CompositionTextTest, TypingGivesTheseUnits) {
  const TypingCase cases[] = {
      {u"ka", "か/ka|"},
      {u"kan", "か/ka|n"},
      {u"kan,", "か/ka ん/n 、/,|"},
      {u"k,", "k/k 、/,|"},
      // the period after a plain vowel stays Japanese
      {u"e.g", "え/e 。/.|g"},
      // an acronym keeps its period, a lone consonant its hyphen
      {u"JS.x", "J/J S/S ./.|x"},
      {u"x-r", "x/x -/-|r"},
      // digits keep the hyphen between them; after kana or before letters it is the long mark
      {u"090-1234-5678de", "0/0 9/9 0/0 -/- 1/1 2/2 3/3 4/4 -/- 5/5 6/6 7/7 8/8 で/de|"},
      {u"a-1", "あ/a ー/- 1/1|"},
      {u"1-a", "1/1 ー/- あ/a|"},
      // after a dotted number, or one letter after it, the hyphen and the letter go on the version
      {u"3.0a-1", "3/3 ./. 0/0 a/a -/- 1/1|"},
      {u"1.5-r", "1/1 ./. 5/5 -/-|r"},
      {u"0a-1", "0/0 あ/a ー/- 1/1|"},
      {u"3.0ka-1", "3/3 ./. 0/0 か/ka ー/- 1/1|"},
      // so does an English word that does not read as romaji, or a proper noun
      {u"world.x", "を/wo r/r l/l d/d ./.|x"},
      {u"tokyo.x", "と/to きょ/kyo ./.|x"},
      {u"///", "…////|"},
      {u"a:///", "あ/a :/: /// /// ///|"},
      {u"1,a", "1/1 、/, あ/a|"},
      {u"1,2", "1/1 ,/, 2/2|"},
      {u"1.5", "1/1 ./. 5/5|"},
      {u"a...", "あ/a ./. ./. ./.|"},
      {u"a,,,", "あ/a ./, ./, ./,|"},
      {u"z.", "…/z.|"},
      {u"naz.", "な/na …/z.|"},
      // after an unread consonant or closing a capitalised word, "z." is a letter and a period
      {u"xz.", "x/x z/z 。/.|"},
      {u"Kaz.", "か/Ka z/z 。/.|"},
      {u"z/", "・/z/|"},
      {u"Z[", "『/Z[|"},
      {u"PCde", "P/P C/C で/de|"},
      {u"[a]", "「/[ あ/a 」/]|"},
      {u"a~!", "あ/a ～/~ ！/!|"},
      // measurement units after a number stay letters
      {u"5kga", "5/5 k/k g/g あ/a|"},
      {u"5cc", "5/5 c/c c/c|"},
      {u"5mina", "5/5 み/mi な/na|"},
      {u"5mmol,", "5/5 m/m m/m o/o l/l 、/,|"},
  };
  for (const auto& c : cases) {
    text->Clear();
    Type(c.typed);
    EXPECT_EQ(Describe(*text), c.units) << ToUtf8(c.typed);
    EXPECT_EQ(text->Raw(), c.typed);
  }
}

// A spell checker that knows a fixed set of words, as the host's would.
struct FixedWordChecker final : IWordChecker {
  std::vector<std::u16string> words;
  bool IsAvailable() const override { return true; }
  bool IsWord(std::u16string_view lower) const override {
    return std::find(words.begin(), words.end(), lower) != words.end();
  }
};

// The segments kept for a text are asked again for by every view of a key: asked again with
// nothing changed they are the same ones (not worked out again, also with a preceding word),
// and every setting that changes the split, changed on a text already segmented, gives what a
// text set up with it from the start gives.
TEST_F(CompositionTextTest, KeptSegmentsFollowEverySettingOfTheSplit) {
  using Change = void (*)(CompositionText&);
  const std::pair<const char*, Change> changes[] = {
      {"preceding English", [](CompositionText& t) { t.PrecedingEnglish = true; }},
      {"following English", [](CompositionText& t) { t.FollowingEnglish = false; }},
      {"English sentence", [](CompositionText& t) { t.PrecedingEnglishSentence = true; }},
      {"preceding word", [](CompositionText& t) { t.PrecedingWord = u"please"; }},
      {"other preceding word", [](CompositionText& t) { t.PrecedingWord = u"the"; }},
      {"no preceding word", [](CompositionText& t) { t.PrecedingWord.reset(); }},
      {"English name", [](CompositionText& t) { t.PrecedingEnglishName = true; }},
      {"level", [](CompositionText& t) { t.Level = [] { return DetectionLevel::Manual; }; }},
      {"memory", [](CompositionText& t) { t.MemoryVersion = [] { return int64_t{7}; }; }},
      {"technical tokens", [](CompositionText& t) { t.SetTechnicalTokens(true); }},
  };
  for (const auto& [name, change] : changes) {
    for (const bool final : {false, true}) {
      SCOPED_TRACE(std::string(name) + (final ? ", final" : ""));
      CompositionText changed(*detector), fresh(*detector);
      for (CompositionText* t : {&changed, &fresh}) {
        t->PrecedingEnglish = false;
        t->PrecedingWord = u"the";
        for (char16_t c : std::u16string_view(u"reviewkorepush")) t->Append(c);
      }
      const auto* kept = changed.Segments(final).data();
      EXPECT_EQ(changed.Segments(final).data(), kept) << "worked out again with nothing changed";
      change(changed);
      change(fresh);
      EXPECT_EQ(changed.Segments(final), fresh.Segments(final));
      EXPECT_EQ(changed.Segments(!final), fresh.Segments(!final));
    }
  }
}

TEST(CompositionTextConsonantBeforeY, StaysWithTheEnglishWordOnlyWhenTheWordDoesNotReadAsRomaji) {
  // The spell checker knows "sank" and "dock"; only "dock" cannot be read as romaji, so only its
  // k stays a letter before "yo", while さん's k starts きゅ.
  auto detector = CompositionDetector::FromLists({u"kyuu"}, {}, u"");
  auto checker = std::make_shared<FixedWordChecker>();
  checker->words = {u"sank", u"dock"};
  detector->SpellChecker = checker;
  const TypingCase cases[] = {
      {u"sankyuu", "さ/sa ん/n きゅ/kyu う/u|"},
      {u"dockyori", "ど/do c/c k/k よ/yo り/ri|"},
  };
  for (const auto& c : cases) {
    CompositionText text(*detector);
    for (char16_t ch : std::u16string_view(c.typed)) text.Append(ch);
    EXPECT_EQ(Describe(text), c.units) << ToUtf8(c.typed);
  }
}

TEST_F(CompositionTextTest, DoubledMWaitsForMmol) {
  Type(u"5mm");
  EXPECT_NE(text->Pending(), u"");  // still undecided
  Type(u"ol");
  text->Normalize(true);
  EXPECT_EQ(Describe(*text), "5/5 m/m m/m o/o l/l|");
}

TEST_F(CompositionTextTest, PendingNOnlyBecomesNWhenFinal) {
  Type(u"n");
  EXPECT_EQ(Describe(*text), "|n");
  EXPECT_EQ(text->AllKana(true), u"ん");
  Type(u".");
  EXPECT_EQ(Describe(*text), "ん/n 。/.|");
}

TEST_F(CompositionTextTest, SlashAsMiddleDotOnlyAfterKana) {
  text->SlashAsMiddleDot = [] { return true; };
  Type(u"ka/");
  EXPECT_EQ(Describe(*text), "か/ka ・//|");
  text->Clear();
  Type(u"/");
  EXPECT_EQ(Describe(*text), "///|");
}

TEST_F(CompositionTextTest, PunctuationStyleChoosesCommaAndPeriod) {
  text->Punctuation = PunctuationStyle::FullWidthCommaPeriod;
  Type(u"a,i.");
  EXPECT_EQ(text->AllKana(true), u"あ，い．");
  text->Clear();
  text->Punctuation = PunctuationStyle::ToutenFullWidthPeriod;
  Type(u"a,i.");
  EXPECT_EQ(text->AllKana(true), u"あ、い．");
}

TEST_F(CompositionTextTest, BackspaceRemovesKanaInJapaneseAndLetterInAlphanumeric) {
  Type(u"kaka");
  text->Mode = DisplayMode::Hiragana;
  text->RemoveLast();
  EXPECT_EQ(Describe(*text), "か/ka|");
  text->Clear();
  Type(u"kaka");
  text->Mode = DisplayMode::HalfWidthAlphanumeric;
  text->RemoveLast();
  EXPECT_EQ(text->Raw(), u"kak");
  EXPECT_EQ(text->Pending(), u"k");
  text->RemoveLast();
  text->RemoveLast();
  text->RemoveLast();
  EXPECT_TRUE(text->IsEmpty());
  EXPECT_EQ(text->Mode, DisplayMode::Auto);  // an emptied text returns to automatic display
  // in automatic display an English word loses one letter at a time
  Type(u"watashihahello");
  text->RemoveLast();
  EXPECT_EQ(text->Raw(), u"watashihahell");
}

TEST_F(CompositionTextTest, BackspaceInsideAUrlRetypesTheRest) {
  Type(u"https://example.com/a");
  text->RemoveLast();
  EXPECT_EQ(text->Raw(), u"https://example.com/");
  text->RemoveLast();
  EXPECT_EQ(text->Raw(), u"https://example.com");
}

TEST_F(CompositionTextTest, VoicedMarkCombinesWithThePreviousKana) {
  text->KanaInput = true;
  text->AppendKana(u't', u'か');
  text->AppendKana(u'@', u'゛');
  EXPECT_EQ(Describe(*text), "が/t@|");
  text->AppendKana(u'3', u'あ');
  text->AppendKana(u'@', u'゛');
  EXPECT_EQ(Describe(*text), "が/t@ あ/3 ゛/@|");
  text->AppendKana(u'<', u'、');
  EXPECT_EQ(text->Units().back().Kana, u"、");
}

TEST_F(CompositionTextTest, TechnicalTokensSwitchRecomputesTheSegments) {
  // A file name stays literal in every client; a flag only with the full scan.
  Type(u"readme.mdwoyomu");
  EXPECT_EQ(text->Display(true), u"readme.mdをよむ");
  text->Clear();
  Type(u"kore --forcede");
  EXPECT_EQ(text->Display(true), u"これ --forcede");
  text->SetTechnicalTokens(true);
  EXPECT_TRUE(text->TechnicalTokens());
  EXPECT_EQ(text->Display(true), u"これ --forceで");
  ASSERT_EQ(text->ProtectedSpans().size(), 1u);
  EXPECT_EQ(text->ProtectedSpans()[0].Kind, ProtectedKind::Technical);
  text->SetTechnicalTokens(false);
  EXPECT_EQ(text->Display(true), u"これ --forcede");
}

// ---- display ---------------------------------------------------------------------------

struct DisplayCase {
  DisplayMode mode;
  LetterCase letterCase;
  const char16_t* shown;
};

TEST_F(CompositionTextTest, DisplayInEveryMode) {
  const DisplayCase cases[] = {
      {DisplayMode::Auto, LetterCase::AsTyped, u"かな"},
      {DisplayMode::Hiragana, LetterCase::AsTyped, u"かな"},
      {DisplayMode::Katakana, LetterCase::AsTyped, u"カナ"},
      {DisplayMode::FullWidthAlphanumeric, LetterCase::AsTyped, u"ｋａｎａ"},
      {DisplayMode::FullWidthAlphanumeric, LetterCase::Upper, u"ＫＡＮＡ"},
      {DisplayMode::HalfWidthAlphanumeric, LetterCase::AsTyped, u"kana"},
      {DisplayMode::HalfWidthAlphanumeric, LetterCase::Capitalized, u"Kana"},
      {DisplayMode::HalfWidthKatakana, LetterCase::AsTyped, u"ｶﾅ"},
  };
  Type(u"kana");
  for (const auto& c : cases) {
    text->Mode = c.mode;
    text->Case = c.letterCase;
    EXPECT_EQ(text->Display(true), c.shown) << static_cast<int>(c.mode);
  }
}

TEST_F(CompositionTextTest, DisplayOfAnUnfinishedSyllable) {
  Type(u"kanak");
  text->Mode = DisplayMode::Hiragana;
  EXPECT_EQ(text->Display(false), u"かなk");
  text->Mode = DisplayMode::Katakana;
  EXPECT_EQ(text->Display(false), u"カナk");
  text->Mode = DisplayMode::HalfWidthAlphanumeric;
  EXPECT_EQ(text->Display(false), u"kanak");
}

TEST_F(CompositionTextTest, AutoDisplayShowsNumbersAndUrlsAsTyped) {
  Type(u"12:30");
  EXPECT_TRUE(text->IsNumeric());
  EXPECT_EQ(text->Display(false), u"12:30");
  text->Clear();
  Type(u"https://example.com/a-b");
  EXPECT_TRUE(text->IsProtectedRaw());
  EXPECT_EQ(text->Display(true), u"https://example.com/a-b");
  EXPECT_TRUE(text->IsAlphanumeric());
}

TEST_F(CompositionTextTest, SegmentsCoverRawInOrder) {
  for (std::u16string typed : {u"hellowatashi", u"korehafile", u"iPhonedesu", u"kore, hello."}) {
    text->Clear();
    Type(typed);
    for (bool final : {false, true}) {
      std::u16string joined;
      for (const auto& s : text->Segments(final)) joined += s.Raw;
      EXPECT_EQ(joined, typed);
    }
  }
}

TEST_F(CompositionTextTest, MixedTextShowsEnglishAsTypedAndJapaneseAsKana) {
  Type(u"watashihahello");
  auto shown = text->Display(true);
  EXPECT_TRUE(shown.starts_with(u"わたしは")) << ToUtf8(shown);
  EXPECT_TRUE(shown.ends_with(u"hello")) << ToUtf8(shown);
}

TEST_F(CompositionTextTest, FinalPendingNConvertsWithTheKana) {
  Type(u"kanan");
  std::u16string seen;
  auto shown = text->Display(true, [&](std::u16string_view kana) {
    seen = kana;
    return u"[" + std::u16string(kana) + u"]";
  });
  EXPECT_EQ(seen, u"かなん");
  EXPECT_EQ(shown, u"[かなん]");
}

TEST_F(CompositionTextTest, LiveConversionConvertsOnlyTheJapaneseSegments) {
  Type(u"watashihahellodesu");
  auto shown = text->Display(true, [](std::u16string_view kana) { return u"[" + std::u16string(kana) + u"]"; });
  EXPECT_EQ(shown, u"[わたしは]hello[です]");
  // an English segment still has the kana reading of its letters
  ASSERT_EQ(text->Segments(true).size(), 3u);
  EXPECT_EQ(text->KanaForSegment(1).value_or(u"?"), u"へっぉ");
  EXPECT_EQ(text->KanaForSegment(2).value_or(u"?"), u"です");
}

TEST_F(CompositionTextTest, AlphanumericFollowsTheModeOutsideAuto) {
  Type(u"kore");
  EXPECT_FALSE(text->IsAlphanumeric());
  for (auto mode : {DisplayMode::FullWidthAlphanumeric, DisplayMode::HalfWidthAlphanumeric}) {
    text->Mode = mode;
    EXPECT_TRUE(text->IsAlphanumeric());
  }
  for (auto mode : {DisplayMode::Hiragana, DisplayMode::Katakana, DisplayMode::HalfWidthKatakana}) {
    text->Mode = mode;
    EXPECT_FALSE(text->IsAlphanumeric());
  }
}

TEST_F(CompositionTextTest, SegmentCacheFollowsTheMemoryVersion) {
  int64_t version = 1;
  int calls = 0;
  detector->Memory = [&](std::u16string_view) -> std::optional<bool> {
    ++calls;
    return std::nullopt;
  };
  text->MemoryVersion = [&] { return version; };
  Type(u"sushi");
  text->Segments(false);
  int afterFirst = calls;
  text->Segments(false);
  EXPECT_EQ(calls, afterFirst);  // cached
  ++version;
  text->Segments(false);
  EXPECT_GT(calls, afterFirst);  // recomputed
}

TEST_F(CompositionTextTest, KanaForSegmentAndConversionSegments) {
  Type(u"watashik");
  auto conv = text->ConversionSegments();
  ASSERT_FALSE(conv.empty());
  EXPECT_FALSE(conv.back().IsEnglish);
  EXPECT_EQ(text->KanaForSegment(static_cast<int>(conv.size()) - 1).value_or(u"?").substr(0, 3), u"わたし");
  EXPECT_FALSE(text->KanaForSegment(99).has_value());
  EXPECT_FALSE(text->KanaForSegment(-1).has_value());
}

TEST_F(CompositionTextTest, RawForReadingRefusesAStretchThatCutsAUnit) {
  Type(u"watashi");
  auto segments = text->Segments(true);
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(text->RawForReading(0, 1, 2).value_or(u"?"), u"tashi");
  EXPECT_FALSE(text->RawForReading(0, 0, 0).has_value());
  EXPECT_FALSE(text->RawForReading(5, 0, 1).has_value());
}

TEST_F(CompositionTextTest, SuggestionOnlyUnderManualDetection) {
  Type(u"watashihahello");
  EXPECT_FALSE(text->Suggestion().has_value());  // automatic detection shows it already
  text->LevelOverride = DetectionLevel::Manual;
  EXPECT_EQ(text->Suggestion().value_or(u"(none)"), u"hello");
  text->Clear();
  text->LevelOverride = DetectionLevel::Manual;
  Type(u"watashi");
  EXPECT_FALSE(text->Suggestion().has_value());  // nothing English to suggest
}

struct RenderCase {
  const char16_t* typed;
  const char16_t* shown;  // final display in automatic mode
};

TEST_F(CompositionTextTest, AutoDisplayOfMixedTyping) {
  const RenderCase cases[] = {
      {u"watashihahellodesu", u"わたしはhelloです"},
      {u"iPhonede", u"iPhoneで"},
      // the doubled n of an English word ending in n goes back to the vowel after it
      {u"cleanna", u"cleanな"},
      // a straight quote or bracket beside English stays half-width, with its closer
      {u"\"hello\"", u"\"hello\""},
      {u"(hello)", u"(hello)"},
      // a quoted word is a literal, whatever its letters read as
      {u"\"kore\"", u"\"kore\""},
      // options, calls, keys and letters with digits are shown as typed; so is the
      // punctuation that ends the word after them, or after a literal
      {u"-v", u"-v"},
      {u"--output=FILE", u"--output=FILE"},
      {u"mount(8).", u"mount(8)."},
      {u"C-x", u"C-x"},
      {u"ext4,", u"ext4,"},
      {u"dai4", u"だい4"},
      {u"index.ts.", u"index.ts."},
      // a dash or operator typed as a word of its own is that character
      {u"-", u"-"},
      {u"+", u"+"},
      // a finished word whose reading stops at a consonant no vowel can follow is no romaji
      {u"seek", u"seek"},
      {u"shadow", u"shadow"},
      // a slash command followed by romaji is not a path; an unknown word after "/" is
      {u"/reviewshite", u"/reviewして"},
      {u"/foobar", u"/foobar"},
      // a Latin abbreviation is English; one letter and a dot is still romaji and 。
      {u"e.g.", u"e.g."},
      {u"e.", u"え。"},
  };
  for (const auto& c : cases) {
    text->Clear();
    Type(c.typed);
    EXPECT_EQ(ToUtf8(text->Display(true)), ToUtf8(c.shown)) << ToUtf8(c.typed);
  }
}

TEST(CompositionTextTBeforeS, TsuRejoinsOnlyWhenUFollows) {
  auto detector = CompositionDetector::FromLists({u"shutsuryoku", u"kenshutsu"}, {u"shut", u"chat", u"prompt"}, u"");
  struct Case {
    const char16_t* typed;
    const char* units;
  } cases[] = {
      // after an English word the t stays a letter of its own, so "ts" starts no つ
      {u"chats", "ちゃ/cha t/t|s"},
      {u"prompts", "p/p ろ/ro m/m p/p t/t|s"},
      // with u after it, "tsu" is the syllable
      {u"shutsu", "しゅ/shu つ/tsu|"},
      {u"kenshutsuryoku", "け/ke ん/n しゅ/shu つ/tsu りょ/ryo く/ku|"},
  };
  for (const auto& c : cases) {
    CompositionText text(*detector);
    for (char16_t ch : std::u16string_view(c.typed)) text.Append(ch);
    EXPECT_EQ(Describe(text), c.units) << ToUtf8(c.typed);
  }
}

TEST_F(CompositionTextTest, SlashCommandIsNotAProtectedSpan) {
  Type(u"/reviewshite");
  EXPECT_TRUE(text->ProtectedSpans().empty());
  text->Clear();
  Type(u"/foobar");
  ASSERT_EQ(text->ProtectedSpans().size(), 1u);
  EXPECT_EQ(text->ProtectedSpans()[0].Kind, ProtectedKind::PosixPath);
}

TEST_F(CompositionTextTest, LtuAfterAnEnglishWordEndingInLIsReadByTheCommonJapaneseHook) {
  ASSERT_FALSE(detector->IsCommonJapanese);
  Type(u"moteltu");
  // the l completes "motel" and stays a letter; without the hook it is never re-read
  EXPECT_EQ(Describe(*text), "も/mo て/te l/l つ/tu|");
  detector->IsCommonJapanese = [](std::u16string_view) { return false; };
  text->Clear();
  Type(u"moteltu");
  EXPECT_EQ(Describe(*text), "も/mo て/te l/l つ/tu|");
  detector->IsCommonJapanese = [](std::u16string_view w) { return w == u"moteltu"; };
  text->Clear();
  Type(u"moteltu");
  EXPECT_EQ(Describe(*text), "も/mo て/te っ/ltu|");
  detector->IsCommonJapanese = nullptr;
}

TEST_F(CompositionTextTest, SymbolTable) {
  const std::pair<char16_t, const char16_t*> cases[] = {
      {u'[', u"「"}, {u']', u"」"}, {u'\\', u"￥"}, {u'"', u"”"}, {u'\'', u"’"}, {u',', u"、"},
      {u'.', u"。"}, {u'-', u"ー"}, {u'~', u"～"}, {u'#', u"#"}, {u'(', u"("}, {u')', u")"},
      {u'/', u"/"}, {u':', u":"}, {u';', u";"}, {u'@', u"@"}, {u'|', u"|"}, {u'!', u"！"},
      {u'?', u"？"}, {u'{', u"｛"}, {u'_', u"＿"}, {u'7', u"7"}, {u' ', u" "}, {u'あ', u"あ"},
  };
  for (const auto& [typed, shown] : cases) EXPECT_EQ(text->Symbol(typed), shown) << static_cast<int>(typed);
  text->Punctuation = PunctuationStyle::FullWidthCommaKuten;
  EXPECT_EQ(text->Symbol(u','), u"，");
  EXPECT_EQ(text->Symbol(u'.'), u"。");
  EXPECT_FALSE(CompositionText::ZSymbol(u'a').has_value());
  EXPECT_EQ(CompositionText::ZSymbol(u','), u'\u2025');
  EXPECT_EQ(CompositionText::ZSymbol(u'-'), u'\uFF5E');
  EXPECT_EQ(CompositionText::ZSymbol(u']'), u'\u300F');
}

TEST(CompositionTextCase, ApplyCase) {
  EXPECT_EQ(CompositionText::ApplyCase(u"hELLO", LetterCase::Upper), u"HELLO");
  EXPECT_EQ(CompositionText::ApplyCase(u"hELLO", LetterCase::Capitalized), u"Hello");
  EXPECT_EQ(CompositionText::ApplyCase(u"", LetterCase::Capitalized), u"");
  EXPECT_EQ(CompositionText::ApplyCase(u"hELLO", LetterCase::AsTyped), u"hELLO");
}

// ---- typo fixing, laughter, misspellings, flips ---------------------------------------------

class CompositionTextEditTest : public CompositionTextTest {
 protected:
  void SetUp() override {
    CompositionTextTest::SetUp();
    corrector = std::make_unique<RomajiTypoCorrector>(detector->SharedRomaji(),
                                                      u"ありがとう\nすみません\nわたし\nごはん\nねこ\n");
    text->TypoCorrector = corrector.get();
  }
  std::unique_ptr<RomajiTypoCorrector> corrector;
};

TEST_F(CompositionTextEditTest, TypoIsFixedBeforeASymbol) {
  Type(u"watshi.");
  EXPECT_EQ(text->Raw(), u"watashi.");
  EXPECT_EQ(text->AllKana(true), u"わたし。");
}

// "_" and "@" join the letters before them into a name or an address, which is no romaji:
// the letters are kept as typed, not repaired as if the word had ended there.
TEST_F(CompositionTextEditTest, NoTypoFixBeforeANameJoiner) {
  for (const char16_t* typed : {u"watshi_dir", u"watshi@example.org", u"watshi_"}) {
    text->Clear();
    Type(typed);
    EXPECT_EQ(text->Raw(), typed) << ToUtf8(typed);
  }
}

// A member arrow makes the letters before it a name: the repair that "-" or ">" would start
// waits, so "watshi->next" keeps its object; a "-" read as a long vowel is repaired at the
// next sign as before.
TEST_F(CompositionTextEditTest, NoTypoFixBeforeAMemberArrow) {
  const struct {
    const char16_t* Typed;
    const char16_t* Raw;
  } cases[] = {
      {u"watshi->next", u"watshi->next"},
      {u"watshi->", u"watshi->"},
      {u"watshi-", u"watshi-"},
      {u"watshi-.", u"watashi-."},
      {u"watshi.", u"watashi."},
  };
  for (const auto& c : cases) {
    text->Clear();
    Type(c.Typed);
    EXPECT_EQ(text->Raw(), c.Raw) << ToUtf8(c.Typed);
  }
}

TEST_F(CompositionTextEditTest, NoTypoFixInAWordOfAnEnglishSentence) {
  text->PrecedingEnglish = true;
  text->PrecedingEnglishSentence = true;
  Type(u"watshi.");
  EXPECT_EQ(text->Raw(), u"watshi.");
  // After English that is no sentence the repair stays.
  text->Clear();
  text->PrecedingEnglishSentence = false;
  Type(u"watshi.");
  EXPECT_EQ(text->Raw(), u"watashi.");
}

TEST_F(CompositionTextEditTest, TypoFixingCanBeSwitchedOff) {
  text->CorrectTypos = [] { return false; };
  Type(u"watshi");
  EXPECT_FALSE(text->FixTypos());
  EXPECT_EQ(text->Raw(), u"watshi");
}

TEST_F(CompositionTextEditTest, NoTypoFixInsideEnglishOrAfterANumber) {
  Type(u"review.");
  EXPECT_EQ(text->Raw(), u"review.");
  text->Clear();
  Type(u"5kgsu.");
  EXPECT_EQ(text->Raw(), u"5kgsu.");
}

TEST_F(CompositionTextEditTest, NoTypoFixInsideAFlippedWord) {
  Type(u"watshi");
  ASSERT_TRUE(text->FlipLastWord());
  Type(u".");
  EXPECT_EQ(text->Raw(), u"watshi.");
  ASSERT_EQ(text->FlippedWords().size(), 1u);
}

TEST_F(CompositionTextEditTest, LaughterStaysLetters) {
  struct Case {
    const char16_t* typed;
    const char* units;
  };
  const Case cases[] = {
      {u"kawww", "か/ka w/w w/w w/w|"},
      {u"kaw", "か/ka w/w|"},
      {u"w", "|w"},           // a single w at the start is left to the romaji reading
      {u"show", "しょ/sho|w"},  // an English word ending in w is not touched
  };
  for (const auto& c : cases) {
    text->Clear();
    Type(c.typed);
    text->FixTypos();
    EXPECT_EQ(Describe(*text), c.units) << ToUtf8(c.typed);
    EXPECT_EQ(text->Raw(), c.typed);
  }
}

TEST_F(CompositionTextEditTest, FlipTwiceRestoresTheSegmentation) {
  Type(u"kore");
  const auto before = text->Segments(true);
  ASSERT_TRUE(text->FlipLastWord());
  const auto flipped = text->Segments(true);
  EXPECT_NE(flipped, before);
  ASSERT_EQ(text->FlippedWords().size(), 1u);
  EXPECT_EQ(text->FlippedWords()[0].first, u"kore");
  EXPECT_TRUE(text->HasFlips());
  EXPECT_FALSE(text->FlipReverted());
  ASSERT_TRUE(text->FlipLastWord());
  EXPECT_EQ(text->Segments(true), before);
  EXPECT_TRUE(text->FlipReverted());
}

TEST_F(CompositionTextEditTest, FlippingAnEnglishWordShowsItsKana) {
  Type(u"watashihahello");
  ASSERT_EQ(text->Display(true), u"わたしはhello");
  ASSERT_TRUE(text->FlipLastWord());
  EXPECT_EQ(text->Display(true), u"わたしはへっぉ");
  ASSERT_EQ(text->FlippedWords().size(), 1u);
  EXPECT_EQ(text->FlippedWords()[0], (std::pair<std::u16string, bool>{u"hello", false}));
}

TEST_F(CompositionTextEditTest, FlipStaysLiveWhileTypingAndDiesWhenDeletedInto) {
  Type(u"kore");
  ASSERT_TRUE(text->FlipLastWord());
  const bool english = text->FlippedWords()[0].second;
  Type(u"desu");
  ASSERT_EQ(text->FlippedWords().size(), 1u);
  auto segments = text->Segments(true);
  ASSERT_FALSE(segments.empty());
  EXPECT_EQ(segments[0].Raw, u"kore");
  EXPECT_EQ(segments[0].IsEnglish, english);
  for (int k = 0; k < 4; ++k) text->RemoveLast();  // "desu" and then into "kore"
  while (text->Raw().size() > 3) text->RemoveLast();
  EXPECT_TRUE(text->FlippedWords().empty());
}

TEST_F(CompositionTextEditTest, FlipInAnAlphanumericModeTogglesTheMode) {
  Type(u"kore");
  text->Mode = DisplayMode::Katakana;
  text->Case = LetterCase::Upper;
  ASSERT_TRUE(text->FlipLastWord());
  EXPECT_EQ(text->Mode, DisplayMode::HalfWidthAlphanumeric);
  EXPECT_EQ(text->Case, LetterCase::AsTyped);
  ASSERT_TRUE(text->FlipLastWord());
  EXPECT_EQ(text->Mode, DisplayMode::Hiragana);
  text->Clear();
  EXPECT_FALSE(text->FlipLastWord());
}

TEST_F(CompositionTextEditTest, MisspellingOnUnitBoundariesIsFoundAndReplaced) {
  MisspellingDictionary dictionary;
  dictionary.Add(u"コンピューター", u"コンピュータ");
  dictionary.Add(u"ベット", u"ベッド");
  Type(u"betto");
  auto found = text->FindMisspelling(dictionary);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->StartUnit, 0);
  EXPECT_EQ(found->EndUnit, static_cast<int>(text->Units().size()));
  text->ReplaceReading(found->StartUnit, found->EndUnit, found->Found.Right);
  EXPECT_EQ(text->AllKana(true), u"べっど");
  text->Mode = DisplayMode::Hiragana;
  EXPECT_FALSE(text->FindMisspelling(dictionary).has_value());  // only in automatic display
}

TEST_F(CompositionTextEditTest, ReplaceReadingBeyondTheUnitsEmptiesThePending) {
  Type(u"nekok");
  ASSERT_EQ(text->Pending(), u"k");
  text->ReplaceReading(0, 99, u"ネコ");
  EXPECT_EQ(Describe(*text), "ね/ね こ/こ|");
}

// ---- widths -------------------------------------------------------------------------------

TEST(CompositionTextWidths, Conversions) {
  EXPECT_EQ(CompositionText::ToKatakana(u"ぁゖゝゞー"), u"ァヶゝゞー");
  EXPECT_EQ(CompositionText::ToHalfWidthKatakana(u"ガ"), u"ｶ\uFF9E");
  EXPECT_EQ(CompositionText::ToHalfWidthKatakana(u"\u30F4"), u"ｳ\uFF9E");
  EXPECT_EQ(CompositionText::ToHalfWidthKatakana(u"パ。ヵ"), u"ﾊ\uFF9F｡ｶ");
  EXPECT_EQ(CompositionText::ToHalfWidthKatakana(u"ひら"), u"ひら");
  EXPECT_EQ(CompositionText::ToFullWidth(u"a 1!"), u"ａ\u3000１！");
  EXPECT_EQ(CompositionText::SymbolsToHalfWidth(u"ＡＢ１２！（）’”￥、。「」\u3000"), u"ＡＢ１２!()'\"¥、。「」\u3000");
}

// ---- never failing on odd input ---------------------------------------------------------------

class CompositionTextProperty : public ::testing::TestWithParam<uint32_t> {};

TEST_P(CompositionTextProperty, RawIsAlwaysWhatWasTyped) {
  auto detector = MakeDetector();
  CompositionText text(*detector);
  std::mt19937 random(GetParam());
  const std::u16string letters = u"aiueoknstmhyrwgzdbpjfcvlxqAKNSTW";
  const std::u16string symbols = u"0123456789.,-/:;@#()[]{}\"'`~!?_\\ |+=*&%$^<>";
  const std::u16string kana = u"かあんっーゃ゛゜、。漢\U0001F600";
  std::u16string expected;
  for (int step = 0; step < 6000; ++step) {
    const int op = static_cast<int>(random() % 100);
    if (op < 50) {
      char16_t c = letters[random() % letters.size()];
      text.Append(c);
      expected += c;
    } else if (op < 68) {
      char16_t c = symbols[random() % symbols.size()];
      text.Append(c);
      expected += c;
    } else if (op < 75) {
      char16_t c = kana[random() % kana.size()];
      text.Append(c);
      expected += c;
    } else if (op < 78) {
      text.AppendKana(u'@', kana[random() % kana.size()]);
      expected += u'@';
    } else if (op < 88) {
      const std::u16string before = text.Raw();
      text.RemoveLast();
      const std::u16string after = text.Raw();
      ASSERT_TRUE(before.starts_with(after)) << "step " << step;
      ASSERT_TRUE(before.empty() || after.size() < before.size()) << "step " << step;
      expected = after;
    } else if (op < 93) {
      text.FlipLastWord();
    } else if (op < 96) {
      text.Mode = static_cast<DisplayMode>(random() % 6);
      text.Case = static_cast<LetterCase>(random() % 3);
    } else if (op < 97) {
      text.SetTechnicalTokens(!text.TechnicalTokens());
      text.KanaInput = random() % 4 == 0;
      text.Punctuation = static_cast<PunctuationStyle>(random() % 4);
      text.LevelOverride = static_cast<DetectionLevel>(random() % 4);
    } else {
      text.Clear();
      expected.clear();
    }
    ASSERT_EQ(text.Raw(), expected) << "step " << step;
    // Every reading of the text must work on whatever was typed.
    text.Display(step % 2 == 0);
    auto segments = text.Segments(step % 3 == 0);
    std::u16string joined;
    for (const auto& s : segments) joined += s.Raw;
    ASSERT_EQ(joined, expected) << "step " << step;
    text.ConversionSegments();
    text.KanaForSegment(static_cast<int>(random() % 4));
    text.RawForReading(static_cast<int>(random() % 3), static_cast<int>(random() % 5), static_cast<int>(random() % 5));
    text.IsAlphanumeric();
    text.Suggestion();
    text.FlippedWords();
    if (expected.size() > 60) {
      text.Clear();
      expected.clear();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, CompositionTextProperty, ::testing::Values(20261215u, 7u, 424242u));

}  // namespace
}  // namespace vastrel
