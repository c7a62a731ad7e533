// Putting Norvanta on the machine and keeping it listed: installing the bundle, registering its
// input source, the per-user service, and the repair a normal start runs 2 s in.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "NorvantaIME/Runtime/CommandLine.h"
#include "platform/SystemLog.h"
#include "platform/TextInputSources.h"
#include "platform/ToolRunner.h"

namespace norvanta {

inline constexpr const char* kDefaultBundleIdentifier = "jp.co.kelmo.inputmethod.Norvanta";

// Who is installing what, and the services it goes through.
struct SetupContext {
  std::string bundleIdentifier;   // "this bundle": the running bundle's identifier or the default
  std::string runningBundlePath;  // the bundle an install copies
  std::string homeFolder;
  std::string configFolder;  // the user's configuration folder, where the service unit lives
  platform::TextInputSources* sources = nullptr;
  platform::ToolRunner* tools = nullptr;
  platform::SystemLog* log = nullptr;
  // How the registration waits between its questions.
  std::function<void(std::chrono::milliseconds)> sleep;
  // Exchanges two paths atomically; the platform's exchange unless a test fails it.
  std::function<bool(const std::string&, const std::string&)> swapFiles;

  // The running process's bundle, home and configuration folders, and the system's services.
  static SetupContext forProcess();
  std::string userServicePath() const;
};

// The tools the setup runs, by absolute path.
inline constexpr const char* kSystemctlTool = "/usr/bin/systemctl";
inline constexpr const char* kKillallTool = "/usr/bin/killall";
inline constexpr const char* kXattrTool = "/usr/bin/xattr";

// The command-line modes: "--install PATH", "--register" and "--uninstall-agent"; nothing for
// the other modes.
std::optional<int> runSetupMode(const CommandLine& command, const SetupContext& context);

// Copies the running bundle to `destination` (a path ending in ".app") through a staging copy
// and one atomic exchange or move, registers it and installs the service. 0, or 1 after an
// error line: a refused destination, a failed copy or exchange, a registration that failed or
// never became enabled, a service file that could not be written.
int installBundle(const SetupContext& context, const std::string& destination);
// 0 when the bundle's source is registered and enabled; else 1 after the error line.
int registerInputSource(const SetupContext& context, const std::string& bundlePath, bool refresh);
// Writes the service for the bundle when it changed and (re)starts it; false when the file
// could not be written (after the error line).
bool installLaunchAgent(const SetupContext& context, const std::string& bundlePath);
void uninstallLaunchAgent(const SetupContext& context);
void checkInputSourcesAtLaunch(const SetupContext& context);

// The enabled-sources list with this bundle's entries replaced by exactly its two, at the end.
nlohmann::json rewrittenEnabledList(const nlohmann::json& list, const std::string& bundleID);
void writeEnabledInputSourcesPreference(const SetupContext& context);
bool hasDuplicateEnabledEntries(const SetupContext& context);
// Whether an entry of the list belongs to another input method (anything but a dictionary does).
bool isForeignEnabledEntry(const nlohmann::json& entry, const std::string& bundleID);
void removeStaleInstallCopies(const std::string& folder);
// Why an install into `destination` is refused, or nothing when it may go ahead.
std::optional<std::string> installRefusal(const SetupContext& context, const std::string& destination);
// Whether `path` is `folder` or lies below it, comparing whole path components.
bool isInsideFolder(const std::string& path, const std::string& folder);
// "Norvanta: " + message on standard error and in the system log.
void printError(const SetupContext& context, const std::string& message);

}  // namespace norvanta
