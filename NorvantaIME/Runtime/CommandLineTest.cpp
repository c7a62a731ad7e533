/*
 * Checks the parser with tables of argument lists, then the printed answers. The first two tests
 * look at the parsed command alone. The last one passes it on to answerWithoutCore with streams in
 * memory, and compares the exit status and both outputs with what is expected.
 */
#include "NorvantaIME/Runtime/CommandLine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace norvanta {
namespace {

using Mode = CommandLine::Mode;

// One row for the two parser tests: the arguments and the three fields the parsed command should
// have.
struct Case {
  std::vector<std::string> arguments;
  Mode mode;
  std::string path;
  std::string error;
};

TEST(CommandLineTest, ModesAndTheirOrder) {
  // Besides the single flags, the rows pin down the precedence. In "--check-inputs --self-test"
  // the second word is both the path and a mode, and the file check wins; with "--version" in its
  // place the version wins.
  const std::vector<Case> cases = {
      {{}, Mode::server, "", ""},
      {{"--version"}, Mode::version, "", ""},
      {{"--register", "--version"}, Mode::version, "", ""},  // the first mode of the order wins
      {{"--install", "/opt/Norvanta.app"}, Mode::install, "/opt/Norvanta.app", ""},
      {{"--install", "a", "--install", "b"}, Mode::install, "a", ""},
      {{"--uninstall-agent"}, Mode::uninstallAgent, "", ""},
      {{"--register"}, Mode::registerSource, "", ""},
      {{"--self-test"}, Mode::selfTest, "", ""},
      {{"--check-inputs", "in.txt"}, Mode::checkInputs, "in.txt", ""},
      {{"--self-test", "--check-inputs", "in.txt"}, Mode::checkInputs, "in.txt", ""},
      // A mode counts wherever it stands, even as the value of another.
      {{"--check-inputs", "--version"}, Mode::version, "", ""},
      {{"--check-inputs", "--self-test"}, Mode::checkInputs, "--self-test", ""},
      {{"--help"}, Mode::help, "", ""},
      {{"--version", "-h"}, Mode::help, "", ""},
      {{"--ibus"}, Mode::ibusServer, "", ""},
      {{"--ibus-component"}, Mode::ibusComponent, "", ""},
      {{"--ibus", "--ibus-component"}, Mode::ibusComponent, "", ""},
      {{"--ibus", "--self-test"}, Mode::selfTest, "", ""},
  };
  for (const auto& c : cases) {
    const CommandLine command = parseCommandLine(c.arguments);
    // Printed on failure to identify the row, since the rows share the same checks.
    const std::string shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(command.mode, c.mode) << shown;
    EXPECT_EQ(command.path, c.path) << shown;
    EXPECT_EQ(command.error, c.error) << shown;
  }
}

// Anything the program does not know starts nothing: no server in the foreground that looks
// like a hang.
TEST(CommandLineTest, BadArgumentsAreUsageErrors) {
  // A known flag does not excuse an unknown one beside it, as "--version extra" shows. Flags must
  // match in full, so "--self-test=yes" fails, and an empty argument counts as unknown too.
  const std::vector<Case> cases = {
      {{"--check-input", "in.txt"}, Mode::usageError, "", "unknown argument \"--check-input\""},
      {{"--self-test=yes"}, Mode::usageError, "", "unknown argument \"--self-test=yes\""},
      {{"--version", "extra"}, Mode::usageError, "", "unknown argument \"extra\""},
      {{"-v"}, Mode::usageError, "", "unknown argument \"-v\""},
      {{""}, Mode::usageError, "", "unknown argument \"\""},
      {{"--check-inputs"}, Mode::usageError, "", "--check-inputs needs the file of inputs to check"},
      {{"--install"}, Mode::usageError, "", "--install needs the folder to install into"},
  };
  for (const auto& c : cases) {
    const CommandLine command = parseCommandLine(c.arguments);
    EXPECT_EQ(command.mode, c.mode) << ::testing::PrintToString(c.arguments);
    EXPECT_EQ(command.error, c.error);
  }
}

// What one call returned and what it wrote to each stream.
struct Answer {
  std::optional<int> status;
  std::string out;
  std::string err;
};

Answer answer(const std::vector<std::string>& arguments, const platform::Bundle& bundle) {
  char* outBuffer = nullptr;
  char* errBuffer = nullptr;
  size_t outSize = 0, errSize = 0;
  // open_memstream allocates a buffer that grows with the output and leaves it to the caller to
  // free.
  std::FILE* out = open_memstream(&outBuffer, &outSize);
  std::FILE* err = open_memstream(&errBuffer, &errSize);
  Answer result;
  result.status = answerWithoutCore(parseCommandLine(arguments), bundle, out, err);
  // The buffer pointers and sizes are dependable only after a flush or close, so both streams are
  // closed before the text is copied.
  std::fclose(out);
  std::fclose(err);
  result.out.assign(outBuffer, outSize);
  result.err.assign(errBuffer, errSize);
  // Freed after the copies above, which own their text.
  std::free(outBuffer);
  std::free(errBuffer);
  return result;
}

TEST(CommandLineTest, AnswersWithoutTheCore) {
  platform::FakeBundle bundle;
  const std::string usage(kUsageText);
  struct Expected {
    std::vector<std::string> arguments;
    // Empty when the mode is not answered here. Such rows also expect both streams to stay empty,
    // so nothing may be printed before handing the mode back.
    std::optional<int> status;
    std::string out;
    std::string err;
  };
  // The bundle has no version key yet, hence the "?" in the first row. Help goes to the output
  // stream with status 0, while a usage error puts its reason and the same text on the error
  // stream.
  const std::vector<Expected> cases = {
      {{"--version"}, 0, "Norvanta ?\n", ""},
      {{"--help"}, 0, usage, ""},
      {{"-h"}, 0, usage, ""},
      {{"--bogus"}, 2, "", "norvanta: unknown argument \"--bogus\"\n" + usage},
      // The setup modes are the installer's (runSetupMode).
      {{"--install", "/tmp/x"}, std::nullopt, "", ""},
      {{"--register"}, std::nullopt, "", ""},
      {{"--uninstall-agent"}, std::nullopt, "", ""},
      {{}, std::nullopt, "", ""},
      {{"--self-test"}, std::nullopt, "", ""},
      {{"--check-inputs", "f"}, std::nullopt, "", ""},
  };
  for (const auto& c : cases) {
    const Answer got = answer(c.arguments, bundle);
    const std::string shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(got.status, c.status) << shown;
    EXPECT_EQ(got.out, c.out) << shown;
    EXPECT_EQ(got.err, c.err) << shown;
  }
  // Set after the loop, because the first row depends on the key being absent.
  bundle.info["CFBundleShortVersionString"] = std::string("1.2.3");
  EXPECT_EQ(answer({"--version"}, bundle).out, "Norvanta 1.2.3\n");
}

}  // namespace
}  // namespace norvanta
