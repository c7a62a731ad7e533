/*
 * Drives runBrindoCommandLine() with typed and replayed lines against sessions of a fixture
 * dictionary, then checks outcomes, session state and the files written below the fixture's
 * folder. The dump tests work as a round trip: lines are typed, the history is dumped, and the
 * dump is fed line by line to a second session that starts with a different window size. State
 * that agrees afterwards must therefore have come from the dump.
 */
#include "KanaKanjiEngine/Console/BrindoCommandLine.h"

#include <gtest/gtest.h>

#include <sstream>

#include "KanaKanjiEngine/Console/testdata/ConsoleTestSupport.h"

namespace kanakanji {
namespace {

using testing::ConsoleFixtureDictionary;
using testing::readBytes;
using testing::writeBytes;
using LineKind = BrindoCommandLineOutcome::Kind;

// std::getline() also yields a last line without a newline, which is how dumps end. Empty text
// gives no lines, so back() on the result needs a dump with content.
std::vector<std::string> dumpLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

BrindoCommandLineOutcome typedConsoleLine(BrindoSession& s, std::string_view line) {
  return runBrindoCommandLine(s, line, BrindoLineSource::typed);
}

TEST(BrindoCommandLine, LinesDecodeRunAndReportErrorsAndMalformedCommands) {
  ConsoleFixtureDictionary fixture;
  auto s = fixture.session();
  // The line fails to decode, so execute() is not reached and the history stays empty.
  EXPECT_EQ(typedConsoleLine(s, ":m x").kind, LineKind::malformed);
  EXPECT_TRUE(s.histories().empty());
  const auto ok = typedConsoleLine(s, "かな");
  ASSERT_EQ(ok.kind, LineKind::executed);
  EXPECT_EQ(ok.result->action, BrindoSession::Action::candidatesUpdated);
  // This line does decode, as a candidate index; it fails inside execute() because the conversion
  // gives fewer than 100 candidates.
  const auto bad = typedConsoleLine(s, ":99");
  EXPECT_EQ(bad.kind, LineKind::failed);
  EXPECT_EQ(bad.error, "Candidate index 99 is not available for the current context.");
}

TEST(BrindoCommandLine, DumpWritesSettingsThenRequestsWithoutDumpsAndReplaysAlike) {
  ConsoleFixtureDictionary fixture;
  auto s = fixture.session(3);
  const std::string firstDump = ":dump " + (fixture.folder() / "first.txt").string();
  // Seven lines are typed, and the dump among them is left out of the file, which gives the six
  // requests expected below. A failing line is still recorded, because execute() stores a request
  // before running it.
  for (const std::string line : {"かな", ":n", ":cfg view=Main", ":0", firstDump.c_str(), "きた", ":ip 2"}) typedConsoleLine(s, line);
  const auto file = fixture.folder() / "out" / "history.txt";
  ASSERT_EQ(typedConsoleLine(s, ":dump " + file.string()).kind, LineKind::executed);
  const std::string text = readBytes(file);
  // Newlines stand between the lines only, so the file does not end in one.
  EXPECT_NE(text.back(), '\n');
  const auto lines = dumpLines(text);
  ASSERT_EQ(lines.size(), 12U + 6U);  // the twelve settings of the v3 options, then the requests
  EXPECT_EQ(lines.front(), ":cfg displayTopN=3");
  const std::vector<std::string> requests(lines.begin() + 12, lines.end());
  EXPECT_EQ(requests, (std::vector<std::string>{"かな", ":n", ":cfg view=Main", ":0", "きた", ":ip 2"}));
  EXPECT_TRUE(std::filesystem::exists(fixture.folder() / "first.txt"));

  // Replayed in a new session the dump rebuilds the same state, every line accepted but the one
  // that failed the first time too.
  auto replay = fixture.session(1);
  // Counts lines that decode but fail in the session. The replay has to reproduce the original
  // failure as well, hence one and not zero.
  size_t failures = 0;
  for (const auto& line : lines) {
    const auto outcome = runBrindoCommandLine(replay, line, BrindoLineSource::replayed);
    EXPECT_NE(outcome.kind, LineKind::malformed) << line;
    if (outcome.kind == LineKind::failed) ++failures;
  }
  EXPECT_EQ(failures, 1U);
  EXPECT_EQ(replay.composingText(), s.composingText());
  EXPECT_EQ(replay.leftSideContext(), s.leftSideContext());
  EXPECT_EQ(testing::consoleTexts(replay.lastCandidates()), testing::consoleTexts(s.lastCandidates()));
  // The replay session was created with a window of 1; the 3 arrives through the dump's first
  // line.
  EXPECT_EQ(replay.settings().displayTopN, 3);
}

TEST(BrindoCommandLine, ReplaysNeverWriteDumpsAndDumpsReplaceOnlyEarlierDumps) {
  ConsoleFixtureDictionary fixture;
  auto s = fixture.session();
  const auto target = fixture.folder() / "precious.txt";
  writeBytes(target, "my notes\n");
  // A command file from elsewhere names a file of the user's: replaying it writes nothing.
  EXPECT_EQ(runBrindoCommandLine(s, ":dump " + target.string(), BrindoLineSource::replayed).kind, LineKind::skippedDump);
  // A dump without a name would write to the default file, so it is skipped in a replay too.
  EXPECT_EQ(runBrindoCommandLine(s, ":dump", BrindoLineSource::replayed).kind, LineKind::skippedDump);
  EXPECT_EQ(readBytes(target), "my notes\n");
  EXPECT_TRUE(s.histories().empty());

  // Typed, a dump refuses to replace a file that is not a dump, and says so.
  const auto refused = typedConsoleLine(s, ":dump " + target.string());
  EXPECT_EQ(refused.kind, LineKind::failed);
  EXPECT_EQ(refused.error, "Failed to dump command history to " + target.string() +
                               ": the file exists and is not a command history dump; it is left as it is");
  EXPECT_EQ(readBytes(target), "my notes\n");
  EXPECT_EQ(typedConsoleLine(s, ":dump " + fixture.folder().string()).kind, LineKind::failed);  // a folder

  // An earlier dump and an empty file are replaced; with the option any file is.
  const auto dump = fixture.folder() / "dump.txt";
  // The second dump may replace the first because the file begins with ":cfg displayTopN=".
  ASSERT_EQ(typedConsoleLine(s, ":dump " + dump.string()).kind, LineKind::executed);
  typedConsoleLine(s, "か");
  ASSERT_EQ(typedConsoleLine(s, ":dump " + dump.string()).kind, LineKind::executed);
  // Dumps are not listed, so the last line is the input typed between the two.
  EXPECT_EQ(dumpLines(readBytes(dump)).back(), "か");
  writeBytes(fixture.folder() / "empty.txt", "");
  EXPECT_EQ(typedConsoleLine(s, ":dump " + (fixture.folder() / "empty.txt").string()).kind, LineKind::executed);
  // With replaceAnyFile set, the old content is not examined, so the notes refused above are now
  // overwritten.
  s.setDumpPolicy({true, std::nullopt});
  EXPECT_EQ(typedConsoleLine(s, ":dump " + target.string()).kind, LineKind::executed);
  EXPECT_EQ(dumpLines(readBytes(target)).back(), "か");
}

TEST(BrindoCommandLine, ADumpFolderKeepsEveryNameInside) {
  ConsoleFixtureDictionary fixture;
  auto s = fixture.session();
  const auto folder = fixture.folder() / "dumps";
  std::filesystem::create_directories(folder);
  s.setDumpPolicy({false, folder});
  EXPECT_EQ(typedConsoleLine(s, ":dump").kind, LineKind::executed);
  EXPECT_TRUE(std::filesystem::exists(folder / "history.txt"));
  // dumpHistory() creates no folders itself, so this case relies on writeFileAtomically() making
  // "sub".
  EXPECT_EQ(typedConsoleLine(s, ":dump sub/a.txt").kind, LineKind::executed);
  EXPECT_TRUE(std::filesystem::exists(folder / "sub" / "a.txt"));
  // Four ways out: a parent step, an absolute path that displaces the folder when joined, a parent
  // step hidden behind a subfolder, and ".", which is the folder itself and not a file in it.
  for (const std::string name : {"../escape.txt", "/tmp/abs-escape.txt", "sub/../../escape.txt", "."}) {
    const auto outcome = typedConsoleLine(s, ":dump " + name);
    EXPECT_EQ(outcome.kind, LineKind::failed) << name;
    EXPECT_NE(outcome.error.find("leads out of the dump folder"), std::string::npos) << outcome.error;
  }
  EXPECT_FALSE(std::filesystem::exists(fixture.folder() / "escape.txt"));
}

TEST(BrindoCommandLine, SessionsWithoutAWindowOrInferenceLimitDumpWhatReplays) {
  ConsoleFixtureDictionary fixture;
  auto options = testing::consoleFixtureOptions(fixture.folder());
  options.tulmaiMode.inferenceLimit = 0;
  // Both zero and a negative window must be dumped as 0, a value that the replaying session
  // accepts again.
  for (const int64_t window : {int64_t{0}, int64_t{-4}}) {
    BrindoSession s(fixture.converter(), options, InputStyle::direct(), window);
    typedConsoleLine(s, "かな");
    const auto lines = dumpLines(s.historyDumpText());
    EXPECT_EQ(lines[0], ":cfg displayTopN=0");
    EXPECT_EQ(lines[5], ":cfg tulmai.inferenceLimit=0");
    // Starts with a window of 7, so the 0 checked at the end can only come from the replayed
    // settings.
    auto replay = fixture.session(7);
    for (const auto& line : lines) {
      EXPECT_EQ(runBrindoCommandLine(replay, line, BrindoLineSource::replayed).kind, LineKind::executed) << line;
    }
    EXPECT_EQ(replay.settings().displayTopN, 0);
    EXPECT_EQ(replay.settings().requestOptions.tulmaiMode.inferenceLimit, 0);
  }
}

}  // namespace
}  // namespace kanakanji
