/*
 * Pins down how RomajiDetector turns typed letters into kana tokens, an unfinished tail and a
 * reason for failure, in word mode and in fragment mode. Describe flattens an analysis to one
 * line, so a failing row shows tokens, tail and reason together. Other tests cover the spelling
 * tables, spelling variants, a user's own table from text or from a directory, and the caches,
 * which are filled to their limit and then used by several threads. A test that loops over rows
 * shares one detector between them, so later rows run against caches that earlier rows have
 * filled.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "core/composition/RomajiDetector.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

std::string U8(std::u16string_view s) { return ToUtf8(s); }

// "こ|ん:n|に" style: each token's kana, with ":letters" when the letters are worth showing.
std::u16string Describe(const RomajiAnalysis& a) {
  // Each part is added only when there is something to show, so empty letters describe as an empty
  // string. A tail follows " +" and a failure follows " !", after whatever tokens were read before
  // it.
  std::u16string out;
  for (const auto& t : a.Tokens) {
    if (!out.empty()) out += u'|';
    out += t.Kana + u":" + t.Romaji;
  }
  if (!a.Partial.empty()) out += u" +" + a.Partial;
  if (!a.IsValid) out += u" !" + a.InvalidReason.value_or(u"");
  return out;
}

TEST(RomajiDetector, TablesHaveTheirCounts) {
  EXPECT_EQ(RomajiDetector::Table().size(), 131u);
  EXPECT_EQ(RomajiDetector::CompositionTable().size(), 57u);
  EXPECT_EQ(RomajiDetector::StrongYouonKana().size(), 41u);
  size_t longest = 0, longestAll = 0;
  for (const auto& [s, k] : RomajiDetector::SpellingToKana()) longest = std::max(longest, s.size());
  for (const auto& [s, k] : RomajiDetector::CompositionSpellingToKana()) longestAll = std::max(longestAll, s.size());
  // A word-mode spelling has at most three letters, as "shi" does; fragment mode reaches four with
  // "xtsu".
  EXPECT_EQ(longest, 3u);
  EXPECT_EQ(longestAll, 4u);
  // Fragment-only spellings repeat table kana exactly; no spelling changes its kana.
  for (const auto& [s, k] : RomajiDetector::SpellingToKana())
    EXPECT_EQ(RomajiDetector::CompositionSpellingToKana().at(s), k) << U8(s);
  // "n" and "nn" are absent although ん is read from them, so ん comes from the reading rules and
  // not from this table.
  for (const char16_t* absent : {u"ca", u"ci", u"cu", u"co", u"thi", u"dhi", u"the", u"dhe", u"wi", u"we", u"ye",
                                 u"tsa", u"kwa", u"gwa", u"n", u"nn", u"xtu", u"va", u"la"})
    EXPECT_FALSE(RomajiDetector::SpellingToKana().count(std::u16string_view(absent))) << U8(absent);
  // The order counts as well as the content: SpellingVariants lists "shi" before "si" in the same
  // way.
  EXPECT_EQ(RomajiDetector::KanaToSpellings().at(u"し"), (std::vector<std::u16string>{u"shi", u"si"}));
  EXPECT_FALSE(RomajiDetector::KanaToSpellings().count(std::u16string_view(u"ゔ")));
  // Only an unfinished spelling is a partial: "ky" can still grow, while "kya" is already whole.
  // "xts" is a partial in fragment mode because "xtsu" is a spelling there.
  EXPECT_TRUE(RomajiDetector::PartialSpellings().count(std::u16string_view(u"ky")));
  EXPECT_FALSE(RomajiDetector::PartialSpellings().count(std::u16string_view(u"kya")));
  EXPECT_TRUE(RomajiDetector::CompositionPartials().count(std::u16string_view(u"xts")));
}

// The modes part at "nn" before a vowel. Word mode leaves the second "n" to the next syllable, so
// "kanna" ends in な; fragment mode spends both on ん and ends in あ. A third "n" makes them agree,
// as "kannna" shows. Word mode also refuses a leading ん or っ and spellings such as "ca" that only
// the fragment table has.
TEST(RomajiDetector, GoldenReadings) {
  struct Case {
    std::u16string letters;
    bool word;  // word mode, else fragment mode
    std::u16string expected;
  } cases[] = {
      {u"", true, u""},
      {u"", false, u""},
      {u"konnichiha", true, u"こ:ko|ん:n|に:ni|ち:chi|は:ha"},
      {u"konnichiha", false, u"こ:ko|ん:nn|い:i|ち:chi|は:ha"},
      {u"konnnichiha", true, u"こ:ko|ん:nn|に:ni|ち:chi|は:ha"},
      {u"konnnichiha", false, u"こ:ko|ん:nn|に:ni|ち:chi|は:ha"},
      {u"kan", true, u"か:ka +n"},
      {u"kanji", true, u"か:ka|ん:n|じ:ji"},
      {u"kanna", true, u"か:ka|ん:n|な:na"},
      {u"kanna", false, u"か:ka|ん:nn|あ:a"},
      {u"kannna", true, u"か:ka|ん:nn|な:na"},
      {u"kannna", false, u"か:ka|ん:nn|な:na"},
      {u"kannn", true, u"か:ka|ん:nn +n"},
      {u"kannn", false, u"か:ka|ん:nn +n"},
      {u"nnn", true, u" !語頭の「ん」"},
      {u"matte", true, u"ま:ma|っ:t|て:te"},
      {u"matchi", true, u"ま:ma|っ:t|ち:chi"},
      {u"matc", true, u"ま:ma +tc"},
      {u"takk", true, u"た:ta|っ:k +k"},
      {u"yya", false, u"っ:y|や:ya"},
      {u"kayya", true, u"か:ka|っ:y|や:ya"},
      {u"nto", true, u" !語頭の「ん」"},
      {u"nto", false, u"ん:n|と:to"},
      {u"tte", true, u" !語頭の「っ」"},
      {u"tte", false, u"っ:t|て:te"},
      {u"ca", true, u" !「ca」はローマ字として成立しない"},
      {u"xtu", true, u" !「xtu」はローマ字として成立しない"},
      {u"va", true, u" !「va」はローマ字として成立しない"},
      {u"wi", true, u" !「wi」はローマ字として成立しない"},
      {u"thi", true, u" !「thi」はローマ字として成立しない"},
      {u"ye", true, u" !「ye」はローマ字として成立しない"},
      {u"ca", false, u"か:ca"},
      {u"xtu", false, u"っ:xtu"},
      {u"va", false, u"ゔぁ:va"},
      {u"wi", false, u"うぃ:wi"},
      {u"thi", false, u"てぃ:thi"},
      {u"ye", false, u"いぇ:ye"},
      {u"xtsu", false, u"っ:xtsu"},
      {u"kaqz", true, u"か:ka !「qz」はローマ字として成立しない"},
      {u"ky", false, u" +ky"},
      {u"xts", false, u" +xts"},
      {u"kyz", false, u" !「kyz」はローマ字として成立しない"},
      {u"kaA", true, u"か:ka !'A' は英字ではない"},
      {u"kA", true, u" !「kA」はローマ字として成立しない"},
      {u"ko-", true, u"こ:ko !'-' は英字ではない"},
      {u"kan'i", false, u"か:ka !「n'i」はローマ字として成立しない"},
      {u"'a", false, u" !''' は英字ではない"},
  };
  RomajiDetector detector;
  for (const auto& c : cases) {
    // The second argument asks for the strict word start and the third for fragment mode, so a
    // word row passes true, false and a fragment row false, true.
    auto a = detector.Analyze(c.letters, c.word, !c.word);
    std::u16string d = Describe(*a);
    EXPECT_EQ(U8(d), U8(c.expected)) << U8(c.letters) << (c.word ? " word" : " fragment");
  }
}

TEST(RomajiDetector, ReadingInvariantsHold) {
  RomajiDetector detector;
  for (const char16_t* letters : {u"konnichiha", u"kaxyz", u"matchi", u"kyz", u"abcdefghijklmnopqrstuvwxyz", u"nnnnn",
                                  u"tchtch", u"shinbun", u"kA"}) {
    for (bool word : {true, false}) {
      auto a = detector.Analyze(letters, word, !word);
      std::u16string read;
      for (const auto& t : a->Tokens) read += t.Romaji;
      std::u16string_view all(letters);
      if (a->IsValid) {
        // No letter is lost or rewritten: the tokens' letters and the unfinished tail, joined,
        // give back the input.
        EXPECT_EQ(read + a->Partial, all);
        EXPECT_FALSE(a->InvalidReason);
      } else {
        // A failed reading leaves at least one letter unread, and what it did read is an exact
        // prefix: "kaxyz" stops after "ka", 2 letters of 5. The length read is therefore the index
        // where reading failed, which RomajiTypoCorrector relies on.
        EXPECT_LT(read.size(), all.size());
        EXPECT_EQ(all.substr(0, read.size()), read);
        EXPECT_TRUE(a->Partial.empty());
        EXPECT_TRUE(a->InvalidReason);
      }
    }
  }
}

TEST(RomajiDetector, Counters) {
  struct Case {
    std::u16string letters;
    // Strong yōon takes in "nya", "kyou" and "che" but not "sha" or "chotto". The tsu counter goes
    // by the letters typed, so "tu" adds nothing. "ou" and "uu" are long vowels, "au" is not.
    int strong, tsu, sokuon, longVowels;
  } cases[] = {
      {u"nya", 1, 0, 0, 0},  {u"sha", 0, 0, 0, 0},    {u"kyou", 1, 0, 0, 1},   {u"tsu", 0, 1, 0, 0},
      {u"tu", 0, 0, 0, 0},   {u"matte", 0, 0, 1, 0},  {u"matchi", 0, 0, 1, 0}, {u"tsuu", 0, 1, 0, 1},
      {u"kyuu", 1, 0, 0, 1}, {u"chotto", 0, 0, 1, 0}, {u"che", 1, 0, 0, 0},    {u"kau", 0, 0, 0, 0},
  };
  RomajiDetector detector;
  for (const auto& c : cases) {
    auto a = detector.Analyze(c.letters, true, false);
    // The counts mean nothing for a failed reading, so the test stops here instead of reporting
    // four more mismatches.
    ASSERT_TRUE(a->IsValid) << U8(c.letters);
    EXPECT_EQ(a->StrongYouon, c.strong) << U8(c.letters);
    EXPECT_EQ(a->Tsu, c.tsu) << U8(c.letters);
    EXPECT_EQ(a->Sokuon, c.sokuon) << U8(c.letters);
    EXPECT_EQ(a->LongVowels, c.longVowels) << U8(c.letters);
  }
  // Fragment-only kana never count as strong yōon, and "xtsu" is not "tsu".
  auto fragment = detector.Analyze(u"thixtsu", false, true);
  EXPECT_EQ(fragment->StrongYouon, 0);
  EXPECT_EQ(fragment->Tsu, 0);
}

TEST(RomajiDetector, AnalyzeWordReadsAFinalN) {
  RomajiDetector detector;
  auto kan = detector.AnalyzeWord(u"kan");
  // The final ん is spelled "nn" in its token although one "n" was typed, so after AnalyzeWord the
  // tokens' letters can be longer than the input.
  EXPECT_EQ(U8(Describe(*kan)), U8(u"か:ka|ん:nn"));
  EXPECT_EQ(kan->Kana(), u"かん");
  EXPECT_EQ(U8(Describe(*detector.AnalyzeWord(u"kanji"))), U8(u"か:ka|ん:n|じ:ji"));
  // ToKana does not close the word: a trailing "n" stays a letter, and letters that cannot be read
  // come back unchanged.
  EXPECT_EQ(detector.ToKana(u"kan"), u"かn");
  EXPECT_EQ(detector.ToKana(u"ca"), u"ca");
}

// A letter that cannot be read is copied and reading resumes after it: "kan'i" keeps both "n" and
// the apostrophe and still reads い. In "zzzq" the first two "z" each double the next letter and
// give っっ, while the third stands before "q" and stays. The final flag changes only a trailing
// "n", not "k" or "ky".
TEST(RomajiDetector, ConvertLenientKeepsUnreadableLetters) {
  struct Case {
    std::u16string letters;
    bool final;
    std::u16string expected;
  } cases[] = {
      {u"kaxyz", false, u"かxyz"},   {u"kan", false, u"かn"},      {u"kan", true, u"かん"}, {u"kak", false, u"かk"},
      {u"kak", true, u"かk"},        {u"kan'i", false, u"かn'い"}, {u"qa", false, u"qあ"},  {u"", true, u""},
      {u"watashi", true, u"わたし"}, {u"zzzq", true, u"っっzq"},   {u"ky", true, u"ky"},
  };
  RomajiDetector detector;
  for (const auto& c : cases)
    EXPECT_EQ(U8(detector.ConvertLenient(c.letters, c.final)), U8(c.expected)) << U8(c.letters);
}

TEST(RomajiDetector, SpellingVariants) {
  RomajiDetector detector;
  using V = std::vector<std::u16string>;
  // "nn" is listed before "n" for a final ん, so the first variant need not be the letters passed
  // in.
  EXPECT_EQ(detector.SpellingVariants(u"gohan", 64), (V{u"gohann", u"gohan"}));
  EXPECT_EQ(detector.SpellingVariants(u"konnichiha", 64),
            (V{u"konnnichiha", u"konnnitiha", u"konnichiha", u"konnitiha"}));
  EXPECT_EQ(detector.SpellingVariants(u"kantan", 64), (V{u"kanntann", u"kanntan", u"kantann", u"kantan"}));
  // Variants multiply per syllable: two spellings of ん times three of the last う make these six,
  // with the last syllable varying fastest.
  EXPECT_EQ(detector.SpellingVariants(u"kannyuu", 64),
            (V{u"kannnyuu", u"kannnyuwhu", u"kannnyuwu", u"kannyuu", u"kannyuwhu", u"kannyuwu"}));
  EXPECT_EQ(detector.SpellingVariants(u"kocchi", 64), (V{u"kocchi", u"kocti", u"kotchi", u"kotti"}));
  // Letters that cannot be read, or that are unfinished, have themselves as their only variant.
  EXPECT_EQ(detector.SpellingVariants(u"ca", 64), (V{u"ca"}));
  EXPECT_EQ(detector.SpellingVariants(u"ky", 64), (V{u"ky"}));
  // The limit bounds the walk; the canonical spelling joins at the front when cut off.
  EXPECT_EQ(detector.SpellingVariants(u"shishishi", 2), (V{u"shishishi", u"shishisi"}));
  // The input's own spelling comes on top of the two the walk found, so the result can hold one
  // more than the limit.
  EXPECT_EQ(detector.SpellingVariants(u"sisisi", 2), (V{u"sisisi", u"shishishi", u"shishisi"}));
}

TEST(RomajiDetector, OptionsForSokuonUseTheNextSyllable) {
  using V = std::vector<std::u16string>;
  std::vector<RomajiToken> beforeJa{{u"j", u"っ"}, {u"ja", u"じゃ"}};
  // A っ is typed as the first letter of the syllable after it, so its options come from all
  // spellings of じゃ, those with "j" and those with "z".
  EXPECT_EQ(RomajiDetector::OptionsFor(beforeJa, 0), (V{u"j", u"z"}));
  std::vector<RomajiToken> beforeUser{{u"k", u"っ"}, {u"kyaa", u"きゃー"}};
  // きゃー is a user's kana with no built-in spellings, so both the っ before it and the syllable
  // itself keep just the letters they were typed with.
  EXPECT_EQ(RomajiDetector::OptionsFor(beforeUser, 0), (V{u"k"}));
  EXPECT_EQ(RomajiDetector::OptionsFor(beforeUser, 1), (V{u"kyaa"}));
  std::vector<RomajiToken> nBeforeSokuon{{u"n", u"ん"}, {u"t", u"っ"}, {u"te", u"て"}};
  // The token was typed "n", yet only "nn" is offered: a token's own letters are not always among
  // its options.
  EXPECT_EQ(RomajiDetector::OptionsFor(nBeforeSokuon, 0), (V{u"nn"}));
  // Before a vowel or "y" the single "n" would read differently.
  std::vector<RomajiToken> nBeforeVowel{{u"nn", u"ん"}, {u"a", u"あ"}};
  EXPECT_EQ(RomajiDetector::OptionsFor(nBeforeVowel, 0), (V{u"nn"}));
  std::vector<RomajiToken> nBeforeY{{u"nn", u"ん"}, {u"ya", u"や"}};
  EXPECT_EQ(RomajiDetector::OptionsFor(nBeforeY, 0), (V{u"nn"}));
}

TEST(RomajiDetector, ReadCRowAndLetterClasses) {
  // "c" becomes "k" before "a", "o" and "u" only. "cha" keeps its "c", and so does the last letter
  // of "cuc", which has no vowel after it.
  EXPECT_EQ(RomajiDetector::ReadCRow(u"cola"), u"kola");
  EXPECT_EQ(RomajiDetector::ReadCRow(u"cocoa"), u"kokoa");
  EXPECT_EQ(RomajiDetector::ReadCRow(u"cha"), u"cha");
  EXPECT_EQ(RomajiDetector::ReadCRow(u"cuc"), u"kuc");
  EXPECT_EQ(RomajiDetector::ReadCRow(u"sushi"), u"sushi");
  EXPECT_TRUE(RomajiDetector::IsConsonant(u'y'));
  EXPECT_TRUE(RomajiDetector::IsConsonant(u'n'));
  EXPECT_FALSE(RomajiDetector::IsConsonant(u'a'));
  // Letter classes know lower case only, so callers must lower the letters first.
  EXPECT_FALSE(RomajiDetector::IsConsonant(u'A'));
  EXPECT_TRUE(RomajiDetector::EndsWithVowel(u"ko", u'o', u'u'));
  // Empty letters end with no vowel; the call must not look at a last letter that is not there.
  EXPECT_FALSE(RomajiDetector::EndsWithVowel(u"", u'o', u'u'));
}

TEST(RomajiDetector, ParseCustomTable) {
  // Fields may be parted by a tab, a space or an ideographic space, and letters are lowered.
  // Comments, blank lines, a line with one field and spellings with a digit are dropped, and
  // fields after the second are ignored. The last line for a spelling wins, so "zz" ends as ッ.
  RomajiTable table = RomajiDetector::ParseCustomTable(
      u"# my table\r\n"
      u"  KYAA\tきゃー\r\n"
      u"zz っ extra fields\n"
      u"wha\u3000ゎ\n"
      u"single\n"
      u"ab1 あ\n"
      u"qq ku\n"
      u"qq ク\n"
      u"zz ッ\n"
      u"\n");
  EXPECT_EQ(table, (RomajiTable{{u"kyaa", u"きゃー"}, {u"zz", u"ッ"}, {u"wha", u"ゎ"}, {u"qq", u"ク"}}));
}

TEST(RomajiDetector, UserTableTakesPrecedence) {
  // "kyaa" is longer than any built-in spelling and "zz" would otherwise be a っ with a "z" left
  // over, so both rows fail if the built-in rules are tried first.
  RomajiDetector detector(RomajiTable{{u"kyaa", u"きゃー"}, {u"zz", u"っ"}});
  for (bool word : {true, false}) {
    EXPECT_EQ(U8(Describe(*detector.Analyze(u"kyaa", word, !word))), U8(u"きゃー:kyaa"));
    // Still typing the user entry: the built-in rules read what is there.
    EXPECT_EQ(U8(Describe(*detector.Analyze(u"kya", word, !word))), U8(u"きゃ:kya"));
    EXPECT_EQ(U8(Describe(*detector.Analyze(u"zz", word, !word))), U8(u"っ:zz"));
  }
  // A user entry's unfinished prefix is a valid partial even where nothing built-in completes it.
  RomajiDetector qw(RomajiTable{{u"qwe", u"く"}});
  EXPECT_EQ(U8(Describe(*qw.Analyze(u"kaqw", true, false))), U8(u"か:ka +qw"));
  EXPECT_EQ(U8(Describe(*qw.Analyze(u"qwea", true, false))), U8(u"く:qwe|あ:a"));
  // "qw" is a partial only while "qwe" can still follow; the "z" rules that out and the reading
  // fails.
  EXPECT_FALSE(qw.Analyze(u"kaqwz", true, false)->IsValid);
  // An empty table is no table.
  RomajiDetector empty(RomajiTable{});
  EXPECT_EQ(U8(Describe(*empty.Analyze(u"kyaa", true, false))), U8(u"きゃ:kya|あ:a"));
}

// Owns a fresh directory for one test and deletes it with all its contents when it goes out of
// scope, also when an ASSERT leaves the test early.
class TempDir {
 public:
  TempDir() {
    // The process id keeps test processes running at the same time apart, and the counter keeps
    // directories within one process apart.
    path_ = std::filesystem::temp_directory_path() /
            ("romaji-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    // Process ids are reused, so a run that was killed may have left files under this very name; a
    // stale romaji.txt would spoil the check for a missing file.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  // Plain int without a lock, so create these directories from one thread.
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

TEST(RomajiDetector, LoadCustomTableFromTheUserDirectory) {
  // No directory and a directory without romaji.txt both answer "no table" and not an error.
  EXPECT_FALSE(RomajiDetector::LoadCustomTable(std::nullopt));
  TempDir dir;
  EXPECT_FALSE(RomajiDetector::LoadCustomTable(dir.path()));
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // load. The file opens with a UTF-8 byte order mark, which must not become part of the first
  // spelling.
  std::ofstream(dir.path() / "romaji.txt") << "\xEF\xBB\xBFkyaa\t\xE3\x81\x8D\xE3\x82\x83\xE3\x83\xBC\n";
  auto table = RomajiDetector::LoadCustomTable(dir.path());
  ASSERT_TRUE(table);
  EXPECT_EQ(*table, (RomajiTable{{u"kyaa", u"きゃー"}}));
  auto detector = RomajiDetector::CreateDefault(dir.path());
  EXPECT_EQ(detector.Analyze(u"kyaa", false, true)->Kana(), u"きゃー");
}

TEST(RomajiDetector, CachesShareAnalysesPerMode) {
  RomajiDetector detector;
  auto a = detector.Analyze(u"kanna", true, false);
  // Compares pointers, not contents: a hit must hand back the same analysis object.
  EXPECT_EQ(detector.Analyze(u"kanna", true, false), a);
  auto fragment = detector.Analyze(u"kanna", false, true);
  EXPECT_NE(fragment, a);
  EXPECT_NE(*fragment, *a);
  // Fragment mode uses its own cache whatever strictStart says.
  EXPECT_EQ(detector.Analyze(u"kanna", true, true), fragment);
  // Word mode without the strict start is a third cache. The counts below stay at one each because
  // the call with true, true was answered from the fragment cache.
  detector.Analyze(u"kanna", false, false);
  EXPECT_EQ(detector.CachedCount(true, false), 1u);
  EXPECT_EQ(detector.CachedCount(false, true), 1u);
  EXPECT_EQ(detector.CachedCount(false, false), 1u);
}

// Writes n in base 26 with the lowest digit first: 0 is "a", 7 is "h", 26 is "ab". Different
// numbers give different letters, so the cache tests can count keys by counting numbers. The loop
// body runs once even for 0, which keeps the result from being empty.
std::u16string NthLetters(size_t n) {
  std::u16string s;
  do {
    s += static_cast<char16_t>(u'a' + n % 26);
    n /= 26;
  } while (n);
  return s;
}

TEST(RomajiDetector, CacheEmptiesAtItsLimit) {
  RomajiDetector detector;
  // Fills the cache exactly to its limit with distinct keys; one key fewer and the new letters
  // below would not trigger the emptying.
  for (size_t i = 0; i < RomajiDetector::CacheLimit; ++i) detector.Analyze(NthLetters(i), false, true);
  EXPECT_EQ(detector.CachedCount(false, true), RomajiDetector::CacheLimit);
  auto known = detector.Analyze(NthLetters(7), false, true);  // a hit changes nothing
  EXPECT_EQ(detector.CachedCount(false, true), RomajiDetector::CacheLimit);
  detector.Analyze(u"brandnewletters", false, true);
  // A new key that finds the cache full empties it and is then stored itself, which leaves one
  // entry. The word-mode cache is counted apart and stays at zero.
  EXPECT_EQ(detector.CachedCount(false, true), 1u);
  EXPECT_EQ(detector.CachedCount(true, false), 0u);
  // Analyses handed out before the emptying stay intact.
  EXPECT_EQ(*known, detector.AnalyzeCore(NthLetters(7), false, true));
}

TEST(RomajiDetector, CachesAreSafeAndBoundedUnderConcurrentUse) {
  RomajiDetector detector;
  constexpr int kThreads = 8;
  constexpr size_t kPerThread = 20000;  // together well past the limit
  // Worker threads only count mismatches; the expectation runs once on the main thread after the
  // joins.
  std::atomic<int> mismatches{0};
  // Holds the workers back until all have been started, so that their calls overlap.
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value, because the loop goes on changing t while the
    // threads run.
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (size_t i = 0; i < kPerThread; ++i) {
        // Half the keys are shared between threads, half are each thread's own.
        std::u16string letters = (i % 2 ? NthLetters(i) : NthLetters(i * kThreads + t + 1000000)) + u"ka";
        // Word and fragment readings are mixed in each thread, so both caches fill and empty
        // during the run.
        bool word = (i % 3) == 0;
        auto a = detector.Analyze(letters, word, !word);
        if (*a != detector.AnalyzeCore(letters, word, !word)) ++mismatches;
      }
    });
  }
  go = true;
  for (auto& th : threads) th.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_LE(detector.CachedCount(false, true), RomajiDetector::CacheLimit);
  EXPECT_LE(detector.CachedCount(true, false), RomajiDetector::CacheLimit);
  // An emptying is followed by storing the new key, so the cache can never be left with nothing
  // after use.
  EXPECT_GT(detector.CachedCount(false, true), 0u);
}

}  // namespace
}  // namespace vastrel
