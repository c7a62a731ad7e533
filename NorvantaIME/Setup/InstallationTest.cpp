/*
 * Runs the setup functions against a temporary home folder with real bundles, a real registry file
 * and a real unit file, while tool calls, log lines, waits and exchanges are recorded. Each
 * fixture test arranges files or registry entries, calls a function with the shared context, then
 * checks both what is on disk and the exact tool calls in order. Tests that need a failure replace
 * one part of the context, such as swapFiles or sources. The last test needs no fixture, since
 * isInsideFolder works on path text alone.
 */
#include "NorvantaIME/Setup/Installation.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "NorvantaIME/Setup/LaunchAgent.h"
#include "platform/PathExchange.h"

namespace norvanta {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Call = platform::RecordingToolRunner::Call;

constexpr const char* kID = "dev.test.Norvanta";

// A missing file reads as empty text, so a comparison with non-empty content fails instead of
// throwing.
std::string contentOf(const fs::path& p) {
  std::ifstream in(p);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The identifier is what installRefusal reads to decide whether a bundle may be replaced. The
// marker stands in for the executable and tells which bundle ended up at a path.
void makeBundle(const fs::path& path, const std::string& identifier, const std::string& marker) {
  fs::create_directories(path / "Contents/MacOS");
  std::ofstream(path / "Contents/Info.plist")
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key>"
         "<string>" + identifier + "</string></dict></plist>\n";
  std::ofstream(path / "Contents/MacOS/norvanta") << marker;
}

// Same entries and order as rewrittenEnabledList appends, written out by hand so that a change
// there shows up as a failed comparison.
const json kOwnEntries = {{{"Bundle ID", kID}, {"InputSourceKind", "Keyboard Input Method"}},
                          {{"Bundle ID", kID}, {"Input Mode", std::string(kID) + ".Japanese"}, {"InputSourceKind", "Input Mode"}}};

// A sandbox home with the running bundle in it, the real registry file in its configuration
// folder and a runner that records the tools instead of starting them.
class InstallationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "installation-XXXXXX").string();
    // mkdtemp writes the final name into the pattern itself, so it needs the string's own writable
    // buffer.
    root = mkdtemp(pattern.data());
    home = root / "home/bob";
    makeBundle(home / "src/Norvanta.app", kID, "new");
    platform::setSystemLogForTesting(&log);
    sources = std::make_unique<platform::FileTextInputSources>((home / ".config/text-input-sources.json").string());
    context.bundleIdentifier = kID;
    context.runningBundlePath = (home / "src/Norvanta.app").string();
    context.homeFolder = home.string();
    context.configFolder = (home / ".config").string();
    context.sources = sources.get();
    context.tools = &tools;
    context.log = &log;
    // Counts the waits instead of sleeping, so the 3 s limit is tested without taking 3 s.
    context.sleep = [this](std::chrono::milliseconds) { ++sleeps; };
    // Records the pair and still does the real exchange, so the tests can check both that it
    // happened and what it left on disk.
    context.swapFiles = [this](const std::string& a, const std::string& b) {
      swaps.push_back({a, b});
      return platform::exchangePaths(a, b);
    };
  }
  void TearDown() override {
    // The log is a member of the fixture, so the process-wide pointer to it has to go before the
    // fixture does.
    platform::setSystemLogForTesting(nullptr);
    fs::remove_all(root);
  }

  std::string unitName() const { return kUserServiceName; }
  fs::path unitPath() const { return home / ".config/systemd/user" / kUserServiceName; }
  // The calls installLaunchAgent makes, in order; `written` adds the stop that follows a newly
  // written unit file.
  std::vector<Call> serviceCalls(bool written) const {
    std::vector<Call> calls;
    if (written) calls.push_back({kSystemctlTool, {"--user", "stop", unitName()}});
    calls.push_back({kSystemctlTool, {"--user", "daemon-reload"}});
    calls.push_back({kSystemctlTool, {"--user", "enable", "--now", unitName()}});
    return calls;
  }
  // Drops the leading xattr call, whose argument holds a random staging name and cannot be
  // compared with a fixed list.
  std::vector<Call> callsAfterCopy() const {
    auto calls = tools.calls();
    if (!calls.empty() && calls.front().tool == kXattrTool) calls.erase(calls.begin());
    return calls;
  }
  // The registry must already hold a list; the optional is not checked.
  json enabledList() { return *sources->enabledList(); }
  std::vector<std::string> entriesOf(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root, home;
  platform::FakeSystemLog log;
  platform::RecordingToolRunner tools;
  std::unique_ptr<platform::FileTextInputSources> sources;
  SetupContext context;
  int sleeps = 0;
  // First the staging path, then the destination, in the order installBundle passes them.
  std::vector<std::pair<std::string, std::string>> swaps;
};

TEST_F(InstallationTest, FirstInstallMovesTheCopyInPlaceRegistersAndStartsTheService) {
  const fs::path apps = home / "Applications";
  // Carries the staging prefix and suffix, so the install has to clear it away; the check on the
  // folder's entries below would otherwise list it.
  fs::create_directories(apps / ".Norvanta-0B5E1C1A-0000-4000-8000-000000000000.app/Contents");  // left by a crash
  const fs::path destination = apps / "Norvanta.app";
  ASSERT_EQ(installBundle(context, destination.string()), 0) << ::testing::PrintToString(log.lines());

  EXPECT_EQ(contentOf(destination / "Contents/MacOS/norvanta"), "new");
  EXPECT_EQ(entriesOf(apps), std::vector<std::string>{"Norvanta.app"});
  // Nothing was at the destination, so the copy was renamed into place and the exchange not used.
  EXPECT_TRUE(swaps.empty());
  const auto calls = tools.calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].tool, kXattrTool);
  ASSERT_EQ(calls[0].arguments.size(), 3u);
  EXPECT_EQ(calls[0].arguments[1], "com.apple.quarantine");
  EXPECT_TRUE(fs::path(calls[0].arguments[2]).filename().string().starts_with(".Norvanta-"));
  // The 36 characters are the UUID: 32 hex digits and 4 dashes, which makes 50 with the 10 of the
  // prefix and the 4 of the suffix.
  EXPECT_EQ(fs::path(calls[0].arguments[2]).filename().string().size(), std::string(".Norvanta-.app").size() + 36);
  // Registration restarts the menu agent before the service is touched, so killall precedes the
  // systemctl calls.
  std::vector<Call> expected = {{kKillallTool, {"TextInputMenuAgent"}}};
  for (auto& c : serviceCalls(true)) expected.push_back(c);
  EXPECT_EQ(callsAfterCopy(), expected);
  EXPECT_EQ(contentOf(unitPath()), *userServiceUnit(destination.string()));
  EXPECT_EQ(enabledList(), kOwnEntries);
  EXPECT_EQ(sources->sources(kID, false).size(), 2u);
  EXPECT_TRUE(log.lines().empty()) << ::testing::PrintToString(log.lines());
}

TEST_F(InstallationTest, InstallOverAnEarlierOneExchangesAndRemovesTheOldBundle) {
  const fs::path destination = home / "Applications/Norvanta.app";
  makeBundle(destination, kID, "old");
  // Exists in the old bundle alone, so finding it afterwards would mean the copy was merged into
  // the old folder instead of replacing it.
  std::ofstream(destination / "Contents/stale-file") << "only in the old bundle";
  ASSERT_EQ(installBundle(context, destination.string()), 0) << ::testing::PrintToString(log.lines());
  ASSERT_EQ(swaps.size(), 1u);
  EXPECT_EQ(swaps[0].second, destination.string());
  EXPECT_EQ(contentOf(destination / "Contents/MacOS/norvanta"), "new");
  EXPECT_FALSE(fs::exists(destination / "Contents/stale-file"));
  EXPECT_EQ(entriesOf(destination.parent_path()), std::vector<std::string>{"Norvanta.app"});

  // The same path again: the service file is unchanged, so it is started again without a stop.
  tools.clear();
  ASSERT_EQ(installBundle(context, destination.string()), 0);
  std::vector<Call> expected = {{kKillallTool, {"TextInputMenuAgent"}}};
  for (auto& c : serviceCalls(false)) expected.push_back(c);
  EXPECT_EQ(callsAfterCopy(), expected);

  // Another path rewrites the service file and stops the old service first.
  tools.clear();
  const fs::path other = home / "Other/Norvanta.app";
  ASSERT_EQ(installBundle(context, other.string()), 0);
  EXPECT_EQ(contentOf(unitPath()), *userServiceUnit(other.string()));
  // Index 0 is the killall from the registration; the stop has to be the first service call after
  // it.
  EXPECT_EQ(callsAfterCopy()[1], (Call{kSystemctlTool, {"--user", "stop", unitName()}}));
}

TEST_F(InstallationTest, AFailedExchangeLeavesTheDestinationAsItWas) {
  const fs::path destination = home / "Applications/Norvanta.app";
  makeBundle(destination, kID, "old");
  context.swapFiles = [](const std::string&, const std::string&) {
    // EXDEV is 18 on Linux, the number the log line below must show; it proves that errno was read
    // before anything else changed it.
    errno = EXDEV;
    return false;
  };
  EXPECT_EQ(installBundle(context, destination.string()), 1);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Norvanta: 入れ替えられませんでした (errno 18)"});
  EXPECT_EQ(contentOf(destination / "Contents/MacOS/norvanta"), "old");
  // The staging copy is gone as well, and the old bundle is the one entry left.
  EXPECT_EQ(entriesOf(destination.parent_path()), std::vector<std::string>{"Norvanta.app"});
  // The install returned before registration and service, so no unit was written.
  EXPECT_FALSE(fs::exists(unitPath()));
}

TEST_F(InstallationTest, RefusedDestinationsAreLeftAlone) {
  fs::create_directories(home / "Documents");
  std::ofstream(home / "Documents/letter.txt") << "keep me";
  std::ofstream(home / "File.app") << "a file";
  makeBundle(home / "Other.app", "org.other.app", "other");
  fs::create_directory_symlink(home / "src/Norvanta.app", home / "Link.app");
  struct Case {
    std::string destination;
    std::string message;
  };
  const std::string h = home.string();
  // Several rows would fail more than one check, so the expected message also fixes the order of
  // checks. The path with a newline ends in ".app" yet is refused for the control character, and
  // Link.app is refused as the running bundle because links are resolved before the target's type
  // is looked at.
  const std::vector<Case> cases = {
      {"Applications/Norvanta.app", "インストール先は絶対パスで指定してください: "},
      {"--register", "インストール先は絶対パスで指定してください: "},
      {h + "/Documents", "インストール先は名前が .app で終わるフォルダにしてください: "},
      {h + "/.app", "インストール先は名前が .app で終わるフォルダにしてください: "},
      {h + "/Norvanta.app\nx.app", "インストール先のパスに制御文字があります"},
      {h + "/File.app", "インストール先に Norvanta ではないものがあるので置き換えません: "},
      {h + "/Other.app", "インストール先に Norvanta ではないものがあるので置き換えません: "},
      {h + "/src/Norvanta.app", "実行中の Norvanta の中や、それを含むフォルダにはインストールできません: "},
      {h + "/src/Norvanta.app/", "実行中の Norvanta の中や、それを含むフォルダにはインストールできません: "},
      {h + "/src/../src/Norvanta.app", "実行中の Norvanta の中や、それを含むフォルダにはインストールできません: "},
      {h + "/Link.app", "実行中の Norvanta の中や、それを含むフォルダにはインストールできません: "},
      {h + "/src/Norvanta.app/Contents/Inner.app", "実行中の Norvanta の中や、それを含むフォルダにはインストールできません: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination);
    const auto before = log.lines().size();
    EXPECT_EQ(installBundle(context, c.destination), 1);
    // One refusal writes exactly one line, and none of the later steps adds another.
    ASSERT_EQ(log.lines().size(), before + 1);
    // Compared as a prefix, since most of the messages end with the destination.
    EXPECT_TRUE(log.lines().back().starts_with("Norvanta: " + c.message)) << log.lines().back();
  }
  // A bundle folder that holds the running one.
  makeBundle(home / "Holder.app", kID, "holder");
  makeBundle(home / "Holder.app/Norvanta.app", kID, "inner");
  context.runningBundlePath = (home / "Holder.app/Norvanta.app").string();
  EXPECT_EQ(installBundle(context, (home / "Holder.app").string()), 1);
  EXPECT_EQ(contentOf(home / "Holder.app/Contents/MacOS/norvanta"), "holder");

  // A refusal comes before the first tool is run, for the whole table and the holder.
  EXPECT_TRUE(tools.calls().empty());
  EXPECT_EQ(contentOf(home / "Documents/letter.txt"), "keep me");
  EXPECT_EQ(contentOf(home / "File.app"), "a file");
  EXPECT_EQ(contentOf(home / "Other.app/Contents/MacOS/norvanta"), "other");
  EXPECT_EQ(contentOf(home / "src/Norvanta.app/Contents/MacOS/norvanta"), "new");
  EXPECT_FALSE(fs::exists(unitPath()));
}

TEST_F(InstallationTest, RegistryRewriteKeepsOthersAndCollapsesDuplicates) {
  const json foreign = {{"Bundle ID", "org.other.im"}, {"Input Mode", "org.other.im.Roman"}, {"InputSourceKind", "Input Mode"}};
  // Five entries, of which three count as ours: the two equal method entries and the one whose
  // mode starts with our ID. They go, the other two keep their order, and our standard pair
  // follows, which makes four.
  const json seeded = {
      {{"Bundle ID", kID}, {"InputSourceKind", "Keyboard Input Method"}},
      foreign,
      {{"Bundle ID", kID}, {"InputSourceKind", "Keyboard Input Method"}},  // a duplicate
      "not a dictionary",
      {{"Bundle ID", "org.stale"}, {"Input Mode", std::string(kID) + ".Old"}},  // ours by its mode
  };
  ASSERT_TRUE(sources->setEnabledList(seeded));
  EXPECT_TRUE(hasDuplicateEnabledEntries(context));
  ASSERT_EQ(registerInputSource(context, context.runningBundlePath, true), 0);
  json expected = {foreign, "not a dictionary"};
  for (const auto& e : kOwnEntries) expected.push_back(e);
  EXPECT_EQ(enabledList(), expected);
  EXPECT_FALSE(hasDuplicateEnabledEntries(context));
  // A list that is already right is not written again.
  const auto before = fs::last_write_time(home / ".config/text-input-sources.json");
  // Set back an hour so that a rewrite would show even on a file system with coarse timestamps.
  fs::last_write_time(home / ".config/text-input-sources.json", before - std::chrono::hours(1));
  writeEnabledInputSourcesPreference(context);
  EXPECT_EQ(fs::last_write_time(home / ".config/text-input-sources.json"), before - std::chrono::hours(1));
}

TEST_F(InstallationTest, ForeignEntriesAndDuplicates) {
  struct Case {
    json entry;
    bool foreign;
  };
  // Either the bundle ID or the start of the mode makes an entry ours. A missing or numeric bundle
  // ID without a mode proves nothing, so such an entry is kept as another's, and so is plain text.
  const std::vector<Case> foreignCases = {
      {{{"Bundle ID", kID}}, false},
      {{{"Bundle ID", "org.other"}, {"Input Mode", std::string(kID) + ".Japanese"}}, false},
      {{{"Bundle ID", "org.other"}, {"Input Mode", "org.other.Japanese"}}, true},
      {{{"InputSourceKind", "Keyboard Input Method"}}, true},
      {{{"Bundle ID", 5}}, true},
      {json("text"), true},
  };
  for (const auto& c : foreignCases) EXPECT_EQ(isForeignEnabledEntry(c.entry, kID), c.foreign) << c.entry;

  const json method = {{"Bundle ID", kID}};
  const json mode = {{"Bundle ID", kID}, {"Input Mode", std::string(kID) + ".Japanese"}};
  // The method entry and the mode entry share a bundle ID but differ in mode, so they are no
  // duplicate. In the last list the repeated entries belong to another input method and are not
  // counted.
  const std::vector<std::pair<json, bool>> lists = {
      {json::array({method, method}), true},
      {json::array({mode, mode}), true},
      {json::array({method, mode}), false},
      {json::array({method, {{"Bundle ID", "org.other"}}, {{"Bundle ID", "org.other"}}}), false},
  };
  for (const auto& [list, duplicate] : lists) {
    ASSERT_TRUE(sources->setEnabledList(list));
    EXPECT_EQ(hasDuplicateEnabledEntries(context), duplicate) << list;
  }
}

TEST_F(InstallationTest, UninstallStopsAndRemovesTheService) {
  const std::vector<Call> expected = {{kSystemctlTool, {"--user", "disable", "--now", unitName()}},
                                      {kSystemctlTool, {"--user", "daemon-reload"}}};
  // Gives the first uninstall a real unit file to remove.
  ASSERT_TRUE(installLaunchAgent(context, context.runningBundlePath));
  tools.clear();
  EXPECT_EQ(runSetupMode(CommandLine{CommandLine::Mode::uninstallAgent, {}, {}}, context), 0);
  EXPECT_FALSE(fs::exists(unitPath()));
  EXPECT_EQ(tools.calls(), expected);
  // Nothing installed: still status 0.
  tools.clear();
  EXPECT_EQ(runSetupMode(CommandLine{CommandLine::Mode::uninstallAgent, {}, {}}, context), 0);
  // The tool calls do not depend on whether the file was there, so a repeated uninstall runs the
  // same two.
  EXPECT_EQ(tools.calls(), expected);
}

// Failures are never reported as success.
TEST_F(InstallationTest, AServiceFileThatCannotBeWrittenFailsTheInstall) {
  fs::create_directories(home / ".config/systemd");
  // A plain file at "systemd/user" makes create_directories fail, which is the error
  // installLaunchAgent reports.
  std::ofstream(home / ".config/systemd/user") << "a file where the folder belongs";
  EXPECT_EQ(installBundle(context, (home / "Applications/Norvanta.app").string()), 1);
  // One line means that the copy and the registration went through and the service file alone
  // failed.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_TRUE(log.lines()[0].starts_with("Norvanta: LaunchAgent を置けませんでした: ")) << log.lines()[0];
  // The service is still asked to start, as after any failure of the file.
  const auto calls = tools.calls();
  // No stop among the last calls, since no new unit file replaced an old one.
  EXPECT_EQ(std::vector<Call>(calls.end() - 2, calls.end()), serviceCalls(false));
  // The placed bundle is not rolled back when a later step fails.
  EXPECT_TRUE(fs::exists(home / "Applications/Norvanta.app/Contents/Info.plist"));
}

TEST_F(InstallationTest, RegistrationFailures) {
  platform::FakeTextInputSources fake;
  context.sources = &fake;
  fake.registerStatus = -50;
  EXPECT_EQ(registerInputSource(context, context.runningBundlePath, true), 1);
  EXPECT_EQ(log.lines().back(), "Norvanta: 入力ソースに登録できませんでした (OSStatus -50)");
  // A failed registration returns before the waiting loop.
  EXPECT_EQ(sleeps, 0);

  // Registered, yet the source never shows as enabled: the wait gives up after 3 s.
  fake.registerStatus = 0;
  // Registration now reports success while the enabled sources stay empty, which is the case the
  // loop has to give up on.
  fake.registerIgnored = true;
  EXPECT_EQ(registerInputSource(context, context.runningBundlePath, true), 1);
  EXPECT_EQ(log.lines().back(), "Norvanta: まだ入力ソースとして有効になっていません。ログアウトしてログインし直すと直ります。");
  EXPECT_EQ(sleeps, 30);
  EXPECT_TRUE(tools.calls().empty());  // no restart of the menu agent
  // The command-line mode passes the failure on as its exit status.
  EXPECT_EQ(runSetupMode(CommandLine{CommandLine::Mode::registerSource, {}, {}}, context), 1);
}

TEST_F(InstallationTest, LaunchRepair) {
  // Nothing registered, running from the home folder, no service: both repaired.
  checkInputSourcesAtLaunch(context);
  EXPECT_EQ(sources->sources(kID, false).size(), 2u);
  EXPECT_EQ(contentOf(unitPath()), *userServiceUnit(context.runningBundlePath));

  // Duplicated entries are collapsed; an existing service is left alone.
  json doubled = kOwnEntries;
  // Three entries, the method once and the Japanese mode twice; the second mode entry is the
  // duplicate that triggers the repair.
  doubled.push_back(kOwnEntries[1]);
  ASSERT_TRUE(sources->setEnabledList(doubled));
  tools.clear();
  checkInputSourcesAtLaunch(context);
  EXPECT_EQ(log.lines().back(), "Norvanta: 有効な入力ソースに Norvanta が重なっていたので、1 組にそろえます。");
  EXPECT_EQ(enabledList(), kOwnEntries);
  // One killall and no systemctl call: the list was repaired without a new registration, and the
  // unit file from the first launch was already there.
  EXPECT_EQ(tools.calls(), (std::vector<Call>{{kKillallTool, {"TextInputMenuAgent"}}}));

  // A bundle outside the home folder never gets a service from the repair; nor does one in a
  // neighbour whose name only starts like the home folder.
  fs::remove(unitPath());
  for (const std::string& running : std::vector<std::string>{"/opt/Norvanta.app", home.string() + "2/Norvanta.app"}) {
    context.runningBundlePath = running;
    tools.clear();
    checkInputSourcesAtLaunch(context);
    EXPECT_FALSE(fs::exists(unitPath())) << running;
    // The registry still holds the repaired pair, so the input source part has nothing to do
    // either.
    EXPECT_TRUE(tools.calls().empty()) << running;
  }
}

TEST(InstallationPathTest, HomeFolderTestComparesWholeComponents) {
  // A trailing slash on the folder makes no difference, and a folder counts as inside itself while
  // its parent does not. The path with ".." is reduced to "/home/bob2/Norvanta.app" before the
  // comparison, so starting with the folder's text does not help it. An empty path is inside
  // nothing.
  const std::vector<std::tuple<std::string, std::string, bool>> cases = {
      {"/home/bob/Apps/Norvanta.app", "/home/bob", true},
      {"/home/bob/Apps/Norvanta.app", "/home/bob/", true},
      {"/home/bob2/Norvanta.app", "/home/bob", false},
      {"/home/bob/../bob2/Norvanta.app", "/home/bob", false},
      {"/home/bob", "/home/bob", true},
      {"/home", "/home/bob", false},
      {"", "/home/bob", false},
  };
  for (const auto& [path, folder, inside] : cases) EXPECT_EQ(isInsideFolder(path, folder), inside) << path << " in " << folder;
}

}  // namespace
}  // namespace norvanta
