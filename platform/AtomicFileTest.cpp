/*
 * Runs the atomic write against real files, in a temporary folder made before each test and
 * removed after it. One test checks permission bits and symbolic links; the other has two threads
 * replace the same file while reading it back. Both end by looking for leftover temporaries.
 */
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace platform {
namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "atomic-file-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable string.
    dir_ = mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(dir_); }
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  static fs::perms mode(const fs::path& p) { return fs::status(p).permissions() & fs::perms::mask; }
  bool noTemporaries() const {
    for (const auto& e : fs::recursive_directory_iterator(dir_))
      if (e.path().filename().string().find(".tmp") != std::string::npos) return false;
    return true;
  }
  fs::path dir_;
};

TEST_F(AtomicFileTest, KeepsModeAndLinksAndNewFilesArePrivate) {
  const fs::path file = dir_ / "words.txt";
  ASSERT_TRUE(writeFileAtomically(file.string(), "one"));
  EXPECT_EQ(mode(file), fs::perms(0600));
  fs::permissions(file, fs::perms(0640));
  ASSERT_TRUE(writeFileAtomically(file.string(), "two"));
  EXPECT_EQ(mode(file), fs::perms(0640));
  // The user's link stays a link; its target gets the content.
  fs::create_symlink("words.txt", dir_ / "link.txt");
  // The link's text is relative, so the write has to resolve it against the link's own folder, not
  // the working directory.
  ASSERT_TRUE(writeFileAtomically((dir_ / "link.txt").string(), "three"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
  EXPECT_EQ(read(file), "three");
  EXPECT_TRUE(noTemporaries());
}

TEST_F(AtomicFileTest, ConcurrentWritersEachPublishAWholeFile) {
  const fs::path file = dir_ / "defaults.json";
  // The contents differ in both letter and length, so a mixed or shortened file equals neither:
  // 200000 a's would count as mixed.
  const std::string contents[2] = {std::string(300000, 'a'), std::string(200000, 'b')};
  ASSERT_TRUE(writeFileAtomically(file.string(), contents[0]));
  std::atomic<int> failed{0}, mixed{0};
  auto writer = [&](int which) {
    for (int i = 0; i < 20; ++i) {
      if (!writeFileAtomically(file.string(), contents[which])) ++failed;
      const std::string seen = read(file);
      // Either content is right here, since the other thread may have renamed its file into place
      // after this thread's write.
      if (seen != contents[0] && seen != contents[1]) ++mixed;
    }
  };
  std::thread a(writer, 0), b(writer, 1);
  a.join();
  b.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(mixed.load(), 0);
  EXPECT_TRUE(noTemporaries());
}

}  // namespace
}  // namespace platform
