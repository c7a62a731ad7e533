#include "NorvantaIME/Runtime/SelfCheck.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "NorvantaIME/Runtime/HostCallbacks.h"
#include "platform/SystemLog.h"

namespace norvanta {
namespace {

class Report {
 public:
  explicit Report(std::FILE* out) : out_(out) {}
  void check(const std::string& name, bool passed) {
    std::fprintf(out_, "%s %s\n", passed ? "PASS" : "FAIL", name.c_str());
    ++checked_;
    if (!passed) ++failed_;
  }
  int failed() const { return failed_; }
  int checked() const { return checked_; }

 private:
  std::FILE* out_;
  int checked_ = 0;
  int failed_ = 0;
};

// What can be proven before the real session and the engine exist: the binding, a session,
// a key through the core with a readable reply, and the English word check.
int selfTest(const NativeCore& core, std::FILE* out) {
  Report report(out);
  report.check("core library loaded from " + NativeCore::bundledLibraryPath(), core.isLoaded());
  report.check("all 22 core functions bound (" + std::to_string(core.boundCount()) + ")", core.boundCount() == 22);
  SessionHandle session = core.createSession();
  report.check("session created", session != nullptr);
  if (session != nullptr) {
    const auto key = core.handleKey(session, 65, 'a', 0, u"", u"");
    report.check("key reply decoded", key.has_value());
    const auto commit = core.commit(session);
    report.check("commit reply decoded", commit.has_value());
    core.destroySession(session);
  }
  const char* temporary = std::getenv("VASTREL_DATA_DIR");
  const auto directory = core.dataDirectory();
  report.check("data directory is the temporary one, not the user's",
               directory && temporary != nullptr && *directory == temporary);
  report.check("English word check knows \"hello\"", isWordCallback("hello") == 1);
  report.check("English word check rejects \"hellq\"", isWordCallback("hellq") == 0);
  if (report.failed() == 0) {
    std::fprintf(out, "self-test: all passed\n");
    return 0;
  }
  std::fprintf(out, "self-test: %d of %d checks failed\n", report.failed(), report.checked());
  return 1;
}

// Until the typing driver exists the file is only read and echoed.
int checkInputs(const std::string& path, std::FILE* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(out, "Input check file could not be read: %s\n", path.c_str());
    return 1;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::fprintf(out, "%s\n", line.c_str());
  }
  return 0;
}

}  // namespace

bool wantsSelfCheck(const std::vector<std::string>& arguments) {
  return std::any_of(arguments.begin(), arguments.end(),
                     [](const std::string& a) { return a == "--self-test" || a == "--check-inputs"; });
}

int runSelfCheck(const std::vector<std::string>& arguments, const NativeCore& core, std::FILE* out) {
  const auto it = std::find(arguments.begin(), arguments.end(), "--check-inputs");
  if (it != arguments.end() && it + 1 != arguments.end()) return checkInputs(*(it + 1), out);
  return selfTest(core, out);
}

TemporaryDataDirectory::TemporaryDataDirectory() {
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "norvanta-selfcheck-XXXXXX").string();
  if (ec) pattern = "/tmp/norvanta-selfcheck-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    platform::systemLog().write("no temporary data folder for the self-check: " + pattern);
    return;
  }
  path_ = pattern;
  setenv("VASTREL_DATA_DIR", path_.c_str(), 1);
}

TemporaryDataDirectory::~TemporaryDataDirectory() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace norvanta
