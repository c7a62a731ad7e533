/*
 * Exercises the file functions on a real temporary folder, one per test, and ends with a check of
 * the embedded resources. Failures that are hard to provoke come from the two fault hooks, which
 * tests set and TearDown clears. Besides the content read back, the tests look at what a write
 * leaves behind: temporaries, permission bits, links and open descriptors.
 */
#include "core/support/FileIo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "core/support/CrashTestSupport.h"
#include "core/support/PackagedResources.h"

namespace vastrel {
std::span<const platform::EmbeddedResourceEntry> TestResources();

namespace {

class FileIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder, so tests running side by side do not share one. SetUp
    // only clears what an earlier run left; the folder itself appears with the first write or an
    // explicit create_directories.
    dir_ = std::filesystem::temp_directory_path() /
           ("vastrel-fileio-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
  }
  void TearDown() override {
    // The hooks are process-wide, so one left set would fail the writes or reads of the next test.
    SetFileFaultHookForTesting(nullptr);
    SetReadFaultHookForTesting(nullptr);
    std::filesystem::remove_all(dir_);
  }
  // Names in the folder that look like a temporary of the atomic write.
  std::vector<std::string> Temporaries(const std::filesystem::path& folder) const {
    std::vector<std::string> names;
    // Matches .tmp anywhere in the name, since the unique tail follows it. Subfolders are not
    // searched.
    for (const auto& e : std::filesystem::directory_iterator(folder))
      if (e.path().filename().string().find(".tmp") != std::string::npos) names.push_back(e.path().filename());
    return names;
  }
  static std::filesystem::perms Mode(const std::filesystem::path& p) {
    return std::filesystem::status(p).permissions() & std::filesystem::perms::mask;
  }
  std::filesystem::path dir_;
};

// Spares the disk while the real open, write, close and rename still run.
int SkipFlushes(std::string_view call, bool after) { return !after && call.starts_with("fsync") ? SkipFileCall : 0; }

TEST_F(FileIoTest, AtomicWriteReplacesWholeFileAndLeavesNoTemporary) {
  // The folder sub does not exist yet, so the first write also has to create it.
  auto path = dir_ / "sub" / "a.json";
  ASSERT_TRUE(WriteFileAtomic(path, "first"));
  ASSERT_TRUE(WriteFileAtomic(path, "second"));
  EXPECT_EQ(ReadFileBytes(path).value(), "second");
  EXPECT_TRUE(Temporaries(dir_ / "sub").empty());
}

TEST_F(FileIoTest, FailedWriteKeepsTheOldFile) {
  auto path = dir_ / "a.json";
  ASSERT_TRUE(WriteFileAtomic(path, "old"));
  // Refuses the open before it is made, so no temporary comes into being and the old file is never
  // touched.
  SetFileFaultHookForTesting([](std::string_view call, bool after) { return call == "open" && !after ? EACCES : 0; });
  std::string error;
  EXPECT_FALSE(WriteFileAtomic(path, "new", &error));
  EXPECT_NE(error.find("a.json.tmp"), std::string::npos) << error;
  EXPECT_EQ(ReadFileBytes(path).value(), "old");
}

// Two writers of one file at once: each save publishes a whole file of its own, and neither
// fails because the other took or removed its temporary.
TEST_F(FileIoTest, ConcurrentWritersEachPublishAWholeFile) {
  const auto path = dir_ / "store.json";
  ASSERT_TRUE(WriteFileAtomic(path, std::string(1000, 'a')));
  SetFileFaultHookForTesting(&SkipFlushes);
  // The two contents differ in both letter and length, so a cut-off file or a mix of both writers
  // equals neither.
  const std::string contents[2] = {std::string(300000, 'a'), std::string(200000, 'b')};
  std::atomic<int> failedWrites{0}, mixedReads{0};
  auto writer = [&](int which) {
    for (int i = 0; i < 60; ++i) {
      if (!WriteFileAtomic(path, contents[which])) ++failedWrites;
      // The other writer may have replaced the file since the write above, so either content is
      // accepted; only a partial or missing one counts as mixed.
      const auto seen = ReadFileBytes(path);
      if (!seen || (*seen != contents[0] && *seen != contents[1] && *seen != std::string(1000, 'a'))) ++mixedReads;
    }
  };
  std::thread first(writer, 0), second(writer, 1);
  first.join();
  second.join();
  EXPECT_EQ(failedWrites.load(), 0);
  EXPECT_EQ(mixedReads.load(), 0);
  EXPECT_TRUE(Temporaries(dir_).empty());
}

TEST_F(FileIoTest, ReplacementKeepsTheModeAndNewFilesArePrivate) {
  const auto path = dir_ / "conversions.json";
  ASSERT_TRUE(WriteFileAtomic(path, "new"));
  EXPECT_EQ(Mode(path), std::filesystem::perms(0600));
  // 0444 shows that a read-only file can be replaced: the rename needs write access to the folder,
  // not to the old file.
  for (unsigned mode : {0600u, 0640u, 0444u}) {
    std::filesystem::permissions(path, std::filesystem::perms(mode));
    ASSERT_TRUE(WriteFileAtomic(path, "again"));
    EXPECT_EQ(Mode(path), std::filesystem::perms(mode)) << std::oct << mode;
  }
}

// A store the user keeps elsewhere through a symbolic link stays a link: its target gets
// the new content. A link that loops is refused, and the link stays as it was.
TEST_F(FileIoTest, SymbolicLinksAreWrittenThrough) {
  namespace fs = std::filesystem;
  fs::create_directories(dir_ / "elsewhere");
  fs::create_directories(dir_ / "data");
  struct Case {
    const char* name;
    fs::path link;
    fs::path target;  // what the link names
    fs::path written;  // the file that gets the content
  };
  // The order matters: chain points at data/a.json, the link the first case creates, and so
  // reaches elsewhere/a.json through two links. Relative targets resolve from the link's own
  // folder. The dangling case names a folder that does not exist, which the write must create.
  const Case cases[] = {
      {"absolute", dir_ / "data/a.json", dir_ / "elsewhere/a.json", dir_ / "elsewhere/a.json"},
      {"relative", dir_ / "data/b.json", "../elsewhere/b.json", dir_ / "elsewhere/b.json"},
      {"chain", dir_ / "data/c.json", "a.json", dir_ / "elsewhere/a.json"},
      {"dangling", dir_ / "data/d.json", dir_ / "elsewhere/new/d.json", dir_ / "elsewhere/new/d.json"},
  };
  ASSERT_TRUE(WriteFileAtomic(dir_ / "elsewhere/a.json", "old"));
  ASSERT_TRUE(WriteFileAtomic(dir_ / "elsewhere/b.json", "old"));
  // A mode other than the private default, so the check after the loop can tell that the bits came
  // from the link's target.
  fs::permissions(dir_ / "elsewhere/b.json", fs::perms(0640));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_symlink(c.target, c.link);
    ASSERT_TRUE(WriteFileAtomic(c.link, c.name));
    EXPECT_TRUE(fs::is_symlink(c.link));
    // The link must keep its text as written, relative or absolute, not just still be a link.
    EXPECT_EQ(fs::read_symlink(c.link), c.target);
    EXPECT_EQ(ReadFileBytes(c.written).value(), c.name);
  }
  EXPECT_EQ(Mode(dir_ / "elsewhere/b.json"), fs::perms(0640));
  EXPECT_TRUE(Temporaries(dir_ / "data").empty());
  EXPECT_TRUE(Temporaries(dir_ / "elsewhere").empty());

  // Each link names the other, so no final target exists and the write must refuse before it
  // creates anything.
  fs::create_symlink("loop2", dir_ / "data/loop1");
  fs::create_symlink("loop1", dir_ / "data/loop2");
  std::string error;
  EXPECT_FALSE(WriteFileAtomic(dir_ / "data/loop1", "x", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_symlink(dir_ / "data/loop1"));
}

TEST_F(FileIoTest, ReadingAFolderOrAnUnreadableFileFails) {
  std::filesystem::create_directories(dir_ / "config.json");
  std::string error;
  EXPECT_FALSE(ReadFileBytes(dir_ / "config.json", &error));
  EXPECT_FALSE(error.empty());
  ASSERT_TRUE(WriteFileAtomic(dir_ / "a.json", "x"));
  // Fails the open through the hook because root can read a file whatever its permission bits say.
  SetReadFaultHookForTesting([](std::string_view, bool) { return EACCES; });
  EXPECT_FALSE(ReadFileBytes(dir_ / "a.json", &error));
  EXPECT_NE(error.find(std::strerror(EACCES)), std::string::npos) << error;
}

TEST_F(FileIoTest, SetAsideCopiesToBroken) {
  auto path = dir_ / "config.json";
  ASSERT_TRUE(WriteFileAtomic(path, "{broken"));
  ASSERT_TRUE(SetAside(path));
  EXPECT_EQ(ReadFileBytes(WithSuffix(path, ".broken")).value(), "{broken");
}

TEST_F(FileIoTest, InterruptedWriteLeavesOldOrNewContent) {
  const auto path = dir_ / "store.txt";
  // The first write is a case of its own: its old state is a missing file, which Load turns into a
  // text of its own so that it can be compared.
  for (bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "replacing a file" : "first write");
    int steps = 0;
    const auto faults = testing::RunCrashMatrix(
        {[&] {
           std::filesystem::remove_all(dir_);
           // Removing the whole folder also clears temporaries left by a killed child, so every
           // interruption starts from the same state.
           if (existed) {
             ASSERT_TRUE(WriteFileAtomic(path, std::string(5000, 'o')));
           }
         },
         [&] {
           // The matrix swallows this exception; it judges a save only by what a later load sees.
           if (!WriteFileAtomic(path, std::string(9000, 'n'))) throw std::runtime_error("write failed");
         },
         [&] {
           auto bytes = ReadFileBytes(path);
           return bytes ? *bytes : std::string("<missing>");
         }},
        &steps);
    // The count holds when the 9000 bytes go out in a single write call. Eight calls, interrupted
    // before and after, by failure and by kill, make 32 interruptions per round.
    EXPECT_EQ(steps, 8);  // open, write, fsync, close, rename, and the folder's open, fsync, close
    for (const auto& f : faults) ADD_FAILURE() << f;
  }
}

// Reading the folder opens a descriptor that is counted too, but equally on every call, so two
// counts can be compared. Needs Linux's /proc.
int OpenDescriptors() {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                        std::filesystem::directory_iterator()));
}

TEST_F(FileIoTest, FailedFlushClosesTheTemporaryAndRemovesIt) {
  const auto path = dir_ / "store.txt";
  ASSERT_TRUE(WriteFileAtomic(path, "old"));
  const int open = OpenDescriptors();
  // Matches fsync exactly, so the folder's fsync-dir is not affected. By then the temporary is
  // open and fully written, so the failure path has both a descriptor to close and a file to
  // remove.
  SetFileFaultHookForTesting([](std::string_view call, bool after) { return call == "fsync" && !after ? EIO : 0; });
  std::string error;
  const bool written = WriteFileAtomic(path, "new", &error);
  SetFileFaultHookForTesting(nullptr);
  EXPECT_FALSE(written);
  EXPECT_NE(error.find("store.txt.tmp"), std::string::npos) << error;
  EXPECT_EQ(OpenDescriptors(), open);
  EXPECT_TRUE(Temporaries(dir_).empty());
  EXPECT_EQ(ReadFileBytes(path).value(), "old");
}

TEST(EmbeddedResources, PackagedBytesMatchTheFile) {
  auto bytes = platform::FindEmbeddedResource(TestResources(), "Vastrel.test.sample.txt");
  ASSERT_TRUE(bytes);
  // Compares with the file in the source tree, so the test needs that tree at the path it was
  // built with.
  EXPECT_EQ(*bytes, ReadFileBytes(NORVANTA_SOURCE_DIR "/core/support/testdata/sample.txt").value());
  EXPECT_FALSE(platform::FindEmbeddedResource(TestResources(), "Vastrel.test.missing.txt"));
  // An empty resource would otherwise go unnoticed until something tried to use it.
  for (const auto& entry : PackagedResources()) EXPECT_GT(entry.bytes().size(), 0u) << entry.name;
}

}  // namespace
}  // namespace vastrel
