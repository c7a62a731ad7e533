/*
 * Puts the running bundle in place, keeps its two entries in the enabled-sources list and manages
 * the per-user systemd unit. installBundle is the full path: refusal check, staging copy, exchange
 * or rename, then registerInputSource and installLaunchAgent on the placed bundle.
 * checkInputSourcesAtLaunch reuses those last two steps to repair a setup at startup. Paths and
 * services arrive in a SetupContext, whose sources, tools, log and sleep must be set before these
 * functions use them. Failures are written through printError and come back as status 1 or false.
 */
#include "NorvantaIME/Setup/Installation.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <thread>

#include "NorvantaIME/Setup/LaunchAgent.h"
#include "platform/AtomicFile.h"
#include "platform/Bundle.h"
#include "platform/PathExchange.h"

namespace norvanta {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// These two surround the UUID in a staging copy's name. installBundle builds the name from them
// and removeStaleInstallCopies recognises it by them, so both sides must keep the same pair; a
// plain "Norvanta.app" lacks the prefix and does not match.
constexpr const char* kStagingPrefix = ".Norvanta-";
constexpr const char* kBundleSuffix = ".app";

std::string stagingUUID() {
  std::random_device device;
  unsigned char bytes[16];
  for (auto& b : bytes) b = static_cast<unsigned char>(device());
  // Marks the random bytes as a version 4 UUID: 0xAB becomes 0x4B here, and 0xFF in byte 8 becomes
  // 0xBF.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 0xF];
  }
  return text;
}

// The path without "." and ".." steps or a trailing slash.
fs::path normalised(const std::string& path) {
  fs::path p = fs::path(path).lexically_normal();
  // A trailing slash survives lexically_normal as an empty last component, so "/a/b/" is cut to
  // its parent "/a/b", while the root stays "/".
  if (!p.has_filename() && p.has_parent_path() && p != p.root_path()) p = p.parent_path();
  return p;
}

bool existsHere(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a dangling symlink counts as present.
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<platform::InputSource> inputSources(const SetupContext& context, bool includeAllInstalled) {
  return context.sources->sources(context.bundleIdentifier, includeAllInstalled);
}

std::vector<std::string> systemctl(std::initializer_list<std::string> words) {
  std::vector<std::string> arguments = {"--user"};
  arguments.insert(arguments.end(), words);
  return arguments;
}

}  // namespace

SetupContext SetupContext::forProcess() {
  SetupContext context;
  const platform::Bundle& bundle = platform::mainBundle();
  const auto identifier = bundle.identifier();
  context.bundleIdentifier = identifier && !identifier->empty() ? *identifier : kDefaultBundleIdentifier;
  context.runningBundlePath = bundle.bundlePath();
  // A relative HOME is passed over for the password entry. If that gives nothing either,
  // homeFolder stays empty, isInsideFolder answers false and the launch repair places no service.
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
    context.homeFolder = home;
  } else if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    context.homeFolder = entry->pw_dir;
  }
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/') {
    context.configFolder = config;
  } else {
    context.configFolder = context.homeFolder + "/.config";
  }
  context.sources = &platform::textInputSources();
  context.tools = &platform::toolRunner();
  context.log = &platform::systemLog();
  context.sleep = [](std::chrono::milliseconds delay) { std::this_thread::sleep_for(delay); };
  // swapFiles stays unset, which makes installBundle take platform::exchangePaths.
  return context;
}

std::string SetupContext::userServicePath() const {
  return configFolder + "/systemd/user/" + kUserServiceName;
}

void printError(const SetupContext& context, const std::string& message) {
  // The system log writes "Norvanta: " and the message to standard error as well.
  context.log->write(message);
}

std::optional<int> runSetupMode(const CommandLine& command, const SetupContext& context) {
  switch (command.mode) {
    case CommandLine::Mode::install: return installBundle(context, command.path);
    case CommandLine::Mode::uninstallAgent: uninstallLaunchAgent(context); return 0;
    case CommandLine::Mode::registerSource: return registerInputSource(context, context.runningBundlePath, true);
    default: return std::nullopt;
  }
}

bool isForeignEnabledEntry(const json& entry, const std::string& bundleID) {
  if (!entry.is_object()) return true;
  if (const auto id = entry.find("Bundle ID"); id != entry.end() && id->is_string() && *id == bundleID) {
    return false;
  }
  // Reached when the bundle ID is missing, no string or another one; a mode that starts with
  // bundleID still makes the entry ours.
  if (const auto mode = entry.find("Input Mode"); mode != entry.end() && mode->is_string()) {
    return !mode->get<std::string>().starts_with(bundleID);
  }
  return true;
}

// Other entries keep their order: [ours, A, ours, B] becomes [A, B, method, Japanese mode]. A
// second pass yields the same list, so the comparison in writeEnabledInputSourcesPreference can
// skip the write.
json rewrittenEnabledList(const json& list, const std::string& bundleID) {
  json rewritten = json::array();
  for (const auto& entry : list) {
    if (isForeignEnabledEntry(entry, bundleID)) rewritten.push_back(entry);
  }
  rewritten.push_back({{"Bundle ID", bundleID}, {"InputSourceKind", platform::kInputMethodKind}});
  rewritten.push_back({{"Bundle ID", bundleID},
                       {"Input Mode", bundleID + ".Japanese"},
                       {"InputSourceKind", platform::kInputModeKind}});
  return rewritten;
}

void writeEnabledInputSourcesPreference(const SetupContext& context) {
  const auto list = context.sources->enabledList();
  if (!list) return;
  const json rewritten = rewrittenEnabledList(*list, context.bundleIdentifier);
  if (rewritten != *list) context.sources->setEnabledList(rewritten);
}

bool hasDuplicateEnabledEntries(const SetupContext& context) {
  const auto list = context.sources->enabledList();
  if (!list) return false;
  std::set<std::string> seen;
  for (const auto& entry : *list) {
    if (isForeignEnabledEntry(entry, context.bundleIdentifier)) continue;
    const auto mode = entry.find("Input Mode");
    // Entries that pass the test above are objects, so find is valid. Two of them collide when
    // they name the same mode or when neither has a string mode; the method entry and its Japanese
    // mode do not collide.
    if (!seen.insert(mode != entry.end() && mode->is_string() ? mode->get<std::string>() : "").second) return true;
  }
  return false;
}

int registerInputSource(const SetupContext& context, const std::string& bundlePath, bool refresh) {
  // Asked before the rewrite and the registration, since either may change the answer.
  const bool noneEnabled = inputSources(context, false).empty();
  writeEnabledInputSourcesPreference(context);
  if (const int status = context.sources->registerBundle(bundlePath); status != 0) {
    printError(context, "入力ソースに登録できませんでした (OSStatus " + std::to_string(status) + ")");
    return 1;
  }
  for (const auto& source : inputSources(context, true)) context.sources->enable(source);
  // With refresh false and a source already enabled, the result is 0 without a wait or a restart
  // of the menu agent. Otherwise the loop waits at most 30 times 100 ms, about 3 s, and checks
  // before each wait, so an enabled source costs no sleep.
  if (refresh || noneEnabled) {
    for (int attempt = 0; attempt < 30 && inputSources(context, false).empty(); ++attempt) {
      context.sleep(std::chrono::milliseconds(100));
    }
    if (inputSources(context, false).empty()) {
      // Not a success: the source cannot be chosen until the user logs in again.
      printError(context, "まだ入力ソースとして有効になっていません。ログアウトしてログインし直すと直ります。");
      return 1;
    }
    context.tools->run(kKillallTool, {"TextInputMenuAgent"});
  }
  return 0;
}

// The result tells whether the unit file is right; what systemctl answers does not enter it. The
// reload and the start run even after a failed write, so a unit from an earlier install can still
// be started.
bool installLaunchAgent(const SetupContext& context, const std::string& bundlePath) {
  const std::string path = context.userServicePath();
  const std::string unit = fs::path(path).filename().string();
  bool placed = false;
  std::string failure;
  if (const auto content = userServiceUnit(bundlePath); !content) {
    failure = "パスに制御文字があります: " + bundlePath;
  } else if (const auto existing = platform::readFile(path); existing && *existing == *content) {
    placed = true;
  } else {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (ec) {
      failure = ec.message();
    } else if (!platform::writeFileAtomically(path, *content, &failure)) {
    } else {
      placed = true;
      // The service started from the old file goes away before the new one starts.
      context.tools->run(kSystemctlTool, systemctl({"stop", unit}));
    }
  }
  if (!placed) printError(context, "LaunchAgent を置けませんでした: " + failure);
  // systemd has to reread the unit files before it can start the new one. "enable --now" leaves a
  // running unit running, which is why a rewritten file needs the stop above.
  context.tools->run(kSystemctlTool, systemctl({"daemon-reload"}));
  context.tools->run(kSystemctlTool, systemctl({"enable", "--now", unit}));
  return placed;
}

void uninstallLaunchAgent(const SetupContext& context) {
  const std::string path = context.userServicePath();
  // Disabled while the unit file still exists, because systemctl reads it to find the links to
  // take away. The reload after the removal makes systemd forget the unit; a file that was not
  // there is no error.
  context.tools->run(kSystemctlTool, systemctl({"disable", "--now", fs::path(path).filename().string()}));
  std::error_code ec;
  fs::remove(path, ec);
  context.tools->run(kSystemctlTool, systemctl({"daemon-reload"}));
}

void removeStaleInstallCopies(const std::string& folder) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // On a first install the folder may not exist yet, and then there is nothing to clean.
  if (ec) return;
  for (const auto& entry : it) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(kStagingPrefix) && name.ends_with(kBundleSuffix)) {
      std::error_code ignored;
      fs::remove_all(entry.path(), ignored);
    }
  }
}

bool isInsideFolder(const std::string& path, const std::string& folder) {
  if (path.empty() || folder.empty()) return false;
  const fs::path p = normalised(path), f = normalised(folder);
  // "/home/bob2" fails against "/home/bob" at its last component, though the text is a prefix.
  // Links are not resolved here; installRefusal does that before it asks.
  auto pi = p.begin();
  for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
    if (pi == p.end() || *pi != *fi) return false;
  }
  return true;
}

std::optional<std::string> installRefusal(const SetupContext& context, const std::string& destination) {
  // Comes first because the later messages repeat the destination in the log. The cast keeps the
  // bytes of UTF-8 names, negative where char is signed, from looking like control characters.
  for (const char ch : destination) {
    if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) return "インストール先のパスに制御文字があります";
  }
  if (destination.empty() || destination.front() != '/') {
    return "インストール先は絶対パスで指定してください: " + destination;
  }
  const fs::path target = normalised(destination);
  const std::string name = target.filename().string();
  // The length test turns away a bare ".app", which has no name before the suffix.
  if (name.size() <= 4 || !name.ends_with(kBundleSuffix)) {
    return "インストール先は名前が .app で終わるフォルダにしてください: " + destination;
  }
  std::error_code ec;
  const fs::path running = fs::weakly_canonical(context.runningBundlePath, ec);
  const fs::path resolved = fs::weakly_canonical(target, ec);
  // Both directions matter: a destination inside the running bundle would have it copied into
  // itself, and one around it would be swapped out and deleted with the running bundle in it.
  if (isInsideFolder(running.string(), resolved.string()) || isInsideFolder(resolved.string(), running.string())) {
    return "実行中の Norvanta の中や、それを含むフォルダにはインストールできません: " + destination;
  }
  struct stat st {};
  if (::lstat(target.c_str(), &st) == 0) {
    // A symlink is refused like a plain file, since lstat reports the link itself. An absent
    // target passes.
    if (!S_ISDIR(st.st_mode) || platform::FileBundle(target.string()).identifier() != context.bundleIdentifier) {
      return "インストール先に Norvanta ではないものがあるので置き換えません: " + destination;
    }
  }
  return std::nullopt;
}

int installBundle(const SetupContext& context, const std::string& requested) {
  if (const auto refusal = installRefusal(context, requested)) {
    printError(context, *refusal);
    return 1;
  }
  const std::string destination = normalised(requested).string();
  const fs::path folder = fs::path(destination).parent_path();
  // Staging sits beside the destination so that both are on one file system, as an atomic rename
  // or exchange requires.
  const std::string staging = (folder / (kStagingPrefix + stagingUUID() + kBundleSuffix)).string();
  // Has to run before the copy, or it would delete this install's own staging folder.
  removeStaleInstallCopies(folder.string());
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!ec) fs::copy(context.runningBundlePath, staging, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  if (ec) {
    // The message goes out before the cleanup, because remove_all overwrites ec.
    printError(context, "コピーできませんでした: " + ec.message());
    fs::remove_all(staging, ec);
    return 1;
  }
  context.tools->run(kXattrTool, {"-dr", "com.apple.quarantine", staging});
  const auto swap = context.swapFiles ? context.swapFiles : platform::exchangePaths;
  bool placed = false;
  if (existsHere(destination)) {
    placed = swap(staging, destination);
    // The staging path now holds the previous bundle.
    if (placed) fs::remove_all(staging, ec);
  } else {
    placed = platform::renameWithoutReplacing(staging, destination);
  }
  if (!placed) {
    // Saved at once, since logging and the cleanup may change errno.
    const int error = errno;
    printError(context, "入れ替えられませんでした (errno " + std::to_string(error) + ")");
    fs::remove_all(staging, ec);
    return 1;
  }
  const int status = registerInputSource(context, destination, true);
  // Runs even after a failed registration, so the bundle, which stays in place, still gets its
  // service; either failure gives 1.
  const bool serviceInstalled = installLaunchAgent(context, destination);
  return status != 0 || !serviceInstalled ? 1 : 0;
}

void checkInputSourcesAtLaunch(const SetupContext& context) {
  if (inputSources(context, false).empty()) {
    registerInputSource(context, context.runningBundlePath, true);
  } else if (hasDuplicateEnabledEntries(context)) {
    printError(context, "有効な入力ソースに Norvanta が重なっていたので、1 組にそろえます。");
    writeEnabledInputSourcesPreference(context);
    context.tools->run(kKillallTool, {"TextInputMenuAgent"});
  }
  // An existing unit file is left as it is, even if it was written for another bundle path.
  if (isInsideFolder(context.runningBundlePath, context.homeFolder) && !existsHere(context.userServicePath())) {
    installLaunchAgent(context, context.runningBundlePath);
  }
}

}  // namespace norvanta
