#include "core/composition/CompositionDetector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <memory>
#include <string>

#include "core/composition/BuiltInWordChecker.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

// A small world: a few Japanese words, English words that read as romaji, proper nouns.
std::unique_ptr<CompositionDetector> Fixture() {
  std::vector<std::u16string> japanese = {u"kore", u"watashi", u"desu", u"sore", u"nihongo", u"kyou", u"tenki",
                                          u"sushi", u"sake", u"made"};
  std::vector<std::u16string> english = {u"example", u"com", u"push", u"index", u"carpet", u"car", u"pet",
                                         u"apple", u"file", u"same", u"take", u"name", u"line", u"game",
                                         u"done", u"image", u"code", u"ok", u"mode", u"review"};
  return CompositionDetector::FromLists(japanese, english, u"iPhone GitHub Tokyo Kyoto");
}

// A spell checker over a fixed set, with optional corrections.
class FakeChecker final : public IWordChecker {
 public:
  explicit FakeChecker(std::vector<std::u16string> words, std::map<std::u16string, std::u16string> fixes = {})
      : fixes_(std::move(fixes)) {
    for (auto& w : words) words_.insert(std::move(w));
  }
  bool IsAvailable() const override { return true; }
  bool IsWord(std::u16string_view lower) const override { return words_.count(std::u16string(lower)) != 0; }
  std::optional<std::u16string> AutoCorrection(std::u16string_view lower) const override {
    auto it = fixes_.find(std::u16string(lower));
    if (it == fixes_.end()) return std::nullopt;
    return it->second;
  }

 private:
  std::set<std::u16string> words_;
  std::map<std::u16string, std::u16string> fixes_;
};

// "E:raw" for English, "J:kana/raw" for Japanese, joined by "|".
std::string Show(const Segments& segments) {
  std::string out;
  for (const auto& s : segments) {
    if (!out.empty()) out += "|";
    out += s.IsEnglish ? "E:" + ToUtf8(s.Raw) : "J:" + ToUtf8(s.Kana) + "/" + ToUtf8(s.Raw);
  }
  return out;
}

struct Typed {
  Units units;
  std::u16string pending;
};

Typed Type(const CompositionDetector& d, std::u16string_view text) {
  Typed t;
  d.TypeText(text, t.units, t.pending);
  return t;
}

int DotIndex(const Units& units) {
  for (size_t i = 0; i < units.size(); ++i)
    if (units[i].Raw == u".") return static_cast<int>(i);
  return -1;
}

std::string SegmentText(CompositionDetector& d, std::u16string_view text,
                        DetectionLevel level = DetectionLevel::Balanced, std::optional<bool> preceding = std::nullopt,
                        bool final = true) {
  Typed t = Type(d, text);
  return Show(d.Segment(t.units, t.pending, preceding, std::nullopt, level, false, false, final));
}


TEST(CompositionDetectorSegment, EveryParticleJoinsTwoEnglishWordsOfOneInput) {
  // Long unbroken inputs skip the places where no particle can start: the skip must keep
  // every particle's place.
  auto d = Fixture();
  for (const auto& p : CompositionDetector::Particles()) {
    const std::string shown = SegmentText(*d, u"example" + p + u"code");
    EXPECT_TRUE(shown.starts_with("E:example|J:") && shown.ends_with("/" + ToUtf8(p) + "|E:code")) << shown;
  }
}

TEST(CompositionDetector, UnknownWordsAskedInTurnAnswerAsAFreshDetectorDoes) {
  // The detector keeps the letters the typo search found near no word; letters that do not
  // grow from them are searched again.
  const std::vector<std::u16string> asked = {u"zzzzqx", u"zzzzqxv", u"wxtashiq", u"wxtashi", u"zzzzq", u"zzzzqxvb",
                                             u"txnki", u"zzzzqxvbn", u"wxtash"};
  auto kept = Fixture();
  for (const auto& word : asked) {
    auto fresh = Fixture();
    fresh->Incremental = false;
    EXPECT_EQ(kept->IsUnknownEnglishWord(word), fresh->IsUnknownEnglishWord(word)) << ToUtf8(word);
  }
  // The search does find the near ones, so the comparison above is not of unknown words alone.
  EXPECT_FALSE(Fixture()->IsUnknownEnglishWord(u"wxtashi"));
  EXPECT_TRUE(Fixture()->IsUnknownEnglishWord(u"wxtashiq"));
}

TEST(CompositionDetectorSegment, WholeInputShapesAreOneEnglishSegment) {
  auto d = Fixture();
  struct Case {
    const char16_t* text;
    DetectionLevel level;
    const char* want;
  } cases[] = {
      {u"bob@host", DetectionLevel::Balanced, "E:bob@host"},
      {u"@alice", DetectionLevel::Manual, "E:@alice"},
      {u"parse_json", DetectionLevel::Manual, "E:parse_json"},
      {u"https://x.jp/a", DetectionLevel::Balanced, "E:https://x.jp/a"},
      {u"getUserName", DetectionLevel::Balanced, "E:getUserName"},
      {u"U.S.A.", DetectionLevel::Balanced, "E:U.S.A."},
      {u"i18n", DetectionLevel::Balanced, "E:i18n"},
      {u"k8s", DetectionLevel::Balanced, "E:k8s"},
      {u"a1b", DetectionLevel::Balanced, "E:a1b"},
      {u"k8s\n", DetectionLevel::Balanced, "E:k8s\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(SegmentText(*d, c.text, c.level), c.want) << ToUtf8(c.text);
}

TEST(CompositionDetectorSegment, CapitalisedListsAndRedirectionsStayAsTyped) {
  // Capitals before every comma and descriptors around ">" are written as they stand; a
  // lower-case list is romaji with its commas, and a lone ">" is left to the converter.
  auto d = Fixture();
  const struct {
    const char16_t* Text;
    bool List;
    bool Redirection;
  } cases[] = {
      {u"L,S,Ex,X,U", true, false}, {u"A,B", true, false},       {u"R2,D2", true, false},
      {u"kore,sore", false, false}, {u"A,b", false, false},      {u"A,,B", false, false},
      {u"A,B,", false, false},      {u"ABC", false, false},      {u"2>&1", false, true},
      {u"1>&2", false, true},       {u">&2", false, true},       {u"2>>", false, true},
      {u"&>", false, true},         {u"2>&-", false, true},      {u">", false, false},
      {u">>", false, false},        {u"a>b", false, false},      {u"2>&1a", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompositionDetector::IsCapitalisedCommaList(c.Text), c.List) << ToUtf8(c.Text);
    EXPECT_EQ(CompositionDetector::IsShellRedirection(c.Text), c.Redirection) << ToUtf8(c.Text);
    if (c.List || c.Redirection)
      EXPECT_EQ(SegmentText(*d, c.Text, DetectionLevel::Balanced), "E:" + ToUtf8(c.Text)) << ToUtf8(c.Text);
  }
  EXPECT_EQ(SegmentText(*d, u"A,B", DetectionLevel::Manual).rfind("E:", 0), std::string::npos);
}

TEST(CompositionDetectorSegment, DetectionLevels) {
  auto d = Fixture();
  using L = DetectionLevel;
  struct Case {
    const char16_t* text;
    const char* aggressive;
    const char* balanced;
    const char* conservative;
    const char* manual;
  } cases[] = {
      {u"korewopush", "J:これを/korewo|E:push", "J:これを/korewo|E:push", "J:これを/korewo|E:push", "J:これをぷ/korewopush"},
      {u"i18n", "E:i18n", "E:i18n", "E:i18n", "J:い18/i18n"},
      {u"parse_json", "E:parse_json", "E:parse_json", "E:parse_json", "E:parse_json"},
      {u"kyouhasushi", "J:きょうはすし/kyouhasushi", "J:きょうはすし/kyouhasushi", "J:きょうはすし/kyouhasushi",
       "J:きょうはすし/kyouhasushi"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SegmentText(*d, c.text, L::Aggressive), c.aggressive) << ToUtf8(c.text);
    EXPECT_EQ(SegmentText(*d, c.text, L::Balanced), c.balanced) << ToUtf8(c.text);
    EXPECT_EQ(SegmentText(*d, c.text, L::Conservative), c.conservative) << ToUtf8(c.text);
    EXPECT_EQ(SegmentText(*d, c.text, L::Manual), c.manual) << ToUtf8(c.text);
  }
}

TEST(CompositionDetectorSegment, ShapesThatAreNotWholeEnglish) {
  auto d = Fixture();
  // The head before the first capital reads as romaji and ends in a particle.
  EXPECT_NE(SegmentText(*d, u"korehaMyName"), "E:korehaMyName");
  // A romaji word before a camel-case name is Japanese around the name, not an identifier;
  // an English first word keeps the whole identifier.
  struct Case {
    const char16_t* typed;
    const char* want;
  } cases[] = {
      {u"kinouGitHubnipush", "J:きのう/kinou|E:GitHub|J:に/ni|E:push"},
      {u"pushGitHubName", "E:pushGitHubName"},
      {u"ki" u"GitHubName", "E:kiGitHubName"},
      // Capital keywords with a particle phrase between them split at the particle.
      {u"CONCURRENTLYhaCASCADEwo", "E:CONCURRENTLY|J:は/ha|E:CASCADE|J:を/wo"},
      {u"DIRkarashinnDIRni", "E:DIR|J:からしん/karashinn|E:DIR|J:に/ni"},
      {u"REFERENCINGkudenoROWwo", "E:REFERENCING|J:くでの/kudeno|E:ROW|J:を/wo"},
      {u"HTTPServer", "E:HTTPServer"},
  };
  for (const auto& c : cases) EXPECT_EQ(SegmentText(*d, c.typed), c.want) << ToUtf8(c.typed);
  // Numeronyms are automatic detection: not at Manual level.
  EXPECT_NE(SegmentText(*d, u"i18n", DetectionLevel::Manual), "E:i18n");
  // Stylised names need a capital.
  EXPECT_FALSE(CompositionDetector::IsStylizedName(u"u.s.a."));
}

TEST(CompositionDetectorSegment, EnglishToEnglishNeedsAnEnglishTail) {
  auto d = Fixture();
  struct Case {
    const char16_t* text;
    const char* want;
  } cases[] = {
      {u"pushtocode", "E:push|J:と/to|E:code"},
      // the tail starts with "nn", which only fragment mode reads: kana, not English
      {u"IPIPtonnneru", "E:IPIP|J:とんねる/tonnneru"},
  };
  for (const auto& c : cases) EXPECT_EQ(SegmentText(*d, c.text), c.want) << ToUtf8(c.text);
}

TEST(CompositionDetectorSegment, KanaBeforeEnglishLettersAfterEnglishIsOneWord) {
  auto d = Fixture();
  using L = DetectionLevel;
  const struct {
    const char16_t* text;
    L level;
    std::optional<bool> preceding;
    bool final;
    const char* want;
  } cases[] = {
      {u"korefile", L::Balanced, true, true, "E:korefile"},
      {u"korefile", L::Balanced, std::nullopt, true, "J:これ/kore|E:file"},  // nothing English before
      {u"korefile", L::Balanced, false, true, "J:これ/kore|E:file"},        // after Japanese
      {u"korefile", L::Balanced, true, false, "J:これ/kore|E:file"},        // still being typed
      {u"korefile", L::Manual, true, true, "J:これふぃぇ/korefile"},
      {u"filewo", L::Balanced, true, true, "E:file|J:を/wo"},         // a particle after English
      {u"pushtocode", L::Balanced, true, true, "E:push|J:と/to|E:code"},  // kana joining two words
      {u"sakek", L::Balanced, true, true, "E:sakek"},                 // a letter left unread
      {u"sushi", L::Balanced, true, true, "J:すし/sushi"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SegmentText(*d, c.text, c.level, c.preceding, c.final), c.want) << ToUtf8(c.text);
}

TEST(CompositionDetectorSegment, LeadingNumeronymSegmentsTheRest) {
  auto d = Fixture();
  EXPECT_EQ(SegmentText(*d, u"k8sdesu"), "E:k8s|J:です/desu");
}

TEST(CompositionDetectorSegment, JapaneseThenEnglishWord) {
  auto d = Fixture();
  // The Japanese segment's kana never includes the pending letters.
  Typed t = Type(*d, u"korewopush");
  EXPECT_EQ(Show(d->Segment(t.units, t.pending, std::nullopt, std::nullopt, DetectionLevel::Balanced, false, false,
                            false)),
            "J:これを/korewo|E:push");
  Typed k = Type(*d, u"korek");
  ASSERT_EQ(k.pending, u"k");
  EXPECT_EQ(Show(d->Segment(k.units, k.pending, false, std::nullopt, DetectionLevel::Balanced, false, false, false)),
            "J:これ/korek");
}

TEST(CompositionDetectorSegment, CapitalPendingTailIsEnglish) {
  auto d = Fixture();
  Typed t = Type(*d, u"koreX");
  ASSERT_EQ(t.pending, u"X");
  EXPECT_EQ(Show(d->Segment(t.units, t.pending, false, std::nullopt, DetectionLevel::Balanced, false, false, false)),
            "J:これ/kore|E:X");
}

TEST(CompositionDetectorSegment, LonePendingLetter) {
  auto d = Fixture();
  Units none;
  // "a" after English followed by nothing is the article; with no context it is Japanese.
  EXPECT_EQ(Show(d->Segment(none, u"a", true, std::nullopt, DetectionLevel::Balanced, false, false, false)), "E:a");
  EXPECT_EQ(Show(d->Segment(none, u"a", std::nullopt, std::nullopt, DetectionLevel::Balanced, false, false, false)),
            "J:/a");
}

TEST(CompositionDetectorSegment, LoneLetterFinishedInAnEnglishSentence) {
  auto d = Fixture();
  const struct {
    const char16_t* Typed;
    bool Sentence;
    std::optional<bool> Preceding;
    bool Final;
    DetectionLevel Level;
    const char* Segments;
  } cases[] = {
      {u"n", true, true, true, DetectionLevel::Balanced, "E:n"},  // "exactly n days"
      {u"e", true, true, true, DetectionLevel::Balanced, "E:e"},
      {u"o,", true, true, true, DetectionLevel::Balanced, "E:o|E:,"},  // "d, o, and x"
      {u"n", false, true, true, DetectionLevel::Balanced, "E:n"},  // after a word, no sentence: "internalname n"
      {u"n", false, std::nullopt, true, DetectionLevel::Balanced, "J:/n"},  // alone (ん comes from the caller)
      {u"e", true, false, true, DetectionLevel::Balanced, "J:え/e"},  // after Japanese
      {u"e", true, true, false, DetectionLevel::Balanced, "J:え/e"},  // still being typed
      {u"e", true, true, true, DetectionLevel::Manual, "J:え/e"},
      {u"nn", true, true, true, DetectionLevel::Balanced, "J:ん/nn"},  // two keys are romaji
      {u"e)", true, true, true, DetectionLevel::Balanced, "E:e)"},  // closing an aside: "(base e)"
      {u"e)", false, true, true, DetectionLevel::Balanced, "E:e)"},  // "(one-letter form e)"
      {u"e)", true, false, true, DetectionLevel::Balanced, "J:え)/e)"},  // after Japanese
      {u"e)", true, true, false, DetectionLevel::Balanced, "J:え)/e)"},  // still being typed
      {u"ee)", true, true, true, DetectionLevel::Balanced, "J:ええ)/ee)"},
      {u"e]", true, true, true, DetectionLevel::Balanced, "J:え」/e]"},
  };
  for (const auto& c : cases) {
    Typed t = Type(*d, c.Typed);
    EXPECT_EQ(Show(d->Segment(t.units, t.pending, c.Preceding, std::nullopt, c.Level, c.Sentence, false, c.Final)),
              c.Segments)
        << ToUtf8(c.Typed) << " sentence " << c.Sentence << " final " << c.Final;
  }
}

TEST(CompositionDetectorSegment, ContractionsAndPossessivesStayAsTyped) {
  auto d = Fixture();
  const struct {
    const char16_t* Typed;
    const char* Segments;
  } cases[] = {
      {u"it'll", "E:it'll"},      {u"PGP's", "E:PGP's"},   {u"xz's", "E:xz's"},
      {u"widget's,", "E:widget's,"}, {u"don't", "E:don't"}, {u"They're", "E:They're"},
      {u"I'm", "E:I'm"},          {u"we've.", "E:we've."},
      {u"kan'i", "J:かん’い/kan'i"},  // romaji's apostrophe after n
      {u"'s", "J:’/'s"},                // nothing before the mark
  };
  for (const auto& c : cases) EXPECT_EQ(SegmentText(*d, c.Typed), c.Segments) << ToUtf8(c.Typed);
  EXPECT_EQ(SegmentText(*d, u"it'll", DetectionLevel::Manual).substr(0, 2), "J:");
}

TEST(CompositionDetectorSegment, OrdinalsOfALetterStayAsTyped) {
  // A letter's ordinal ("the n'th item") is a variable; romaji's mark after n comes before a
  // vowel or y, and a longer head or a readable tail stays kana.
  auto d = Fixture();
  const struct {
    const char16_t* Typed;
    const char* Segments;
  } cases[] = {
      {u"n'th", "E:n'th"},   {u"N'th,", "E:N'th,"}, {u"m'st", "E:m'st"},  {u"n'rd.", "E:n'rd."},
      {u"k'nd", "E:k'nd"},   {u"n'ta", "J:ん’た/n'ta"}, {u"n'ya", "J:ん’や/n'ya"},
  };
  for (const auto& c : cases) EXPECT_EQ(SegmentText(*d, c.Typed), c.Segments) << ToUtf8(c.Typed);
  EXPECT_EQ(SegmentText(*d, u"kan'th").substr(0, 2), "J:");
  EXPECT_EQ(SegmentText(*d, u"n'th", DetectionLevel::Manual).substr(0, 2), "J:");
}

TEST(CompositionDetectorSegment, AConsonantBeforeAFinalNStaysAsTyped) {
  // "fn" read as kana would leave "f" unread; "nn", "xn" and a vowel before n read whole, and a
  // word still being typed may yet gain its vowel.
  auto d = Fixture();
  const struct {
    const char16_t* Typed;
    bool Final;
    const char* Segments;
  } cases[] = {
      {u"fn", true, "E:fn"},          {u"gn.", true, "E:gn|E:."},        {u"kn,", true, "E:kn|E:,"},
      {u"nn", true, "J:ん/nn"},       {u"xn", true, "J:ん/xn"},       {u"an", true, "J:あ/an"},
  };
  for (const auto& c : cases) {
    Typed t = Type(*d, c.Typed);
    EXPECT_EQ(Show(d->Segment(t.units, t.pending, std::nullopt, std::nullopt, DetectionLevel::Balanced, false, false,
                              c.Final)),
              c.Segments)
        << ToUtf8(c.Typed);
  }
  Typed open = Type(*d, u"fn");
  EXPECT_EQ(Show(d->Segment(open.units, open.pending, std::nullopt, std::nullopt, DetectionLevel::Balanced, false, false,
                            false))
                .substr(0, 2),
            "J:");
}

TEST(CompositionDetectorSegment, LatinAbbreviationsStayAsTyped) {
  auto d = Fixture();
  const struct {
    const char16_t* Typed;
    bool English;
  } cases[] = {
      {u"i.e.", true}, {u"i.e.,", true}, {u"e.g.", true}, {u"e.g.:", true}, {u"a.m.)", true}, {u"(i.e.,", true},
      {u"e.", false},      // one letter and a dot is romaji and 。
      {u"ka.ki.", false},  // syllables with their dots are romaji
      {u"i.e", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SegmentText(*d, c.Typed).substr(0, 2), c.English ? "E:" : "J:") << ToUtf8(c.Typed);
  EXPECT_EQ(SegmentText(*d, u"i.e.", DetectionLevel::Manual).substr(0, 2), "J:");
}

TEST(CompositionDetectorSegment, DotSuffixAfterEnglish) {
  auto d = Fixture();
  EXPECT_EQ(SegmentText(*d, u"example.com"), "E:example|E:.|E:com");
  Typed t = Type(*d, u"example.desu");
  // "." then a complete romaji word: the suffix detector gives nothing for "desu".
  EXPECT_EQ(d->DotSuffixEnd(t.units, DotIndex(t.units) + 1, t.pending, true), -1);
  Typed com = Type(*d, u"example.com");
  EXPECT_EQ(d->DotSuffixEnd(com.units, DotIndex(com.units) + 1, com.pending, true), static_cast<int>(com.units.size()));
}

TEST(CompositionDetectorSegment, PunctuationAfterEnglish) {
  auto d = Fixture();
  Typed t = Type(*d, u"push,");
  EXPECT_EQ(Show(d->Segment(t.units, t.pending, false, std::nullopt, DetectionLevel::Balanced, false, false, true)),
            "E:push|E:,");
  d->UseJapanesePunctuationAfterEnglish = [] { return true; };
  EXPECT_EQ(Show(d->Segment(t.units, t.pending, false, std::nullopt, DetectionLevel::Balanced, false, false, true)),
            "E:push|J:、/,");
  // Text before the composition that is English keeps the comma ASCII.
  EXPECT_TRUE(d->KeepsPunctuationAfterEnglish(t.units, static_cast<int>(t.units.size()) - 1, u"", true));
}

// A listed English word whose romaji reading is no Japanese word is English once finished;
// a reading that is a word, a listed Japanese spelling or an unfinished word keeps its kana.
TEST(CompositionDetectorSegment, ListedWordWhoseReadingIsNoJapaneseWord) {
  auto d = Fixture();
  d->IsJapaneseWord = [](std::u16string_view lower) { return lower == u"same" || lower == u"made"; };
  const struct {
    const char16_t* Typed;
    bool Final;
    const char* Segments;
  } cases[] = {
      {u"mode", true, "E:mode"},
      {u"image", true, "E:image"},
      {u"same", true, "J:さめ/same"},
      {u"sake", true, "J:さけ/sake"},
      {u"mode", false, "J:もで/mode"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SegmentText(*d, c.Typed, DetectionLevel::Balanced, false, c.Final), c.Segments) << ToUtf8(c.Typed);
  EXPECT_EQ(SegmentText(*d, u"mode", DetectionLevel::Manual, false), "J:もで/mode");
  // The same in brackets.
  EXPECT_EQ(d->LiteralWordLength(u"(mode)"), 6u);
  EXPECT_EQ(d->LiteralWordLength(u"(same)."), 0u);
  d->IsJapaneseWord = nullptr;
  EXPECT_EQ(SegmentText(*d, u"mode", DetectionLevel::Balanced, false), "J:もで/mode");
}

// A composition that opens with a comma after English text was typed after a space: outside
// an English sentence that comma is Japanese; the comma ending a word stays ASCII.
TEST(CompositionDetectorSegment, CommaOpeningACompositionAfterEnglish) {
  auto d = Fixture();
  const struct {
    const char16_t* Typed;
    bool Sentence;
    const char* Segments;
  } cases[] = {
      {u",kore", false, "J:、これ/,kore"},
      {u",", false, "J:、/,"},
      {u",", true, "E:,"},
      {u"push,", false, "E:push|E:,"},
  };
  for (const auto& c : cases) {
    Typed t = Type(*d, c.Typed);
    EXPECT_EQ(Show(d->Segment(t.units, t.pending, true, std::nullopt, DetectionLevel::Balanced, c.Sentence, false, true)),
              c.Segments)
        << ToUtf8(c.Typed) << " " << c.Sentence;
  }
}

TEST(CompositionDetectorSegment, LongVowelMarkAfterAWord) {
  // After English a closing "-" is the long-vowel mark of a word that reads as romaji; a
  // word that does not read keeps it.
  auto d = Fixture();
  struct Case {
    const char16_t* typed;
    const char* want;
  } cases[] = {
      {u"same-", "J:さめー/same-"},
      {u"push-", "E:push|E:-"},
      {u"same", "E:same"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SegmentText(*d, c.typed, DetectionLevel::Balanced, true), c.want) << ToUtf8(c.typed);
}

TEST(CompositionDetectorSegment, LaughterIsNotUnreadable) {
  Units units = {{u"く", u"ku"}, {u"さ", u"sa"}, {u"w", u"w"}, {u"w", u"w"}, {u"w", u"w"}};
  EXPECT_TRUE(CompositionDetector::IsLaughter(units, 2));
  EXPECT_TRUE(CompositionDetector::IsLaughter(units, 4));
  auto d = Fixture();
  d->Prepare(units);
  EXPECT_FALSE(d->HasUnreadable(units, 0, 5));
  Units letters = {{u"w", u"w"}, {u"w", u"w"}};
  EXPECT_FALSE(CompositionDetector::IsLaughter(letters, 1));
  EXPECT_TRUE(d->HasUnreadable(letters, 0, 2));
}

TEST(CompositionDetectorSegment, LearnedJapaneseWinsOverTheLists) {
  auto d = Fixture();
  EXPECT_EQ(SegmentText(*d, u"push", DetectionLevel::Balanced, false), "E:push");
  d->Memory = [](std::u16string_view w) -> std::optional<bool> {
    if (w == u"push") return false;
    return std::nullopt;
  };
  EXPECT_EQ(SegmentText(*d, u"push", DetectionLevel::Balanced, false).substr(0, 2), "J:");
}

TEST(CompositionDetectorSegment, ScoredSearchThroughTheSetting) {
  auto d = Fixture();
  d->UseScoredSegmentation = [] { return true; };
  EXPECT_TRUE(d->ScoredSegmentation());
  EXPECT_EQ(SegmentText(*d, u"korewopush", DetectionLevel::Balanced, std::nullopt, false), "J:これを/korewo|E:push");
  EXPECT_EQ(SegmentText(*d, u"example.com"), "E:example|E:.|E:com");
}

TEST(CompositionDetectorSegment, JoinedGreetingsAreOneEnglishWord) {
  // Joined greetings read as romaji and are in no word list; only the phrase table knows them.
  auto d = Fixture();
  d->SpellChecker = std::make_shared<BuiltInWordChecker>(u"again\nsee\nyou\ncare\n");
  const std::set<std::u16string> phrases = {u"seeyou", u"seeyouagain", u"takecare"};
  d->IsJoinedEnglishPhrase = [phrases](std::u16string_view w) { return phrases.count(std::u16string(w)) != 0; };
  struct Case {
    const char16_t* typed;
    DetectionLevel level;
    std::optional<bool> preceding;
    bool final;
    const char* want;
  } cases[] = {
      {u"seeyouagain", DetectionLevel::Balanced, std::nullopt, true, "E:seeyouagain"},
      {u"seeyouagain", DetectionLevel::Balanced, std::nullopt, false, "E:seeyouagain"},
      {u"SeeYouAgain", DetectionLevel::Balanced, std::nullopt, true, "E:SeeYouAgain"},
      {u"takecare", DetectionLevel::Conservative, false, true, "E:takecare"},
      {u"kyouhaseeyou", DetectionLevel::Balanced, std::nullopt, true, "J:きょうは/kyouha|E:seeyou"},
      // Manual detection takes no phrase as English.
      {u"takecare", DetectionLevel::Manual, std::nullopt, true, "J:たけかれ/takecare"},
      // Not a listed phrase: the romaji reading stays.
      {u"seeyo", DetectionLevel::Balanced, std::nullopt, true, "J:せえよ/seeyo"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SegmentText(*d, c.typed, c.level, c.preceding, c.final), c.want) << ToUtf8(c.typed);

  d->UseScoredSegmentation = [] { return true; };
  EXPECT_EQ(SegmentText(*d, u"seeyouagain"), "E:seeyouagain");
  // What the user taught wins over the table.
  d->Memory = [](std::u16string_view w) -> std::optional<bool> {
    if (w == u"takecare") return false;
    return std::nullopt;
  };
  EXPECT_EQ(SegmentText(*d, u"takecare"), "J:たけかれ/takecare");
}

TEST(CompositionDetectorSegment, KnownEnglishWordsInAnyCase) {
  // Small letters are asked as they are; other letters are lowered first.
  auto d = Fixture();
  struct Case {
    const char16_t* word;
    bool known;
  } cases[] = {
      {u"push", true},  {u"Push", true},   {u"PUSH", true},  {u"review", true}, {u"reviewx", false},
      {u"ok", false},   {u"OK", false},    {u"pus", false},  {u"pu-sh", false}, {u"\uFF50ush", false},
  };
  for (const auto& c : cases) EXPECT_EQ(d->IsKnownEnglishWord(c.word), c.known) << ToUtf8(c.word);
}

TEST(CompositionDetectorSegment, CheapFilterByCheckerKind) {
  auto d = Fixture();
  Units units = {{u"q", u"q"}, {u"w", u"w"}, {u"r", u"r"}, {u"t", u"t"}};
  d->Prepare(units);
  EXPECT_FALSE(d->CanBeEnglishSpan(0, 4, u"", false, std::nullopt));  // no checker
  EXPECT_TRUE(d->CanBeEnglishSpan(0, 1, u"", false, std::nullopt));   // one letter
  EXPECT_TRUE(d->CanBeEnglishSpan(0, 4, u"x", false, std::nullopt));  // pending letters
  d->SpellChecker = std::make_shared<FakeChecker>(std::vector<std::u16string>{});
  EXPECT_TRUE(d->CanBeEnglishSpan(0, 4, u"", false, std::nullopt));  // a host's checker decides later
  // Asked now, the host's checker refuses what it knows neither as a word nor as a misspelling.
  EXPECT_FALSE(d->CanBeEnglishSpan(0, 4, u"", false, std::nullopt, true));
  EXPECT_TRUE(d->CanBeEnglishSpan(0, 4, u"", true, std::nullopt, true));  // still growing: a prefix may do
  d->SpellChecker = std::make_shared<FakeChecker>(std::vector<std::u16string>{u"qwrt"});
  EXPECT_TRUE(d->CanBeEnglishSpan(0, 4, u"", false, std::nullopt, true));
  EXPECT_FALSE(d->CanBeEnglishSpan(0, 3, u"", false, std::nullopt, true));
  d->SpellChecker = std::make_shared<FakeChecker>(std::vector<std::u16string>{},
                                                  std::map<std::u16string, std::u16string>{{u"qwr", u"war"}});
  EXPECT_TRUE(d->CanBeEnglishSpan(0, 3, u"", false, std::nullopt, true));
  d->SpellChecker = std::make_shared<BuiltInWordChecker>(u"qwrt\n");
  EXPECT_TRUE(d->CanBeEnglishSpan(0, 4, u"", false, std::nullopt));
  EXPECT_FALSE(d->CanBeEnglishSpan(0, 3, u"", false, std::nullopt));
  Units carpet = {{u"c", u"c"}, {u"a", u"a"}, {u"r", u"r"}};
  d->Prepare(carpet);
  EXPECT_TRUE(d->CanBeEnglishSpan(0, 3, u"", true, std::nullopt));  // a listed word's prefix while growing
}


TEST(ScoredSegmentation, DefaultWeightsAndOverrides) {
  const ScoredWeights& w = CompositionDetector::Weights();
  if (!std::getenv("VASTREL_SCORED_ADJ")) {
    EXPECT_EQ(w.AdjacentPenalty, 4.0);
  }
  EXPECT_EQ(w.EnglishCharScore, 1.0);
  EXPECT_EQ(w.SwitchPenalty, 0.5);
  struct Case {
    const char* text;
    double want;
  } cases[] = {{"2.5", 2.5},   {" 2.5 ", 2.5}, {"abc", 4.0}, {"", 4.0},      {"-1e2", -100.0},
               {"1,000.5", 1000.5}, {"+.5", 0.5}, {"1e", 4.0}, {"2.5x", 4.0}, {".", 4.0}};
  for (const auto& c : cases) EXPECT_EQ(CompositionDetector::ParseWeight(c.text, 4.0), c.want) << c.text;
  EXPECT_EQ(CompositionDetector::ParseWeight(nullptr, 4.0), 4.0);
  EXPECT_TRUE(CompositionDetector::IsScoredSwitchOn("1"));
  EXPECT_FALSE(CompositionDetector::IsScoredSwitchOn("true"));
  EXPECT_FALSE(CompositionDetector::IsScoredSwitchOn("01"));
  EXPECT_FALSE(CompositionDetector::IsScoredSwitchOn(nullptr));
}

TEST(ScoredSegmentation, OneLongWordBeatsTwoGluedWords) {
  auto d = Fixture();
  Units units = {{u"ね", u"ne"}, {u"c", u"c"}, {u"a", u"a"}, {u"r", u"r"}, {u"p", u"p"}, {u"e", u"e"}, {u"t", u"t"}};
  ScoredPath start{0, std::make_shared<std::vector<ScoredSpan>>(), 0};
  ScoredPath one = d->Extend(start, 1, 7, units, u"", false);
  EXPECT_DOUBLE_EQ(one.Score, 35.5);
  ScoredPath two = d->Extend(d->Extend(start, 1, 4, units, u"", false), 4, 7, units, u"", false);
  EXPECT_DOUBLE_EQ(two.Score, 13.5);
  EXPECT_EQ(one.JapaneseStart, 7);
  // Two letters: listed words score as words, others per letter.
  Units two_letters = {{u"o", u"o"}, {u"k", u"k"}, {u"x", u"x"}, {u"z", u"z"}};
  EXPECT_DOUBLE_EQ(d->Extend(start, 0, 2, two_letters, u"", false).Score, 3.5);
  EXPECT_DOUBLE_EQ(d->Extend(start, 2, 4, two_letters, u"", false).Score, 0.5);
}

TEST(ScoredSegmentation, SplitSpanGivesTheParticleBack) {
  auto d = Fixture();
  Units units = {{u"ぱ", u"pa"}, {u"r", u"r"}, {u"khaa", u"kha"}};
  units[2].Kana = u"kは";
  auto spans = std::make_shared<std::vector<ScoredSpan>>(std::vector<ScoredSpan>{{0, 2, true}});
  ScoredPath path{0, spans, 3};
  EXPECT_EQ(Show(d->ToSegments(units, path)), "E:park|J:は/ha");
}

TEST(ScoredSegmentation, MergeJapaneseJoinsNeighbours) {
  Segments s = {CompositionSegment(false, u"これ", u"kore"), CompositionSegment(false, u"を", u"wo"),
                CompositionSegment(true, u"", u"push"), CompositionSegment(false, u"す", u"su")};
  EXPECT_EQ(Show(CompositionDetector::MergeJapanese(s)), "J:これを/korewo|E:push|J:す/su");
}


TEST(EnglishSpanDecision, Contractions) {
  auto d = Fixture();
  auto at = [&](const char16_t* span, DetectionLevel level) {
    return d->IsEnglishSpan(span, true, 0, std::nullopt, true, level, true, false, std::nullopt, false);
  };
  EXPECT_TRUE(at(u"don't", DetectionLevel::Balanced));
  EXPECT_TRUE(at(u"I'm", DetectionLevel::Balanced));
  EXPECT_FALSE(at(u"don't", DetectionLevel::Manual));
  EXPECT_TRUE(at(u"I'm", DetectionLevel::Manual));
  EXPECT_FALSE(d->IsContraction(u"'s"));
  EXPECT_FALSE(d->IsContraction(u"a't"));
  d->SpellChecker = std::make_shared<FakeChecker>(std::vector<std::u16string>{u"running"});
  EXPECT_TRUE(d->IsContraction(u"runnin'"));
  EXPECT_FALSE(d->IsContraction(u"sittin'"));
}

TEST(EnglishSpanDecision, RulesInOrder) {
  auto d = Fixture();
  using L = DetectionLevel;
  struct Case {
    const char16_t* span;
    bool atEnd;
    int before;
    std::optional<bool> after;
    bool start;
    L level;
    bool final;
    bool unreadable;
    const char16_t* next;  // nullptr: none
    bool expected;
    const char* why;
  } cases[] = {
      {u"iPhone", true, 0, std::nullopt, true, L::Balanced, true, false, nullptr, true, "canonical proper noun"},
      {u"iPhonex", true, 0, std::nullopt, true, L::Balanced, true, false, nullptr, false, "mixed case, no noun"},
      {u"kit", false, 1, std::nullopt, false, L::Balanced, false, false, u"te", false, "doubled consonant"},
      {u"a", false, 1, std::nullopt, false, L::Balanced, false, false, u" ", true, "article after English"},
      {u"a", false, -1, std::nullopt, false, L::Balanced, false, false, u" ", false, "a after Japanese"},
      {u"a", false, 1, std::nullopt, false, L::Balanced, true, false, u"-", false, "a with a long-vowel mark"},
      {u"a", false, 1, std::nullopt, false, L::Balanced, false, false, u"-z", true, "a before a hyphen"},
      {u"ok", true, 1, std::nullopt, false, L::Conservative, true, false, nullptr, false, "two letters, weak"},
      {u"ok", true, 2, std::nullopt, false, L::Conservative, true, false, nullptr, true, "English sentence"},
      {u"push", true, 0, std::nullopt, true, L::Manual, true, false, nullptr, false, "manual"},
      {u"Push", true, 0, std::nullopt, true, L::Manual, true, false, nullptr, true, "capitalised at manual"},
      {u"zzqx", true, 0, std::nullopt, true, L::Balanced, true, false, nullptr, false, "unknown"},
      {u"push", true, -1, std::nullopt, false, L::Balanced, true, false, nullptr, true, "cannot be romaji"},
      {u"same", true, 1, std::nullopt, false, L::Balanced, true, false, nullptr, true, "listed after English"},
      {u"same", true, -1, std::nullopt, false, L::Balanced, true, false, nullptr, false, "listed after Japanese"},
      {u"nopush", false, -1, std::nullopt, false, L::Balanced, false, false, u"de", false, "particle first"},
  };
  for (const auto& c : cases) {
    std::optional<std::u16string_view> next;
    if (c.next) next = c.next;
    EXPECT_EQ(d->IsEnglishSpan(c.span, c.atEnd, c.before, c.after, c.start, c.level, c.final, c.unreadable, next,
                               false),
              c.expected)
        << c.why;
  }
}

TEST(EnglishSpanDecision, JapaneseListWordRunningOnPastTheSpan) {
  // "win" does not read in word mode ("wi"), so only the Japanese list can claim it.
  auto withWord = CompositionDetector::FromLists({u"windou"}, {u"win"}, u"");
  auto without = CompositionDetector::FromLists({u"kore"}, {u"win"}, u"");
  struct Case {
    CompositionDetector* d;
    const char16_t* typed;
    const char* want;
  } cases[] = {
      {withWord.get(), u"windouwo", "J:うぃんどうを/windouwo"},
      {without.get(), u"windouwo", "E:win|J:どうを/douwo"},
      {withWord.get(), u"winwo", "E:win|J:を/wo"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SegmentText(*c.d, c.typed), c.want) << ToUtf8(c.typed);
  EXPECT_TRUE(withWord->IsEnglishSpan(u"win", true, 1, std::nullopt, false, DetectionLevel::Balanced, true, false,
                                      std::nullopt, false));
}

TEST(EnglishSpanDecision, LearnedLanguage) {
  auto d = Fixture();
  d->Memory = [](std::u16string_view w) -> std::optional<bool> {
    if (w == u"push") return false;
    if (w == u"ore") return true;
    return std::nullopt;
  };
  EXPECT_FALSE(d->IsEnglishSpan(u"push", true, 1, std::nullopt, false, DetectionLevel::Balanced, true, false,
                                std::nullopt, false));
  // Learned English of up to three letters that reads as romaji after Japanese goes on to the rules.
  EXPECT_FALSE(d->IsEnglishSpan(u"ore", false, -1, false, false, DetectionLevel::Balanced, true, false,
                                std::u16string_view(u"ga"), false));
  EXPECT_TRUE(d->IsEnglishSpan(u"ore", true, 1, std::nullopt, false, DetectionLevel::Balanced, true, false,
                               std::nullopt, false));
}

TEST(CompositionDetectorSegment, AShortWordLearnedAsEnglishIsThatWordAlone) {
  // Short words the user committed in English read as romaji inside longer runs of letters,
  // as they do for anyone; alone they stay English, and a longer learned word still leads a run.
  auto d = Fixture();
  d->Memory = [](std::u16string_view w) -> std::optional<bool> {
    if (w == u"go" || w == u"no" || w == u"ore" || w == u"deploy") return true;
    return std::nullopt;
  };
  struct Case {
    const char16_t* typed;
    bool final;
    const char* want;
  } cases[] = {
      {u"gomibako", true, "J:ごみばこ/gomibako"},
      {u"gomibako", false, "J:ごみばこ/gomibako"},
      {u"gomi", false, "J:ごみ/gomi"},
      {u"nomi", true, "J:のみ/nomi"},
      {u"orewo", true, "J:おれを/orewo"},
      {u"go-ru", true, "J:ごーる/go-ru"},
      {u"go", true, "E:go"},
      {u"go", false, "E:go"},
      {u"deploywo", true, "E:deploy|J:を/wo"},
  };
  for (const auto& c : cases) EXPECT_EQ(SegmentText(*d, c.typed, DetectionLevel::Balanced, std::nullopt, c.final), c.want)
      << ToUtf8(c.typed) << (c.final ? " final" : " typing");
}

TEST(EnglishSpanDecision, SpellOnlyNeedsAnAvailableChecker) {
  auto d = Fixture();
  EXPECT_FALSE(d->IsSpellWord(u"strength"));
  d->SpellChecker = std::make_shared<FakeChecker>(std::vector<std::u16string>{u"strength"});
  EXPECT_TRUE(d->IsSpellWord(u"strength"));
  EXPECT_TRUE(d->IsEnglishSpan(u"strength", true, -1, std::nullopt, false, DetectionLevel::Balanced, true, false,
                               std::nullopt, false));
}

TEST(EnglishSpanDecision, KanaInput) {
  auto d = Fixture();
  EXPECT_TRUE(d->IsEnglishSpanKana(u"Apple", u"ちぷぷぃう", true, 0, std::nullopt, DetectionLevel::Balanced, true, u""));
  EXPECT_FALSE(d->IsEnglishSpanKana(u"apple", u"ちぷぷぃう", true, 0, std::nullopt, DetectionLevel::Manual, true, u""));
  EXPECT_TRUE(d->IsEnglishSpanKana(u"apple", u"ちぷぷぃう", true, 1, std::nullopt, DetectionLevel::Balanced, true, u""));
}


TEST(SpecialTokens, DottedSuffixStillBeingTyped) {
  auto d = Fixture();
  Typed t = Type(*d, u"example.bi");
  const int dot = DotIndex(t.units);
  // "bi" on its way to "biz": English while typing, not in final input.
  EXPECT_EQ(d->DotSuffixEnd(t.units, dot + 1, t.pending, false), dot + 2);
  EXPECT_EQ(d->DotSuffixEnd(t.units, dot + 1, t.pending, true), -1);
}

TEST(SpecialTokens, CommandsAndOptions) {
  auto d = Fixture();
  Typed slash = Type(*d, u"/review");
  d->Prepare(slash.units);
  EXPECT_EQ(d->CommandEnd(slash.units, 0, slash.pending, false), static_cast<int>(slash.units.size()));
  Typed unlisted = Type(*d, u"/kore");
  EXPECT_EQ(d->CommandEnd(unlisted.units, 0, unlisted.pending, false), -1);
  Typed v = Type(*d, u"-v");
  EXPECT_EQ(d->CommandEnd(v.units, 0, v.pending, false), -1);
  EXPECT_GT(d->CommandEnd(v.units, 0, v.pending, true), 0);
  Typed verbose = Type(*d, u"--verbose");
  EXPECT_GT(d->CommandEnd(verbose.units, 0, verbose.pending, false), 0);
}

TEST(SpecialTokens, MentionsIdentifiersAndEmail) {
  auto d = Fixture();
  Units mention = {{u"@", u"@"}, {u"bob", u"bob"}, {u".", u"."}, {u"x", u"x"}};
  EXPECT_EQ(d->UserNameEnd(mention, 1, u""), 4);
  Units email = {{u"bob", u"bob"}, {u"@", u"@"}};
  EXPECT_EQ(d->UserNameEnd(email, 0, u"h"), 2);
  EXPECT_EQ(d->UserNameEnd(email, 0, u""), -1);
  Units ident = {{u"a_b", u"a_b"}};
  EXPECT_EQ(d->UserNameEnd(ident, 0, u""), 1);
  Units glued = {{u"て", u"te"}, {u"bob", u"bob"}, {u"@", u"@"}};
  EXPECT_EQ(d->UserNameEnd(glued, 1, u"h"), -1);
}

TEST(SpecialTokens, Numeronyms) {
  auto d = Fixture();
  auto end = [&](std::u16string_view text) {
    Typed t = Type(*d, text);
    return d->NumeronymEnd(t.units, 0, t.pending);
  };
  EXPECT_GT(end(u"k8s"), 0);
  EXPECT_GT(end(u"i18n"), 0);
  EXPECT_EQ(end(u"k8"), -1);      // no tail letters
  EXPECT_EQ(end(u"abc12x"), -1);  // three leading letters
}

TEST(SpecialTokens, HyphenatedWords) {
  auto d = Fixture();
  Units wifi = {{u"w", u"w"}, {u"い", u"i"}, {u"ー", u"-"}, {u"f", u"f"}, {u"い", u"i"}};
  wifi[0].Raw = u"w";
  wifi[1].Raw = u"i";
  EXPECT_EQ(d->HyphenatedWordEnd(wifi, 0, u""), 5);
  // After an unconverted letter unit the word started earlier.
  Units after = {{u"x", u"x"}, {u"wi", u"wi"}, {u"ー", u"-"}, {u"fi", u"fi"}};
  EXPECT_EQ(d->HyphenatedWordEnd(after, 1, u""), -1);
  EXPECT_TRUE(d->IsHyphenatedEnglishWord(u"re-push"));
  EXPECT_FALSE(d->IsHyphenatedEnglishWord(u"re-push-push"));
  EXPECT_FALSE(d->IsHyphenatedEnglishWord(u"zz-push"));
}

TEST(SpecialTokens, AcronymWithNumbers) {
  // The hyphen between capitals and digits belongs to the name, also after Japanese.
  auto d = Fixture();
  struct Case {
    const char16_t* typed;
    const char* want;
  } cases[] = {
      {u"koreEUI-64", "J:これ/kore|E:EUI-64"},
      {u"koreISO-8859-1desu", "J:これ/kore|E:ISO-8859-1|J:です/desu"},
      {u"EUI-64", "E:EUI-64"},
      // Digits are needed after the hyphen; a lone capital is no acronym.
      {u"koreE-64", "J:これえー64/koreE-64"},
  };
  for (const auto& c : cases) EXPECT_EQ(SegmentText(*d, c.typed), c.want) << ToUtf8(c.typed);
}

TEST(SpecialTokens, AcronymTests) {
  auto d = Fixture();
  EXPECT_TRUE(CompositionDetector::EndsWithAcronym(u"API"));
  EXPECT_TRUE(CompositionDetector::EndsWithAcronym(u"getAPI"));
  EXPECT_FALSE(CompositionDetector::EndsWithAcronym(u"aB"));
  EXPECT_TRUE(d->IsAcronymWithLowerTail(u"APIs"));
  EXPECT_FALSE(d->IsAcronymWithLowerTail(u"API"));
}


TEST(WordTests, ShapesAndTables) {
  EXPECT_EQ(CompositionDetector::LeadingNumeronym(u"k8sabc"), 3);
  EXPECT_EQ(CompositionDetector::LeadingNumeronym(u"i18nxyz"), 4);
  EXPECT_EQ(CompositionDetector::LeadingNumeronym(u"e2e"), -1);
  EXPECT_TRUE(CompositionDetector::IsPediaWord(u"pedia"));
  EXPECT_FALSE(CompositionDetector::IsPediaWord(u"xpedia"));
  EXPECT_FALSE(CompositionDetector::IsPediaWord(u"xxpedia"));
  EXPECT_TRUE(CompositionDetector::IsPediaWord(u"wikipedia"));
  EXPECT_TRUE(CompositionDetector::IsStylizedName(u"U.S.A"));
  EXPECT_TRUE(CompositionDetector::IsStylizedName(u"Ke$ha"));
  EXPECT_FALSE(CompositionDetector::IsStylizedName(u"ke$ha"));
  EXPECT_TRUE(CompositionDetector::IsSuruForm(u"してる"));
  EXPECT_FALSE(CompositionDetector::IsSuruForm(u"シテル"));
  EXPECT_EQ(CompositionDetector::FileExtensions().size(), 47u);
  EXPECT_EQ(CompositionDetector::DomainSuffixes().size(), 26u);
  EXPECT_EQ(CompositionDetector::KnownNumeronyms().size(), 15u);
  EXPECT_EQ(CompositionDetector::HyphenatedWords().size(), 32u);
  // The particle order matters: "kara" before "ga", "ha" before "wa".
  const auto& p = CompositionDetector::Particles();
  EXPECT_LT(std::find(p.begin(), p.end(), u"kara"), std::find(p.begin(), p.end(), u"ga"));
  EXPECT_LT(std::find(p.begin(), p.end(), u"ha"), std::find(p.begin(), p.end(), u"wa"));
}

TEST(WordTests, EnglishAtWordEndAndAutoCorrection) {
  auto d = Fixture();
  EXPECT_TRUE(d->IsEnglishAtWordEnd(u"push", DetectionLevel::Balanced));   // listed, stops inside "sh"
  EXPECT_FALSE(d->IsEnglishAtWordEnd(u"push", DetectionLevel::Manual));
  EXPECT_FALSE(d->IsEnglishAtWordEnd(u"same", DetectionLevel::Balanced));  // reads completely
  EXPECT_FALSE(d->IsEnglishAtWordEnd(u"qwrt", DetectionLevel::Balanced));  // never reads as romaji
  EXPECT_EQ(d->EnglishAutoCorrection(u"teh"), std::nullopt);
  d->SpellChecker = std::make_shared<FakeChecker>(std::vector<std::u16string>{}, std::map<std::u16string, std::u16string>{{u"teh", u"the"}});
  EXPECT_EQ(d->EnglishAutoCorrection(u"TEH"), u"THE");
  EXPECT_EQ(d->EnglishAutoCorrection(u"Teh"), u"The");
  EXPECT_EQ(d->EnglishAutoCorrection(u"teh"), u"the");
}

TEST(WordTests, JapaneseOriginSections) {
  U16Set words = CompositionDetector::ParseJapaneseOriginWords(
      u"# --- English\nalpha beta\n# --- 日本語由来の語\n# a comment\nsushi  tofu\nramen\n\nafter\n");
  EXPECT_EQ(words, (U16Set{u"sushi", u"tofu", u"ramen"}));
}

TEST(CompositionDetectorTest, LiteralWordsNoRomajiReadingFits) {
  auto d = Fixture();
  const struct {
    const char16_t* Word;
    size_t Length;
  } cases[] = {
      // options, with values
      {u"-v", 2}, {u"--verbose", 9}, {u"-o=value", 8}, {u"--log-file=/tmp/x.log", 21}, {u"+all", 4}, {u"+set,", 4},
      // calls and manual references, with the punctuation after them left out
      {u"open()", 6}, {u"getValue()", 10}, {u"mkdir(2)", 8}, {u"lsblk(8),", 8}, {u"foo-bar(1).", 10},
      // quoted, whole or at one end
      {u"'-R'", 4}, {u"\"kore\"", 6}, {u"\":wq", 4}, {u"Wombat'", 7}, {u"\"", 1},
      // shell variables and keys
      {u"$HOME", 5}, {u"${PATH}", 7}, {u"C-x", 3}, {u"M-x,", 3}, {u"Ctrl+Alt+F2", 11},
      // letters and digits whose letters are no romaji
      {u"ext4", 4}, {u"x86", 3}, {u"e2label", 7}, {u"W42:", 3}, {u"md5sum", 6},
      // a listed term before its number
      {u"image2", 6},
      // parts joined by hyphens, one of which is no romaji; ex commands; bracketed literals
      {u"carpet-index", 12}, {u"push-pkg.", 8}, {u"64-push", 7}, {u"pkg-kore", 8}, {u":wqall", 6},
      {u"(--dry-run)", 11}, {u"(hex", 4}, {u"(ls),", 4}, {u"NTFS).", 5}, {u"(UTF8)", 6},
      // romaji around digits and long-vowel marks, plain words and marks: no literal
      {u"-", 1}, {u"--", 2}, {u"+", 1}, {u"-,", 1},
      {u"dai4", 0}, {u"ni2", 0}, {u"kara16bit", 0}, {u"de-ta", 0}, {u"insuto-ru", 0}, {u"o-dhio", 0}, {u"gpg-toolwo", 0}, {u"kore", 0}, {u"kore.", 0},
      {u"ka-", 0}, {u"e.g.", 0}, {u"ko(re)", 0}, {u"(kore)", 0}, {u"これ", 0}, {u"1024-768", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(d->LiteralWordLength(c.Word), c.Length) << ToUtf8(c.Word);
}

TEST(CompositionDetectorTest, ParametersFormatsEscapesAndBracketedKeysStayLiteral) {
  // Notations of shells, format strings, escapes and key names keep their ASCII signs; the
  // same signs before romaji or on their own are not such notations.
  auto d = Fixture();
  const struct {
    const char16_t* Word;
    size_t Length;
  } cases[] = {
      {u"$?", 2},    {u"$!", 2},     {u"$#", 2},     {u"$1", 2},      {u"$10", 3},
      {u"%s", 2},    {u"%-10lu", 6}, {u"%d,", 2},    {u"%5.2f", 5},
      {u"\\n", 2},   {u"\\fB", 3},   {u"\\t.", 2},
      {u"<Tab>", 5}, {u"<C-w>", 5},  {u"<file>", 6}, {u"<CR>.", 4},
      {u"$", 0},     {u"%", 1},      {u"%kore", 0},  {u"\\", 0},      {u"\\1000", 0}, {u"<>", 2},
      {u"<kore", 0}, {u"kore>", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(d->LiteralWordLength(c.Word), c.Length) << ToUtf8(c.Word);
}

TEST(CompositionDetectorTest, MembersPromptsAssignmentsAndDottedNamesStayLiteral) {
  // Signs romaji never types inside a word ("->", "::", a slash between single letters, an
  // assignment to a capitalised name) and file names or patterns whose dotted part no romaji
  // reads are literal; sentences joined by a full stop, abbreviations of single letters and
  // the same signs in other shapes are not.
  auto d = Fixture();
  const struct {
    const char16_t* Word;
    size_t Length;
  } cases[] = {
      {u"obj->method", 11}, {u"p->next,", 7}, {u"std::vector", 11}, {u"self->run()", 11},
      {u"y/n", 3}, {u"[y/N]", 5}, {u"(Y/n).", 5}, {u"y/n/q", 5},
      {u"LC_ALL=C", 8}, {u"DEBUG=1,", 7}, {u"PATH=/usr/bin", 13}, {u"if=/dev/zero", 12}, {u"of=disk.img", 11},
      {u"bs=4M", 5}, {u"CFLAGS=", 7},
      {u"a.out", 5}, {u"a.out.", 5}, {u"*.o", 3}, {u"*.jpeg", 6}, {u"foo.bar", 7}, {u"zib.c", 5}, {u"x.y.zork", 8},
      // romaji on both sides of a full stop, numbers, single letters, half shapes
      {u"kore.sore", 0}, {u"desu.mata", 0}, {u"e.g.", 0}, {u"i.e", 0}, {u"dai1.5", 0},
      {u"[y/N", 0}, {u"y/", 0}, {u"->", 2}, {u"obj->", 0}, {u"=C", 0}, {u"kore=", 0}, {u"zib.cwo", 0}, {u"foo.barnimo", 0}, {u"korewozib.c", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(d->LiteralWordLength(c.Word), c.Length) << ToUtf8(c.Word);
}

TEST(CompositionDetectorTest, NamesAndAddressesJoinedByStopsOrColonsStayLiteral) {
  // Letters and digits joined by "." or ":" are one literal when what comes before the first
  // mark reads as no romaji; a device name that reads, a single letter or a number before a
  // colon is an address or a ratio. A word that reads before a stop, romaji after it, a
  // particle glued on and romaji with a number before the mark stay Japanese.
  auto d = Fixture();
  const struct {
    const char16_t* Word;
    size_t Length;
  } cases[] = {
      {u"Zorb.no", 7}, {u"Quib.ha,", 7}, {u"Plexor.Wumb", 11}, {u"org.flemt.mutter", 16}, {u"libzork2.so.1", 13},
      {u"trace-YYYY-MM-DD-HH:MM:SS.dat", 29}, {u"pcx:0000.00.1f.0", 16}, {u"sato:00.00.00", 13},
      {u"n:k", 3}, {u"(n:4)", 5}, {u"0:0:1c.3", 8}, {u"7.x.", 3},
      // Japanese with a stop or a colon typed without a space
      {u"kanousei.korede", 0}, {u"desu.Linux", 0}, {u"shimasu.Sorede", 0}, {u"Zorb.korede", 0}, {u"Zorb.nowo", 0},
      {u"korewoplex.so", 0}, {u"jikan:10", 0}, {u"sato:00", 0}, {u"2.korede", 0}, {u"adoresu0:0:1.2", 0},
      {u"ba-jonn1.0", 0}, {u"kore:sore", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(d->LiteralWordLength(c.Word), c.Length) << ToUtf8(c.Word);
}

TEST(CompositionDetectorTest, HyphenatedAndNumberedNamesNoRomajiReads) {
  // Package and program names: a piece of letters no romaji reads ("zib", "dev", "qt") or of
  // letters and digits literal alone ("zork3", "arm64") makes the name literal, even beside
  // pieces that read ("kore", "sake"); a piece that ends in a particle is a word glued to
  // Japanese, and pieces that all read are long vowels.
  auto d = Fixture();
  const struct {
    const char16_t* Word;
    size_t Length;
  } cases[] = {
      {u"zib-kore-dev", 12}, {u"sake-blip", 9}, {u"zork3-apt", 9}, {u"wumpus-sake-arm64", 17},
      {u"kore-dev.", 8},     {u"qux-bar", 7},
      // one letter before a number of two or more digits
      {u"i386", 4}, {u"a64,", 3}, {u"i3", 0}, {u"ni32", 0},
      {u"gpg-toolwo", 0},    {u"zib-toolwo", 0}, {u"de-ta", 0},  {u"kore-sake", 0}, {u"ko-doga32", 0},
      // a dotted version is a number piece
      {u"zorp-sake-6.1.0-18-arm64", 24}, {u"zorp-6.1.", 8}, {u"kore-1.2", 8}, {u"ko-doga32-1.2", 0},
      {u"kore-.2", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(d->LiteralWordLength(c.Word), c.Length) << ToUtf8(c.Word);
}

TEST(CompositionDetectorTest, ParticleAfterATermOrJapaneseStaysBeforeEnglish) {
  const struct {
    const char16_t* Particle;
    const char16_t* Before;
    bool Kept;
  } cases[] = {
      {u"no", u"zap_fp ", true}, {u"ga", u"W12: ", true},   {u"to", u"CPU ", true}, {u"wo", u"これ ", true},
      {u"ha", u"abc: zz9 ", true},
      {u"no", u"I like ", false}, {u"to", u"Say ", false}, {u"no", u"", false},      {u"ore", u"zap_fp ", false},
      {u"no", u"A ", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CompositionDetector::KeepsParticleBeforeEnglish(c.Particle, c.Before), c.Kept)
        << ToUtf8(c.Particle) << " after " << ToUtf8(c.Before);
}

TEST(CompositionDetectorTest, EnglishWordsSpelledWithCStayEnglish) {
  // Known English words with a "c" outside "ch" stay as typed even when their reading is a
  // Japanese spelling; "cch" and "ch" are romaji, and unknown words or listed Japanese
  // spellings keep their kana.
  auto d = CompositionDetector::FromLists({u"koko", u"kocchi", u"coco"}, {u"nice", u"slice", u"coco", u"match"}, u"");
  const struct {
    const char16_t* Word;
    bool English;
  } cases[] = {
      {u"nice", true},    {u"slice", true},  {u"kocchi", false},
      {u"match", false},  {u"coco", false},  {u"nicu", false},   {u"koko", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(d->IsEnglishWordSpelledWithC(c.Word), c.English) << ToUtf8(c.Word);
    if (!c.English) continue;
    Units units;
    std::u16string pending;
    d->TypeText(c.Word, units, pending);
    const Segments s = d->Segment(units, pending, std::nullopt, std::nullopt, DetectionLevel::Balanced, false, false, true);
    EXPECT_TRUE(s.size() == 1 && s[0].IsEnglish) << ToUtf8(c.Word);
  }
}

TEST(CompositionDetectorTest, InAnEnglishSentenceHyphensJoinWords) {
  auto d = Fixture();
  const struct {
    const char16_t* Word;
    size_t Alone, InSentence;
  } cases[] = {
      // capitalised pieces are a name anywhere
      {u"out-of-memory", 0, 13}, {u"non-Latin.", 0, 9}, {u"Wi-Fi", 5, 5},
      // parts that all read as romaji stay long vowels either way
      {u"de-ta", 0, 0}, {u"ko-do,", 0, 0}, {u"NAMEhaLIST-de", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(d->LiteralWordLength(c.Word), c.Alone) << ToUtf8(c.Word);
    EXPECT_EQ(d->LiteralWordLength(c.Word, true), c.InSentence) << ToUtf8(c.Word);
  }
}

// A finished word is never shown as kana beside letters no romaji reads, nor as a particle
// split off a known English word; romaji words and real splits keep their reading.
TEST(CompositionDetectorSegment, FinishedWordsReadWholeOrStayAsTyped) {
  auto d = Fixture();
  d->SpellChecker = std::make_shared<FakeChecker>(
      std::vector<std::u16string>{u"two", u"faults", u"defaults", u"genera", u"generator", u"slat", u"kit", u"setup", u"release"});
  d->IsCommonJapanese = [](std::u16string_view w) { return w == u"setu"; };
  const struct {
    const char16_t* Typed;
    const char* Segments;
  } cases[] = {
      // kana beside letters no romaji reads
      {u"carpto", "E:carpto"},
      {u"filepwnam", "E:filepwnam"},
      {u"kosre", "E:kosre"},
      {u"asxii", "E:asxii"},
      {u"Generator", "E:Generator"},
      {u"slattach", "E:slattach"},
      // the same in a name joined by "/", "-" or digits whose parts are English or no romaji
      {u"OS/2", "E:OS/2"},
      {u"os-release", "E:os-release"},
      {u"kore/sore", "J:これ/それ/kore/sore"},
      {u"kore0x1", "J:これ0x1/kore0x1"},
      // a known English word is no particle plus a word
      {u"Defaults", "E:Defaults"},
      {u"Two", "E:Two"},
      // what still reads or splits
      {u"Xwo", "E:X|J:を/wo"},
      {u"depush", "J:で/de|E:push"},
      {u"kitnomo", "E:kit|J:のも/nomo"},
      {u"watashik", "J:わたし/watashik"},
      // one key more after a Japanese word, unless the whole is an English word
      {u"setuk", "J:せつ/setuk"},
      {u"setup", "E:setup"},
      {u"kore", "J:これ/kore"},
  };
  for (const auto& c : cases) EXPECT_EQ(SegmentText(*d, c.Typed), c.Segments) << ToUtf8(c.Typed);
  // Still being typed, the letters wait for the rest of the word.
  EXPECT_EQ(SegmentText(*d, u"asxii", DetectionLevel::Balanced, std::nullopt, false).substr(0, 2), "J:");
}

}  // namespace
}  // namespace vastrel
