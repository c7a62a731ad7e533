/*
 * Turns the program's arguments into one mode and answers the modes that merely print something.
 * parseCommandLine checks the arguments first and picks a mode afterwards, so a bad argument is an
 * error even next to "--help". answerWithoutCore then takes the parsed command and returns an exit
 * status, or nothing when the caller has to carry out the mode itself.
 */
#include "NorvantaIME/Runtime/CommandLine.h"

#include <algorithm>

#include "NorvantaIME/Runtime/IBusComponent.h"

namespace norvanta {

const std::string_view kUsageText =
    "usage: norvanta [MODE]\n"
    "  (no mode)             run the input-method server in the foreground; it listens on\n"
    "                        $XDG_RUNTIME_DIR/Norvanta_Connection (type into it with norvanta-type)\n"
    "  --ibus                run the input-method server as an IBus engine (IBus starts it\n"
    "                        from the component file; the socket is not served then)\n"
    "  --ibus-component      print the IBus component file for this bundle\n"
    "  --check-inputs FILE   type each line of FILE (typed text, a tab, the expected text)\n"
    "                        and report what it became; exit 0 when every line passed\n"
    "  --self-test           run the built-in end-to-end checks; exit 0 when all pass\n"
    "  --version             print the version\n"
    "  --help, -h            print this text\n"
    "  --install PATH        copy this bundle to PATH (an absolute path ending in \".app\"),\n"
    "                        register its input source and install the login service\n"
    "                        ($XDG_CONFIG_HOME/systemd/user, started with systemctl --user)\n"
    "  --register            register this bundle's input source\n"
    "  --uninstall-agent     stop and remove the login service\n";

namespace {

using Mode = CommandLine::Mode;

CommandLine usageError(std::string error) { return {Mode::usageError, {}, std::move(error)}; }

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
  // "--install" and "--check-inputs" are absent because the loop handles them apart, together with
  // their values.
  static const std::vector<std::string_view> kFlags = {"--version",  "--uninstall-agent", "--register",
                                                       "--self-test", "--help",           "-h",
                                                       "--ibus",      "--ibus-component"};
  std::string installPath, checkPath;
  bool install = false, checkInputs = false;
  // Searches the whole list, including the values of the two path options. That is why
  // "--check-inputs --version" ends as the version mode.
  auto has = [&arguments](std::string_view flag) {
    return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
  };
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--install" || argument == "--check-inputs") {
      // The first occurrence names the path. The value is not checked as an argument of its own
      // (a file may be called anything), but a mode named there still counts, as anywhere else.
      if (i + 1 == arguments.size()) {
        // Raised only when the option is the last argument. In "--install --register" the second
        // word is taken as the path, and the mode is install, since that is tested before
        // register.
        return usageError(argument == "--install" ? "--install needs the folder to install into"
                                                  : "--check-inputs needs the file of inputs to check");
      }
      bool& seen = argument == "--install" ? install : checkInputs;
      std::string& path = argument == "--install" ? installPath : checkPath;
      // A repeated option does not replace the path, but its value is still skipped below.
      // "--install a --install b" keeps "a", and "b" is not reported as unknown.
      if (!seen) path = arguments[i + 1];
      seen = true;
      ++i;
      continue;
    }
    if (std::find(kFlags.begin(), kFlags.end(), argument) == kFlags.end()) {
      return usageError("unknown argument \"" + argument + "\"");
    }
  }
  // The order of these tests is the precedence between modes, so moving a line changes what a
  // combination of flags does.
  if (has("--help") || has("-h")) return {Mode::help, {}, {}};
  if (has("--version")) return {Mode::version, {}, {}};
  if (install) return {Mode::install, installPath, {}};
  if (has("--uninstall-agent")) return {Mode::uninstallAgent, {}, {}};
  if (has("--register")) return {Mode::registerSource, {}, {}};
  // The check of a file wins over the built-in test when both are asked for.
  if (checkInputs) return {Mode::checkInputs, checkPath, {}};
  if (has("--self-test")) return {Mode::selfTest, {}, {}};
  if (has("--ibus-component")) return {Mode::ibusComponent, {}, {}};
  if (has("--ibus")) return {Mode::ibusServer, {}, {}};
  // Reached only with an empty argument list, as each accepted argument leads to one of the
  // returns above.
  return {Mode::server, {}, {}};
}

std::optional<int> answerWithoutCore(const CommandLine& command, const platform::Bundle& bundle, std::FILE* out,
                                     std::FILE* err) {
  switch (command.mode) {
    case Mode::help:
      // Written by length, because a string_view does not promise a terminating zero.
      std::fwrite(kUsageText.data(), 1, kUsageText.size(), out);
      return 0;
    case Mode::usageError:
      std::fprintf(err, "norvanta: %s\n", command.error.c_str());
      std::fwrite(kUsageText.data(), 1, kUsageText.size(), err);
      // Differs from the 0 of the answered modes, so a script can tell a mistyped call from a
      // successful one.
      return 2;
    case Mode::version: {
      const auto version = bundle.stringValue("CFBundleShortVersionString");
      std::fprintf(out, "Norvanta %s\n", version ? version->c_str() : "?");
      return 0;
    }
    case Mode::ibusComponent: {
      const std::string xml = ibusComponentXml(bundle);
      std::fwrite(xml.data(), 1, xml.size(), out);
      return 0;
    }
    // Listed by name instead of under a default label, so that a compiler that checks switches
    // over enums can point out a newly added mode.
    case Mode::install:
    case Mode::ibusServer:
    case Mode::uninstallAgent:
    case Mode::registerSource:
    case Mode::server:
    case Mode::selfTest:
    case Mode::checkInputs: return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace norvanta
