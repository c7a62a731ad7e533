/*
 * Checks the runners through the public run(), with the system log replaced by a fake for each
 * test. The real runner starts small system tools to show how statuses, missing tools and
 * arguments come through. The recording runner starts nothing, yet has to give results and log
 * lines in the same way.
 */
#include "platform/ToolRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/SystemLog.h"

namespace platform {
namespace {

class ToolRunnerTest : public ::testing::Test {
 protected:
  void SetUp() override { setSystemLogForTesting(&log); }
  void TearDown() override { setSystemLogForTesting(nullptr); }
  FakeSystemLog log;
};

TEST_F(ToolRunnerTest, RealRunnerReportsStatusAndLogsEveryFailure) {
  SpawnToolRunner runner;
  EXPECT_TRUE(runner.run("/bin/true", {}).succeeded());
  const auto failed = runner.run("/bin/sh", {"-c", "exit 3"});
  EXPECT_TRUE(failed.started);
  EXPECT_EQ(failed.status, 3);
  const auto missing = runner.run("/nonexistent/launchctl", {"bootout", "x"});
  EXPECT_FALSE(missing.started);
  // A bare name is never looked up on the search path.
  EXPECT_FALSE(runner.run("true", {}).started);
  // Four runs leave three lines, because a successful run logs nothing.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "Norvanta: ツールが状態 3 で終了しました: /bin/sh -c exit 3",
                             "Norvanta: ツールを起動できませんでした: /nonexistent/launchctl bootout x",
                             "Norvanta: ツールは絶対パスで指定してください: true",
                         }));
}

// Each argument reaches the tool as one word, whatever it holds: no shell reads it.
TEST_F(ToolRunnerTest, ArgumentsArePassedAsOneWordEach) {
  const auto dir = std::filesystem::temp_directory_path() / ("tool-runner-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // If a shell read this text, it would split it at the spaces, run touch and expand $(id). The
  // file "pwned" would then exist.
  const std::string odd = "a b; touch " + (dir / "pwned").string() + " $(id) -x";
  SpawnToolRunner runner;
  // With -c, the first word after the script becomes $0, here the output path, and the rest become
  // "$@". printf repeats its format for each argument, so the file holds the odd word, a bar,
  // "--flag" and a bar.
  const auto result =
      runner.run("/bin/sh", {"-c", "printf '%s|' \"$@\" > \"$0\"", (dir / "out").string(), odd, "--flag"});
  EXPECT_TRUE(result.succeeded());
  std::ifstream in(dir / "out");
  std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, odd + "|--flag|");
  EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
  std::filesystem::remove_all(dir);
}

TEST_F(ToolRunnerTest, RecordingRunnerRecordsAndLogsLikeTheRealOne) {
  RecordingToolRunner runner;
  runner.missingTools = {"/usr/bin/xattr"};
  runner.statuses = {{"/usr/bin/systemctl", 1}};
  // This tool is in neither list, so it gets the default status 0.
  EXPECT_TRUE(runner.run("/usr/bin/killall", {"TextInputMenuAgent"}).succeeded());
  EXPECT_FALSE(runner.run("/usr/bin/xattr", {"-dr"}).started);
  EXPECT_EQ(runner.run("/usr/bin/systemctl", {"--user"}).status, 1);
  EXPECT_EQ(runner.calls().size(), 3u);
  EXPECT_EQ(runner.calls()[0], (RecordingToolRunner::Call{"/usr/bin/killall", {"TextInputMenuAgent"}}));
  // The missing tool and the one with status 1 each log a line; the successful one is recorded but
  // not logged.
  EXPECT_EQ(log.lines().size(), 2u);
}

}  // namespace
}  // namespace platform
