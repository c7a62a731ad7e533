#include "core/support/FileIo.h"

#include <gtest/gtest.h>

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

TEST(EmbeddedResources, PackagedBytesMatchTheFile) {
  auto bytes = platform::FindEmbeddedResource(TestResources(), "Vastrel.test.sample.txt");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, ReadFileBytes(NORVANTA_SOURCE_DIR "/core/support/testdata/sample.txt").value());
  EXPECT_FALSE(platform::FindEmbeddedResource(TestResources(), "Vastrel.test.missing.txt"));
  for (const auto& entry : PackagedResources()) EXPECT_GT(entry.bytes().size(), 0u) << entry.name;
}

}  // namespace
}  // namespace vastrel
