/*
 * Reads a file of typed inputs, replays each through the core and reports how many gave the
 * expected text. readInputFile loads and validates the bytes, parseInputChecks splits them into
 * checks and faulty lines, and runInputChecks prints the verdicts and turns them into an exit
 * status. Parsing touches neither files nor the core, so it can be used on any text.
 */
#include "NorvantaIME/Runtime/InputChecks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "NorvantaIME/Runtime/SelfCheckDriver.h"
#include "platform/Utf.h"

namespace norvanta {

InputCheckFile parseInputChecks(std::string_view text) {
  InputCheckFile file;
  size_t start = 0;
  // The number advances in the loop header, so skipped lines count too and reported numbers match
  // the file. A final line feed opens no extra line: for "a\tb\n" start becomes 4, the size, and
  // the loop ends.
  for (size_t number = 1; start < text.size(); ++number) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line.front() == '#') continue;
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) {
      file.linesWithoutTab.push_back({number, std::string(line)});
      continue;
    }
    // Later tabs belong to the expected text: "a\tb\tc" gives input "a" and expected "b\tc".
    file.checks.push_back({platform::utf8ToUtf16(line.substr(0, tab)), platform::utf8ToUtf16(line.substr(tab + 1))});
  }
  return file;
}

namespace {

// Decodes and encodes again; bytes that do not come back identical are rejected.
bool isUtf8(std::string_view bytes) {
  const std::u16string decoded = platform::utf8ToUtf16(bytes);
  return platform::utf16ToUtf8(decoded) == bytes;
}

// The whole file, or the reason it cannot be read (a folder, a missing or unreadable file, bytes
// that are not UTF-8).
std::string readInputFile(const std::string& path, std::string* error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat status {};
  // The error text is taken before close(), which may overwrite errno.
  if (fd < 0 || fstat(fd, &status) != 0) {
    *error = std::strerror(errno);
    if (fd >= 0) close(fd);
    return {};
  }
  std::string bytes;
  // Opening a folder read-only succeeds, so it has to be recognised here.
  if (S_ISDIR(status.st_mode)) {
    *error = std::strerror(EISDIR);
  } else {
    char buffer[65536];
    ssize_t n;
    // A read interrupted by a signal is retried; the loop ends at end of file (0) or on another
    // error (negative).
    while ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
      if (n > 0) bytes.append(buffer, static_cast<size_t>(n));
    }
    if (n < 0) *error = std::strerror(errno);
    else if (!isUtf8(bytes)) *error = "the file is not UTF-8 text";
  }
  close(fd);
  return bytes;
}

}  // namespace

int runInputChecks(const std::string& path, const NativeCore& core, std::FILE* out) {
  std::string error;
  // The error string alone decides success, because an empty file also returns no bytes.
  const std::string bytes = readInputFile(path, &error);
  if (!error.empty()) {
    std::fprintf(out, "Input check file could not be read: %s (%s)\n", error.c_str(), path.c_str());
    return 1;
  }
  const InputCheckFile file = parseInputChecks(bytes);
  // A line without a tab is a mistake in the file, not a check: said, and the run fails.
  for (const auto& [number, line] : file.linesWithoutTab) {
    std::fprintf(out, "line %zu has no tab between the typed text and the expected text: %s\n", number,
                 line.c_str());
  }
  if (file.checks.empty()) {
    std::fprintf(out, "%s holds no input checks (lines of typed text, a tab and the expected text)\n",
                 path.c_str());
  }
  CheckReport report(out);
  int checked = 0;
  for (const auto& check : file.checks) {
    // A new session for each check keeps one line's state from affecting the next.
    const SessionHandle session = core.createSession();
    const auto typed = typeIntoSession(core, check.input + u"\n", session);
    core.destroySession(session);
    const std::string name = platform::utf16ToUtf8(check.input);
    if (!report.check(name, sameText(typed.produced, check.expected))) {
      report.print("expected: " + platform::utf16ToUtf8(check.expected) + "; actual: " +
                   platform::utf16ToUtf8(typed.produced));
    }
    ++checked;
  }
  std::fprintf(out, "%lld/%d input checks passed\n", static_cast<long long>(checked - report.failures()), checked);
  // Faulty lines fail the run even when the count looks perfect: "3/3 input checks passed" with
  // one line lacking its tab returns 1.
  return report.failures() > 0 || checked == 0 || !file.linesWithoutTab.empty() ? 1 : 0;
}

}  // namespace norvanta
