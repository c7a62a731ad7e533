#include "NorvantaIME/Runtime/InputChecks.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "NorvantaIME/Runtime/SelfCheckDriver.h"
#include "platform/Utf.h"

namespace norvanta {

std::vector<InputCheck> parseInputChecks(std::string_view text) {
  std::vector<InputCheck> checks;
  for (const std::string_view line : platform::nonEmptyLines(text)) {
    if (line.front() == '#') continue;
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos) continue;
    checks.push_back({platform::utf8ToUtf16(line.substr(0, tab)), platform::utf8ToUtf16(line.substr(tab + 1))});
  }
  return checks;
}

namespace {

bool isUtf8(std::string_view bytes) {
  const std::u16string decoded = platform::utf8ToUtf16(bytes);
  return platform::utf16ToUtf8(decoded) == bytes;
}

}  // namespace

int runInputChecks(const std::string& path, const NativeCore& core, std::FILE* out) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  std::string error;
  if (!in) {
    error = std::strerror(errno);
  } else {
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    if (in.bad()) error = "read error";
    else if (!isUtf8(bytes)) error = "the file is not UTF-8 text";
  }
  if (!error.empty()) {
    std::fprintf(out, "Input check file could not be read: %s (%s)\n", error.c_str(), path.c_str());
    return 1;
  }
  CheckReport report(out);
  int checked = 0;
  for (const auto& check : parseInputChecks(bytes)) {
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
  return report.failures() > 0 || checked == 0 ? 1 : 0;
}

}  // namespace norvanta
