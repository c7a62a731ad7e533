/*
 * Drives the statistics service on a fake clock: letters go in, time is moved by hand, and the
 * recorder's counts, the JSON on disk and the log are compared with what is expected. Saving takes
 * two stages, a delay on the main queue and then a task on the file queue, so a test usually calls
 * main_.runFor first and files_.runAll second. The delays and the calendar day both follow the one
 * fake clock. The test at the end needs no service and checks only which data folder is chosen.
 */
#include "NorvantaIME/Statistics/TypingStats.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "NorvantaIME/Runtime/NativeCore.h"
#include "NorvantaIME/Runtime/testdata/ScopedEnvironment.h"
#include "NorvantaIME/Statistics/StatsTestSupport.h"
#include "platform/BackgroundQueue.h"
#include "platform/MainQueue.h"

namespace norvanta {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Gives an empty string when the file cannot be opened, so a missing file shows up in the caller's
// comparison.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces existing content; the temporary stream closes at the end of the statement, so the bytes
// are written out before the next line runs.
void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The service over a fake clock, fake defaults and secure flag, and a file queue the test runs.
class TypingStatsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X in place, hence the writable string.
    std::string pattern = (fs::temp_directory_path() / "typing-stats-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    path_ = folder_ + "/stats.json";
  }
  void TearDown() override {
    stats_.reset();
    fs::remove_all(folder_);
  }

  // Builds a service as a program start would, over whatever the folder holds. A second call
  // models a restart: the new service is built before the old one is destroyed, and references
  // from the earlier call must not be used afterwards. Without an argument, file tasks wait in
  // files_ until runAll.
  TypingStats& make(platform::TaskQueue* fileQueue = nullptr) {
    TypingStats::Environment environment;
    environment.defaults = &defaults_;
    environment.secureInput = &secure_;
    environment.mainQueue = &main_;
    environment.fileQueue = fileQueue ? fileQueue : &files_;
    environment.log = &log_;
    // Wall time is the start plus the fake seconds elapsed, so 30 s on the clock also move the
    // service's time by 30 s.
    environment.now = [this] { return start_ + std::chrono::duration<double>(clock_.now() - clockStart_).count(); };
    environment.folder = folder_;
    stats_ = std::make_unique<TypingStats>(std::move(environment));
    return *stats_;
  }
  // Types one letter the way the input controller reports it.
  void type(TypingStats& stats, char32_t c = U'a') {
    // The key raises keystrokes, the character raises the character and app counts, so one call
    // adds one to each.
    stats.recordKey(TypingStatistics::plainKey);
    stats.recordCharacter(c, "com.example.Editor");
  }
  std::optional<TypingStatsData> onDisk() const { return TypingStatsData::decode(readFile(path_)); }

  // Declared before start_: members are initialised in this order, and the local time behind the
  // day key 2024-05-01 depends on the zone.
  testing::ScopedTimeZone zone_{"Asia/Tokyo"};
  std::string folder_, path_;
  platform::FakeUserDefaults defaults_;
  platform::SecureInputFlag secure_;
  platform::FakeClock clock_;
  const platform::Clock::TimePoint clockStart_ = clock_.now();
  const double start_ = testing::localTime(2024, 5, 1, 12);
  platform::MainQueue main_{clock_};
  platform::FakeTaskQueue files_;
  platform::FakeSystemLog log_;
  // Declared last so that it is destroyed before the queues, clock and flags it points to.
  std::unique_ptr<TypingStats> stats_;
};

TEST_F(TypingStatsTest, AHundredEventsGiveOneWriteThirtySecondsAfterTheFirst) {
  TypingStats& stats = make();
  for (int i = 0; i < 100; ++i) {
    type(stats);
    clock_.advance(200ms);
  }
  // One hundred letters 200 ms apart take 20 s; they share the single delayed save that the first
  // one scheduled.
  EXPECT_EQ(main_.pendingCount(), 1u);
  main_.runFor(9s);  // 29 s after the first event
  EXPECT_EQ(files_.size(), 0u);
  main_.runFor(1s);
  ASSERT_EQ(files_.runAll(), 1u);
  const auto data = onDisk();
  ASSERT_TRUE(data);
  EXPECT_EQ(data->days.at("2024-05-01").keystrokes, 100);
  EXPECT_EQ(data->days.at("2024-05-01").apps.at("com.example.Editor"), 100);
  struct stat info {};
  ASSERT_EQ(::stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);
  // Nothing changed since: the next delayed save writes nothing.
  main_.runFor(60s);
  EXPECT_EQ(files_.size(), 0u);
}

TEST_F(TypingStatsTest, TheSwitchesInTheUserDefaults) {
  TypingStatsData old;
  old.days["2024-04-30"].characters = 42;
  writeFile(path_, *old.encoded());
  defaults_.setValue(kTypingStatsEnabledKey, false);
  TypingStats& stats = make();
  EXPECT_FALSE(stats.isEnabled());
  // With recording off, neither a key, a character nor a commit may count or lead to a write.
  type(stats);
  stats.recordCommit(u"日本", 0, "com.example.Editor");
  main_.runFor(60s);
  EXPECT_EQ(files_.size(), 0u);
  EXPECT_EQ(stats.recorder.today.keystrokes, 0);
  // The file is still read, and summaries show it; the menu has no lines while recording is off.
  EXPECT_EQ(stats.recorder.summary(stats.now()).totalCharacters, 42);
  EXPECT_TRUE(stats.menuItems("openStats:").empty());

  defaults_.setValue(kTypingStatsEnabledKey, "no");  // not a Boolean: on
  defaults_.setValue(kTypingStatsPerAppKey, false);
  TypingStats& again = make();
  EXPECT_TRUE(again.isEnabled());
  EXPECT_FALSE(again.isPerAppEnabled());
  type(again);
  EXPECT_EQ(again.recorder.today.characters, 1);
  EXPECT_TRUE(again.recorder.today.apps.empty());

  // Switching off during a run must store the choice and also forget the last script.
  again.setEnabled(false);
  EXPECT_EQ(defaults_.value(kTypingStatsEnabledKey), false);
  EXPECT_EQ(again.recorder.lastScript, TypingScript::none);
}

TEST_F(TypingStatsTest, SecureInputIsAskedAtMostEveryTwoSeconds) {
  TypingStats& stats = make();
  struct Step {
    double advance;
    bool secure;
    bool counted;
  };
  // Traced by elapsed time: at 0 s the flag is asked (off, counted); at 1 s the earlier answer
  // still holds (counted, although the flag is on); at 2.5 s it is asked again (on, not counted).
  // That answer holds at 3.5 s and at 4.5 s, where exactly 2 s have passed and the flag is already
  // off. At 6 s it is asked once more and counting resumes, giving 3 in total.
  const Step steps[] = {{0, false, true}, {1, true, true},  {1.5, true, false}, {1, true, false},
                        {1, false, false}, {1.5, false, true}};
  int64_t expected = 0;
  for (const auto& step : steps) {
    clock_.advanceSeconds(step.advance);
    secure_.setEnabled(step.secure);
    stats.recordKey(TypingStatistics::plainKey);
    stats.recordCommit(u"x", 0, std::nullopt);
    expected += step.counted;
    EXPECT_EQ(stats.recorder.today.keystrokes, expected);
    EXPECT_EQ(stats.recorder.today.commits, expected);
  }
}

TEST_F(TypingStatsTest, ClearDeletesTheFileAndAPendingSaveThenWritesNothing) {
  TypingStats& stats = make();
  type(stats);
  main_.runFor(30s);
  files_.runAll();
  ASSERT_TRUE(fs::exists(path_));
  // Leaves a second delayed save waiting when clear runs.
  type(stats);
  stats.clear();
  // Lets that save's delay pass; if it still wrote, runAll would report two tasks and the file
  // would be back.
  main_.runFor(30s);
  EXPECT_EQ(files_.runAll(), 1u);  // the delete only
  EXPECT_FALSE(fs::exists(path_));
  EXPECT_EQ(stats.recorder.summary(stats.now()).totalCharacters, 0);
}

TEST_F(TypingStatsTest, AnUndecodableFileIsSetAsideBeforeTheEmptyHistoryIsSaved) {
  // The count is a string where a number belongs, which makes the file undecodable. Its bytes must
  // survive unchanged under the .broken name, even after a later save has written a new
  // stats.json.
  const std::string broken = R"({"days":{"2024-04-30":{"characters":"12"}}})";
  writeFile(path_, broken);
  TypingStats& stats = make();
  EXPECT_EQ(stats.recorder.summary(stats.now()).totalCharacters, 0);
  EXPECT_EQ(readFile(path_ + ".broken"), broken);
  ASSERT_EQ(log_.lines().size(), 1u);
  EXPECT_NE(log_.lines()[0].find("stats.json.broken"), std::string::npos);
  type(stats);
  main_.runFor(30s);
  files_.runAll();
  EXPECT_EQ(onDisk()->days.at("2024-05-01").characters, 1);
  EXPECT_EQ(readFile(path_ + ".broken"), broken);
}

TEST_F(TypingStatsTest, AFileThatCannotBeReadIsSetAsideToo) {
  fs::create_directory(path_);  // opens, but reads nothing
  // The inner file shows that the directory is moved aside with its content, which frees the path
  // for the new file.
  writeFile(path_ + "/keep", "x");
  TypingStats& stats = make();
  EXPECT_TRUE(fs::exists(path_ + ".broken/keep"));
  ASSERT_EQ(log_.lines().size(), 1u);
  type(stats);
  main_.runFor(30s);
  files_.runAll();
  EXPECT_EQ(onDisk()->days.at("2024-05-01").characters, 1);
  // A missing file is no fault: nothing is logged.
  fs::remove_all(folder_);
  fs::create_directory(folder_);
  make();
  EXPECT_EQ(log_.lines().size(), 1u);
}

TEST_F(TypingStatsTest, TheDayContinuesAcrossARestart) {
  {
    TypingStats& stats = make();
    type(stats);
    main_.runFor(30s);
    files_.runAll();
  }
  TypingStats& stats = make();
  type(stats);
  EXPECT_EQ(stats.recorder.today.characters, 2);
  // The only stored day is today, so it is resumed as today and must not stand in the history as
  // well.
  EXPECT_TRUE(stats.recorder.history.empty());
}

TEST_F(TypingStatsTest, FlushWritesAPendingSaveAtOnceThroughTheRealFileQueue) {
  platform::BackgroundQueue queue;
  TypingStats& stats = make(&queue);
  type(stats, U'あ');
  stats.flush();  // what quitting runs: no wait for the 30 s
  // Read straight after flush, so flush may return only once the background write is done.
  const auto data = onDisk();
  ASSERT_TRUE(data);
  EXPECT_EQ(data->days.at("2024-05-01").japanese, 1);
  // Only counts reach the disk, never the typed character itself.
  EXPECT_EQ(readFile(path_).find("あ"), std::string::npos);
}

TEST_F(TypingStatsTest, AFailedWriteIsLoggedAndTheFileModeIsPrivateFromTheStart) {
  // A leftover temporary file open to everyone, and a permissive umask.
  writeFile(path_ + ".tmp", "old");
  ::chmod((path_ + ".tmp").c_str(), 0666);
  // With umask 0 a new file gets exactly the mode its creator asks for, so the 0600 below cannot
  // come from the environment. The mask is process-wide and has to last until runAll has done the
  // write.
  const mode_t old = ::umask(0);
  TypingStats& stats = make();
  type(stats);
  stats.save();
  files_.runAll();
  ::umask(old);
  struct stat info {};
  ASSERT_EQ(::stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600);

  // The folder is a file now: the write fails and says so.
  fs::remove_all(folder_);
  writeFile(folder_, "");
  type(stats);
  stats.save();
  files_.runAll();
  ASSERT_FALSE(log_.lines().empty());
  // A result of 0 from rfind with position 0 means the line starts with this text.
  EXPECT_EQ(log_.lines().back().rfind("Norvanta: タイピングの記録を保存できませんでした: ", 0), 0u);
  fs::remove(folder_);
}

// The temporary of a save cut off before its rename goes at the next start once it is an hour
// old; a fresh one (a save of another process may be running) and other files' stay.
TEST_F(TypingStatsTest, AStaleTemporaryOfTheStatisticsFileIsSweptAtStart) {
  fs::create_directories(folder_);
  // Real file time, not the fake clock, because it becomes a modification time on disk; two hours
  // is past the one-hour limit.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(2);
  for (const char* name : {"stats.json.tmp-Ab12Cd", "stats.json.tmp-Fresh1", "config.json.tmp-Ab12Cd"}) {
    std::ofstream(fs::path(folder_) / name) << "{";
    // The config.json temporary is aged too, so only its name can keep it from being swept.
    if (std::string_view(name) != "stats.json.tmp-Fresh1") fs::last_write_time(fs::path(folder_) / name, old);
  }
  make();
  EXPECT_FALSE(fs::exists(fs::path(folder_) / "stats.json.tmp-Ab12Cd"));
  EXPECT_TRUE(fs::exists(fs::path(folder_) / "stats.json.tmp-Fresh1"));
  EXPECT_TRUE(fs::exists(fs::path(folder_) / "config.json.tmp-Ab12Cd"));
}

TEST_F(TypingStatsTest, TheFileFolder) {
  EXPECT_EQ(make().filePath(), folder_ + "/stats.json");
}

// Without a loaded core the statistics file goes where the core would keep its files: a run given
// its own folder (VASTREL_DATA_DIR) never writes into the user's.
TEST(TypingStatsFolderTest, FollowsTheCoresFolderRuleWithoutTheCore) {
  const char* home = std::getenv("HOME");
  const std::string homeFolder = std::string(home ? home : "") + "/.local/share/Norvanta";
  // The cases run in order of precedence: the chosen folder wins even with XDG_DATA_HOME set, an
  // empty choice counts as none, and a relative XDG path is ignored in favour of the folder under
  // HOME.
  const struct {
    const char* chosen;  // VASTREL_DATA_DIR
    const char* xdg;     // XDG_DATA_HOME
    std::string expected;
  } cases[] = {
      {"/run/own", "/nowhere/data", "/run/own"},
      {"", "/nowhere/data", "/nowhere/data/Norvanta"},
      {nullptr, "/nowhere/data", "/nowhere/data/Norvanta"},
      {nullptr, "relative", homeFolder},
  };
  platform::FakeSystemLog log;
  NativeCore unloaded("/nonexistent/libVastrelNative.so", log);
  for (const auto& c : cases) {
    const testing::ScopedEnvironment chosen("VASTREL_DATA_DIR", c.chosen);
    const testing::ScopedEnvironment xdg("XDG_DATA_HOME", c.xdg);
    EXPECT_EQ(TypingStats::defaultFolder(nullptr), c.expected) << (c.chosen ? c.chosen : "(unset)");
    // A core object whose library did not load must give the same folder as no core at all.
    EXPECT_EQ(TypingStats::defaultFolder(&unloaded), c.expected) << (c.chosen ? c.chosen : "(unset)");
  }
}

}  // namespace
}  // namespace norvanta
