/*
 * Checks the line protocol's helpers: joining and splitting fields, reading integers, turning
 * connection names into socket paths, and choosing the runtime folder. The folder tests change
 * process-wide environment variables and real permissions, so they share a fixture that points
 * TMPDIR at a fresh folder before each test and removes it afterwards. They must not run at once
 * in threads of one process.
 */
#include "platform/InputMethodProtocol.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace platform {
namespace {

TEST(InputMethodProtocolTest, FieldsSurviveTabsLineFeedsAndBackslashes) {
  const std::vector<std::string> fields = {"mark", "a\tb", "line\nbreak\r", "back\\slash", "", "今日は"};
  const std::string line = protocolLine(fields);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  EXPECT_EQ(protocolFields(line), fields);
}

TEST(InputMethodProtocolTest, IntegersAreWholeDecimalFields) {
  EXPECT_EQ(protocolInteger("42"), 42);
  EXPECT_EQ(protocolInteger("-1"), -1);
  // Empty or trailing text gives nothing, not 0 or a prefix: "4x" must not read as 4.
  EXPECT_EQ(protocolInteger(""), std::nullopt);
  EXPECT_EQ(protocolInteger("4x"), std::nullopt);
}

TEST(InputMethodProtocolTest, ConnectionNamesCannotLeaveTheFolder) {
  EXPECT_EQ(socketPath("/run/user/1", "Norvanta_Connection"), "/run/user/1/Norvanta_Connection");
  // A slash would make more than one path component. A leading dot is refused too, which keeps "."
  // plus the connection name free for the server to bind before it renames the socket.
  for (const char* bad : {"", "../x", "a/b", ".hidden"}) EXPECT_EQ(socketPath("/run/user/1", bad), std::nullopt) << bad;
  // Too long for a Unix socket address, whose path holds 108 bytes on Linux.
  EXPECT_EQ(socketPath("/run/user/1", std::string(200, 'n')), std::nullopt);
}

class RuntimeFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR")) savedRuntime_ = xdg;
    if (const char* tmp = std::getenv("TMPDIR")) savedTemporary_ = tmp;
    unsetenv("XDG_RUNTIME_DIR");
    std::string pattern = (std::filesystem::temp_directory_path() / "runtime-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the pattern must be a writable string; it is built
    // from the old TMPDIR before that variable changes.
    temporary_ = mkdtemp(pattern.data());
    setenv("TMPDIR", temporary_.c_str(), 1);
  }
  void TearDown() override {
    if (savedRuntime_) setenv("XDG_RUNTIME_DIR", savedRuntime_->c_str(), 1);
    if (savedTemporary_) {
      setenv("TMPDIR", savedTemporary_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    std::filesystem::remove_all(temporary_);
  }
  std::optional<std::string> savedRuntime_;
  std::optional<std::string> savedTemporary_;
  std::string temporary_;
};

TEST_F(RuntimeFolderTest, TheRuntimeDirectoryWinsWhenSet) {
  const std::string runtime = temporary_ + "/run";
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  EXPECT_EQ(runtimeFolder(), runtime);
}

// The runtime directory passes the checks the private folder does: another user who could
// enter or replace it could answer this user's input clients.
TEST_F(RuntimeFolderTest, AnUnsafeRuntimeDirectoryIsRefused) {
  // Would pass the checks itself, so the "link" case can only fail because its path is a link.
  const std::string own = temporary_ + "/own";
  ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* reason;
  };
  // The modes are set with chmod because the umask cuts mkdir's mode: under 022, asking for 0770
  // would give 0750.
  const std::vector<Case> cases = {
      {"open", [](const std::string& p) { mkdir(p.c_str(), 0700), chmod(p.c_str(), 0755); }, "open to other users"},
      {"group", [](const std::string& p) { mkdir(p.c_str(), 0700), chmod(p.c_str(), 0770); }, "open to other users"},
      {"file", [](const std::string& p) { std::ofstream(p) << "x"; }, "not a folder of this user"},
      {"link", [&own](const std::string& p) { symlink(own.c_str(), p.c_str()); }, "not a folder of this user"},
      {"missing", [](const std::string&) {}, "No such file"},
  };
  for (const Case& c : cases) {
    const std::string path = temporary_ + "/" + c.name;
    c.make(path);
    setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
    std::string error;
    EXPECT_EQ(runtimeFolder(&error), std::nullopt) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
  }
  // Someone else's folder, where this user may make one.
  if (geteuid() == 0) {
    // Giving a folder away needs root, hence the check above; mode 0700 leaves the owner as the
    // only ground for refusal.
    const std::string foreign = temporary_ + "/foreign";
    ASSERT_EQ(mkdir(foreign.c_str(), 0700), 0);
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
    setenv("XDG_RUNTIME_DIR", foreign.c_str(), 1);
    std::string error;
    EXPECT_EQ(runtimeFolder(&error), std::nullopt);
    EXPECT_NE(error.find("not a folder of this user"), std::string::npos) << error;
  }
}

TEST_F(RuntimeFolderTest, WithoutItAPrivateFolderIsMadeAndChecked) {
  std::string error;
  const auto folder = runtimeFolder(&error);
  ASSERT_TRUE(folder) << error;
  EXPECT_EQ(*folder, temporary_ + "/norvanta-" + std::to_string(getuid()));
  struct stat info {};
  ASSERT_EQ(stat(folder->c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, getuid());
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // A folder others may enter is refused rather than used.
  chmod(folder->c_str(), 0755);
  // The folder already exists this time, so the checks must cover one that is found as well as one
  // just made.
  EXPECT_EQ(runtimeFolder(&error), std::nullopt);
  EXPECT_NE(error.find("open to other users"), std::string::npos);
  chmod(folder->c_str(), 0700);
}

}  // namespace
}  // namespace platform
