/*
 * Checks the log's ring, its line format, the masking of typed text and the file output, including
 * rotation, permissions and concurrent writers. The log is one process-wide object, so the tests
 * leave the typed-text flag off again, and the file tests share a fixture that starts each case
 * with output off and no worker. Entries reach the disk when a flush runs, which the tests call
 * for themselves, leave to the worker or trigger by switching output off.
 */
#include "core/session/Log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "core/session/CoreServices.h"
#include "core/session/FailureGuard.h"
#include <unistd.h>

#include <thread>

namespace vastrel {
namespace {

namespace fs = std::filesystem;

// "HH:mm:ss.fff " followed by the rest.
bool IsLine(std::string_view line, std::string_view rest) {
  // The stamp and its space take 13 characters. Comparing the size first also keeps the fixed
  // positions below in range.
  if (line.size() != 13 + rest.size() || line.substr(13) != rest) return false;
  for (const size_t i : {0, 1, 3, 4, 6, 7, 9, 10, 11}) {
    if (line[i] < '0' || line[i] > '9') return false;
  }
  return line[2] == ':' && line[5] == ':' && line[8] == '.' && line[12] == ' ';
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class LogFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // With the worker off, entries reach the file at the points a test chooses.
    Log::SetPeriodicFlush(false);
    Log::SetFileOutput(std::nullopt);
    dir = fs::temp_directory_path() / ("vastrel-log-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = dir / "vastrel.log";
  }
  void TearDown() override {
    // Output goes off before the periodic flush comes back, or a worker would start on this test's
    // file. The folder goes last because switching off can still write to it.
    Log::SetFileOutput(std::nullopt);
    Log::SetPeriodicFlush(true);
    fs::remove_all(dir);
  }
  fs::path dir, file;
};

TEST(LogTest, RingKeepsTheLastThousandOldestFirst) {
  // The version counts up for the whole process, so the difference is compared.
  const int64_t before = Log::Version();
  // One write more than the ring holds, so "ring 0" is overwritten and whatever earlier tests left
  // is gone too.
  for (int i = 0; i < 1001; ++i) Log::Info(std::string_view("ring " + std::to_string(i)));
  EXPECT_EQ(Log::Version() - before, 1001);
  const auto entries = Log::Snapshot();
  ASSERT_EQ(entries.size(), 1000u);
  EXPECT_EQ(entries.front().Message, "ring 1");
  EXPECT_EQ(entries.back().Message, "ring 1000");
  EXPECT_EQ(entries.back().Level, LogLevel::Info);
}

TEST(LogTest, LineFormat) {
  struct tm local {};
  const time_t now = time(nullptr);
  localtime_r(&now, &local);
  local.tm_hour = 8;
  local.tm_min = 0;
  local.tm_sec = 0;
  // Minus one lets mktime work out whether daylight saving applies.
  local.tm_isdst = -1;
  const auto at = std::chrono::system_clock::from_time_t(mktime(&local)) + std::chrono::milliseconds(500);
  EXPECT_EQ((LogEntry{at, LogLevel::Error, "落ちた"}.ToString()), "08:00:00.500 [Error] 落ちた");
  local.tm_hour = 21;
  local.tm_min = 5;
  local.tm_sec = 3;
  const auto late = std::chrono::system_clock::from_time_t(mktime(&local)) + std::chrono::milliseconds(7);
  EXPECT_EQ((LogEntry{late, LogLevel::Decision, ""}.ToString()), "21:05:03.007 [Decision] ");
  EXPECT_EQ((LogEntry{late, LogLevel::Warn, "w"}.ToString()), "21:05:03.007 [Warn] w");
  EXPECT_EQ((LogEntry{late, LogLevel::Info, "i"}.ToString()), "21:05:03.007 [Info] i");
}

TEST(LogTest, TypedTextIsMaskedUnlessAllowed) {
  Log::SetRecordText(false);
  EXPECT_EQ(Log::Text(u"abc"), u"(3 文字)");
  // This one character is a surrogate pair, so it counts as two UTF-16 units.
  EXPECT_EQ(Log::Text(u"😀"), u"(2 文字)");
  EXPECT_EQ(Log::Text(u""), u"(0 文字)");
  Log::SetRecordText(true);
  EXPECT_EQ(Log::Text(u"abc"), u"「abc」");
  EXPECT_EQ(Log::Text(u""), u"「」");
  Log::SetRecordText(false);
}

TEST(LogTest, FailureDescriptionsKeepQuotedInputOutUnlessAllowed) {
  std::exception_ptr failure;
  try {
    // The bare word is not valid JSON, so parse throws, and its message can quote the input, here
    // the key.
    const auto parsed = nlohmann::json::parse("{\"typed\": secretword");
    ADD_FAILURE() << parsed.dump();
  } catch (...) {
    failure = std::current_exception();
  }
  ASSERT_TRUE(failure);
  Log::SetRecordText(false);
  const std::string masked = FailureText("Mac: 設定を読み直せませんでした: ", FailureForm::Description, failure, "here");
  EXPECT_EQ(masked.rfind("Mac: 設定を読み直せませんでした: ", 0), 0u);
  EXPECT_EQ(masked.find("typed"), std::string::npos) << masked;
  EXPECT_NE(masked.find("(in here)"), std::string::npos);
  Log::SetRecordText(true);
  EXPECT_NE(FailureText("p: ", FailureForm::Message, failure, "here").find("typed"), std::string::npos);
  Log::SetRecordText(false);

  const auto runtime = std::make_exception_ptr(std::runtime_error("boom"));
  // A plain runtime_error keeps its text even with recording off. The Description form adds the
  // type and the place.
  EXPECT_EQ(FailureText("p: ", FailureForm::Message, runtime, "f"), "p: boom");
  EXPECT_EQ(FailureText("p: ", FailureForm::Description, runtime, "f"), "p: std::runtime_error: boom (in f)");
}

TEST_F(LogFileTest, WritesOnlyWhatWasLoggedWhileOnAndFlushesOnSwitchOff) {
  // File output is off here, so this entry enters the ring but not the file queue.
  Log::Info(std::string_view("before on"));
  Log::SetFileOutput(file);
  Log::FlushFile();
  EXPECT_FALSE(fs::exists(file)) << "an empty queue touches nothing";
  Log::Error(std::string_view("first"));
  Log::Warn(std::string_view("second"));
  Log::FlushFile();
  Log::Decision(std::string_view("third"));
  Log::SetFileOutput(std::nullopt);  // the queued entry still reaches this file
  Log::Info(std::string_view("after off"));
  Log::FlushFile();

  const std::string text = ReadAll(file);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  ASSERT_EQ(lines.size(), 3u) << text;
  EXPECT_TRUE(IsLine(lines[0], "[Error] first")) << lines[0];
  EXPECT_TRUE(IsLine(lines[1], "[Warn] second")) << lines[1];
  EXPECT_TRUE(IsLine(lines[2], "[Decision] third")) << lines[2];
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(LogFileTest, ExistingFileOpenToOthersIsNarrowedToItsOwner) {
  { std::ofstream(file) << "old\n"; }
  // This is mode 0644; the flush clears the group and other bits on the open file, and appending
  // leaves the old text in place.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  Log::SetFileOutput(file);
  Log::Info(std::string_view("new"));
  Log::FlushFile();
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(ReadAll(file).substr(0, 4), "old\n");
}

TEST_F(LogFileTest, PeriodicFlusherStartsAndStopsWithFileOutput) {
  Log::SetPeriodicFlush(true);
  Log::SetFileOutput(file);
  // Either the worker or the switch-off below writes this entry, so the result does not depend on
  // timing.
  Log::Warn(std::string_view("queued"));
  Log::SetFileOutput(std::nullopt);  // stops the flusher at once and writes what is queued
  Log::SetFileOutput(file);
  Log::SetFileOutput(dir / "moved.log");  // only the path changes
  // A flush reads the path when it runs, and this entry is logged after the move, so it lands in
  // the new file.
  Log::Warn(std::string_view("moved"));
  Log::SetFileOutput(std::nullopt);
  EXPECT_NE(ReadAll(file).find("[Warn] queued\n"), std::string::npos);
  EXPECT_NE(ReadAll(dir / "moved.log").find("[Warn] moved\n"), std::string::npos);
}

TEST_F(LogFileTest, SettingsReloadSwitchesFileOutputAndTypedText) {
  const fs::path config = dir / "config.json";
  { std::ofstream(config) << R"({"FileLog": true, "LogTypedText": true})"; }
  InterimCoreServices::ApplyLogSettings(config, file);
  EXPECT_TRUE(Log::RecordText());
  // The masking is decided when the message is built, so the text stays readable after the flag is
  // cleared.
  Log::Info(u"typed " + Log::Text(u"abc"));
  { std::ofstream(config) << R"({"FileLog": false, "LogTypedText": false})"; }
  InterimCoreServices::ApplyLogSettings(config, file);  // switching off writes what was queued
  EXPECT_FALSE(Log::RecordText());
  EXPECT_NE(ReadAll(file).find("[Info] typed 「abc」\n"), std::string::npos) << ReadAll(file);
}

TEST_F(LogFileTest, RotatesOnlyAboveFiveMebibytes) {
  // Rotation needs a size strictly above the limit: a file of 5242880 bytes is appended to, one of
  // 5242881 is renamed first.
  for (const auto size : {Log::RotateBytes, Log::RotateBytes + 1}) {
    SCOPED_TRACE(size);
    fs::remove(file);
    fs::remove(file.string() + ".old");
    { std::ofstream(file, std::ios::binary) << std::string(static_cast<size_t>(size), 'x'); }
    Log::SetFileOutput(file);
    Log::Info(std::string_view("next"));
    Log::FlushFile();
    const bool rotated = size > Log::RotateBytes;
    EXPECT_EQ(fs::exists(file.string() + ".old"), rotated);
    if (rotated) {
      EXPECT_EQ(fs::file_size(file.string() + ".old"), static_cast<uintmax_t>(size));
      EXPECT_NE(ReadAll(file).find("[Info] next\n"), std::string::npos);
      EXPECT_LT(fs::file_size(file), 100u);
    } else {
      EXPECT_GT(fs::file_size(file), static_cast<uintmax_t>(size));
    }
    Log::SetFileOutput(std::nullopt);
  }
}

TEST_F(LogFileTest, UnwritablePlaceLosesTheBatchAndLaterBatchesTryAgain) {
  { std::ofstream(dir / "blocker") << "a file where a folder should be"; }
  // The parent path runs through a regular file, so the folder cannot be created and the open
  // fails.
  Log::SetFileOutput(dir / "blocker" / "sub" / "vastrel.log");
  Log::Error(std::string_view("lost"));
  Log::FlushFile();  // must not throw
  EXPECT_EQ(Log::Snapshot().back().Message, "lost");
  Log::SetFileOutput(file);  // the path moves; the lost batch is not written twice
  Log::Error(std::string_view("kept"));
  Log::FlushFile();
  const std::string text = ReadAll(file);
  EXPECT_NE(text.find("kept"), std::string::npos);
  EXPECT_EQ(text.find("lost"), std::string::npos);
}

TEST_F(LogFileTest, ConcurrentWritersLoseNothingAndKeepEachThreadsOrder) {
  Log::SetFileOutput(file);
  // These 2000 entries are twice what the ring holds, so completeness is checked in the file.
  constexpr int kThreads = 4, kEach = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kEach; ++i) {
        Log::Info(std::string_view("t" + std::to_string(t) + " " + std::to_string(i)));
        // Flushes from several threads overlap the writes; they run one at a time, so a later
        // batch cannot overtake an earlier one.
        if (i % 100 == 0) Log::FlushFile();
      }
    });
  }
  for (auto& th : threads) th.join();
  Log::FlushFile();
  std::ifstream in(file);
  std::string line;
  std::vector<int> last(kThreads, -1);
  int lines = 0;
  while (std::getline(in, line)) {
    const auto at = line.find("] t");
    ASSERT_NE(at, std::string::npos);
    // One digit is enough for four threads. In "] t2 17" offset 3 gives thread 2 and offset 5
    // starts the 17.
    const int t = line[at + 3] - '0';
    const int i = std::stoi(line.substr(at + 5));
    // Threads may interleave, but each one's numbers must rise without gaps; starting from -1, the
    // first must be 0.
    EXPECT_EQ(i, last[static_cast<size_t>(t)] + 1);
    last[static_cast<size_t>(t)] = i;
    ++lines;
  }
  EXPECT_EQ(lines, kThreads * kEach);
}

}  // namespace
}  // namespace vastrel
