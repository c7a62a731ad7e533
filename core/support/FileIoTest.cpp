#include "core/support/FileIo.h"

#include <gtest/gtest.h>

#include "core/support/CrashTestSupport.h"
#include "core/support/PackagedResources.h"

namespace vastrel {
std::span<const platform::EmbeddedResourceEntry> TestResources();

namespace {

class FileIoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("vastrel-fileio-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(FileIoTest, AtomicWriteReplacesWholeFileAndLeavesNoTemporary) {
  auto path = dir_ / "sub" / "a.json";
  ASSERT_TRUE(WriteFileAtomic(path, "first"));
  ASSERT_TRUE(WriteFileAtomic(path, "second"));
  EXPECT_EQ(ReadFileBytes(path).value(), "second");
  EXPECT_FALSE(std::filesystem::exists(WithSuffix(path, ".tmp")));
}

TEST_F(FileIoTest, FailedWriteKeepsTheOldFile) {
  auto path = dir_ / "a.json";
  ASSERT_TRUE(WriteFileAtomic(path, "old"));
  std::filesystem::create_directories(WithSuffix(path, ".tmp"));  // the temporary cannot be opened
  std::string error;
  EXPECT_FALSE(WriteFileAtomic(path, "new", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ReadFileBytes(path).value(), "old");
}

TEST_F(FileIoTest, SetAsideCopiesToBroken) {
  auto path = dir_ / "config.json";
  ASSERT_TRUE(WriteFileAtomic(path, "{broken"));
  ASSERT_TRUE(SetAside(path));
  EXPECT_EQ(ReadFileBytes(WithSuffix(path, ".broken")).value(), "{broken");
}

TEST_F(FileIoTest, InterruptedWriteLeavesOldOrNewContent) {
  const auto path = dir_ / "store.txt";
  for (bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "replacing a file" : "first write");
    int steps = 0;
    const auto faults = testing::RunCrashMatrix(
        {[&] {
           std::filesystem::remove_all(dir_);
           if (existed) {
             ASSERT_TRUE(WriteFileAtomic(path, std::string(5000, 'o')));
           }
         },
         [&] {
           if (!WriteFileAtomic(path, std::string(9000, 'n'))) throw std::runtime_error("write failed");
         },
         [&] {
           auto bytes = ReadFileBytes(path);
           return bytes ? *bytes : std::string("<missing>");
         }},
        &steps);
    EXPECT_EQ(steps, 8);  // open, write, fsync, close, rename, and the folder's open, fsync, close
    for (const auto& f : faults) ADD_FAILURE() << f;
  }
}

int OpenDescriptors() {
  return static_cast<int>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                        std::filesystem::directory_iterator()));
}

TEST_F(FileIoTest, FailedFlushClosesTheTemporaryAndRemovesIt) {
  const auto path = dir_ / "store.txt";
  ASSERT_TRUE(WriteFileAtomic(path, "old"));
  const int open = OpenDescriptors();
  SetFileFaultHookForTesting([](std::string_view call, bool after) { return call == "fsync" && !after ? EIO : 0; });
  std::string error;
  const bool written = WriteFileAtomic(path, "new", &error);
  SetFileFaultHookForTesting(nullptr);
  EXPECT_FALSE(written);
  EXPECT_NE(error.find("store.txt.tmp"), std::string::npos) << error;
  EXPECT_EQ(OpenDescriptors(), open);
  EXPECT_FALSE(std::filesystem::exists(WithSuffix(path, ".tmp")));
  EXPECT_EQ(ReadFileBytes(path).value(), "old");
}

TEST(EmbeddedResources, PackagedBytesMatchTheFile) {
  auto bytes = platform::FindEmbeddedResource(TestResources(), "Vastrel.test.sample.txt");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, ReadFileBytes(NORVANTA_SOURCE_DIR "/core/support/testdata/sample.txt").value());
  EXPECT_FALSE(platform::FindEmbeddedResource(TestResources(), "Vastrel.test.missing.txt"));
  for (const auto& entry : PackagedResources()) EXPECT_GT(entry.bytes().size(), 0u) << entry.name;
}

}  // namespace
}  // namespace vastrel
