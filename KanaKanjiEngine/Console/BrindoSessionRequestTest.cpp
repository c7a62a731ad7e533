/*
 * Checks the console command language in both directions with tables of fixed cases and a run of
 * random lines. The decode table pins which lines become which request and which are refused; the
 * encode table pins the exact text written for each kind of request. Further tests cover requests
 * that have no line of their own, arguments that begin with a combining mark, and the round trip
 * from request to text and back. The last ones fix the help text and the special input word. The
 * tests share no state, so they can run in any order.
 */
#include "KanaKanjiEngine/Console/BrindoSessionRequest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace kanakanji {
namespace {

using R = BrindoSessionRequest;  // short: the tables below name it on every row

// The default arguments repeat the struct's own initialisers, so a row lists only what its line
// changes. If a default changes in the struct, it must change here too.
R::TypoCorrection typoRequest(std::string raw, int64_t nBest = 5, int64_t beam = 10, int64_t topK = 100,
                              std::optional<int64_t> maxSteps = std::nullopt, float alpha = 2.0F,
                              float beta = 3.0F, float gamma = 2.0F) {
  return R::TypoCorrection{std::move(raw), nBest, beam, topK, maxSteps, alpha, beta, gamma};
}

// One row of the decode table. An empty `expected` means the line must be refused, which differs
// from being taken as plain typing.
struct ConsoleDecodeCase {
  std::string line;
  std::optional<R> expected;
};

// Many rows sit on the border between two rules. ":m\t3" is not claimed by the move rule because a
// tab is no space, then fails as a candidate index; ":cfgk=v" likewise lacks the space and is
// refused rather than read as a setting.
TEST(BrindoSessionRequestDecode, EachRuleInOrderWithoutFallThrough) {
  // Fuses with the character before it, so ":q" plus this mark has the same leading code points as
  // the quit command but a different last character.
  const std::string combining = "\xCC\x81";  // U+0301
  const std::vector<ConsoleDecodeCase> cases = {
      // Command words: the whole line must be the word.
      {":q", R(R::Quit{})},
      {":quit", R(R::Quit{})},
      {":d", R(R::DeleteBackward{})},
      {":del", R(R::DeleteBackward{})},
      {":c", R(R::ClearComposition{})},
      {":clear", R(R::ClearComposition{})},
      {":n", R(R::NextPage{})},
      {":next", R(R::NextPage{})},
      {":s", R(R::Save{})},
      {":save", R(R::Save{})},
      {":h", R(R::Help{})},
      {":help", R(R::Help{})},
      {":q ", std::nullopt},
      {":quit ", std::nullopt},
      {":save now", std::nullopt},
      {":q" + combining, std::nullopt},
      // Cursor and segment moves: exactly one integer argument.
      {":m 3", R(R::MoveCursor{3})},
      {":move -3", R(R::MoveCursor{-3})},
      {":move   -3  ", R(R::MoveCursor{-3})},
      {":m +4", R(R::MoveCursor{4})},
      {":m -9223372036854775808", R(R::MoveCursor{INT64_MIN})},
      {":m 9223372036854775808", std::nullopt},
      {":m", std::nullopt},
      {":move", std::nullopt},
      {":m 1 2", std::nullopt},
      {":m x", std::nullopt},
      {":m -", std::nullopt},
      {":m\t3", std::nullopt},
      {":e 2", R(R::EditSegment{2})},
      {":edit -1", R(R::EditSegment{-1})},
      {":e", std::nullopt},
      {":edit 1.5", std::nullopt},
      // Typo correction never fails.
      {":tc", R(typoRequest(":tc"))},
      {":tc 0 beam=999 top_k=-4", R(typoRequest(":tc 0 beam=999 top_k=-4", 1, 256, 1))},
      {":tc beam=", R(typoRequest(":tc beam="))},
      {":tc word 7 3", R(typoRequest(":tc word 7 3", 3))},
      {":tc max_steps=-2", R(typoRequest(":tc max_steps=-2", 5, 10, 100, -2))},
      {":tc 99 alpha=0.5 beta=1e1 gamma=x", R(typoRequest(":tc 99 alpha=0.5 beta=1e1 gamma=x", 50, 10, 100,
                                                           std::nullopt, 0.5F, 10.0F, 2.0F))},
      {":tc alpha=nan beta=inf gamma=1e99", R(typoRequest(":tc alpha=nan beta=inf gamma=1e99"))},
      {":tc\t5", std::nullopt},
      // Configuration: split at the first "=".
      {":cfg a=b=c", R(R::SetConfig{"a", "b=c"})},
      {":cfg =v", R(R::SetConfig{"", "v"})},
      {":cfg k=", R(R::SetConfig{"k", ""})},
      {":cfg  k = v", R(R::SetConfig{" k ", " v"})},
      {":cfg novalue", std::nullopt},
      {":cfg", std::nullopt},
      {":cfgk=v", std::nullopt},
      // Prediction never fails and is not clamped.
      {":ip", R(R::PredictInput{})},
      {":ip 3 max_entropy=0.5 min_length=2", R(R::PredictInput{3, 0.5F, 2})},
      {":ip 0", R(R::PredictInput{0, std::nullopt, 1})},
      {":ip min_length= max_entropy=x 4", R(R::PredictInput{4, std::nullopt, 1})},
      // Context: the fifth character is dropped whatever it is.
      {":ctx", R(R::SetContext{""})},
      {":ctx ", R(R::SetContext{""})},
      {":ctx 今日は", R(R::SetContext{"今日は"})},
      {":ctxabc", R(R::SetContext{"bc"})},
      // Special input.
      {":input eot", R(R::Special{R::SpecialInput::endOfText})},
      {":input", std::nullopt},
      {":input ", std::nullopt},
      {":input eol", std::nullopt},
      {":input eot ", std::nullopt},
      {"eot", R(R::Input{"eot"})},
      // History dumps.
      {":dump", R(R::DumpHistory{})},
      {":dump ", R(R::DumpHistory{})},
      {":dump my file.txt", R(R::DumpHistory{"my file.txt"})},
      {":dump  lead", R(R::DumpHistory{" lead"})},
      // Candidate selection by index, negatives included.
      {":3", R(R::SelectCandidate{3})},
      {":-1", R(R::SelectCandidate{-1})},
      {":+2", R(R::SelectCandidate{2})},
      {":", std::nullopt},
      {":x", std::nullopt},
      {": 3", std::nullopt},
      // Typing: the whole line unchanged.
      {"", R(R::Input{""})},
      {"きょうは", R(R::Input{"きょうは"})},
      {" :q", R(R::Input{" :q"})},
      {"a,b.-", R(R::Input{"a,b.-"})},
  };
  for (const auto& c : cases) {
    const auto got = R::decode(c.line);
    // Checked apart from the value, so that a wrong refusal or a wrong acceptance is reported with
    // its line and the loop goes on.
    EXPECT_EQ(got.has_value(), c.expected.has_value()) << "line [" << c.line << "]";
    // Reads the values only when both sides hold one. The expectation above does not stop the
    // test, and dereferencing an empty optional would be undefined.
    if (got && c.expected) {
      // The message shows both requests as command lines. Two typo corrections with the same raw
      // command print alike even when their parsed fields differ, so look at the fields if the two
      // texts match.
      EXPECT_TRUE(*got == *c.expected) << "line [" << c.line << "] encodes as [" << got->encodedCommand()
                                       << "], expected [" << c.expected->encodedCommand() << "]";
    }
  }
}

// Covers values left out because they equal the default as well as written ones: a count of 1
// vanishes from ":ip max_entropy=2.0 min_length=-1", while the same field at -7 is written. The
// 2.0 and 0.1 rows fix the float format: whole values keep a fraction, others use the shortest
// digits.
TEST(BrindoSessionRequestEncode, EachCaseHasItsCommandLine) {
  const std::vector<std::pair<R, std::string>> cases = {
      {R(R::PredictInput{}), ":ip"},
      {R(R::PredictInput{3, 0.5F, 2}), ":ip 3 max_entropy=0.5 min_length=2"},
      {R(R::PredictInput{1, 2.0F, -1}), ":ip max_entropy=2.0 min_length=-1"},
      {R(R::PredictInput{-7, std::nullopt, 1}), ":ip -7"},
      {R(R::PredictInput{1, 0.1F, 1}), ":ip max_entropy=0.1"},
      // The raw command is the whole encoding, whatever the fields say.
      {R(typoRequest(":tc 3", 9, 9, 9, 9)), ":tc 3"},
      {R(R::MoveCursor{-3}), ":m -3"},
      {R(R::MoveCursor{INT64_MIN}), ":m -9223372036854775808"},
      {R(R::EditSegment{2}), ":e 2"},
      {R(R::SetConfig{"k", "v=w"}), ":cfg k=v=w"},
      {R(R::SetContext{"文脈"}), ":ctx 文脈"},
      {R(R::SetContext{""}), ":ctx "},
      {R(R::DumpHistory{}), ":dump"},
      {R(R::DumpHistory{"out.txt"}), ":dump out.txt"},
      {R(R::SelectCandidate{3}), ":3"},
      {R(R::SelectCandidate{-1}), ":-1"},
      {R(R::Input{"きょう"}), "きょう"},
      {R(R::Quit{}), ":q"},
      {R(R::DeleteBackward{}), ":d"},
      {R(R::ClearComposition{}), ":c"},
      {R(R::NextPage{}), ":n"},
      {R(R::Save{}), ":s"},
      {R(R::Help{}), ":h"},
      {R(R::Special{R::SpecialInput::endOfText}), ":input eot"},
  };
  for (const auto& [request, line] : cases) {
    EXPECT_EQ(request.encodedCommand(), line);
  }
}

// The first case encodes as ":cfg a=b=c", which splits at the first "=" and comes back with key
// "a" and value "b=c".
TEST(BrindoSessionRequestEncode, RequestsTheDecoderCannotMakeDoNotRoundTrip) {
  // Documented limits of the language rather than faults: each of these has no line of its own.
  EXPECT_FALSE(R::decode(R(R::SetConfig{"a=b", "c"}).encodedCommand()) == R(R::SetConfig{"a=b", "c"}));
  // An empty name encodes as ":dump " with only the separator after the word, and that reads back
  // as a dump without a name.
  EXPECT_FALSE(R::decode(R(R::DumpHistory{""}).encodedCommand()) == R(R::DumpHistory{""}));
  // Input is written unchanged, so text that starts with a colon is read back as a command: ":5"
  // selects candidate 5, and ":zz" is refused altogether.
  const auto typed = R::decode(R(R::Input{":5"}).encodedCommand());
  ASSERT_TRUE(typed.has_value());
  EXPECT_TRUE(*typed == R(R::SelectCandidate{5}));
  EXPECT_FALSE(R::decode(R(R::Input{":zz"}).encodedCommand()).has_value());
}

TEST(BrindoSessionRequestEncode, TextArgumentsKeepALeadingCombiningMark) {
  // A tab before a combining mark keeps them apart, so the mark is the argument's first character;
  // written back with a space the two would fuse into one dropped character.
  const std::string mark = "\xCC\x81";
  for (const std::string& line : {":ctx\t" + mark + "a", ":dump\t" + mark + "a"}) {
    // The tab is the dropped character, so the decoded argument is the mark followed by "a".
    const auto decoded = R::decode(line);
    ASSERT_TRUE(decoded.has_value()) << line;
    // Passes only if the encoder picks a tab again. With a space, the mark would be dropped
    // together with it and the argument would come back as "a".
    const auto again = R::decode(decoded->encodedCommand());
    ASSERT_TRUE(again.has_value()) << line;
    EXPECT_TRUE(*again == *decoded) << line;
  }
}

TEST(BrindoSessionRequestEncode, EveryDecodedRequestRoundTrips) {
  // Random lines built from the language's own pieces, so most of them hit a rule's edge.
  const std::vector<std::string> pieces = {
      ":",     "q",    "m",    "e",     "tc",     "ip",      "cfg",  "ctx",        "dump",      "input",
      "eot",   " ",    " ",    "  ",    "\t",     "=",       "-",    "+",          "0",         "7",
      "42",    "0.5",  "1e3",  "-2.5",  "beam=",  "top_k=",  "max_steps=",        "alpha=",    "beta=",
      "gamma=", "max_entropy=", "min_length=", "あ", "今日", "\xCC\x81", "x",   "9223372036854775807",
      ".",     ",",    "\r",   "\xFF"};
  // A fixed seed makes a failure repeatable with the same standard library. The engine's numbers
  // are set by the standard, but the way the distributions map them is not, so another library may
  // build different lines.
  std::mt19937 random(20261219);
  std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 8);
  int decoded = 0;
  for (int i = 0; i < 20000; ++i) {
    // About three lines in four start with a colon and so aim at the commands. The rest start with
    // whatever piece is drawn, which also reaches plain typing.
    std::string line = random() % 4 == 0 ? "" : ":";
    const int n = length(random);
    for (int k = 0; k < n; ++k) line += pieces[pick(random)];
    const auto request = R::decode(line);
    // A refused line has no request to encode, so it is skipped and not counted.
    if (!request) continue;
    ++decoded;
    const std::string encoded = request->encodedCommand();
    const auto again = R::decode(encoded);
    // Stops the test at the first failure, before the empty result would be dereferenced below.
    ASSERT_TRUE(again.has_value()) << "line [" << line << "] encoded [" << encoded << "]";
    // Compares requests, not text, because several lines can mean the same thing: ":m +7" encodes
    // as ":m 7". Equality also depends on the float parser refusing NaN, since a NaN field would
    // not equal itself.
    ASSERT_TRUE(*again == *request) << "line [" << line << "] encoded [" << encoded << "] re-encoded ["
                                    << again->encodedCommand() << "]";
  }
  EXPECT_GT(decoded, 1000);  // the generator must reach the decoder's rules, not only its refusals
}

// The expected text is spelled out rather than built from the table, so an edit to a row, the row
// order, the heading or the separators shows up here. It ends without a newline.
TEST(BrindoSessionRequestHelp, TextIsExactlyTheTable) {
  const std::string expected =
      "== brindo session commands ==\n"
      ":q, :quit - quit session\n"
      ":c, :clear - clear composition\n"
      ":d, :del - delete one character\n"
      ":n, :next - see more candidates\n"
      ":s, :save - save memory\n"
      ":ip [n] [max_entropy=F] [min_length=N] - predict next input character(s) (tulm-v3)\n"
      ":tc [n] [beam=N] [top_k=N] [max_steps=N] [alpha=F] [beta=F] [gamma=F] - typo correction candidates "
      "(LM + channel)\n"
      ":m, :move %d - move cursor by relative offset\n"
      ":e, :edit %d - edit segment boundary by relative offset\n"
      ":cfg key=value - update session config\n"
      ":%d - select candidate at that index (like :3 to select 3rd candidate)\n"
      ":ctx %s - set the string as context\n"
      ":input %s - insert special characters to input\n"
      "eot - end of text (for finalizing composition)\n"
      ":dump %s - dump command history to specified file name (default: history.txt)";
  EXPECT_EQ(R::helpText(), expected);
  // Compares addresses, not contents: both calls must return the same table, so a version that
  // built a new one per call would fail.
  EXPECT_EQ(&R::helpItems(), &R::helpItems());
}

TEST(BrindoSessionRequestSpecial, OnlyEotIsSpecial) {
  EXPECT_EQ(decodeSpecialInput("eot"), R::SpecialInput::endOfText);
  // The match is exact, so upper case is refused, and so is the empty text that a bare ":input"
  // passes on.
  EXPECT_EQ(decodeSpecialInput("EOT"), std::nullopt);
  EXPECT_EQ(decodeSpecialInput(""), std::nullopt);
  // Together with the first check this pins both directions: the text written for the value is the
  // text that decodes to it.
  EXPECT_EQ(rawValue(R::SpecialInput::endOfText), "eot");
}

}  // namespace
}  // namespace kanakanji
