/*
 * Runs the path choice, migration and permission code on real folders inside a temporary home. The
 * fixture sets the environment first, and the tests then place files, call AppPaths and look at
 * the disk and the captured log. They call ChooseDataDirectory rather than DataDirectory, since
 * the latter keeps its first answer and would ignore each later change of the environment.
 */
#include "core/config/AppPaths.h"

#include <gtest/gtest.h>

#include "core/config/ConfigTestSupport.h"

namespace vastrel {
namespace {

namespace fs = std::filesystem;
using testing::LogWatch;
using testing::ReadText;
using testing::ScopedEnv;
using testing::TempFolder;
using testing::WriteText;

// Every test points HOME and XDG_DATA_HOME into its own folder, so the real home
// folder is never read or changed.
class AppPathsTest : public ::testing::Test {
 protected:
  // Member order matters: the variables below take their values from this folder, so it has to be
  // built first, and it is destroyed last.
  TempFolder home_;
  ScopedEnv homeEnv_{"HOME", home_.path().string()};
  ScopedEnv xdgEnv_{"XDG_DATA_HOME", (home_ / "data").string()};
  // Cleared so that a value set in the developer's own shell cannot redirect the tests.
  ScopedEnv dataEnv_{"VASTREL_DATA_DIR", std::nullopt};

  fs::path Base() const { return home_ / "data"; }
  // What session creation does: the move with the folders the environment selects.
  void Migrate() { AppPaths::MigrateFromOldName(AppPaths::OldDataDirectory(), AppPaths::ChooseDataDirectory()); }
};

TEST_F(AppPathsTest, DataDirectoryFollowsTheEnvironment) {
  EXPECT_EQ(AppPaths::ChooseDataDirectory(), Base() / "Norvanta");
  EXPECT_EQ(AppPaths::OldDataDirectory(), Base() / "Tessaro");
  EXPECT_EQ(AppPaths::VastrelDataDirectory(), Base() / "Vastrel");
  {
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(AppPaths::ChooseDataDirectory(), home_ / ".local" / "share" / "Norvanta");
  }
  {
    ScopedEnv xdg("XDG_DATA_HOME", "relative/data");  // not absolute: ignored
    EXPECT_EQ(AppPaths::ChooseDataDirectory(), home_ / ".local" / "share" / "Norvanta");
  }
  {
    // With neither variable there is no base folder, and the name alone is left as a relative
    // path.
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    ScopedEnv home("HOME", std::nullopt);
    EXPECT_EQ(AppPaths::ChooseDataDirectory(), fs::path("Norvanta"));
  }
  // An empty value counts as unset, while two spaces are taken as a folder name, because the code
  // tests for emptiness and does not trim. Relative values are accepted here, unlike in
  // XDG_DATA_HOME.
  const std::pair<const char*, fs::path> overrides[] = {
      {"", Base() / "Norvanta"}, {"  ", fs::path("  ")}, {"rel/dir", fs::path("rel/dir")}, {"/x/y/", fs::path("/x/y/")}};
  for (const auto& [value, expected] : overrides) {
    ScopedEnv data("VASTREL_DATA_DIR", value);
    EXPECT_EQ(AppPaths::ChooseDataDirectory(), expected) << '"' << value << '"';
    EXPECT_EQ(AppPaths::OldDataDirectory(), Base() / "Tessaro");
  }
}

TEST_F(AppPathsTest, MovesTheFormerFolderAndRenamesItsLog) {
  WriteText(Base() / "Tessaro" / "config.json", "{}");
  WriteText(Base() / "Tessaro" / "tessaro.log", "old log");
  // This file sits where the old log is to go; the expected text below shows that the old log
  // replaces it.
  WriteText(Base() / "Tessaro" / "vastrel.log", "stale");
  LogWatch log;
  Migrate();
  const fs::path data = Base() / "Norvanta";
  EXPECT_FALSE(fs::exists(Base() / "Tessaro"));
  EXPECT_EQ(ReadText(data / "config.json"), "{}");
  EXPECT_EQ(ReadText(data / "vastrel.log"), "old log");
  EXPECT_FALSE(fs::exists(data / "tessaro.log"));
  EXPECT_EQ(log.Messages(LogLevel::Info),
            std::vector<std::string>{"旧名 (Tessaro) の設定と学習データを " + data.string() + " に移しました。"});
}

TEST_F(AppPathsTest, NothingMovesWhenTheDataDirectoryExistsOrNothingIsThere) {
  LogWatch log;
  Migrate();
  EXPECT_FALSE(fs::exists(Base() / "Norvanta"));

  WriteText(Base() / "Norvanta" / "config.json", "new");
  WriteText(Base() / "Tessaro" / "config.json", "old");
  Migrate();
  EXPECT_EQ(ReadText(Base() / "Norvanta" / "config.json"), "new");
  EXPECT_EQ(ReadText(Base() / "Tessaro" / "config.json"), "old");
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(AppPathsTest, OverriddenDataDirectoryNeverTakesTheUsersFormerFolder) {
  WriteText(Base() / "Tessaro" / "config.json", "old");
  TempFolder elsewhere;
  // The two folders have different parents, so MayTakeOverFrom refuses the move.
  ScopedEnv data("VASTREL_DATA_DIR", (elsewhere / "test-data").string());
  LogWatch log;
  Migrate();
  EXPECT_FALSE(fs::exists(elsewhere / "test-data"));
  EXPECT_EQ(ReadText(Base() / "Tessaro" / "config.json"), "old");
  EXPECT_TRUE(log.Entries().empty());
}

TEST_F(AppPathsTest, OverrideBesideTheFormerFolderStillMigrates) {
  WriteText(Base() / "Tessaro" / "config.json", "old");
  // The trailing slash would make the parents differ if Comparable did not drop it.
  ScopedEnv data("VASTREL_DATA_DIR", (Base() / "Custom/").string());
  Migrate();
  EXPECT_EQ(ReadText(Base() / "Custom" / "config.json"), "old");
  EXPECT_FALSE(fs::exists(Base() / "Tessaro"));
}

TEST_F(AppPathsTest, FailedStepIsLoggedAndNotUndone) {
  WriteText(Base() / "Tessaro" / "tessaro.log", "log");
  WriteText(Base() / "Tessaro" / "vastrel.log" / "in-the-way", "x");  // a folder cannot be replaced by the log
  LogWatch log;
  Migrate();
  // The folder rename came first and stands; just the log kept its old name.
  EXPECT_TRUE(fs::exists(Base() / "Norvanta" / "tessaro.log"));
  const auto warnings = log.Messages(LogLevel::Warn);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("旧名 (Tessaro) の設定と学習データを移せませんでした: ", 0), 0u);
  EXPECT_TRUE(log.Messages(LogLevel::Info).empty());
}

TEST(AppPaths, TakeOverOnlyFromSiblings) {
  EXPECT_TRUE(AppPaths::MayTakeOverFrom("/base/Tessaro", "/base/Norvanta"));
  EXPECT_TRUE(AppPaths::MayTakeOverFrom("/base/Tessaro/", "/base/./Norvanta/"));
  EXPECT_FALSE(AppPaths::MayTakeOverFrom("/base/Tessaro", "/tmp/test/Norvanta"));
  EXPECT_FALSE(AppPaths::MayTakeOverFrom("/base/Vastrel", "/base/Vastrel"));
  EXPECT_FALSE(AppPaths::MayTakeOverFrom("/base/Tessaro", "/base/Tessaro/inner"));
}

// Reads the entry itself, not a link's target. The mask keeps the special bits too, so 01777 can
// be compared in full.
fs::perms ModeOf(const fs::path& p) { return fs::symlink_status(p).permissions() & fs::perms::mask; }

// The data directory holds what the user typed: a new one is the user's alone, and one an
// older version left open to everyone is closed once, with one log line. What the core does
// not own keeps its permissions.
TEST_F(AppPathsTest, TheDataDirectoryIsPrivateToTheUser) {
  // The parent is missing as well, which takes the path that creates parents and tries mkdir
  // again.
  const fs::path fresh = home_ / "new" / "Norvanta";
  ASSERT_TRUE(AppPaths::PrepareDataDirectory(fresh));
  EXPECT_EQ(ModeOf(fresh), fs::perms(0700));

  const fs::path data = Base() / "Norvanta";
  const char* own[] = {"config.json", "conversions.json", "conversions.json.broken", "vastrel.log",
                       "dictionaries/english.txt", "pembrix/memory.louds"};
  for (const char* name : own) WriteText(data / name, "x");
  WriteText(data / "notes.txt", "not ours");
  WriteText(home_ / "elsewhere.json", "linked");
  // The link bears an own name, so the scan reaches it and Narrow has to pass it over.
  fs::create_symlink(home_ / "elsewhere.json", data / "languages.json");
  // Modes are set outright so the umask does not matter. Links are skipped because fs::permissions
  // would change their targets.
  for (const auto& entry : fs::recursive_directory_iterator(home_.path()))
    if (!entry.is_symlink()) fs::permissions(entry.path(), entry.is_directory() ? fs::perms(0755) : fs::perms(0644));
  LogWatch log;
  ASSERT_TRUE(AppPaths::PrepareDataDirectory(data));
  EXPECT_EQ(ModeOf(data), fs::perms(0700));
  EXPECT_EQ(ModeOf(data / "pembrix"), fs::perms(0700));
  for (const char* name : own) EXPECT_EQ(ModeOf(data / name), fs::perms(0600)) << name;
  EXPECT_EQ(ModeOf(data / "notes.txt"), fs::perms(0644));
  EXPECT_EQ(ModeOf(home_ / "elsewhere.json"), fs::perms(0644)) << "a link is not followed";
  EXPECT_EQ(log.Messages(LogLevel::Info).size(), 1u);
  // The folder now has mode 0700, so this call returns before the scan.
  ASSERT_TRUE(AppPaths::PrepareDataDirectory(data));
  EXPECT_EQ(log.Messages(LogLevel::Info).size(), 1u) << "closed once";

  // A shared folder or the home folder named as the data directory stays as it is.
  const fs::path shared = home_ / "shared";
  fs::create_directories(shared);
  fs::permissions(shared, fs::perms(01777));
  ASSERT_TRUE(AppPaths::PrepareDataDirectory(shared));
  EXPECT_EQ(ModeOf(shared), fs::perms(01777));
  // HOME points here, and the walk above changed what lies under this folder but not the folder
  // itself.
  fs::permissions(home_.path(), fs::perms(0755));
  ASSERT_TRUE(AppPaths::PrepareDataDirectory(home_.path()));
  EXPECT_EQ(ModeOf(home_.path()), fs::perms(0755));

  std::string error;
  // mkdir reports this file as existing, and the later stat finds that it is no folder.
  WriteText(home_ / "plain", "x");
  EXPECT_FALSE(AppPaths::PrepareDataDirectory(home_ / "plain", &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace vastrel
