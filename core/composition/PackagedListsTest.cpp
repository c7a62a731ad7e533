// Every packaged list is read with the line format of the code that reads it; the small
// format checkers here restate those formats, so a malformed generated or hand-edited
// line fails the build's tests instead of being skipped silently at run time.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/composition/DictionarySource.h"
#include "core/composition/WordList.h"
#include "core/support/PackagedResources.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

// Reads the packaged dictionary lists back out of the library and fails when a line is malformed
// or an entry count leaves its range. Most tests hand Check a lambda that judges one line; Check
// gathers the lines it refuses, and ExpectWellFormed turns the result into expectations. The
// lambdas raise the entry count themselves, since one line may hold several entries or none. Some
// also fill sets and maps that later checks use for duplicates and known words. Adding or removing
// a packaged list needs the same change in this array, as the first test compares the two.
const char* const kListNames[] = {
    "ai-dev.txt",       "brands.txt",         "candidates.txt",     "contexts.txt",   "emoji-cldr.txt",
    "emoji.txt",        "english-phrases.txt", "english-readable.txt", "english-words.txt", "english-words-rare.txt", "english.txt",
    "japanese.txt",     "loanwords.txt",      "meanings.txt",       "misspellings.txt", "phrases.txt",
    "propernouns.txt",  "readings.txt",       "translations.txt",
};

// The views are stored past the callback and refer to the caller's text, so callers keep that
// string in a local while they use them.
std::vector<std::u16string_view> Lines(std::u16string_view text) {
  std::vector<std::u16string_view> out;
  ForEachLine(text, [&](std::u16string_view line) { out.push_back(line); });
  return out;
}

// `separators` is a set of single characters. Splitting "a\t\tb" at tabs gives "a", "", "b" with
// keepEmpty and "a", "b" without. With keepEmpty even an empty input gives one piece, so the
// column checks can read f[0] on any line.
std::vector<std::u16string_view> Split(std::u16string_view s, std::u16string_view separators, bool keepEmpty) {
  std::vector<std::u16string_view> out;
  size_t i = 0;
  while (true) {
    size_t j = s.find_first_of(separators, i);
    std::u16string_view piece = s.substr(i, j == std::u16string_view::npos ? std::u16string_view::npos : j - i);
    if (keepEmpty || !piece.empty()) out.push_back(piece);
    if (j == std::u16string_view::npos) break;
    // After a separator in the last position i equals s.size(), where substr still gives an empty
    // view instead of throwing; i never goes beyond that.
    i = j + 1;
  }
  return out;
}

// Without a '#', find gives npos and substr(0, npos) is the whole line.
std::u16string_view BeforeHash(std::u16string_view line) { return line.substr(0, line.find(u'#')); }
// The long vowel mark lies outside the hiragana range and needs its own test. Spaces fail too, so
// a stray one beside a reading makes its line malformed.
bool IsHiraganaReading(std::u16string_view s) {
  if (s.empty()) return false;
  for (char16_t c : s)
    if (!((c >= 0x3041 && c <= 0x3096) || c == u'ー')) return false;
  return true;
}
// Also takes katakana from U+30A1 to U+30FA; the middle dot at U+30FB falls just outside and is
// refused.
bool IsKanaText(std::u16string_view s) {
  if (s.empty()) return false;
  for (char16_t c : s)
    if (!((c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA) || c == u'ー')) return false;
  return true;
}
bool IsLowerLetters(std::u16string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char16_t c) { return IsAsciiLower(c); });
}
std::string U8(std::u16string_view s) { return ToUtf8(s); }

// Reads a list and reports each malformed line; returns the number of entry lines.
struct Checked {
  // Pieces accepted before a bad one on the same line stay counted.
  size_t entries = 0;
  std::vector<std::string> malformed;
};
// Only a '#' in the first column makes a comment here; where a list allows one later in the line,
// the callback has to cut it with BeforeHash. Callbacks never see an empty line.
Checked Check(const char* name, const std::function<bool(std::u16string_view, Checked&)>& entry) {
  Checked result;
  std::u16string text = DictionarySource::ReadEmbedded(name);
  for (auto line : Lines(text)) {
    // The CR goes first, so that a blank CRLF line counts as empty and the last column carries no
    // CR.
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    if (line.empty() || line.front() == u'#') continue;
    if (!entry(line, result)) result.malformed.push_back(U8(line));
  }
  return result;
}

// The checks are non-fatal, so one run reports all three. Both bounds are inclusive: equal ones
// pin an exact count.
void ExpectWellFormed(const char* name, const Checked& c, size_t low, size_t high) {
  EXPECT_TRUE(c.malformed.empty()) << name << ": " << c.malformed.size() << " malformed lines, first: "
                                   << (c.malformed.empty() ? "" : c.malformed.front());
  EXPECT_GE(c.entries, low) << name;
  EXPECT_LE(c.entries, high) << name;
}

TEST(PackagedLists, AllEighteenArePackagedAndStartWithAHeader) {
  std::set<std::string> packaged;
  for (const auto& e : PackagedResources()) packaged.insert(e.name);
  for (const char* name : kListNames) {
    EXPECT_TRUE(packaged.contains(std::string("Vastrel.dictionaries.") + name)) << name;
    std::u16string text = DictionarySource::ReadEmbedded(name);
    // Fatal, because front() and back() below need a non-empty string.
    ASSERT_FALSE(text.empty()) << name;
    EXPECT_EQ(text.front(), u'#') << name;
    EXPECT_EQ(text.back(), u'\n') << name;
    EXPECT_EQ(text.find(u'\uFFFD'), std::u16string::npos) << name << " holds bytes that are not UTF-8";
  }
  // With each name found above, equal counts also rule out a packaged resource that the array
  // lacks.
  EXPECT_EQ(packaged.size(), std::size(kListNames));
}

// Word lists read with the word-list reader: every piece must be a word it keeps.
TEST(PackagedLists, WordListsHoldOnlyWords) {
  struct Case {
    const char* name;
    size_t low, high;
  } cases[] = {{"english.txt", 2000, 4000}, {"japanese.txt", 900, 2000}, {"english-readable.txt", 100, 600}};
  for (const auto& c : cases) {
    auto checked = Check(c.name, [](std::u16string_view line, Checked& r) {
      // "same, take # x" gives two entries, "same" and "take"; one bad piece such as "don't" makes
      // the whole line malformed.
      for (auto piece : Split(BeforeHash(line), u" \t\r,", false)) {
        if (!IsLowerLetters(piece)) return false;
        ++r.entries;
      }
      return true;
    });
    ExpectWellFormed(c.name, checked, c.low, c.high);
  }
}

TEST(PackagedLists, EnglishListHasItsJapaneseOriginSection) {
  // The detector collects the lines under a "# ---" header that names 日本語由来.
  std::set<std::u16string> origin;
  bool open = false;
  std::u16string text = DictionarySource::ReadEmbedded("english.txt");
  for (auto line : Lines(text)) {
    if (line.size() >= 5 && line.starts_with(u"# ---")) {
      // Each "# ---" header sets the flag anew, so the next section's header closes this one.
      // Other comment lines are skipped without closing it, and a blank line ends it.
      open = line.find(u"日本語由来") != std::u16string_view::npos;
      continue;
    }
    if (!open || line.starts_with(u"#")) continue;
    if (Split(line, u" \t\r", false).empty()) {
      open = false;
      continue;
    }
    for (auto w : Split(line, u" ", false)) origin.emplace(w);
  }
  EXPECT_GE(origin.size(), 80u);
  for (auto w : {u"sushi", u"karaoke", u"tsunami", u"anime", u"manga", u"kana"}) EXPECT_TRUE(origin.contains(w)) << U8(w);
  // Common English words that also read as romaji are listed; the Japanese list has the
  // Japanese words those letters also spell.
  auto english = DictionarySource::Load("english.txt", std::nullopt).ToVector();
  auto japanese = DictionarySource::Load("japanese.txt", std::nullopt).ToVector();
  for (auto w : {u"same", u"take", u"made", u"line", u"name", u"make", u"game", u"code", u"like"})
    EXPECT_NE(std::find(english.begin(), english.end(), w), english.end()) << U8(w);
  for (auto w : {u"made", u"sore", u"kore", u"arigatou", u"konnichiwa", u"watashi", u"desu"})
    EXPECT_NE(std::find(japanese.begin(), japanese.end(), w), japanese.end()) << U8(w);
}

TEST(PackagedLists, ProperNounsAreLettersAndDigits) {
  std::map<std::u16string, std::u16string> canonical;
  auto checked = Check("propernouns.txt", [&](std::u16string_view line, Checked& r) {
    for (auto piece : Split(BeforeHash(line), u" \t\r,", false)) {
      if (!std::all_of(piece.begin(), piece.end(), [](char16_t c) { return IsAsciiLetter(c) || IsAsciiDigit(c); }))
        return false;
      // emplace keeps the first spelling, as ProperNouns::AddText does, so the lookups below test
      // the form that wins.
      canonical.emplace(AsciiLower(piece), std::u16string(piece));
      ++r.entries;
    }
    return true;
  });
  ExpectWellFormed("propernouns.txt", checked, 500, 1500);
  // operator[] gives an empty string for an absent word, so a missing noun shows up as a mismatch.
  EXPECT_EQ(canonical[u"github"], u"GitHub");
  EXPECT_EQ(canonical[u"iphone"], u"iPhone");
}

TEST(PackagedLists, EnglishWordsAreSortedLowerCaseWords) {
  struct Case {
    const char* name;
    size_t shortest, low, high;
  };
  // SCOWL releases differ; the ranges only guard against a broken generator.
  const Case cases[] = {{"english-words.txt", 2, 30000, 50000}, {"english-words-rare.txt", 3, 25000, 55000}};
  std::vector<std::set<std::u16string>> tiers;
  for (const auto& c : cases) {
    std::u16string previous;
    bool sorted = true;
    // The next emplace_back may move the sets, so this reference is taken afresh in each round and
    // not used after it.
    auto& words = tiers.emplace_back();
    auto checked = Check(c.name, [&](std::u16string_view line, Checked& r) {
      if (line.size() < c.shortest || !IsLowerLetters(line)) return false;
      // The comparison is strict, so a repeated word fails as well as one out of order. `previous`
      // starts empty, which lets the first word pass.
      if (!(previous < line)) sorted = false;
      previous = line;
      words.emplace(line);
      ++r.entries;
      return true;
    });
    ExpectWellFormed(c.name, checked, c.low, c.high);
    EXPECT_TRUE(sorted) << c.name;
  }
  // The rare tier holds only what the common one lacks: a word in both would be judged twice
  // under different rules.
  const auto both = std::count_if(tiers[1].begin(), tiers[1].end(), [&](const auto& w) { return tiers[0].contains(w); });
  EXPECT_EQ(both, 0);
  EXPECT_TRUE(tiers[1].contains(u"attenuation"));
  EXPECT_FALSE(tiers[1].contains(u"the"));
}

TEST(PackagedLists, ReadingsAreHiraganaWithKnownClasses) {
  const std::set<std::u16string> classes = {u"v1",  u"v5r", u"i",   u"v5s",   u"v5m",   u"v5u", u"v5k", u"vs", u"v5g",
                                            u"v5t", u"v5b", u"v5k-s", u"vk", u"v5r-i", u"v5aru", u"v5u-s", u"v5n"};
  std::map<std::u16string, size_t> perClass;
  std::set<std::u16string> readings;
  auto checked = Check("readings.txt", [&](std::u16string_view line, Checked& r) {
    // Empty pieces are kept, so a reading followed by a bare tab has an empty class and fails,
    // while a reading with no tab passes without a class.
    auto f = Split(line, u"\t", true);
    if (f.size() > 2 || !IsHiraganaReading(f[0])) return false;
    if (f.size() == 2) {
      if (!classes.contains(std::u16string(f[1]))) return false;
      ++perClass[std::u16string(f[1])];
    }
    readings.emplace(f[0]);
    ++r.entries;
    return true;
  });
  ExpectWellFormed("readings.txt", checked, 15000, 30000);
  // The set drops repeats but the count does not, so the two agree only when no reading occurs
  // twice.
  EXPECT_EQ(readings.size(), checked.entries);
  EXPECT_GE(perClass[u"v1"], 300u);
  EXPECT_GE(perClass[u"v5r"], 200u);
  EXPECT_GE(perClass[u"i"], 200u);
  EXPECT_GE(perClass[u"vs"], 20u);
  for (auto w : {u"ありがとう", u"すみません", u"わたし", u"あいす"}) EXPECT_TRUE(readings.contains(w)) << U8(w);
}

TEST(PackagedLists, TranslationsHaveAPartOfSpeechAndWords) {
  const std::set<std::u16string> tags = {u"n", u"na", u"i", u"v", u"adv"};
  std::map<std::u16string, std::u16string> first;
  auto checked = Check("translations.txt", [&](std::u16string_view line, Checked& r) {
    auto f = Split(line, u"\t", true);
    if (f.size() != 3 || f[0].empty() || !tags.contains(std::u16string(f[1]))) return false;
    // Dropping empty pieces keeps front() and back() below valid. "cat, kitty" is refused for the
    // space after the comma; a space inside a word, as in "guinea pig", passes.
    auto words = Split(f[2], u",", false);
    if (words.empty() || words.size() > 9) return false;
    for (auto w : words)
      if (w.front() == u' ' || w.back() == u' ') return false;
    first.emplace(f[0], f[2]);
    ++r.entries;
    return true;
  });
  ExpectWellFormed("translations.txt", checked, 15000, 35000);
  // The comma makes "cat" the complete first word: "cattle" or a lone "cat" would fail.
  EXPECT_TRUE(first[u"猫"].starts_with(u"cat,"));
  EXPECT_TRUE(first[u"静か"].starts_with(u"quiet,"));
}

TEST(PackagedLists, MeaningsHaveSurfaceOptionalReadingAndMeaning) {
  size_t withReading = 0;
  auto checked = Check("meanings.txt", [&](std::u16string_view line, Checked& r) {
    auto f = Split(line, u"\t", true);
    // All three columns must be there, so a line without a reading has two tabs in a row. The
    // limit of 60 counts UTF-16 units.
    if (f.size() != 3 || f[0].empty() || f[2].empty() || f[2].size() > 60) return false;
    if (!f[1].empty()) {
      if (!IsHiraganaReading(f[1])) return false;
      ++withReading;
    }
    ++r.entries;
    return true;
  });
  ExpectWellFormed("meanings.txt", checked, 15000, 45000);
  EXPECT_GE(withReading, 500u);
}

TEST(PackagedLists, SpaceListsHaveAReadingAndCandidates) {
  struct Case {
    const char* name;
    size_t low, high;
    bool latinCandidates;
  } cases[] = {{"candidates.txt", 300, 400, false}, {"brands.txt", 180, 320, true}, {"loanwords.txt", 800, 6000, true}};
  for (const auto& c : cases) {
    auto checked = Check(c.name, [&](std::u16string_view line, Checked& r) {
      auto body = BeforeHash(line);
      auto pieces = Split(body, u" \t\r\u3000", false);
      // An indented comment such as "  # note" leaves only blanks and passes uncounted. A body of
      // ideographic spaces also gives no pieces but is refused, as U+3000 is not in this second
      // set.
      if (pieces.empty()) return body.find_first_not_of(u" \t") == std::u16string_view::npos;
      if (pieces.size() < 2) return false;
      // Without the flag only the number of pieces is checked. With it, one ASCII letter anywhere
      // in a candidate is enough, so "7-Eleven" passes.
      if (c.latinCandidates) {
        if (!IsHiraganaReading(pieces[0])) return false;
        for (size_t i = 1; i < pieces.size(); ++i)
          if (!std::any_of(pieces[i].begin(), pieces[i].end(), [](char16_t ch) { return IsAsciiLetter(ch); })) return false;
      }
      ++r.entries;
      return true;
    });
    ExpectWellFormed(c.name, checked, c.low, c.high);
  }
}

TEST(PackagedLists, TabListsHaveAReadingAndCandidates) {
  struct Case {
    const char* name;
    size_t low, high;
  } cases[] = {{"emoji.txt", 100, 200}, {"emoji-cldr.txt", 2500, 8000}};
  for (const auto& c : cases) {
    auto checked = Check(c.name, [](std::u16string_view line, Checked& r) {
      // Only tabs split, so a candidate may hold inner spaces; no piece is empty, which front()
      // and back() below rely on.
      auto pieces = Split(line, u"\t", false);
      if (pieces.size() < 2 || !IsHiraganaReading(pieces[0])) return false;
      for (auto p : pieces)
        if (p.front() == u' ' || p.back() == u' ') return false;
      ++r.entries;
      return true;
    });
    ExpectWellFormed(c.name, checked, c.low, c.high);
  }
}

TEST(PackagedLists, ContextRulesHaveReadingCandidateAndCues) {
  std::set<std::u16string> readings;
  auto checked = Check("contexts.txt", [&](std::u16string_view line, Checked& r) {
    auto body = BeforeHash(line);
    if (body.find_first_not_of(u" \t") == std::u16string_view::npos) return true;
    // The first colon divides the rule: "はし 橋: 川 渡る" gives the head はし, 橋 and the cues 川, 渡る.
    size_t colon = body.find(u':');
    if (colon == std::u16string_view::npos) return false;
    auto head = Split(body.substr(0, colon), u" \t\u3000", false);
    auto cues = Split(body.substr(colon + 1), u" \t\r\u3000", false);
    if (head.size() != 2 || cues.empty() || !IsHiraganaReading(head[0])) return false;
    readings.emplace(head[0]);
    ++r.entries;
    return true;
  });
  ExpectWellFormed("contexts.txt", checked, 120, 400);
  // Rules may share a reading, so this checks their spread over distinct readings, not their
  // number.
  EXPECT_GE(readings.size(), 40u);
}

TEST(PackagedLists, MisspellingsAreKanaPairsOrRightForms) {
  size_t pairs = 0;
  auto checked = Check("misspellings.txt", [&](std::u16string_view line, Checked& r) {
    // Only tabs split, so a space before a '#' stays in the piece and IsKanaText refuses it.
    auto pieces = Split(BeforeHash(line), u"\t", false);
    if (pieces.empty() || pieces.size() > 2) return false;
    for (auto p : pieces)
      if (!IsKanaText(p)) return false;
    if (pieces.size() == 2) {
      if (pieces[0] == pieces[1]) return false;
      ++pairs;
    }
    ++r.entries;
    return true;
  });
  ExpectWellFormed("misspellings.txt", checked, 150, 260);
  EXPECT_GE(pairs, 50u);
}

TEST(PackagedLists, PhrasesAndEnglishPhrases) {
  auto phrases = Check("phrases.txt", [](std::u16string_view line, Checked& r) {
    auto f = Split(line, u"\t", true);
    if (f.size() != 2 || f[0].size() < 4 || !IsHiraganaReading(f[0]) || f[1].empty()) return false;
    ++r.entries;
    return true;
  });
  // Adding or removing a phrase means changing this exact count, and likewise the one for the
  // English phrases below.
  ExpectWellFormed("phrases.txt", phrases, 40, 40);
  auto english = Check("english-phrases.txt", [](std::u16string_view line, Checked& r) {
    auto f = Split(line, u"\t", true);
    if (f.size() != 2) return false;
    std::u16string joined;
    // The first column must be the second without its spaces: "thank you" joins to "thankyou".
    for (auto w : Split(f[1], u" ", false)) joined += w;
    if (joined != f[0] || !IsLowerLetters(f[0])) return false;
    ++r.entries;
    return true;
  });
  ExpectWellFormed("english-phrases.txt", english, 16, 16);
}

}  // namespace
}  // namespace vastrel
