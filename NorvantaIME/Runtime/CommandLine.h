// What the program's arguments ask for: one mode, or a usage error with its reason.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Bundle.h"

namespace norvanta {

struct CommandLine {
  enum class Mode {
    server,          // no mode argument: the input-method server
    help,            // "--help" or "-h"
    usageError,      // an unknown argument or a mode without its value
    version,         // "--version"
    install,         // "--install PATH"
    uninstallAgent,  // "--uninstall-agent"
    registerSource,  // "--register"
    selfTest,        // "--self-test"
    checkInputs,     // "--check-inputs FILE"
    ibusServer,      // "--ibus": the input-method server as an IBus engine
    ibusComponent,   // "--ibus-component": print the component file IBus reads
  };
  Mode mode = Mode::server;
  // The path after "--install" or "--check-inputs".
  std::string path;
  // Why the arguments were refused (usageError only).
  std::string error;
};

// The modes of the arguments after the program's own path. Every argument must be one the
// program knows, else nothing runs; among the known ones the first match in the order version,
// install, uninstall-agent, register, self-test/check-inputs, ibus-component, ibus decides,
// wherever it stands.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// What "--help" prints and a usage error prints after its reason.
extern const std::string_view kUsageText;

// Whether the mode runs on the core with the self-check's temporary data folder.
inline bool isSelfCheck(CommandLine::Mode mode) {
  return mode == CommandLine::Mode::selfTest || mode == CommandLine::Mode::checkInputs;
}

// Answers the modes that need neither the core nor the server nor the setup: help and usage
// errors (status 2), the version and the IBus component file. Nothing for the others.
std::optional<int> answerWithoutCore(const CommandLine& command, const platform::Bundle& bundle, std::FILE* out,
                                     std::FILE* err);

}  // namespace norvanta
