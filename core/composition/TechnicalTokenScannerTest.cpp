#include "core/composition/TechnicalTokenScanner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/composition/CompositionDetector.h"
#include "core/composition/ProtectedSpanScanner.h"
#include "core/support/Regex.h"
#include "core/support/Utf.h"

namespace vastrel {
namespace {

std::unique_ptr<CompositionDetector> Fixture() {
  return CompositionDetector::FromLists({u"kore", u"watashi", u"desu"},
                                        {u"index", u"main", u"user", u"name", u"parse", u"json", u"get", u"key",
                                         u"force", u"dry", u"run", u"base", u"encode", u"readme"},
                                        u"");
}

// The spans' texts joined by "|".
std::string Texts(std::u16string_view raw, const std::vector<ProtectedSpan>& spans) {
  std::string out;
  for (const auto& s : spans) {
    if (!out.empty()) out += "|";
    out += ToUtf8(raw.substr(static_cast<size_t>(s.Start), static_cast<size_t>(s.Length)));
  }
  return out;
}

struct ScanCase {
  const char16_t* raw;
  const char* want;
};

// Each input's spans, as the full scan finds them over the fixture's lists.
void ExpectFullScans(std::initializer_list<ScanCase> cases) {
  auto d = Fixture();
  for (const auto& c : cases)
    EXPECT_EQ(Texts(c.raw, TechnicalTokenScanner::Scan(c.raw, *d)), c.want) << ToUtf8(c.raw);
}

TEST(TechnicalTokenScanner, FullScanTable) {
  auto d = Fixture();
  struct Case {
    const char16_t* raw;
    const char* want;
  } cases[] = {
      {u"main.py", "main.py"},
      {u"main.pywo", "main.py"},
      {u"README.MD", "README.MD"},
      {u"e.g", ""},
      {u"korewoindex.ts", "index.ts"},
      {u"watashi.py", ""},
      {u".env", ".env"},
      {u"kore .env", ".env"},
      {u".env.local", ".env.local"},
      {u"x.gitignore", ""},
      // An opening bracket before the dot leads a name as a space does: no full stop is typed there.
      {u"(.gitignore", ".gitignore"},
      {u"(.csv, .tab)", ".csv|.tab"},
      {u".bash_profile", ".bash_profile"},
      {u"kore --force", "--force"},
      {u"kore -v", "-v"},
      {u"--dry-run", "--dry-run"},
      {u"(--force", ""},
      {u"gpt-4o", "gpt-4o"},
      {u"GPT-4.1", "GPT-4.1"},
      {u"o1", "o1"},
      {u"o1-preview", "o1-preview"},
      {u"gpt-4.", "gpt-4"},
      {u"gpt-5wo", "gpt-5"},
      {u"o1x", ""},
      {u"getUserName", "getUserName"},
      {u"parse_json", "parse_json"},
      {u"getUserNamewo", "getUserName"},
      {u"base64Encode", ""},
      {u"ab", ""},
      {u"getAPIkey", "getAPI"},
      // Keywords in capitals with a romaji particle phrase between them are no identifier;
      // an English word after the capitals still makes one.
      {u"COPYnoinnyoufuwoNULLwo", ""},
      {u"CONCURRENTLYhaCASCADEwo", ""},
      {u"REFERENCINGkudenoROWwo", ""},
      {u"JSONparseData", "JSONparseData"},
      // A long-vowel mark in the romaji before an identifier: romaji ending in a particle
      // after the mark still leads up to the identifier; a plain hyphenated name stays whole.
      {u"ko-donoparse_jsonwo", "parse_json"},
      {u"ko-do-parse_json", ""},
      // Left out of the name, a plural "s" and a possessive would be read with romaji ("s。",
      // "’s"); a romaji tail after the capitals or more letters after the apostrophe are not
      // the name's.
      {u"getAPIs", "getAPIs"},
      {u"getAPIs.", "getAPIs"},
      {u"kore getAPIs", "getAPIs"},
      {u"getAPIsu", "getAPI"},
      {u"parseJSON's", "parseJSON's"},
      {u"parseJSON's view", "parseJSON's"},
      {u"parseJSON's.", "parseJSON's"},
      {u"getUserName's", "getUserName's"},
      {u"parseJSON'sx", "parseJSON"},
      {u"parseJSON'", "parseJSON"},
      {u"parseJSON't", "parseJSON"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Texts(c.raw, TechnicalTokenScanner::Scan(c.raw, *d)), c.want) << ToUtf8(c.raw);
}

TEST(TechnicalTokenScanner, HostNamesWithoutAScheme) {
  // Dot-joined labels ending in a top-level domain keep their dots; a particle after the
  // name is cut off; labels that all read as romaji words are sentences with full stops.
  auto d = Fixture();
  struct Case {
    const char16_t* raw;
    const char* want;
  } cases[] = {
      {u"zorp.example.net", "zorp.example.net"},
      {u"kore ftp.wumpus.org desu", "ftp.wumpus.org"},
      {u"ns2.wumpus.jp", "ns2.wumpus.jp"},
      {u"wumpus.orgni", "wumpus.org"},
      {u"wumpus.org.", "wumpus.org"},
      {u"mirror-3.wumpus.co.uk", "mirror-3.wumpus.co.uk"},
      {u"kore.desu", ""},
      {u"sore.io", ""},
      {u"kore.de", ""},
      {u"wumpus.orgx", ""},
      {u"wumpus-.org", ""},
      // no host, but a name led by a dot ("the .org domain")
      {u".org", ".org"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Texts(c.raw, TechnicalTokenScanner::Scan(c.raw, *d)), c.want) << ToUtf8(c.raw);
}

TEST(TechnicalTokenScanner, NamesInANamespaceJoinedByAColon) {
  // Small letters, a colon and small letters, standing alone, where one side reads as no
  // romaji, are one name; romaji on both sides, a capital, a space after the colon or letters
  // glued before it are not.
  ExpectFullScans({
      {u"zokusei svn:externals nokeishiki", "svn:externals"},
      {u"kore (gtk:window) desu", "gtk:window"},
      {u"xdg:open", "xdg:open"},
      {u"kore:sore", ""},
      {u"rei: kore", ""},
      {u"Svn:externals", ""},
      {u"svn:x", ""},
      {u"ab.svn:externals", ""},
  });
}

TEST(TechnicalTokenScanner, ChannelAndTagNamesAfterAHash) {
  // A name after "#" standing alone keeps its "#" where its letters read as no romaji or it
  // holds digits or joiners; a romaji tag, a capital or a "#" glued to a word are not names.
  ExpectFullScans({
      {u"kono #weechat channel", "#weechat"},
      {u"(#dev_ops)", "#dev_ops"},
      {u"kore #bug-12 wo", "#bug-12"},
      {u"kono #kore ha", ""},
      {u"#Weechat", ""},
      {u"bango#weechat", ""},
      {u"#x", ""},
  });
}

TEST(TechnicalTokenScanner, LoneLettersJoinedByCommas) {
  // Lone letters joined by commas with no space are a list of names once one letter reads as
  // no kana alone, with the ellipsis of a list left open; vowels and "n" alone, letters glued
  // to a word, or a longer word in the list make no such list.
  ExpectFullScans({
      {u"x,y,z no zahyou", "x,y,z"},
      {u"i,j,... nobangou", "i,j,..."},
      {u"(p,q) no kumi", "p,q"},
      {u"n,k, sorezore", "n,k"},
      {u"a,i,u,e,o", ""},
      {u"n,a", ""},
      {u"kore,x", ""},
      {u"x,yz", ""},
      {u"L,S,Ex,X", ""},
      {u"x,", ""},
  });
}

TEST(TechnicalTokenScanner, RegexInlineOptionGroups) {
  // Option letters between "(?" and ")" or ":" are a regular expression's group, kept whole;
  // other letters there, or no "(?" before them, are words.
  auto d = Fixture();
  struct Case {
    const char16_t* raw;
    const char* want;
  } cases[] = {
      {u"(?im)", "(?im)"},
      {u"For example, (?im) sets", "(?im)"},
      {u"(?x-s)", "(?x-s)"},
      {u"(?i:abc)", "(?i:"},
      {u"(?-i)", "(?-i)"},
      {u"(?U)", "(?U)"},
      {u"(?kore)", ""},
      {u"(?ima)", ""},
      {u"(?-)", ""},
      {u"(im)", ""},
      {u"?im)", ""},
      {u"(?im", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Texts(c.raw, TechnicalTokenScanner::Scan(c.raw, *d)), c.want) << ToUtf8(c.raw);
}

TEST(TechnicalTokenScanner, FileNamesInAFolderOrAfterAWildcard) {
  // After a folder or "*" a name with a listed extension is a path even where the name
  // reads as romaji; without an extension the slash may join two Japanese words.
  auto d = Fixture();
  struct Case {
    const char16_t* raw;
    const char* want;
  } cases[] = {
      {u"zorp/kore.txt", "zorp/kore.txt"},
      {u"kore zorp/sub/desu.c wo", "zorp/sub/desu.c"},
      {u"*.txt", "*.txt"},
      {u"zorp/*.c", "zorp/*.c"},
      {u"(zorp/kore.txt)", "zorp/kore.txt"},
      {u"zorp/kore.txtwo", "zorp/kore.txt"},
      {u"kore/desu", ""},
      {u"kore/desu.", ""},
      {u"*.kore", ""},
      {u"=zorp/kore.txt", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Texts(c.raw, TechnicalTokenScanner::Scan(c.raw, *d)), c.want) << ToUtf8(c.raw);
}

TEST(TechnicalTokenScanner, CamelCaseOnlyScan) {
  auto d = Fixture();
  struct Case {
    const char16_t* raw;
    const char* want;
  } cases[] = {{u"getUserName", "getUserName"}, {u"GetUserName", ""}, {u"parse_json", ""},
               {u"main.py", ""},                {u"foo-bar", ""},     {u"kore getUserName desu", "getUserName"}};
  for (const auto& c : cases)
    EXPECT_EQ(Texts(c.raw, TechnicalTokenScanner::ScanCamelCase(c.raw, *d)), c.want) << ToUtf8(c.raw);
}

TEST(TechnicalTokenScanner, NamesAndFilesOutsideAiPrompts) {
  // Other clients keep camel-case identifiers and file names; flags and model names are
  // left to the detector there.
  auto d = Fixture();
  struct Case {
    const char16_t* raw;
    const char* want;
  } cases[] = {
      {u"getUserName", "getUserName"},
      {u"parse_json", ""},
      {u"main.pywojikkou", "main.py"},
      {u"src/main.cpp wo", "main.cpp"},
      {u"korewoindex.ts", "index.ts"},
      {u"kore .env", ".env"},
      {u"watashi.py", ""},
      {u"kore.desu", ""},
      {u"--force", ""},
      {u"gpt-5wo", ""},
      {u"foo-bar", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Texts(c.raw, TechnicalTokenScanner::ScanNamesAndFiles(c.raw, *d)), c.want) << ToUtf8(c.raw);
}

TEST(TechnicalTokenScanner, ModelNameIgnoresCaseWithoutLocale) {
  const Regex& model = TechnicalTokenScanner::ModelName();
  auto end = [&](std::u16string_view s) -> int {
    auto m = model.Find(s, 0, true);
    return m ? static_cast<int>(m->end()) : -1;
  };
  EXPECT_EQ(end(u"GPT-4O"), 6);
  // The Kelvin sign folds to "k" under Unicode case folding.
  EXPECT_EQ(end(u"gpt-4\u212A"), 6);
  EXPECT_EQ(end(u"O3-MINI"), 7);
  EXPECT_EQ(end(u"xgpt-4"), -1);  // anchored at the start index
  EXPECT_EQ(model.Find(u"a gpt-4", 2, true).has_value(), true);
}

TEST(TechnicalTokenScanner, MergeKeepsProtectedSpansFirst) {
  auto d = Fixture();
  std::u16string raw = u"https://x.io/main.py main.py";
  auto spans = ProtectedSpanScanner::Scan(raw);
  auto merged = TechnicalTokenScanner::Merge(spans, TechnicalTokenScanner::Scan(raw, *d));
  EXPECT_EQ(Texts(raw, merged), "https://x.io/main.py|main.py");
  EXPECT_EQ(merged[0].Kind, ProtectedKind::Url);
  EXPECT_EQ(merged[1].Kind, ProtectedKind::Technical);
  EXPECT_EQ(TechnicalTokenScanner::Merge(spans, {}), spans);
}

TEST(TechnicalTokenScanner, TablesInFull) {
  EXPECT_EQ(TechnicalTokenScanner::Extensions().size(), 95u);
  // The listed dot-file names and "bash_profile".
  EXPECT_EQ(TechnicalTokenScanner::DotFiles().size(), 24u);
}

// Scans stay linear on a long line: ordinary words, a very long word and a long dotted run.
TEST(TechnicalTokenScanner, LongLinesAreScannedOnce) {
  auto d = Fixture();
  std::u16string line;
  size_t pieces = 0;
  for (; line.size() < 10000; ++pieces) line += u"korewo main.py de getUserName wo --force shite ";
  auto spans = TechnicalTokenScanner::Scan(line, *d);
  EXPECT_EQ(spans.size(), 3 * pieces);
  EXPECT_EQ(ProtectedSpanScanner::Scan(line).size(), 0u);
  std::u16string word(10000, u'a');
  word += u"Bcd";
  EXPECT_LE(TechnicalTokenScanner::Scan(word, *d).size(), 1u);
  std::u16string dots;
  while (dots.size() < 10000) dots += u"a.";
  EXPECT_LE(TechnicalTokenScanner::Scan(dots, *d).size(), 1u);
}

}  // namespace
}  // namespace vastrel
