/*
 * Tries the path exchange and the non-replacing rename on real files and folders. The fixture
 * gives each test its own temporary folder and removes it afterwards, and short file contents show
 * which object ended up at which path.
 */
#include "platform/PathExchange.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace platform {
namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& p) {
  // A file that cannot be opened reads as an empty string, so a missing file fails the content
  // comparisons.
  std::ifstream in(p);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class PathExchangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "path-exchange-XXXXXX").string();
    // mkdtemp writes the chosen name over the X characters, so it needs a writable buffer.
    dir = mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(PathExchangeTest, ExchangesFoldersAndFiles) {
  fs::create_directories(dir / "new.app");
  // The temporary stream closes at the end of the statement, so the content is written before the
  // exchange.
  std::ofstream(dir / "new.app/marker") << "new";
  fs::create_directories(dir / "old.app");
  std::ofstream(dir / "old.app/marker") << "old";
  ASSERT_TRUE(exchangePaths((dir / "new.app").string(), (dir / "old.app").string()));
  EXPECT_EQ(contentOf(dir / "old.app/marker"), "new");
  EXPECT_EQ(contentOf(dir / "new.app/marker"), "old");
  // A folder and a file trade places too.
  std::ofstream(dir / "file") << "f";
  ASSERT_TRUE(exchangePaths((dir / "file").string(), (dir / "old.app").string()));
  EXPECT_TRUE(fs::is_directory(dir / "file"));
  EXPECT_EQ(contentOf(dir / "old.app"), "f");
}

TEST_F(PathExchangeTest, RefusesWhatCannotBeExchanged) {
  fs::create_directories(dir / "a");
  // Cleared first so that the ENOENT below must come from this call.
  errno = 0;
  EXPECT_FALSE(exchangePaths((dir / "a").string(), (dir / "missing").string()));
  EXPECT_EQ(errno, ENOENT);
  EXPECT_TRUE(fs::exists(dir / "a"));
}

TEST_F(PathExchangeTest, RenameNeverReplaces) {
  std::ofstream(dir / "a") << "a";
  std::ofstream(dir / "b") << "b";
  EXPECT_FALSE(renameWithoutReplacing((dir / "a").string(), (dir / "b").string()));
  EXPECT_EQ(errno, EEXIST);
  EXPECT_EQ(contentOf(dir / "b"), "b");
  EXPECT_TRUE(renameWithoutReplacing((dir / "a").string(), (dir / "c").string()));
  EXPECT_EQ(contentOf(dir / "c"), "a");
}

}  // namespace
}  // namespace platform
